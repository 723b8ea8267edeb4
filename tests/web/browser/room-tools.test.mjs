// The room staff's tools in headless Chromium against the test server: Room Options changing a
// switch that a member's room window applies at once, the lists with hostile names and their
// undo, the greeter (warned about when too long, then shown to a member entering), and an invitation to
// a private room accepted by the invited user through the invitation pop-out; and rooms opened from
// the bell floating as panels in the main window.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { press } from '../support/press.mjs';
import { gapsBetween } from '../support/layout.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const PEOPLE = ['owner', 'member'];
let shells = [];
const HOSTILE = '<img src=x onerror="window.__pwned(1)">';

beforeEach(() => {
  seedUsers(server, PEOPLE.map((name, index) => [name, 60 + index]));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);
const sent = (name, event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event
  && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === user(name).id)).map((e) => e.args[0]);

const addRoom = roomMaker(() => server, 300, (id) => ({ code: `tools${id}`, name: `Tools ${id}`, created_by: user('owner').id }));

async function shellOf(name) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  shell.session = { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) };
  return shell;
}

async function openRoom(name, code) {
  const shell = await shellOf(name);
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session: shell.session });
  page.pwned = [];
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  await page.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  return page;
}

test('an owner switches text chat off in Room Options and a member\'s window applies it; the lists show names as text and undo by id', async () => {
  const room = addRoom();
  server.setRoomLists(room.code, {
    bans: [{ user_id: 77, username: HOSTILE, banned_by_name: 'Owner', created_at: '2026-01-05T12:00:00Z', reason: HOSTILE }],
    kicks: [],
  });
  // A room tier that allows renaming, in the catalogue the windows load.
  server.state.services.room = [{ id: 'named', name: 'grand', canRename: true, roomNameCharLimit: 60, active: true }];
  const owner = await openRoom('owner', room.code);
  const member = await openRoom('member', room.code);
  const input = `#room-float-input-${room.code}`;
  assert.equal(await member.getAttribute(input, 'data-placeholder'), 'Message…');

  await owner.click(`#room-float-tb-owner-${room.code}`);
  await owner.waitForSelector('#room-options-modal');
  assert.equal(await owner.locator('.room-options-tab', { hasText: 'Logs' }).count(), 1, 'the creator sees the log');
  await owner.click('.room-options-tab[data-tab="Settings"]');
  await owner.waitForSelector(`#room-opt-${room.code}-text_enabled`);
  await owner.uncheck(`#room-opt-${room.code}-text_enabled`);
  await owner.click('.room-opts-category-btn[data-category="adult"]');
  await owner.click(`#room-opts-save-${room.code}`);
  assert.equal(await owner.textContent(`#room-opts-save-status-${room.code}`), 'Saving…');
  await member.waitForFunction(([sel]) => document.querySelector(sel)?.dataset.placeholder === 'Chat has been disabled in this room', [input]);
  const [saved] = sent('owner', 'room-save-settings');
  assert.equal(saved.text_enabled, 0);
  assert.equal(saved.voice_enabled, 1);
  assert.equal(saved.room_category, 'adult');
  // Who opens the room after the save finds it so too: the switches come with the room's history.
  const later = await openRoom('member', room.code);
  await later.waitForFunction(([sel]) => document.querySelector(sel)?.dataset.placeholder === 'Chat has been disabled in this room', [input]);
  assert.equal(await later.getAttribute(input, 'contenteditable'), 'false');

  // A room subscription whose tier allows renaming: the creator renames the room, and the
  // member's window shows the new name as text.
  server.state.grantSubscription(user('owner').id, 'room', 'named', 30);
  await owner.click('.room-options-tab[data-tab="Avatar"]');
  await owner.click('.room-options-tab[data-tab="Settings"]');
  await owner.waitForSelector(`#room-opts-rename-input-${room.code}`);
  assert.equal(await owner.textContent('#room-options-settings-panel .room-opts-rename .room-opts-heading'), 'Rename Room Grand');
  assert.equal(await owner.getAttribute(`#room-opts-rename-input-${room.code}`, 'maxlength'), '60');
  assert.ok(await owner.$eval(`#room-opts-rename-input-${room.code}`, (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius) >= 4), 'the name field is drawn as the window\'s fields');
  const [gap] = await gapsBetween(owner, [`#room-opts-rename-input-${room.code}`, `#room-opts-rename-btn-${room.code}`]);
  assert.ok(gap >= 4, `the name field and Rename ${gap} px apart`);
  await owner.click(`#room-opts-rename-btn-${room.code}`);
  assert.equal(await owner.textContent(`#room-opts-rename-status-${room.code}`), 'Enter a name first.');
  const renamed = `Renamed ${HOSTILE}`;
  await owner.fill(`#room-opts-rename-input-${room.code}`, renamed);
  await owner.press(`#room-opts-rename-input-${room.code}`, 'Enter');
  await member.waitForFunction(([sel, name]) => document.querySelector(sel)?.textContent === name, [`#room-float-name-${room.code}`, renamed]);
  assert.deepEqual(sent('owner', 'rename-channel'), [{ code: room.code, name: renamed }]);

  await owner.click('.room-options-tab[data-tab="Banned"]');
  await owner.waitForSelector('#room-options-banned-list .room-options-row');
  assert.equal(await owner.textContent('#room-options-banned-list .room-options-row-name'), HOSTILE);
  assert.equal(await owner.textContent('#room-options-banned-list .room-options-row-reason'), HOSTILE);
  await owner.click('#room-options-banned-list .room-options-undo');
  await owner.waitForFunction(() => document.querySelector('#room-options-banned-list')?.textContent === 'No banned users');
  assert.deepEqual(sent('owner', 'room-unban-user'), [{ userId: 77, channelCode: room.code }]);

  await owner.click('.room-options-tab[data-tab="Logs"]');
  await owner.waitForSelector('#room-options-logs-list .room-options-log');
  assert.match(await owner.textContent('#room-options-logs-list .room-options-log'), /^Owner unbanned <img/);

  // A disable that carries the room's list redraws the open Disabled tab, names as text.
  await owner.click('.room-options-tab[data-tab="Disabled"]');
  await owner.waitForFunction(() => document.querySelector('#room-options-disabled-list')?.textContent === 'No disabled users');
  // Sent again until drawn: on a starved machine the window may be reconnecting when a broadcast
  // goes out, and the server does not replay it.
  const row = '#room-options-disabled-list .room-options-row';
  for (let attempt = 0; attempt < 10 && !(await owner.$(row)); attempt++) {
    server.io.emit('room:user_disabled', { channelCode: room.code, userId: 99, disabledList: [{ user_id: 99, username: HOSTILE, disabled_by_name: HOSTILE, reason: 'noise' }] });
    await owner.waitForSelector(row, { timeout: 3000 }).catch(() => null);
  }
  await owner.waitForSelector(row);
  assert.equal(await owner.$$eval(row, (rows) => rows.length), 1, 'a repeated event draws the list once');
  assert.equal(await owner.textContent('#room-options-disabled-list .room-options-row-name'), HOSTILE);
  assert.match(await owner.textContent('#room-options-disabled-list .room-options-row-by'), /^By <img/);
  assert.deepEqual([...owner.pwned, ...member.pwned], []);
});

test('a member sees no Room Options; a greeter that is too long is warned about, and a saved one greets a member entering', async () => {
  const room = addRoom();
  const owner = await openRoom('owner', room.code);
  await owner.click(`#room-float-menubar-${room.code} .room-menu-label:has-text("Tools")`);
  await owner.click(`#room-float-menubar-${room.code} [data-action="open-greeter"]`);
  await owner.waitForSelector('#greeter-modal .greeter-editor');
  await owner.check('#greeter-modal .greeter-enabled');
  await owner.click('#greeter-modal .greeter-editor');
  await owner.keyboard.insertText('x'.repeat(600));
  assert.equal(await owner.textContent('#greeter-modal .greeter-counter'), '600/500');
  assert.match(await owner.textContent('#greeter-modal .greeter-status'), /600 characters/, 'warned about, not refused');

  await owner.evaluate(() => { document.querySelector('#greeter-modal .greeter-editor').textContent = ''; });
  await owner.click('#greeter-modal .greeter-editor');
  await owner.keyboard.insertText('Welcome ');
  await owner.click('#greeter-modal .greeter-insert-name');
  await owner.keyboard.insertText(` ${HOSTILE}`);
  // The emoji picker opens in the dialog; a pick goes where the editor's caret was.
  await owner.click('#greeter-modal .greeter-emoji');
  await owner.fill('#greeter-modal .greeter-emoji-picker .emoji-search-input', 'hello');
  await owner.click('#greeter-modal .greeter-emoji-picker .emoji-grid .emoji-item');
  await owner.waitForFunction(() => document.querySelector('#greeter-modal .greeter-editor')?.textContent.endsWith('\u{1F44B}'));
  await owner.waitForFunction(() => document.querySelector('#greeter-modal .greeter-preview .greeter-text')?.textContent.startsWith('Welcome Owner'));
  await owner.click('#greeter-modal .greeter-save');
  await owner.waitForSelector('#greeter-modal', { state: 'detached' });
  const [payload] = sent('owner', 'update-channel-greeter-settings');
  assert.equal(payload.channelId, room.id);
  assert.equal(payload.greeter_enabled, true);
  assert.equal(payload.greeter_config.segments.map((s) => s.text).join(''), `Welcome {{username}} ${HOSTILE}\u{1F44B}`);

  const member = await openRoom('member', room.code);
  await member.waitForSelector(`#room-float-messages-${room.code} .greeter-announcement`);
  assert.equal(await member.textContent(`#room-float-messages-${room.code} .greeter-text`), `Welcome Member ${HOSTILE}\u{1F44B}`);
  assert.equal(await member.isVisible(`#room-float-tb-owner-${room.code}`), false);
  assert.deepEqual([...owner.pwned, ...member.pwned], []);
});

test('an invitation to a private room: the invited user accepts in the invitation pop-out and the room opens', async () => {
  const room = addRoom({ is_private: true, members: [user('owner').id] });
  const member = user('member');
  server.setFriends('owner', [{ friend_id: member.id, status: 'accepted', username: 'member', display_name: HOSTILE }]);
  server.setFriends('member', [{ friend_id: user('owner').id, status: 'accepted', username: 'owner', display_name: 'Owner' }]);
  const owner = await openRoom('owner', room.code);
  await press(owner, `#room-float-tb-invite-${room.code}`);
  assert.equal(await owner.textContent('#room-invite-popup .room-invite-empty'), 'No online friends to invite');
  // The menu bar's Invite has no room above it: the popup opens under it, clear of the window's header.
  const boxes = await owner.evaluate((code) => ({
    popup: document.getElementById('room-invite-popup').getBoundingClientRect().top,
    anchor: document.getElementById(`room-float-tb-invite-${code}`).getBoundingClientRect().bottom,
  }), room.code);
  assert.ok(boxes.popup >= boxes.anchor, JSON.stringify(boxes));
  // The member comes online after the owner's friends list said offline: the presence event
  // alone tells the owner's window.
  const invited = await shellOf('member');
  const main = await invited.open('main', '/index.html', { session: invited.session });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  for (let tries = 0; ; tries++) {
    await press(owner, `#room-float-tb-invite-${room.code}`);
    if (await owner.$('#room-invite-popup .room-invite-row')) break;
    assert.ok(tries < 100, 'the friend never showed as online');
  }
  assert.equal(await owner.textContent('#room-invite-popup .room-invite-header'), 'Invite Friends to Room');
  // The friend's status dot shows, and Invite is drawn as the app's buttons, not the engine's bare one.
  const drawn = await owner.evaluate(() => {
    const dot = document.querySelector('#room-invite-popup .room-invite-status').getBoundingClientRect();
    const button = getComputedStyle(document.querySelector('#room-invite-popup .room-invite-btn'));
    return { dot: dot.width > 0 && dot.height > 0, radius: parseFloat(button.borderTopLeftRadius) };
  });
  assert.ok(drawn.dot && drawn.radius >= 4, JSON.stringify(drawn));
  assert.equal(await owner.textContent('#room-invite-popup .room-invite-name'), HOSTILE);
  await press(owner, '#room-invite-popup .room-invite-btn');
  assert.equal(await owner.textContent('#room-invite-popup .room-invite-btn'), 'Sent ✓');
  // The button says so as the invitation leaves; the server has it a moment later.
  await invited.waitFor('the invitation at the server', () => sent('owner', 'room-invite-friend').length > 0);
  assert.deepEqual(sent('owner', 'room-invite-friend'), [{ targetUserId: member.id, channelCode: room.code }]);

  const popout = await invited.waitFor('the invitation pop-out', () => [...invited.windows.keys()].find((label) => label.startsWith('roominvite-invite-')));
  const page = invited.page(popout);
  await page.waitForSelector('#room-invite-popout-view', { state: 'visible' });
  assert.equal(await page.textContent('#room-invite-popout-text'), 'Owner invited you to join their private room');
  // Its answers are the app's buttons, not the engine's bare ones.
  for (const id of ['room-invite-popout-decline', 'room-invite-popout-accept']) {
    assert.ok(await page.$eval(`#${id}`, (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius) >= 4), id);
  }
  assert.equal(await page.textContent('#room-invite-popout-room-name'), room.name);
  await press(page, '#room-invite-popout-accept');
  await owner.waitForFunction(() => [...document.querySelectorAll('.notice, .toast, [role="status"]')].some((el) => el.textContent.includes('joined #')));
  await invited.waitFor('the room window', () => invited.windows.has(`room-${room.code}`));
  await invited.page(`room-${room.code}`).waitForSelector(`#room-float-modal-${room.code}`, { state: 'visible' });
  await invited.waitFor('the pop-out to close', () => !invited.windows.has(popout));
  assert.ok(room.members.includes(member.id));
});

test('a room named by a notification floats in the main window: cascade, drag, resize, a chip with an unread dot, and the closed-panel cache', async () => {
  const rooms = Array.from({ length: 7 }, () => addRoom());
  const notes = new Map(rooms.map((room) => [room.code, server.notify(user('owner').id, { type: 'mention', title: `In ${room.name}`, message: 'hi', data: { channelId: room.id } })]));
  const shell = await shellOf('owner');
  const main = await shell.open('main', '/index.html', { session: shell.session });
  // Wide enough that the panels, at the bottom right, leave the home screen's bell uncovered.
  await main.setViewportSize({ width: 2200, height: 900 });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const panel = (room) => `#room-float-modal-${room.code}`;
  const style = (room) => main.$eval(panel(room), (el) => {
    const box = el.getBoundingClientRect();
    return { right: el.style.right, bottom: el.style.bottom, left: box.left, top: box.top, width: box.width, height: box.height, z: Number(el.style.zIndex) };
  });
  const openFromBell = async (room) => {
    await main.click('#home-notif-btn');
    await main.click(`#notification-list .nc-item[data-id="${notes.get(room.code).id}"]`);
    await main.waitForSelector(panel(room), { state: 'visible' });
  };

  const [first, second] = rooms;
  await openFromBell(first);
  await openFromBell(second);
  assert.deepEqual([...shell.windows.keys()], ['main'], 'no pop-out: the main window shows the rooms');
  assert.equal(await main.$eval(panel(first), (el) => el.classList.contains('standalone')), false);
  assert.deepEqual([(await style(first)).right, (await style(first)).bottom, (await style(second)).right, (await style(second)).bottom], ['24px', '24px', '48px', '48px']);
  assert.ok((await style(second)).z > (await style(first)).z, 'the newer panel is on top');

  // A held press on the header drags; dragged far left, 60 px of the panel stay in the window.
  const name = await main.locator(`#room-float-name-${second.code}`).boundingBox();
  await main.mouse.move(name.x + 5, name.y + 5);
  await main.mouse.down();
  await main.waitForFunction((sel) => document.querySelector(sel).classList.contains('dragging'), panel(second));
  await main.mouse.move(name.x - 5000, name.y + 40, { steps: 4 });
  await main.mouse.up();
  let placed = await style(second);
  assert.equal(placed.left, 60 - placed.width);
  assert.equal(await main.$eval(panel(second), (el) => el.classList.contains('dragging')), false);

  // Resizing the first from its left edge stops at 460 px and keeps its right edge.
  const before = await style(first);
  const edge = await main.locator(`#room-float-resize-left-${first.code}`).boundingBox();
  await main.mouse.move(edge.x + 2, edge.y + 100);
  await main.mouse.down();
  await main.mouse.move(edge.x + 1000, edge.y + 100, { steps: 3 });
  await main.mouse.up();
  placed = await style(first);
  assert.equal(placed.width, 460);
  assert.equal(placed.left + placed.width, before.left + before.width);
  // That narrow, the member list leaves the chat its width: a drawer the voice tab opens and closes.
  await main.waitForFunction((sel) => document.querySelector(sel).classList.contains('room-float-narrow'), panel(first));
  const sidebar = `#room-float-sidebar-${first.code}`;
  assert.equal(await main.isVisible(sidebar), false);
  await main.click(`#room-float-voice-tab-${first.code}`);
  assert.equal(await main.isVisible(sidebar), true);
  await main.click(`#room-float-voice-tab-${first.code}`);
  assert.equal(await main.isVisible(sidebar), false);

  // Both minimised: chips stacked 74 px apart; a message to a minimised room lights its dot.
  for (const room of [first, second]) await main.click(`#room-float-minimize-btn-${room.code}`);
  assert.deepEqual([(await style(first)).bottom, (await style(second)).bottom], ['24px', '98px']);
  const said = server.sendRoomMessageAs(first.code, user('member').id, 'while you were away');
  await main.waitForFunction((sel) => document.querySelector(sel)?.textContent === '1', `#room-float-unread-dot-${first.code}`);
  await main.click(`#room-float-name-${first.code}`);
  await main.waitForFunction((sel) => !document.querySelector(sel).classList.contains('room-float-minimized'), panel(first));
  assert.equal(await main.isVisible(`#room-float-unread-dot-${first.code}`), false);
  await shell.waitFor('the read mark', () => sent('owner', 'mark-read').some((m) => m.code === first.code && String(m.messageId) === String(said.id)));

  // Closed, the panel is hidden and kept: reopened, it is the same frame with its messages.
  await main.$eval(panel(first), (el) => { el.dataset.kept = 'yes'; });
  await main.click(`#room-float-close-btn-${first.code}`);
  await main.waitForSelector(panel(first), { state: 'hidden' });
  assert.equal(await main.locator(panel(first)).count(), 1);
  await openFromBell(first);
  assert.equal(await main.getAttribute(panel(first), 'data-kept'), 'yes');
  await main.waitForFunction((sel) => document.querySelector(sel)?.textContent.includes('while you were away'), `#room-float-messages-${first.code}`);

  // Seven rooms closed in turn, the topmost first: the first closed is evicted, the other six stay
  // hidden in the page.
  for (const room of rooms.slice(2)) await openFromBell(room);
  const order = [...rooms.slice(2).reverse(), first, second];
  for (const room of order) {
    await main.click(`#room-float-close-btn-${room.code}`);
    await main.waitForSelector(panel(room), { state: 'hidden' });
  }
  assert.equal(await main.locator(panel(order[0])).count(), 0, 'the oldest closed panel is evicted');
  for (const room of order.slice(1)) assert.equal(await main.locator(panel(room)).count(), 1);
  await openFromBell(order[0]);
});

test('the owner sets the room topic from the Rooms menu: Ctrl+Enter saves it and every window shows it; Escape keeps the old one; Clear and Save remove it', async () => {
  const room = addRoom();
  room.topic = 'Old topic';
  const owner = await openRoom('owner', room.code);
  const member = await openRoom('member', room.code);
  // The topic bar shows the topic, or is gone when there is none.
  const topicShown = (page, text) => page.waitForFunction(([code, t]) => {
    const shown = document.getElementById(`room-float-topic-bar-${code}`)?.getClientRects().length > 0;
    return t === '' ? !shown : shown && document.getElementById(`room-float-topic-text-${code}`).textContent === t;
  }, [room.code, text]);
  const openDialog = async () => {
    await press(owner, `#room-float-menubar-${room.code} .room-menu:nth-child(3) > .room-menu-label`);
    await press(owner, `#room-float-menubar-${room.code} .room-menu-action-set-topic`);
    await owner.waitForSelector('#room-set-topic-modal .room-set-topic-input', { state: 'visible' });
  };

  await openDialog();
  // The text area holds the topic, selected, so typing replaces it.
  assert.equal(await owner.$eval('#room-set-topic-modal .room-set-topic-input', (area) => area.value.slice(area.selectionStart, area.selectionEnd)), 'Old topic');
  assert.ok(await owner.$eval('#room-set-topic-modal .room-set-topic-input', (area) => parseFloat(getComputedStyle(area).borderTopLeftRadius)) >= 4, 'the text area is rounded as the app\'s fields are');
  await owner.keyboard.insertText('  Quiz night at 8  ');
  await owner.keyboard.press('Control+Enter');
  await topicShown(member, 'Quiz night at 8');
  await topicShown(owner, 'Quiz night at 8');
  assert.equal(await owner.isVisible('#room-set-topic-modal'), false);
  assert.deepEqual(sent('owner', 'set-channel-topic'), [{ code: room.code, topic: 'Quiz night at 8' }]);

  await openDialog();
  await owner.keyboard.insertText('never sent');
  await owner.keyboard.press('Escape');
  assert.equal(await owner.isVisible('#room-set-topic-modal'), false);

  await openDialog();
  await press(owner, '#room-set-topic-modal .room-set-topic-clear');
  await press(owner, '#room-set-topic-modal .room-set-topic-save');
  await topicShown(member, '');
  assert.deepEqual(sent('owner', 'set-channel-topic').map((p) => p.topic), ['Quiz night at 8', '']);
});

test('Keyboard Shortcuts opens at its top with Got it focused, also where the list scrolls', async () => {
  const room = addRoom();
  for (const [fontsize, size] of [['normal', { width: 715, height: 600 }], ['x-large', { width: 716, height: 672 }]]) {
    const page = await openRoom('member', room.code);
    await page.evaluate((value) => localStorage.setItem('jorvo-fontsize', value), fontsize);
    await page.reload();
    await page.waitForSelector(`#room-float-modal-${room.code}`, { state: 'visible' });
    // The room window's own size: its smallest, and its usual one.
    await page.setViewportSize(size);
    await press(page, `#room-float-menubar-${room.code} .room-menu:nth-child(5) > .room-menu-label`);
    await press(page, `#room-float-menubar-${room.code} [data-action="shortcuts"]`);
    await page.waitForSelector('.room-shortcuts-ok', { state: 'visible' });
    const shown = await page.evaluate(() => {
      const card = document.querySelector('.room-shortcuts-card');
      const title = document.querySelector('.room-shortcuts-title').getBoundingClientRect();
      return {
        scrolls: card.scrollHeight > card.clientHeight,
        titleShown: title.top >= card.getBoundingClientRect().top,
        focused: document.activeElement?.classList.contains('room-shortcuts-ok'),
      };
    });
    assert.deepEqual({ titleShown: shown.titleShown, focused: shown.focused }, { titleShown: true, focused: true }, `${fontsize}: ${JSON.stringify(shown)}`);
    if (fontsize === 'x-large') assert.ok(shown.scrolls, 'at the largest font size the list scrolls');
  }
});
