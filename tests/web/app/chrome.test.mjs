// The page's own window chrome in the real shell: the main window sized to the card it shows, and
// dragged by its header.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pressInApp, startApp, waitFor, sleep, xtool, windowsTitled } from './harness.mjs';

let app;
let page;
let windowId;

const geometry = () => {
  const out = xtool('xdotool', 'getwindowgeometry', windowId) ?? '';
  const [, x, y] = /Position: (-?\d+),(-?\d+)/.exec(out) ?? [];
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(out) ?? [];
  return { x: Number(x), y: Number(y), width: Number(width), height: Number(height) };
};

before(async () => {
  app = await startApp();
  page = await app.page();
  await page.waitFor('the boot', () => page.evaluate('(window.__velmorinBoot || Promise.resolve(null)).then(() => true)'));
  [windowId] = await waitFor('the revealed window', () => windowsTitled('Velmorin').length === 1 && windowsTitled('Velmorin'));
});

after(async () => {
  await app?.stop();
});

const cardSize = () => page.evaluate(`(() => {
  const box = document.querySelector('#auth-screen .auth-card').getBoundingClientRect();
  return { width: Math.ceil(box.width), height: Math.ceil(box.height) };
})()`);

test('the main window has the size of its card, and grows and re-centres with a taller form', async () => {
  const card = await cardSize();
  assert.deepEqual([geometry().width, geometry().height], [card.width, card.height]);
  await pressInApp(page, '.toggle-btn[data-tab="register"]');
  const taller = await cardSize();
  assert.ok(taller.height > card.height);
  await waitFor('the taller window', () => geometry().height === taller.height);
  const [, screenHeight] = (xtool('xdotool', 'getdisplaygeometry') ?? '').split(' ').map(Number);
  await waitFor('the centred window', () => Math.abs(geometry().y - Math.round((screenHeight - taller.height) / 2)) <= 40);
  await pressInApp(page, '.toggle-btn[data-tab="login"]');
  await waitFor('the sign-in size again', () => geometry().height === card.height);
});

/** The window's geometry once it has stopped moving (a fit centres it after sizing it). */
async function settledGeometry() {
  let last = geometry();
  for (;;) {
    await sleep(250);
    const now = geometry();
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
}

test('pressing on the header, holding and moving drags the window by the pointer\'s way', async () => {
  const start = await settledGeometry();
  const brand = await page.evaluate(`(() => {
    const box = document.querySelector('.auth-brand').getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  })()`);
  xtool('xdotool', 'mousemove', '--window', windowId, String(brand.x), String(brand.y));
  xtool('xdotool', 'mousedown', '1');
  // Held still well past the hold, then moved in steps.
  await sleep(600);
  for (let i = 0; i < 10; i++) {
    xtool('xdotool', 'mousemove_relative', '--', '10', '5');
    await sleep(50);
  }
  xtool('xdotool', 'mouseup', '1');
  await waitFor('the moved window', () => geometry().x === start.x + 100 && geometry().y === start.y + 50);
  assert.deepEqual(await page.evaluate('window.__VELMORIN__.window.getCurrent().outerPosition()'), { x: start.x + 100, y: start.y + 50 });
});
