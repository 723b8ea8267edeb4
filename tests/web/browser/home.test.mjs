// The home card, the rooms directory and My Connections in headless Chromium, signed in against
// the test server with a fake shell: live lists, creating and managing rooms, the four tabs, and
// server text that tries to become markup.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const DEMO_ROOMS = () => [
  { id: 1, code: 'lobby', name: 'Lobby', topic: 'Say hello', is_dm: false, is_private: false },
  { id: 2, code: 'music', name: 'Music', topic: 'Share what you are listening to', is_dm: false, is_private: false },
];

beforeEach(() => {
  server.state.rooms = DEMO_ROOMS();
  server.state.userCounts = {};
  server.state.users[0].permissions = [];
  server.state.blocked.clear();
  server.state.ignored.clear();
  server.state.reports.clear();
  server.state.friends.clear();
});

const connects = () => server.log.filter((e) => e.kind === 'socket-connect');
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);
const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));
const rowCodes = (page) => page.$$eval('#home-room-items .room-list-item', (rows) => rows.map((r) => r.dataset.code));
const rowNames = (page) => page.$$eval('#home-room-items .room-list-name', (names) => names.map((n) => n.textContent));

function demoSession() {
  return { token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) };
}

/** The main window signed in and connected, then a tool window of `kind` opened from it. */
async function withToolWindow(kind, run, { init } = {}) {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await shell.open('main', '/index.html', { session: demoSession() });
    await main.evaluate(() => window.__velmorinBoot);
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await shell.waitFor('the main socket', () => connects().length >= 1);
    const label = `${kind}-self`;
    const tool = await shell.open(label, `/index.html?popout=${kind}&code=self`, { init });
    await tool.evaluate(() => window.__velmorinBoot);
    await shell.waitFor('the tool socket', () => connects().length >= 2);
    await run({ shell, main, tool });
    assert.deepEqual(shell.windows.get('main')?.errors ?? [], []);
  });
}

describe('rooms directory', () => {
  test('the home card opens the directory, which follows the server\'s lists and counts live', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const main = await shell.open('main', '/index.html', { session: demoSession() });
      await main.waitForSelector('#home-screen', { state: 'visible' });
      assert.equal(await main.textContent('#home-username'), 'Demo User');
      assert.match(await main.textContent('#home-greeting'), /^Good (Morning|Afternoon|Evening|Night)$/);
      await main.waitForFunction(() => document.getElementById('home-stat-rooms')?.textContent === '2');
      await main.click('#home-open-rooms-btn');
      await shell.waitFor('the rooms window', () => shell.page('rooms-self'));
      const created = shell.calls.find((c) => c.kind === 'create' && c.name === 'rooms-self');
      assert.equal(created.args.title, 'Available Rooms');
      const rooms = shell.page('rooms-self');
      await rooms.waitForSelector('#rooms-popout-view', { state: 'visible' });
      assert.equal(await rooms.isVisible('#home-screen'), false);
      assert.equal(await rooms.title(), 'Available Rooms');
      await rooms.waitForFunction(() => document.querySelectorAll('#home-room-items .room-list-item').length === 2);
      assert.equal(await rooms.textContent('#home-room-count'), '· 2 rooms');
      assert.equal(await rooms.isVisible('#home-create-room'), false);

      server.state.rooms.push({ id: 3, code: 'quiz', name: 'Quiz Night', topic: 'Trivia', online_user_count: 7, members: [1] });
      server.pushChannels();
      await rooms.waitForFunction(() => document.querySelectorAll('#home-room-items .room-list-item').length === 3);
      assert.equal(await rooms.textContent('[data-code="quiz"] .room-list-joined'), '✓ Joined');
      assert.equal(await rooms.textContent('[data-code="quiz"] .room-list-users-count'), '7');
      server.setUserCounts({ quiz: 0, lobby: 12 });
      await rooms.waitForFunction(() => document.querySelector('[data-code="lobby"] .room-list-users-count')?.textContent === '12');
      assert.equal(await rooms.textContent('[data-code="quiz"] .room-list-users-count'), '0');
      await main.waitForFunction(() => document.getElementById('home-stat-rooms')?.textContent === '3');

      // A rename made elsewhere: the directory asks for the list again and shows it.
      server.state.rooms[0].name = 'Front Hall';
      server.push('channel-renamed', { code: 'lobby', name: 'Front Hall' });
      await rooms.waitForFunction(() => document.querySelector('[data-code="lobby"] .room-list-name')?.textContent === 'Front Hall');

      await rooms.fill('#home-room-search', 'trivia');
      assert.deepEqual(await rowCodes(rooms), ['quiz']);
      assert.equal(await rooms.textContent('#home-room-count'), '· 3 rooms');
      await rooms.fill('#home-room-search', '');
      await rooms.dblclick('[data-code="music"] .room-list-name');
      await shell.waitFor('the room window', () => shell.calls.find((c) => c.kind === 'create' && c.name === 'room-music'));
      assert.deepEqual(shell.windows.get('rooms-self').errors, []);
    });
  });

  test('unread counts: a message for a room no window shows counts one more; opening the room clears it', async () => {
    await withToolWindow('rooms', async ({ shell, tool }) => {
      await tool.waitForFunction(() => document.querySelectorAll('#home-room-items .room-list-item').length === 2);
      const unread = (code) => tool.evaluate((c) => document.querySelector(`[data-code="${c}"] .room-list-unread`)?.textContent ?? null, code);
      const waitForUnread = (code, text) => tool.waitForFunction(([c, t]) => (document.querySelector(`[data-code="${c}"] .room-list-unread`)?.textContent ?? null) === t, [code, text]);
      server.sendRoomMessageAs('music', 2, 'a tune');
      await waitForUnread('music', '1');
      server.sendRoomMessageAs('music', 1, 'my own words count for nothing');
      server.sendRoomMessageAs('music', 2, 'another tune');
      await waitForUnread('music', '2');

      await tool.dblclick('[data-code="music"] .room-list-name');
      await waitForUnread('music', null);
      const room = await shell.waitFor('the room window', () => shell.page('room-music'));
      await room.waitForSelector('#room-float-modal-music', { state: 'visible' });
      // Read in its own window, so not counted here; a room no window shows still is.
      server.sendRoomMessageAs('music', 2, 'heard in the room window');
      await room.waitForFunction(() => document.getElementById('room-float-messages-music')?.textContent.includes('heard in the room window'));
      server.sendRoomMessageAs('lobby', 2, 'meanwhile in the lobby');
      await waitForUnread('lobby', '1');
      assert.equal(await unread('music'), null);
    });
  });

  test('a created room arrives in the directory; the main window opens it; refusals are shown', async () => {
    server.state.users[0].permissions = ['create_channel'];
    await withToolWindow('rooms', async ({ shell, tool }) => {
      await tool.waitForSelector('#home-create-room', { state: 'visible' });
      await tool.click('#home-create-room');
      assert.equal(await tool.isDisabled('#create-room-save-btn'), true);
      await tool.fill('#new-room-name', '  Night Owls ');
      await tool.click('.create-room-category-option[data-category="adult"]');
      await tool.click('#create-room-save-btn');
      assert.equal(await tool.isVisible('#create-room-modal'), false);
      await shell.waitFor('the create request', () => sent('create-channel').length === 1);
      assert.deepEqual(sent('create-channel'), [{ name: 'Night Owls', isPrivate: false, roomCategory: 'adult' }]);
      await tool.click('[data-category="adult"]');
      await tool.waitForFunction(() => document.querySelector('#home-room-items .room-list-name')?.textContent === 'Night Owls');
      assert.equal(await tool.textContent('#home-room-items .room-list-joined'), '✓ Joined');
      const code = server.state.rooms.at(-1).code;
      await shell.waitFor('the new room window', () => shell.calls.find((c) => c.kind === 'create' && c.name === `room-${code}`));
      assert.equal(shell.calls.filter((c) => c.kind === 'create' && c.name === `room-${code}`)[0].label, 'main');

      server.state.users[0].permissions = [];
      await tool.click('#home-create-room');
      await tool.fill('#new-room-name', 'Second');
      await tool.press('#new-room-name', 'Enter');
      await tool.waitForFunction(() => document.getElementById('notice-stack')?.textContent.includes('You do not have permission to create rooms.'));
    });
  });

  test('the owner renames, hides and deletes a room, deleting only after two confirmations', async () => {
    server.state.rooms.push({ id: 9, code: 'den', name: 'Den', topic: 'Mine', created_by: 1, members: [1] });
    await withToolWindow('rooms', async ({ shell, tool }) => {
      await tool.waitForSelector('[data-code="den"]');
      await tool.click('[data-code="lobby"]', { button: 'right' });
      assert.equal(await tool.isVisible('#home-room-ctx'), false, 'not the user\'s room');

      await tool.click('[data-code="den"]', { button: 'right' });
      assert.equal(await tool.isVisible('#home-room-ctx'), true);
      assert.equal(await tool.textContent('#home-room-ctx-vis'), '🔒Make Private');
      await tool.click('#home-room-ctx [data-action="rename"]');
      assert.equal(await tool.textContent('#native-dialog-title'), 'Rename Room');
      assert.equal(await tool.textContent('#native-dialog-text'), 'Enter a new name for "Den":');
      assert.equal(await tool.inputValue('#native-dialog-input'), 'Den');
      await tool.fill('#native-dialog-input', 'Lair');
      await tool.click('#native-dialog-ok');
      await tool.waitForFunction(() => document.querySelector('[data-code="den"] .room-list-name')?.textContent === 'Lair');

      await tool.click('[data-code="den"]', { button: 'right' });
      await tool.click('#home-room-ctx [data-action="visibility"]');
      await tool.waitForFunction(() => !document.querySelector('[data-code="den"]'));
      await tool.click('[data-category="private"]');
      assert.deepEqual(await rowCodes(tool), ['den']);

      await tool.click('[data-code="den"]', { button: 'right' });
      assert.equal(await tool.textContent('#home-room-ctx-vis'), '🌐Make Public');
      await tool.click('#home-room-ctx [data-action="delete"]');
      assert.equal(await tool.textContent('#native-dialog-text'), 'Delete "Lair"? This cannot be undone.');
      await tool.click('#native-dialog-ok');
      assert.equal(await tool.textContent('#native-dialog-text'), 'Are you sure? All messages in "Lair" will be permanently deleted.');
      assert.equal(await tool.textContent('#native-dialog-ok'), 'Delete Forever');
      assert.deepEqual(sent('delete-channel'), []);
      await tool.click('#native-dialog-cancel');
      await new Promise((resolve) => setTimeout(resolve, 600));
      assert.deepEqual(sent('delete-channel'), []);

      await tool.click('[data-code="den"]', { button: 'right' });
      await tool.click('#home-room-ctx [data-action="delete"]');
      await tool.click('#native-dialog-ok');
      await tool.click('#native-dialog-ok');
      await tool.waitForFunction(() => !document.querySelector('[data-code="den"]'));
      assert.deepEqual(sent('delete-channel'), [{ code: 'den' }]);
      assert.equal(server.state.rooms.some((r) => r.code === 'den'), false);
      assert.equal(await tool.textContent('#home-room-items'), '🔍No rooms found');
      assert.deepEqual(shell.windows.get('rooms-self').errors, []);
    });
  });
});

describe('My Connections', () => {
  test('the four tabs: history, blocked with unblocking, favourites and reports; the tab is kept', async () => {
    server.state.rooms.push(
      { id: 20, code: 'dm-1-2', is_dm: true, members: [1, 2], latestMessageId: 5, latestMessageAt: new Date(Date.now() - 5 * 60_000).toISOString() },
      { id: 21, code: 'dm-2-3', is_dm: true, members: [2, 3] },
      { id: 22, code: 'fav', name: 'Cosy Corner', isFavorite: true, online_user_count: 3 },
      { id: 23, code: 'dm-1-3', is_dm: true, members: [3, 1] },
    );
    server.state.messages.set('dm-1-3', [{ id: 50, user_id: 3, content: 'hi', created_at: new Date().toISOString() }]);
    server.setBlocked('demo', [2]);
    server.setIgnored('demo', [3]);
    server.setReports('demo', [
      { status: 'open', category: 'harassment', reason: 'Rude words', target_channel_name: 'lobby', created_at: new Date().toISOString() },
      { status: 'resolved', category: 'spam', reason: 'Links', resolution_note: 'No action needed', created_at: new Date().toISOString() },
    ]);
    await withToolWindow('connections', async ({ shell, tool }) => {
      await tool.waitForSelector('#connections-modal', { state: 'visible' });
      assert.equal(await tool.title(), 'My Connections');
      assert.equal(await tool.getAttribute('.connections-tab[data-tab="history"]', 'aria-selected'), 'true');
      await tool.waitForSelector('#connections-history-list .connections-row');
      assert.deepEqual(await tool.$$eval('#connections-history-list .connections-row-name', (n) => n.map((x) => x.textContent)), ['secure', 'admin']);
      assert.deepEqual(await tool.$$eval('#connections-history-list .connections-row-sub', (n) => n.map((x) => x.textContent)), ['just now', '5m ago']);

      await tool.click('.connections-tab[data-tab="blocked"]');
      await tool.waitForSelector('#connections-blocked-list .connections-row');
      assert.equal(await tool.textContent('#connections-blocked-list .connections-row-name'), 'Admin');
      assert.equal(await tool.textContent('#connections-ignored-list .connections-row-name'), 'Secure User');
      assert.equal(await tool.textContent('#connections-blocked-count'), '2');
      await tool.click('#connections-blocked-list .connections-unblock-btn');
      await shell.waitFor('the unblock', () => sent('unblock-user').length === 1);
      assert.deepEqual(sent('unblock-user'), [{ targetUserId: 2 }]);
      assert.deepEqual(server.state.blocked.get(1), []);
      assert.equal(await tool.textContent('#connections-blocked-empty'), 'No blocked users');
      assert.equal(await tool.textContent('#connections-blocked-count'), '1');

      await tool.click('.connections-tab[data-tab="favorites"]');
      assert.equal(await tool.textContent('#connections-favorites-list .connections-row-name'), 'Cosy Corner');
      assert.equal(await tool.textContent('#connections-favorites-list .connections-row-sub'), '3 online');

      await tool.click('.connections-tab[data-tab="reports"]');
      await tool.waitForSelector('.my-report-row');
      assert.deepEqual(await tool.$$eval('.my-report-status', (n) => n.map((x) => x.textContent)), ['Open', 'Resolved']);
      assert.equal(await tool.textContent('.my-report-category'), 'Harassment');
      assert.equal(await tool.textContent('.my-report-note'), 'No action needed');
      assert.equal(await tool.textContent('#connections-reports-count'), '1');
      assert.equal(await tool.evaluate(() => localStorage.getItem('jorvo_connections_tab')), 'reports');
      await tool.click('#connections-guidelines-btn');
      await shell.waitFor('the guidelines', () => shell.calls.find((c) => c.name === 'opener.openUrl'));
      assert.equal(shell.calls.find((c) => c.name === 'opener.openUrl').args.url, `${server.url}/guidelines`);

      await tool.click('#connections-modal-close');
      await shell.waitFor('the window to close', () => !shell.windows.has('connections-self'));
      const again = await shell.open('connections-self', '/index.html?popout=connections&code=self');
      await again.waitForSelector('#connections-modal', { state: 'visible' });
      assert.equal(await again.getAttribute('.connections-tab[data-tab="reports"]', 'aria-selected'), 'true');
    });
  });
});

describe('hostile server text', () => {
  const pwnedInit = {
    fn: () => {
      window.__pwnedCalls = [];
      window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
    },
  };

  /** Script-bearing elements, event-handler attributes or script URLs inside a block. (A hostile
   * avatar becomes a path on the server, so a URL that merely contains "javascript:" is fine.) */
  const injected = (page, selector) => page.$eval(selector, (root) => [...root.querySelectorAll('*')]
    .filter((el) => ['SCRIPT', 'IFRAME', 'STYLE', 'SVG', 'A'].includes(el.tagName.toUpperCase())
      || [...el.attributes].some((a) => a.name.startsWith('on') || /^\s*(javascript|vbscript|data):/i.test(a.value)))
    .map((el) => el.outerHTML));

  test('room names, topics and user names render as text in the directory and My Connections', async () => {
    server.state.users.push({ id: 40, username: HOSTILE_STRINGS[1], displayName: HOSTILE_STRINGS[3], password: 'x', avatar: 'javascript:__pwned("avatar")', roles: [], permissions: [] });
    HOSTILE_STRINGS.forEach((text, i) => {
      server.state.rooms.push({
        id: 100 + i, code: `h${i}`, name: text, topic: HOSTILE_STRINGS[(i + 1) % HOSTILE_STRINGS.length],
        avatar: i % 2 ? text : null, owner_sub_color: text, owner_crown_color: text, owner_crown_tier: text, isFavorite: true,
      });
    });
    server.state.rooms.push({ id: 300, code: 'dm-1-40', is_dm: true, members: [1, 40], latestMessageId: 1, latestMessageAt: HOSTILE_STRINGS[0] });
    server.setBlocked('demo', [40]);
    server.setReports('demo', HOSTILE_STRINGS.slice(0, 6).map((text) => ({
      status: text, category: text, reason: text, target_channel_name: text, resolution_note: text, created_at: text,
    })));
    await withToolWindow('rooms', async ({ tool }) => {
      await tool.waitForFunction((n) => document.querySelectorAll('#home-room-items .room-list-item').length === n, HOSTILE_STRINGS.length + 2);
      assert.deepEqual((await rowNames(tool)).slice(2), HOSTILE_STRINGS);
      const topics = await tool.$$eval('#home-room-items .room-list-topic', (n) => n.map((x) => x.textContent));
      assert.deepEqual(topics.slice(2), HOSTILE_STRINGS.map((_, i) => HOSTILE_STRINGS[(i + 1) % HOSTILE_STRINGS.length]));
      assert.equal(await tool.$$eval('.room-sub-active', (rows) => rows.length), 0);
      await tool.click('#home-room-items [data-code="h3"]', { button: 'right' });
      assert.deepEqual(await injected(tool, '#home-room-items'), []);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.deepEqual(await tool.evaluate(() => window.__pwnedCalls), []);
    }, { init: pwnedInit });
    for (const tab of ['history', 'blocked', 'favorites', 'reports']) {
      await withToolWindow('connections', async ({ tool }) => {
        await tool.evaluate((t) => localStorage.setItem('jorvo_connections_tab', t), tab);
        await tool.reload();
        await tool.waitForSelector(`#connections-${tab === 'reports' ? 'reports' : tab}-list > *`);
        const names = await tool.$$eval('#connections-modal .connections-row-name, #connections-modal .my-report-reason', (n) => n.map((x) => x.textContent));
        assert.ok(names.length > 0, tab);
        assert.ok(names.every((name) => HOSTILE_STRINGS.includes(name)), `${tab}: ${names}`);
        assert.deepEqual(await injected(tool, '#connections-modal .connections-body'), []);
        await new Promise((resolve) => setTimeout(resolve, 300));
        assert.deepEqual(await tool.evaluate(() => window.__pwnedCalls), [], tab);
      }, { init: pwnedInit });
    }
  });
});

test('friends arriving after the home card shows leave its size and its dock where they were', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await shell.open('main', '/index.html', { session: demoSession() });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await shell.waitFor('the main socket', () => connects().length >= 1);
    await main.waitForSelector('#friends-list-online .friend-self');
    const where = () => main.evaluate(() => ({
      card: Math.round(document.querySelector('#home-screen .auth-card').getBoundingClientRect().height),
      dock: document.getElementById('home-settings-btn').getBoundingClientRect().toJSON(),
    }));
    const before = await where();
    const friends = Array.from({ length: 8 }, (_, i) => ({
      friend_id: 500 + i, username: `pal${i}`, display_name: `Pal ${i}`, avatar: null, role: null, status: 'accepted', userStatus: 'online', statusText: '',
    }));
    server.setFriends('demo', friends);
    await main.waitForFunction(() => document.querySelectorAll('#friends-list-section .friend-item:not(.friend-self)').length === 8);
    assert.deepEqual(await where(), before);
  });
});

test('the friends panel\'s head reads on one line at the main window\'s width, with the video-call switch on its own row', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await shell.open('main', '/index.html', { session: demoSession() });
    await main.setViewportSize({ width: 370, height: 640 });
    await main.waitForSelector('#call-pref:not([hidden])');
    const boxes = await main.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
      return { title: box('.home-friends-title'), label: box('.call-pref-label'), tabs: box('.home-friends-tabs'), pref: box('#call-pref'), switch: box('.call-pref-switch') };
    });
    // One line of 13 px text is under 20 px high; squeezed, the title took three.
    assert.ok(boxes.title.height < 20, `the title is ${boxes.title.height} px high`);
    assert.ok(boxes.label.height < 20, `the switch's label is ${boxes.label.height} px high`);
    assert.ok(Math.abs(boxes.tabs.y + boxes.tabs.height / 2 - (boxes.title.y + boxes.title.height / 2)) < 4, 'the tabs sit beside the title');
    assert.ok(boxes.pref.y >= boxes.title.y + boxes.title.height, 'the switch is under the title');
    assert.ok(boxes.switch.x + boxes.switch.width <= boxes.pref.x + boxes.pref.width + 0.5, 'the switch is inside its row');
  });
});

test('at the largest font size the home card keeps the name whole, and the wallet and the admin links each on one line', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const admin = server.state.users.find((u) => u.username === 'admin');
    const main = await shell.open('main', '/index.html', {
      session: { token: server.issueToken('admin'), user: server.publicUser(admin) },
      init: { fn: () => localStorage.setItem('jorvo-fontsize', 'x-large') },
    });
    await main.setViewportSize({ width: 384, height: 636 });
    await main.waitForFunction(() => document.documentElement.dataset.fontsize === 'x-large'
      && /^[\d,]+ QN$/.test(document.getElementById('home-wallet-balance')?.textContent ?? '')
      && document.getElementById('home-username')?.textContent === 'Admin'
      && getComputedStyle(document.querySelector('.home-admin-links')).display !== 'none');
    const shown = await main.evaluate(() => {
      // Lines of text: a line of the usual height is about 1.2 times the font size.
      const lines = (el) => Math.round(el.getBoundingClientRect().height / (parseFloat(getComputedStyle(el).fontSize) * 1.3));
      const name = document.getElementById('home-username');
      const chip = document.getElementById('home-wallet-btn');
      return {
        nameWhole: name.scrollWidth <= name.clientWidth,
        walletLines: lines(document.getElementById('home-wallet-balance')),
        walletInside: chip.scrollHeight <= chip.clientHeight + 1,
        linkLines: [...document.querySelectorAll('.home-admin-link')].map(lines),
      };
    });
    assert.deepEqual(shown, { nameWhole: true, walletLines: 1, walletInside: true, linkLines: [1, 1] });
  });
});
