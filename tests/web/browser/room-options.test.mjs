// Room Options between two managers: an open Settings tab follows another manager's save, keeps
// what its user changed and has not saved, and its Save sends the boxes as shown, never the stale
// ones that would undo the other manager's change.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { press } from '../support/press.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker } from '../support/fixtures.mjs';
import { gapsBetween } from '../support/layout.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

let shells = [];
const addRoom = roomMaker(() => server, 800, (id) => ({ code: `opts${id}`, name: `Options ${id}`, created_by: user('demo').id }));
afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);
const saves = (name) => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'room-save-settings'
  && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === user(name).id)).map((e) => e.args[0]);

async function openSettings(name, code) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const session = { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) };
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session });
  await page.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  await press(page, `#room-float-tb-owner-${code}`);
  await press(page, '#room-options-modal .room-options-tab[data-tab="Settings"]');
  await page.waitForSelector(`#room-opt-${code}-text_enabled`, { state: 'visible' });
  return page;
}

const checked = (page, code, key) => page.$eval(`#room-opt-${code}-${key}`, (box) => box.checked);

test('another manager\'s save redraws an open Settings tab; this user\'s unsaved changes stay and Save sends both', async () => {
  const room = addRoom();
  const owner = await openSettings('demo', room.code);
  const admin = await openSettings('admin', room.code);

  // The owner switches music off and does not save yet.
  await press(owner, `label[for="room-opt-${room.code}-music_enabled"]`);
  assert.equal(await checked(owner, room.code, 'music_enabled'), false);

  // The administrator switches text chat off and saves.
  await press(admin, `label[for="room-opt-${room.code}-text_enabled"]`);
  await press(admin, `#room-opts-save-${room.code}`);
  await owner.waitForFunction((code) => document.getElementById(`room-opt-${code}-text_enabled`)?.checked === false, room.code);
  assert.equal(await checked(owner, room.code, 'music_enabled'), false, 'the owner\'s unsaved change stays');

  await press(owner, `#room-opts-save-${room.code}`);
  const deadline = Date.now() + 5000;
  while (saves('demo').length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 25));
  const [sent] = saves('demo');
  assert.equal(sent.text_enabled, 0, 'the administrator\'s change is not undone');
  assert.equal(sent.music_enabled, 0);
  await admin.waitForFunction((code) => document.getElementById(`room-opt-${code}-music_enabled`)?.checked === false, room.code);
  assert.equal(room.settings.text_enabled, 0);
  assert.equal(room.settings.music_enabled, 0);
});

test('the Settings tab sets its two categories apart and marks the chosen one; Save and Upload Image show as the main actions, not bare buttons', async () => {
  const room = addRoom();
  const page = await openSettings('demo', room.code);
  const look = (selector) => page.$eval(selector, (el) => {
    const style = getComputedStyle(el);
    return { background: style.backgroundColor, border: style.borderTopColor, radius: parseFloat(style.borderTopLeftRadius) };
  });
  // The app's accent, resolved as the browser draws it.
  const accent = await page.evaluate(() => {
    const probe = document.body.appendChild(document.createElement('span'));
    probe.style.backgroundColor = 'var(--accent)';
    const color = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return color;
  });
  const general = `#room-opts-category-${room.code} .room-opts-category-btn[data-category="general"]`;
  const adult = `#room-opts-category-${room.code} .room-opts-category-btn[data-category="adult"]`;
  const [gap] = await gapsBetween(page, [general, adult]);
  assert.ok(gap >= 4, `the categories stand ${gap} px apart`);
  const [chosen, other] = [await look(general), await look(adult)];
  assert.notDeepEqual([chosen.background, chosen.border], [other.background, other.border], 'the chosen category looks chosen');
  assert.equal((await look(`#room-opts-save-${room.code}`)).background, accent);
  // The switches are the engine's check boxes, drawn in the theme's accent.
  const tick = await page.$eval(`#room-opt-${room.code}-music_enabled`, (el) => {
    const probe = document.body.appendChild(document.createElement('span'));
    probe.style.backgroundColor = getComputedStyle(el).accentColor;
    const color = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return color;
  });
  assert.equal(tick, accent);
  await press(page, `#room-opts-category-${room.code} .room-opts-category-btn[data-category="adult"]`);
  assert.deepEqual([(await look(adult)).background, (await look(adult)).border], [chosen.background, chosen.border], 'a press moves the mark');

  await press(page, '#room-options-modal .room-options-tab[data-tab="Avatar"]');
  const upload = await look('#room-options-modal .room-avatar-upload-btn');
  assert.equal(upload.background, accent);
  assert.ok(upload.radius >= 6, 'rounded as the app\'s buttons are');
});

test('the tabs stay where they are as each tab is chosen, and a long tab scrolls under them to its Save', async () => {
  const room = addRoom();
  const page = await openSettings('demo', room.code);
  // The size a room window opens at.
  await page.setViewportSize({ width: 716, height: 672 });
  const tabsAt = () => page.$eval('#room-options-modal .room-options-tabs', (el) => {
    const box = el.getBoundingClientRect();
    return { x: box.left, y: box.top };
  });
  const first = await tabsAt();
  for (const tab of ['Avatar', 'Logs', 'Banned', 'Settings']) {
    await press(page, `#room-options-modal .room-options-tab[data-tab="${tab}"]`);
    assert.deepEqual(await tabsAt(), first, `choosing ${tab} moved the tabs`);
  }
  await press(page, `#room-opts-save-${room.code}`);
  assert.deepEqual(await tabsAt(), first, 'reaching Save scrolled the tabs away');
});
