// Density and image display chosen in Settings show in every window opened afterwards from its
// first paint, not only in the windows that were open when the choice was made; the Font Size
// choice scales the text of an open room window: its messages, its member list and its composer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { press } from '../support/press.mjs';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { sessionFor, signedInMain } from './signed-in.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const layoutOf = (page) => page.evaluate(() => ({
  density: document.documentElement.getAttribute('data-density'),
  fullImages: document.body.classList.contains('image-mode-full'),
}));

test('a room, a DM and a tool window opened after choosing Compact and Full show both at once', async () => {
  const nina = { id: 80, username: 'nina', displayName: 'Nina', password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [] };
  if (!server.state.users.some((u) => u.id === nina.id)) server.state.users.push(nina);
  const dm = server.createDm(1, nina.id, { code: 'layoutdm' });
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await signedInMain(server, shell, 'demo');
    await press(main, '#home-settings-btn');
    const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
    await settings.waitForSelector('#density-picker [data-density="compact"]', { state: 'attached' });
    await settings.$eval('#density-picker', (el) => el.scrollIntoView());
    await press(settings, '#density-picker [data-density="compact"]');
    await press(settings, '#image-mode-picker [data-image-mode="full"]');
    assert.deepEqual(await layoutOf(settings), { density: 'compact', fullImages: true });

    const room = await shell.open('room-lobby', '/index.html?popout=room&code=lobby', { session: sessionFor(server, 'demo') });
    await room.waitForSelector('#room-float-modal-lobby', { state: 'visible' });
    assert.deepEqual(await layoutOf(room), { density: 'compact', fullImages: true });
    // What the user sees: a message of the room drawn with the compact spacing.
    await room.waitForFunction(() => document.getElementById('room-float-input-lobby')?.getAttribute('contenteditable') === 'true');
    await press(room, '#room-float-input-lobby');
    await room.keyboard.type('tight');
    await room.keyboard.press('Enter');
    await room.waitForFunction(() => [...document.querySelectorAll('#room-float-modal-lobby .message')].some((m) => m.textContent.includes('tight')));
    const padding = await room.$$eval('#room-float-modal-lobby .message', (rows) => getComputedStyle(rows.find((m) => m.textContent.includes('tight'))).paddingTop);
    assert.equal(padding, '1px');

    const dmPage = await shell.open(`dm-${dm.code}`, `/index.html?popout=dm&code=${dm.code}`, { session: sessionFor(server, 'demo') });
    await dmPage.waitForSelector(`#dm-float-modal-${dm.code}`, { state: 'attached' });
    assert.deepEqual(await layoutOf(dmPage), { density: 'compact', fullImages: true });

    await press(main, '#home-leaderboard-btn');
    const board = await shell.waitFor('the leaderboard window', () => shell.page('leaderboard-self'));
    await board.waitForSelector('#leaderboard-modal');
    assert.deepEqual(await layoutOf(board), { density: 'compact', fullImages: true });
  });
});

test('the font size chosen in Settings scales a room\'s messages, member rows and composer', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await signedInMain(server, shell, 'demo');
    await main.evaluate(() => localStorage.removeItem('jorvo-fontsize'));
    const room = await shell.open('room-music', '/index.html?popout=room&code=music', { session: sessionFor(server, 'demo') });
    await room.waitForSelector('#room-float-modal-music', { state: 'visible' });
    await room.waitForFunction(() => document.getElementById('room-float-input-music')?.getAttribute('contenteditable') === 'true');
    await press(room, '#room-float-input-music');
    await room.keyboard.type('sized');
    await room.keyboard.press('Enter');
    await room.waitForSelector('#room-float-sidebar-users-music .user-item');
    const sizes = () => room.evaluate(() => {
      const px = (el) => Number.parseFloat(getComputedStyle(el).fontSize);
      const message = [...document.querySelectorAll('#room-float-modal-music .message')].find((m) => m.textContent.includes('sized'));
      const text = message?.querySelector('.message-content, .msg-content, .message-text') ?? message;
      return {
        message: text ? px(text) : null,
        member: px(document.querySelector('#room-float-sidebar-users-music .user-item')),
        composer: px(document.getElementById('room-float-input-music')),
      };
    });
    await room.waitForFunction(() => [...document.querySelectorAll('#room-float-modal-music .message')].some((m) => m.textContent.includes('sized')));
    const normal = await sizes();

    await press(main, '#home-settings-btn');
    const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
    await settings.waitForSelector('#font-size-picker [data-fontsize="x-large"]', { state: 'attached' });
    await settings.$eval('#font-size-picker', (el) => el.scrollIntoView());
    const callsBefore = shell.calls.length;
    await press(settings, '#font-size-picker [data-fontsize="x-large"]');
    await room.waitForFunction(() => document.documentElement.getAttribute('data-fontsize') === 'x-large');
    const large = await sizes();
    // The main window follows its card's new height where it stands: cut off before.
    const fits = () => shell.calls.slice(callsBefore).filter((c) => c.label === 'main' && c.kind === 'window' && ['setSize', 'center'].includes(c.name));
    await shell.waitFor('the main window refitted', () => fits().some((c) => c.name === 'setSize'));
    const card = await main.evaluate(() => Math.ceil(document.querySelector('#home-screen .auth-card').getBoundingClientRect().height));
    // The size may be set more than once (the choice arrives by storage and by the bus); never centred.
    assert.deepEqual([...new Set(fits().map((c) => `${c.name} ${c.args?.value?.height}`))], [`setSize ${card}`]);
    for (const part of ['message', 'member', 'composer']) {
      assert.ok(normal[part] > 0, `${part} has a size`);
      assert.ok(Math.abs(large[part] - normal[part] * 1.4) < 0.6, `${part}: ${normal[part]}px at Normal, ${large[part]}px at XL`);
    }
    console.log(`text sizes at Normal ${JSON.stringify(normal)}, at XL ${JSON.stringify(large)}`);
  });
});

test('a room pop-out shows its controls in place from its first frame, so a first press lands where it was aimed', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    await signedInMain(server, shell, 'demo');
    const room = await shell.open('room-lobby-still', '/index.html?popout=room&code=lobby', { session: sessionFor(server, 'demo') });
    // Measured on the first frame the window is shown, then again once any open animation is over.
    const label = '#room-float-menubar-lobby .room-menu:first-child .room-menu-label';
    const first = await room.evaluate((selector) => new Promise((resolve) => {
      const look = () => {
        const root = document.getElementById('room-float-modal-lobby');
        if (root && getComputedStyle(root).display === 'flex') resolve(document.querySelector(selector).getBoundingClientRect().toJSON());
        else requestAnimationFrame(look);
      };
      look();
    }), label);
    const settled = await room.evaluate(async (selector) => {
      await Promise.all(document.getElementById('room-float-modal-lobby').getAnimations().map((a) => a.finished));
      return document.querySelector(selector).getBoundingClientRect().toJSON();
    }, label);
    assert.deepEqual(first, settled, 'the menu bar did not move after the window showed');
    await press(room, label);
    await room.waitForSelector(`${label}[aria-expanded="true"]`);
  });
});
