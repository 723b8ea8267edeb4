// Room windows in headless Chromium against the test server: three users, each with a fake
// shell, open the same room in its pop-out. Joining, the member list as people come and go,
// every refusal with its dialog, leaving, a forced reconnect, and hostile room and member names.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const PEOPLE = ['alice', 'bob', 'carol'];
let shells = [];

beforeEach(() => {
  seedUsers(server, PEOPLE.map((name, index) => [name, 40 + index]));
  for (const user of server.state.users) user.status = 'online';
  server.state.roomAccess.limit = null;
  server.state.roomAccess.silent.clear();
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);

/** A new public room for one test. */
const addRoom = roomMaker(() => server, 100, (id) => ({ code: `room${id}`, name: `Room ${id}`, created_by: 2 }));

/** The user's room pop-out, as the shell opens it, with the session handed over. */
async function openRoom(name, code) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const who = user(name);
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, {
    session: { token: server.issueToken(who.id), user: server.publicUser(who) },
  });
  page.pwned = [];
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  page.shell = shell;
  return page;
}

const rootOf = (code) => `#room-float-modal-${code}`;
const rowNames = (page, code) => page.$$eval(`#room-float-sidebar-users-${code} .user-item-name`, (els) => els.map((el) => el.textContent));
const waitForRows = (page, code, n) => page.waitForFunction(([c, count]) => document.querySelectorAll(`#room-float-sidebar-users-${c} .user-item`).length === count, [code, n]);
const chip = (page, id, code) => page.textContent(`#${id}-${code} .room-float-chip-value`);
const eventsOf = (name, event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event
  && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === user(name).id));
const closed = (page) => page.isClosed() ? Promise.resolve() : new Promise((resolve) => page.once('close', resolve));

async function entered(page, code) {
  await page.waitForSelector(rootOf(code), { state: 'visible' });
  return page;
}

test('three users join one room: the window, its header, and the member list as people come and go', async () => {
  const room = addRoom({ topic: 'Welcome in' });
  const alice = await entered(await openRoom('alice', room.code), room.code);
  assert.equal(await alice.textContent(`#room-float-name-${room.code}`), room.name);
  assert.equal(await alice.title(), room.name);
  assert.equal(await alice.isVisible(`#room-float-topic-bar-${room.code}`), true);
  assert.equal(await alice.textContent(`#room-float-topic-text-${room.code}`), 'Welcome in');
  assert.equal(await alice.textContent(`#room-float-catbadge-${room.code}`), 'G');
  assert.ok(await alice.$eval(rootOf(room.code), (el) => el.classList.contains('standalone')));
  assert.deepEqual(eventsOf('alice', 'join-channel').map((e) => e.args[0]), [{ code: room.code }]);
  // The template's ids are the room's own: no element of the clone keeps a bare template id.
  assert.equal(await alice.$$eval(`${rootOf(room.code)} [id^="room-float-"]`, (els, c) => els.filter((el) => !el.id.endsWith(`-${c}`)).length, room.code), 0);

  const bob = await entered(await openRoom('bob', room.code), room.code);
  const carol = await entered(await openRoom('carol', room.code), room.code);
  for (const page of [alice, bob, carol]) {
    await waitForRows(page, room.code, 3);
    assert.deepEqual(await rowNames(page, room.code), ['Alice', 'Bob', 'Carol'], 'in the order they came');
    assert.equal(await chip(page, 'room-float-usercount', room.code), '3');
  }
  assert.deepEqual(server.roomPresence(room.code), [40, 41, 42]);

  await carol.click(`#room-float-close-btn-${room.code}`);
  await closed(carol);
  assert.equal(eventsOf('carol', 'leave-room-modal').length, 1);
  for (const page of [alice, bob]) {
    await waitForRows(page, room.code, 2);
    assert.equal(await chip(page, 'room-float-usercount', room.code), '2');
  }
  // Live header changes reach the open windows.
  server.setRoomTopic(room.code, '');
  server.renameRoom(room.code, 'Renamed');
  await bob.waitForFunction((c) => document.getElementById(`room-float-name-${c}`).textContent === 'Renamed', room.code);
  await bob.waitForSelector(`#room-float-topic-bar-${room.code}`, { state: 'hidden' });
  for (const page of [alice, bob]) assert.deepEqual(page.shell.windows.get(`room-${room.code}`).errors, []);
});

test('the menus: one open at a time, the check items, the size modes that resize the pop-out', async () => {
  const room = addRoom();
  const page = await entered(await openRoom('alice', room.code), room.code);
  const menu = (label) => page.locator(`#room-float-menubar-${room.code} .room-menu-label`, { hasText: label });
  await menu('View').click();
  assert.equal(await menu('View').getAttribute('aria-expanded'), 'true');
  await menu('Help').click();
  assert.equal(await menu('View').getAttribute('aria-expanded'), 'false');
  await page.click(`#room-float-name-${room.code}`);
  assert.equal(await menu('Help').getAttribute('aria-expanded'), 'false', 'a click elsewhere closes the menus');
  await menu('Tools').click();
  await page.keyboard.press('Escape');
  assert.equal(await menu('Tools').getAttribute('aria-expanded'), 'false', 'Escape closes the menus');
  assert.equal(await page.isVisible(`#room-float-menubar-${room.code} .room-menu.open`), false);
  await menu('View').click();
  // Each item keeps to one line beside its check mark.
  const heights = await page.$$eval(`#room-float-menubar-${room.code} .room-menu.open .room-menu-item`, (items) => items.map((item) => [item.textContent, item.getBoundingClientRect().height]));
  const line = Math.min(...heights.map(([, height]) => height));
  assert.deepEqual(heights.filter(([, height]) => height > line + 1), [], 'an item wraps');
  const joinLeave = page.locator(`#room-float-menubar-${room.code} [data-action="toggle-join-leave"]`);
  assert.equal(await joinLeave.getAttribute('aria-checked'), 'true');
  await joinLeave.click();
  assert.equal(await joinLeave.getAttribute('aria-checked'), 'false');
  assert.ok(await page.$eval(rootOf(room.code), (el) => el.classList.contains('hide-join-leave')));
  assert.equal(await page.evaluate((c) => localStorage.getItem(`jorvo_joinleave_${c}`), room.code), '0');
  assert.equal(await page.isVisible(`#room-float-menubar-${room.code} .room-menu-services-item`), true, 'the demo server sells services');
  // The entry follows the switch while the room is open.
  server.changeSetting('services_enabled', 'false');
  await page.waitForSelector(`#room-float-menubar-${room.code} .room-menu-services-item`, { state: 'hidden' });
  server.changeSetting('services_enabled', 'true');
  await page.waitForSelector(`#room-float-menubar-${room.code} .room-menu-services-item`, { state: 'visible' });

  await page.click(`#room-float-size-compact-btn-${room.code}`);
  assert.ok(await page.$eval(rootOf(room.code), (el) => el.classList.contains('room-float-size-compact')));
  assert.equal(await page.getAttribute(`#room-float-size-compact-btn-${room.code}`, 'aria-pressed'), 'true');
  await page.shell.waitFor('the window resized', () => page.shell.calls.some((c) => c.name === 'setSize'));
  const sizes = page.shell.calls.filter((c) => c.name === 'setSize' || c.name === 'setMinSize').map((c) => [c.name, c.args.value]);
  assert.deepEqual(sizes, [['setMinSize', { width: 460, height: 400 }], ['setSize', { width: 573, height: 538 }]]);
  assert.equal(await page.evaluate(() => localStorage.getItem('jorvo_room_size')), 'compact');
  // Maximise and full screen are the pop-out's own.
  assert.equal(await page.isVisible(`#room-float-maximize-btn-${room.code}`), true);
  assert.equal(await page.getAttribute(`#room-float-fullscreen-btn-${room.code}`, 'title'), 'Full Screen (F11)');
  await page.click(`#room-float-maximize-btn-${room.code}`);
  await page.shell.waitFor('the maximise', () => page.shell.calls.some((c) => c.name === 'toggleMaximize'));
});

test('refusals: banned and kicked users see why, and OK closes the pop-out', async () => {
  for (const [kind, title] of [['banned', 'You have been banned from this room.'], ['kicked', 'You have been kicked from this room.']]) {
    const room = addRoom({ [kind]: [41], [kind === 'banned' ? 'banReason' : 'kickReason']: 'flooding' });
    const page = await openRoom('bob', room.code);
    await page.waitForSelector('#room-access-denied-modal');
    assert.equal(await page.textContent('.room-access-denied-title'), title);
    assert.equal(await page.textContent('.room-access-denied-room'), `# ${room.name}`);
    assert.equal(await page.textContent('.room-access-denied-reason'), 'Reason: flooding');
    assert.equal(await page.isVisible(rootOf(room.code)), false, 'the room was not entered');
    await page.click('.room-access-denied-ok');
    await closed(page);
  }
});

test('a kick while in a room is said once, in that room\'s window: the main window and another room\'s window stay quiet', async () => {
  const lobby = addRoom();
  const other = addRoom();
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const who = user('bob');
  const session = { token: server.issueToken(who.id), user: server.publicUser(who) };
  const main = await shell.open('main', '/index.html', { session });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const popout = (code) => shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session });
  const [kicked, beside] = [await entered(await popout(lobby.code), lobby.code), await entered(await popout(other.code), other.code)];
  server.kickFromRoom(lobby.code, who.id, 'flooding');
  await kicked.waitForSelector('#room-access-denied-modal');
  assert.equal(await kicked.textContent('.room-access-denied-title'), 'You have been kicked from this room.');
  await kicked.click('.room-access-denied-ok');
  await closed(kicked);
  // Both other windows heard the kick before the room's window closed: neither says it.
  assert.equal(await main.$('#room-access-denied-modal'), null);
  assert.equal(await beside.$('#room-access-denied-modal'), null);
  assert.equal(await beside.isVisible(rootOf(other.code)), true);
});

test('a highlight bought while others read restyles the buyer\'s messages for them, and marks the next ones', async () => {
  const room = addRoom();
  const [alice, bob] = [await entered(await openRoom('alice', room.code), room.code), await entered(await openRoom('bob', room.code), room.code)];
  const messages = `#room-float-messages-${room.code}`;
  const say = async (text) => {
    await alice.click(`#room-float-input-${room.code}`);
    await alice.keyboard.type(text);
    await alice.keyboard.press('Enter');
    await bob.waitForFunction(([sel, t]) => [...document.querySelectorAll(`${sel} [data-msg-id]`)].some((el) => el.textContent.includes(t)), [messages, text]);
  };
  const highlighted = (text) => bob.$$eval(`${messages} [data-msg-id]`, (els, t) => els.filter((el) => el.textContent.includes(t)).map((el) => el.classList.contains('premium-highlight')), text);
  await say('said before');
  assert.deepEqual(await highlighted('said before'), [false]);
  server.state.grantSubscription(user('alice').id, 'highlight', 'sun', 30);
  await bob.waitForFunction((sel) => [...document.querySelectorAll(`${sel} .premium-highlight`)].some((el) => el.textContent.includes('said before')), messages);
  await say('said after');
  assert.deepEqual(await highlighted('said after'), [true]);
});

test('refusals: a private room closes the pop-out at once; an invisible user is told why', async () => {
  const secret = addRoom({ is_private: true, members: [40] });
  const page = await openRoom('bob', secret.code);
  await closed(page);
  assert.equal(eventsOf('bob', 'join-channel').length, 0);

  const room = addRoom();
  user('carol').status = 'invisible';
  const carol = await openRoom('carol', room.code);
  await carol.waitForSelector('#room-access-denied-modal');
  assert.equal(await carol.textContent('.room-access-denied-title'), 'You can\'t be in rooms while your status is Invisible.');
  assert.equal(eventsOf('carol', 'join-channel').length, 0);
  await carol.click('#room-access-denied-modal', { position: { x: 40, y: 40 } });
  await closed(carol);
});

test('the room limit: "Close & Open" closes the other room\'s window and enters this one', async () => {
  server.state.roomAccess.limit = 1;
  const first = addRoom();
  const second = addRoom();
  const one = await entered(await openRoom('alice', first.code), first.code);
  // The second room's pop-out opens in the same shell, as the main window would open it.
  const two = await one.shell.open(`room-${second.code}`, `/index.html?popout=room&code=${second.code}`, {
    session: { token: server.issueToken(40), user: server.publicUser(user('alice')) },
  });
  await two.waitForSelector('#room-limit-modal');
  assert.equal(await two.textContent('#room-limit-modal .room-limit-title'), 'Room Limit Reached');
  const texts = await two.$$eval('#room-limit-modal .room-limit-text', (els) => els.map((el) => el.textContent));
  assert.deepEqual(texts, ['Without a color subscription you can only have 1 room open at a time.', `You need to close # ${first.name} in order to open # ${second.name}.`]);
  await two.click('#room-limit-modal .room-limit-btn.primary');
  await closed(one);
  await entered(two, second.code);
  assert.deepEqual(server.roomPresence(first.code), []);
  assert.deepEqual(server.roomPresence(second.code), [40]);
});

test('a kick while inside: the dialog stays up until OK, then the window closes; the others see one fewer', async () => {
  const room = addRoom();
  const alice = await entered(await openRoom('alice', room.code), room.code);
  const bob = await entered(await openRoom('bob', room.code), room.code);
  await waitForRows(alice, room.code, 2);
  server.kickFromRoom(room.code, 41, 'be nice');
  await bob.waitForSelector('#room-access-denied-modal');
  assert.equal(await bob.textContent('.room-access-denied-reason'), 'Reason: be nice');
  await waitForRows(alice, room.code, 1);
  await bob.shell.waitFor('the leave', () => eventsOf('bob', 'leave-room-modal').length === 1);
  assert.equal(bob.isClosed(), false, 'the dialog is still readable');
  await bob.click('.room-access-denied-ok');
  await closed(bob);
});

test('a forced reconnect: the windows ask for the members and the messages again, without joining again', async () => {
  const room = addRoom();
  const pages = [];
  for (const name of PEOPLE) pages.push(await entered(await openRoom(name, room.code), room.code));
  for (const page of pages) await waitForRows(page, room.code, 3);
  const before = eventsOf('alice', 'join-channel').length;
  server.log.length = 0;
  server.dropSockets({ mode: 'transport' });
  await pages[0].shell.waitFor('everyone back', () => PEOPLE.every((name) => eventsOf(name, 'request-online-users').length >= 1), { timeout: 20_000 });
  for (const page of pages) await waitForRows(page, room.code, 3);
  assert.equal(eventsOf('alice', 'join-channel').length, 0, 'no second join');
  assert.ok(before >= 1);
  assert.ok(eventsOf('alice', 'get-messages').length >= 1);
});

test('hostile room names, topics and member names stay text', async () => {
  const names = HOSTILE_STRINGS.slice(0, 12);
  const room = addRoom({ name: HOSTILE_STRINGS[1], topic: HOSTILE_STRINGS[3], avatar: 'javascript:__pwned("avatar")' });
  for (const [index, name] of names.entries()) {
    const id = 300 + index;
    server.state.users.push({ id, username: `h${index}`, displayName: name, avatar: index % 2 ? '"><img src=x onerror=__pwned("av")>' : null, subColor: 'red;background:url(x)', password: 'x', status: 'online', roles: [], permissions: [] });
    server.state.roomPresence.set(room.code, [...(server.state.roomPresence.get(room.code) ?? []), id]);
  }
  const page = await entered(await openRoom('alice', room.code), room.code);
  await waitForRows(page, room.code, names.length + 1);
  assert.equal(await page.textContent(`#room-float-name-${room.code}`), HOSTILE_STRINGS[1]);
  assert.equal(await page.textContent(`#room-float-topic-text-${room.code}`), HOSTILE_STRINGS[3]);
  const shown = await rowNames(page, room.code);
  for (const name of names) assert.ok(shown.includes(name), name);
  // Nothing the strings carry became an element or an attribute of the window.
  const injected = await page.$$eval(`${rootOf(room.code)} script, ${rootOf(room.code)} iframe, ${rootOf(room.code)} svg:not(.room-float-btn svg):not(.room-float-send-btn svg), ${rootOf(room.code)} [onerror], ${rootOf(room.code)} [onload], ${rootOf(room.code)} [onmouseover], ${rootOf(room.code)} [onclick], ${rootOf(room.code)} [style*="url("]`, (els) => els.map((el) => el.outerHTML.slice(0, 80)));
  assert.deepEqual(injected, []);
  assert.deepEqual(page.pwned, []);
  // The hostile avatars are paths on the server, which has no such file.
  assert.deepEqual(page.shell.windows.get(`room-${room.code}`).errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('the window\'s own close request leaves the room; a deleted room closes its window', async () => {
  const room = addRoom();
  const alice = await entered(await openRoom('alice', room.code), room.code);
  const bob = await entered(await openRoom('bob', room.code), room.code);
  await waitForRows(alice, room.code, 2);
  // Type-ahead: with the focus on the list, a letter selects the first member whose name starts with it.
  await alice.click(`#room-float-sidebar-users-${room.code}`, { position: { x: 5, y: 150 } });
  await alice.keyboard.press('b');
  assert.equal(await alice.$eval(`#room-float-sidebar-users-${room.code} .kbd-nav-selected .user-item-name`, (el) => el.textContent), 'Bob');
  await alice.shell.deliver(`window:close-requested:room-${room.code}`, null);
  await closed(alice);
  assert.equal(eventsOf('alice', 'leave-room-modal').length, 1);
  await waitForRows(bob, room.code, 1);
  server.push('channel-deleted', room.code);
  await closed(bob);
});

test('the room\'s switches, the user\'s own restrictions, the disabled overlay and the staff-only controls', async () => {
  const room = addRoom({ created_by: 41 });
  const alice = await entered(await openRoom('alice', room.code), room.code);
  const owner = await entered(await openRoom('bob', room.code), room.code);
  const input = `#room-float-input-${room.code}`;
  const inputState = (page) => page.$eval(input, (el) => [el.getAttribute('contenteditable'), el.dataset.placeholder]);
  assert.equal(await alice.isVisible(`#room-float-tb-owner-${room.code}`), false);
  assert.equal(await owner.isVisible(`#room-float-tb-owner-${room.code}`), true, 'the creator gets Room Options');

  server.push('room:settings_updated', { channelCode: room.code, settings: { text_enabled: 0, room_category: 'adult' } });
  await alice.waitForFunction((sel) => document.querySelector(sel).getAttribute('contenteditable') === 'false', input);
  assert.deepEqual(await inputState(alice), ['false', 'Chat has been disabled in this room']);
  assert.equal(await alice.textContent(`#room-float-catbadge-${room.code}`), 'A');
  // A restriction for the user on top of the room's switch: the room's text stays.
  server.push('room:user-restriction-updated', { channelCode: room.code, userId: 40, type: 'text', disabled: true });
  await alice.waitForFunction((c) => document.querySelector(`#room-float-sidebar-users-${c} [data-user-id="40"] .restriction-badge`), room.code);
  assert.deepEqual(await inputState(alice), ['false', 'Chat has been disabled in this room']);
  server.push('room:settings_updated', { channelCode: room.code, settings: { text_enabled: 1 } });
  await alice.waitForFunction((sel) => document.querySelector(sel).dataset.placeholder === 'You have been restricted from texting in this room', input);
  assert.deepEqual(await inputState(owner), ['true', 'Message…'], 'the restriction is Alice\'s only');

  server.push('room:user_disabled', { channelCode: room.code, userId: 40 });
  await alice.waitForSelector(`${rootOf(room.code)} .room-disabled-overlay`);
  assert.equal(await alice.textContent('.room-disabled-overlay-title'), 'You have been disabled in this room');
  assert.equal(await owner.$(`${rootOf(room.code)} .room-disabled-overlay`), null);
  server.push('room:user_enabled', { channelCode: room.code, userId: 40 });
  await alice.waitForSelector(`${rootOf(room.code)} .room-disabled-overlay`, { state: 'detached' });

  server.push('room:enforcer-updated', { channelCode: room.code, enforcers: [40], seniorEnforcers: [] });
  await alice.waitForSelector(`#room-float-tb-ntt-${room.code}`, { state: 'visible' });
  assert.equal(await alice.isVisible(`#room-float-tb-owner-${room.code}`), false, 'a Tanod gets no Room Options');
  await owner.waitForFunction((c) => document.querySelector(`#room-float-sidebar-users-${c} [data-user-id="40"] .role-pin-badge`)?.title === 'Tanod', room.code);
});
