// The window chrome in headless Chromium with a fake shell: the main window sized to its card
// before it is shown, and the pop-outs' resize handles, drag and double press.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';

let server;
let browser;
useServerAndBrowser({}, (s, b) => { server = s; browser = b; });

const withShell = (run) => withFakeShell(browser, server, undefined, run);

const ops = (shell, label) => shell.calls.filter((c) => c.label === label && (c.kind === 'window' || c.name === 'show_main_window'))
  .map((c) => [c.name, c.args?.value ?? null]);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the main window takes its card\'s size and is centred before it is shown, and again for a taller form', async () => {
  await withShell(async (shell) => {
    const page = await shell.open('main', '/index.html');
    await page.evaluate(() => window.__velmorinBoot);
    const card = await page.$eval('#auth-screen .auth-card', (el) => {
      const box = el.getBoundingClientRect();
      return { width: Math.ceil(box.width), height: Math.ceil(box.height) };
    });
    const first = ops(shell, 'main').filter(([name]) => name !== 'isVisible');
    assert.deepEqual(first, [['setTheme', 'light'], ['setSize', card], ['center', null], ['show_main_window', null]]);
    await page.click('.toggle-btn[data-tab="register"]');
    await shell.waitFor('the second fit', () => ops(shell, 'main').filter(([name]) => name === 'setSize').length === 2);
    await shell.waitFor('the second centring', () => ops(shell, 'main').filter(([name]) => name === 'center').length === 2);
    const [, taller] = ops(shell, 'main').filter(([name]) => name === 'setSize');
    assert.equal(taller[1].width, card.width);
    assert.ok(taller[1].height > card.height);
    assert.equal(ops(shell, 'main').at(-1)[0], 'center');
    // The main window has no resize handles of its own.
    assert.equal(await page.$('#native-resize-handles'), null);
  });
});

test('a pop-out: resize handles, a held drag that moves the window, and a double press that maximizes', async () => {
  await withShell(async (shell) => {
    const page = await shell.open('room-lobby', '/index.html?popout=room&code=lobby');
    await page.evaluate(() => window.__velmorinBoot);
    await page.setViewportSize({ width: 600, height: 400 });
    assert.deepEqual(await page.$$eval('#native-resize-handles .native-resize-handle', (handles) => handles.map((h) => [
      h.dataset.direction, getComputedStyle(h).cursor, getComputedStyle(h).zIndex,
    ])), [
      ['North', 'n-resize', '2147483647'], ['South', 's-resize', '2147483647'], ['West', 'w-resize', '2147483647'],
      ['East', 'e-resize', '2147483647'], ['NorthWest', 'nwse-resize', '2147483647'], ['NorthEast', 'nesw-resize', '2147483647'],
      ['SouthWest', 'nesw-resize', '2147483647'], ['SouthEast', 'nwse-resize', '2147483647'],
    ]);
    // The title bars of the pop-out views carry the attribute; a bar of our own stands in here.
    await page.evaluate(() => {
      const bar = document.createElement('div');
      bar.id = 'bar';
      bar.setAttribute('data-drag-region', '');
      bar.style.cssText = 'position:fixed;left:50px;top:50px;width:300px;height:40px';
      document.body.append(bar);
    });
    await page.mouse.move(100, 70);
    await page.mouse.down();
    await sleep(250);
    await page.mouse.move(160, 90, { steps: 4 });
    await page.mouse.up();
    const moves = ops(shell, 'room-lobby').filter(([name]) => name === 'setPosition').map(([, at]) => at);
    assert.ok(moves.length >= 1);
    assert.deepEqual(moves.at(-1), { x: 60, y: 20 });
    await page.mouse.move(300, 70);
    await sleep(100);
    assert.deepEqual(ops(shell, 'room-lobby').filter(([name]) => name === 'setPosition').length, moves.length, 'released: no more moves');

    await page.dblclick('#bar');
    await shell.waitFor('the maximize', () => ops(shell, 'room-lobby').some(([name]) => name === 'toggleMaximize'));
    // A resize handle held still hands over to the shell's resize.
    await page.mouse.move(599, 200);
    await page.mouse.down();
    await sleep(250);
    await page.mouse.up();
    assert.deepEqual(ops(shell, 'room-lobby').filter(([name]) => name === 'startResizeDragging'), [['startResizeDragging', 'East']]);
    assert.deepEqual(shell.windows.get('room-lobby').errors, []);
  });
});
