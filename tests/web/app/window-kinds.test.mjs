// Each kind of window in the real shell, opened as a user opens it (trusted presses at the visible
// centre of the home card's buttons) and used by its main control the same way: a control laid out
// with no size or under another element fails here as it fails a user. One app serves the file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openRoomFromDirectory, openWindowBy, pressInApp, useSignedInApp, waitFor, xtool } from './harness.mjs';

let server;
let app;
let main;

useSignedInApp({ account: { username: 'admin', password: 'admin1234' } }, (s, a, m) => {
  server = s;
  app = a;
  main = m;
  // Past the start's update check: the Settings window's manual check finds this newer version.
  server.state.version = { ...server.state.version, latestVersion: '999.0.0' };
});

const isActive = (selector) => `document.querySelector(${JSON.stringify(selector)})?.classList.contains('active') === true`;

// kind, the home card's button that opens it, its main control, and what shows that it acted.
// Settings' update check offers the newer version the server publishes (with none, the window
// reloads to clear its caches).
const KINDS = [
  ['settings', '#home-settings-btn', '#check-update-btn', `document.getElementById('app-update-status')?.textContent === 'Version 999.0.0 is available.'`],
  ['connections', '#home-open-connections-btn', '.connections-tab:nth-child(2)', isActive('.connections-tab:nth-child(2)')],
  ['addfriend', '#home-open-addfriend-btn', '#add-friend-search-input', `document.activeElement?.id === 'add-friend-search-input'`],
  ['subscriptions', '#home-link-subscriptions', '.subs-admin-tab:nth-child(2)', isActive('.subs-admin-tab:nth-child(2)')],
  ['wallet', '#home-wallet-btn', '.wallet-tab:nth-child(2)', isActive('.wallet-tab:nth-child(2)')],
];

for (const [kind, opener, control, acted] of KINDS) {
  test(`${kind}: the home card opens its window, whose main control takes a press`, async () => {
    const page = await openWindowBy(app, main, opener, (url) => url.includes(`popout=${kind}`));
    await page.waitFor(`${control} shown`, () => page.evaluate(`(() => {
      const el = document.querySelector(${JSON.stringify(control)});
      return !!el && el.getBoundingClientRect().height > 0;
    })()`), { timeout: 20_000 });
    await pressInApp(page, control);
    await page.waitFor(`${kind}'s control acted`, () => page.evaluate(acted));
  });
}

test('room: the directory opens it with a double press; its menu opens with a press and closes with Escape; its close button closes it', async () => {
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await room.waitFor('the room entered', () => room.evaluate(`getComputedStyle(document.getElementById('room-float-modal-lobby')).display === 'flex'`), { timeout: 30_000 });
  await waitFor('the room\'s window', () => app.xWindow('Lobby'));
  // Once the room has its members it is wired: its menu opens with a press and Escape closes it.
  await room.waitFor('the member list', () => room.evaluate(`!!document.querySelector('#room-float-sidebar-users-lobby .user-item-name')`), { timeout: 30_000 });
  const file = '#room-float-menubar-lobby .room-menu:first-child .room-menu-label';
  await pressInApp(room, file);
  await room.waitFor('the menu open', () => room.evaluate(`document.querySelector(${JSON.stringify(file)}).getAttribute('aria-expanded') === 'true'`));
  await room.client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
  await room.client.Input.dispatchKeyEvent({ type: 'keyUp', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
  await room.waitFor('the menu closed', () => room.evaluate(`!document.querySelector('#room-float-menubar-lobby .room-menu.open')`));
  await pressInApp(room, '#room-float-close-btn-lobby');
  await waitFor('the room window gone', () => !app.xWindow('Lobby'));
});

/** The app's visible top-level windows, as the X server lists them. */
function visibleWindows() {
  const tree = xtool('xwininfo', '-root', '-children') ?? '';
  return tree.split('\n').filter((line) => /^\s+0x[0-9a-f]+ /.test(line)).map((line) => line.trim().split(' ')[0])
    .filter((id) => /Map State: IsViewable/.test(xtool('xwininfo', '-id', id) ?? ''));
}

test('a right press on an app page shows none of the engine\'s own menu; in a text field only its editing actions', async () => {
  const before = visibleWindows();
  await pressInApp(main, '#home-greeting', { button: 'right' });
  // The press went through: the page saw it, and no window (a menu) appeared with it.
  await main.evaluate(`new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))`);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual(visibleWindows(), before, 'no menu on the page itself');

  await pressInApp(main, '#home-open-rooms-btn');
  const directory = await app.page((url) => url.includes('popout=rooms'));
  await directory.waitFor('the search field', () => directory.evaluate(`!!document.getElementById('home-room-search')`));
  const withDirectory = visibleWindows();
  await pressInApp(directory, '#home-room-search', { button: 'right' });
  const menu = await waitFor('the edit menu', () => {
    const added = visibleWindows().filter((id) => !withDirectory.includes(id));
    return added.length === 1 ? added[0] : null;
  });
  xtool('xdotool', 'key', 'Escape');
  await waitFor('the edit menu closed', () => !visibleWindows().includes(menu));
});
