// The user's action menu in headless Chromium against the test server, three people in one room:
// the creator makes a Tanod and restricts a member, the Tanod kicks, the creator bans with a
// reason, a refusal comes back as a notice, and a private room is made for an invitation. Each change shows on the target's own window as
// the server answers; names and reasons stay text.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { press } from '../support/press.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const HOSTILE = '<img src=x onerror="window.__pwned(1)">';
const PEOPLE = [['creator', 'Creator'], ['helper', 'Helper'], ['member', HOSTILE]];
let shells = [];

beforeEach(() => {
  seedUsers(server, PEOPLE.map(([name, displayName], index) => [name, 80 + index, { displayName }]));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);
const sent = (name, event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event
  && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === user(name).id)).map((e) => e.args[0]);

const addRoom = roomMaker(() => server, 700, (id) => ({ code: `menu${id}`, name: `Menu ${id}`, created_by: user('creator').id }));

async function openRoom(name, code) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const session = { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) };
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session });
  page.pwned = [];
  page.shell = shell;
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  await page.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  return page;
}

const row = (code, name) => `#room-float-sidebar-users-${code} .user-item[data-user-id="${user(name).id}"]`;

/** Right-clicks a member and returns the menu's outline: entries, and submenus as "Label>[…]". */
async function openMenu(page, code, name) {
  await page.waitForSelector(row(code, name));
  await page.click(row(code, name), { button: 'right' });
  await page.waitForSelector('#user-context-menu');
  return page.$eval('#user-context-menu', (menu) => {
    const walk = (el) => [...el.children].flatMap((child) => {
      if (child.classList.contains('user-ctx-separator')) return ['|'];
      if (child.classList.contains('user-ctx-submenu-wrapper')) {
        const label = child.querySelector('.user-ctx-submenu-trigger').firstChild.textContent;
        return [`${label}>[${walk(child.querySelector('.user-ctx-submenu')).join(', ')}]`];
      }
      if (child.classList.contains('user-ctx-header')) return [];
      return [child.textContent];
    });
    return walk(menu);
  });
}

async function choose(page, submenu, entry) {
  await page.click(`#user-context-menu .user-ctx-submenu-trigger:has-text("${submenu}")`);
  await page.click(`#user-context-menu .user-ctx-item:text-is("${entry}")`);
  await page.waitForSelector('#user-context-menu', { state: 'detached' });
}

async function answerPrompt(page, text) {
  await page.waitForSelector('#native-dialog', { state: 'visible' });
  const prompt = await page.textContent('#native-dialog-text');
  await page.fill('#native-dialog-input', text);
  await page.click('#native-dialog-ok');
  return prompt;
}

test('the creator makes a Tanod and restricts text; the Tanod kicks with no reason; each target\'s window follows the server', async () => {
  const room = addRoom();
  const { code } = room;
  const creator = await openRoom('creator', code);
  const helper = await openRoom('helper', code);
  const member = await openRoom('member', code);
  await creator.waitForSelector(row(code, 'member'));

  const own = await openMenu(creator, code, 'creator');
  assert.deepEqual(own, ['View Profile', 'Direct Message']);
  await creator.keyboard.press('Escape');
  await creator.waitForSelector('#user-context-menu', { state: 'detached' });

  const lines = await openMenu(creator, code, 'helper');
  assert.ok(lines.includes('Manage Tanod>[Make Kagawad, Make Tanod]'), lines.join(' / '));
  assert.ok(lines.some((l) => l.startsWith('Room Moderation>[Kick from Room, Ban from Room, Disable in Room, Disable Voice, Disable Text, Disable Camera]')));
  assert.ok(await helper.isHidden(`#room-float-tb-ntt-${code}`), 'no staff controls before');
  await choose(creator, 'Manage Tanod', 'Make Tanod');
  await helper.waitForSelector(`#room-float-tb-ntt-${code}`, { state: 'visible' });
  assert.deepEqual(sent('creator', 'room-set-enforcer'), [{ userId: user('helper').id, channelCode: code, isSenior: false, remove: false }]);

  await openMenu(creator, code, 'member');
  await choose(creator, 'Room Moderation', 'Disable Text');
  const input = `#room-float-input-${code}`;
  await member.waitForFunction(([sel]) => document.querySelector(sel)?.dataset.placeholder === 'You have been restricted from texting in this room', [input]);
  assert.ok((await openMenu(creator, code, 'member')).some((l) => l.includes('Re-enable Text')), 'the menu follows the restriction');
  await creator.keyboard.press('Escape');

  const tanodView = await openMenu(helper, code, 'member');
  assert.ok(tanodView.some((l) => l.startsWith('Room Moderation>')), 'a Tanod moderates');
  assert.ok(!tanodView.some((l) => l.startsWith('Manage Tanod')), 'but does not manage Tanod');
  await choose(helper, 'Room Moderation', 'Kick from Room');
  assert.equal(await answerPrompt(helper, ''), `User: ${HOSTILE} — reason is optional.`);
  await member.waitForSelector('#room-access-denied-modal');
  assert.equal(await member.textContent('.room-access-denied-title'), 'You have been kicked from this room.');
  assert.deepEqual(sent('helper', 'room-kick-user'), [{ userId: user('member').id, channelCode: code, reason: '' }]);
  await creator.waitForSelector(row(code, 'member'), { state: 'detached' });
  assert.deepEqual([...creator.pwned, ...helper.pwned, ...member.pwned], []);
});

test('a ban carries its reason to the target as text; a refused kick is shown; a cancelled prompt sends nothing; a private room and a report', async () => {
  const room = addRoom();
  const { code } = room;
  server.setEnforcers(code, { enforcers: [user('helper').id] });
  const creator = await openRoom('creator', code);
  const helper = await openRoom('helper', code);
  const member = await openRoom('member', code);

  await openMenu(helper, code, 'creator');
  await choose(helper, 'Room Moderation', 'Kick from Room');
  await answerPrompt(helper, 'no');
  await helper.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'You cannot kick Creator.'));
  assert.ok(await creator.isVisible(`#room-float-modal-${code}`), 'the creator stays');

  await openMenu(creator, code, 'member');
  await choose(creator, 'Room Moderation', 'Ban from Room');
  await creator.waitForSelector('#native-dialog', { state: 'visible' });
  await creator.click('#native-dialog-cancel');
  assert.deepEqual(sent('creator', 'room-ban-user'), []);

  await openMenu(creator, code, 'member');
  await choose(creator, 'Room Moderation', 'Ban from Room');
  await answerPrompt(creator, HOSTILE);
  await member.waitForSelector('#room-access-denied-modal');
  assert.equal(await member.textContent('.room-access-denied-title'), 'You have been banned from this room.');
  assert.equal(await member.textContent('.room-access-denied-reason'), `Reason: ${HOSTILE}`);
  assert.deepEqual(sent('creator', 'room-ban-user'), [{ userId: user('member').id, channelCode: code, reason: HOSTILE }]);
  await creator.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent.startsWith('Banned ')));

  // A new private room made for the helper; once the room list has it, the menu offers it.
  await openMenu(creator, code, 'helper');
  await choose(creator, 'Invite to Private Room', '+ New Private Room');
  assert.equal(await answerPrompt(creator, 'Den'), 'Invite Helper to a new private, invite-only room. It won’t be visible to anyone else in the room list.');
  await creator.shell.waitFor('the new room', () => server.state.rooms.some((r) => r.name === 'Den'));
  assert.deepEqual(sent('creator', 'create-private-room'), [{ name: 'Den', targetUserId: user('helper').id }]);
  for (let tries = 0; ; tries++) {
    const lines = await openMenu(creator, code, 'helper');
    await creator.keyboard.press('Escape');
    if (lines.includes('Invite to Private Room>[Den, |, + New Private Room]')) break;
    assert.ok(tries < 100, lines.join(' / '));
  }

  // A report of the helper, with the room's code.
  await openMenu(creator, code, 'helper');
  await creator.click('#user-context-menu .user-ctx-item:has-text("Report User")');
  await creator.waitForSelector('#report-dialog');
  assert.equal(await creator.textContent('.room-mod-dialog-subject'), 'Reporting: Helper');
  await creator.fill('#report-details', 'rude in voice');
  await creator.click('.room-mod-dialog-submit');
  await creator.waitForSelector('#report-dialog', { state: 'detached' });
  // The dialog closes as the report is sent; the server has it a moment later.
  await creator.shell.waitFor('the report', () => server.reports.at(-1)?.reason === 'rude in voice');
  assert.deepEqual(server.reports.at(-1), {
    reporterId: user('creator').id, type: 'user', category: 'harassment', reason: 'rude in voice', targetUserId: user('helper').id, channelCode: code,
  });

  await openMenu(creator, code, 'helper');
  await choose(creator, 'Manage Tanod', 'Remove Tanod');
  await helper.waitForSelector(`#room-float-tb-ntt-${code}`, { state: 'hidden' });
  assert.deepEqual(sent('creator', 'room-set-enforcer'), [{ userId: user('helper').id, channelCode: code, remove: true }]);
  assert.deepEqual([...creator.pwned, ...helper.pwned, ...member.pwned], []);
});

test('a private room made earlier is offered under "Invite to Private Room"; the invited member joins it from the invitation pop-out', async () => {
  const room = addRoom();
  const hideout = addRoom({ name: 'Hideout', topic: 'quiet', is_private: true, members: [user('creator').id] });
  const creator = await openRoom('creator', room.code);
  // The member's app: the main window, which hears invitations, and the room's pop-out.
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const session = { token: server.issueToken(user('member').id), user: server.publicUser(user('member')) };
  const main = await shell.open('main', '/index.html', { session });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  await shell.open(`room-${room.code}`, `/index.html?popout=room&code=${encodeURIComponent(room.code)}`, { session });

  const lines = await openMenu(creator, room.code, 'member');
  // Other private rooms of the creator's, made by earlier tests, may be listed before it.
  assert.ok(lines.some((line) => /^Invite to Private Room>\[(.+, )?Hideout, \|, \+ New Private Room\]$/.test(line)), lines.join(' / '));
  await choose(creator, 'Invite to Private Room', 'Hideout');
  await creator.shell.waitFor('the invitation', () => sent('creator', 'invite-to-channel').length > 0);
  assert.deepEqual(sent('creator', 'invite-to-channel'), [{ targetUserId: user('member').id, channelId: hideout.id }]);

  const label = await shell.waitFor('the invitation pop-out', () => [...shell.windows.keys()].find((l) => l.startsWith('roominvite-ping-')));
  const popout = shell.page(label);
  await popout.waitForSelector('#room-invite-popout-view', { state: 'visible' });
  assert.equal(await popout.textContent('#room-invite-popout-room-name'), 'Hideout');
  await press(popout, '#room-invite-popout-accept');
  await shell.waitFor('the room window', () => shell.page(`room-${hideout.code}`));
  await shell.page(`room-${hideout.code}`).waitForSelector(`#room-float-modal-${hideout.code}`, { state: 'visible' });
  await shell.waitFor('the invitation pop-out to close', () => !shell.windows.has(label));
  assert.deepEqual(server.roomPresence(hideout.code), [user('member').id]);
});

test('a kicked member who comes back is told why; the Kicked list names who kicked; the room log and the audit log have it', async () => {
  const room = addRoom();
  const { code } = room;
  server.setEnforcers(code, { enforcers: [user('helper').id] });
  const creator = await openRoom('creator', code);
  const helper = await openRoom('helper', code);
  const member = await openRoom('member', code);
  await openMenu(helper, code, 'member');
  await choose(helper, 'Room Moderation', 'Kick from Room');
  await answerPrompt(helper, 'spamming');
  await member.waitForSelector('#room-access-denied-modal');
  await press(member, '.room-access-denied-ok');
  await member.shell.waitFor('the kicked window to close', () => !member.shell.windows.has(`room-${code}`));

  // Back again through the room's window, as the directory opens it.
  const session = { token: server.issueToken(user('member').id), user: server.publicUser(user('member')) };
  const again = await member.shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session });
  await again.waitForSelector('#room-access-denied-modal');
  assert.equal(await again.textContent('.room-access-denied-title'), 'You have been kicked from this room.');
  assert.equal(await again.textContent('.room-access-denied-room'), `# ${room.name}`);
  assert.equal(await again.textContent('.room-access-denied-reason'), 'Reason: spamming');
  assert.equal(await again.isVisible(`#room-float-modal-${code}`), false, 'the room was not entered');
  await press(again, '.room-access-denied-ok');
  await member.shell.waitFor('the window to close', () => !member.shell.windows.has(`room-${code}`));

  await press(creator, `#room-float-tb-owner-${code}`);
  await creator.waitForSelector('#room-options-modal');
  await press(creator, '.room-options-tab[data-tab="Kicked"]');
  await creator.waitForSelector('#room-options-kicked-list .room-options-row');
  assert.equal(await creator.textContent('#room-options-kicked-list .room-options-row-name'), HOSTILE);
  assert.match(await creator.textContent('#room-options-kicked-list .room-options-row-by'), /^By Helper · \S/);
  assert.equal(await creator.textContent('#room-options-kicked-list .room-options-row-reason'), 'spamming');
  await press(creator, '.room-options-tab[data-tab="Logs"]');
  await creator.waitForSelector('#room-options-logs-list .room-options-log');
  assert.match(await creator.textContent('#room-options-logs-list .room-options-log'), /^Helper kicked <img/);

  const admin = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(admin);
  const audit = await admin.open('auditlogs-self', '/index.html?popout=auditlogs&code=self', {
    session: { token: server.issueToken('admin'), user: server.publicUser(server.state.users.find((u) => u.username === 'admin')) },
  });
  await audit.waitForSelector('.audit-row:not(.audit-skeleton)');
  const rows = await audit.$$eval('.audit-row', (els) => els.map((el) => [el.querySelector('.audit-icon').textContent, el.querySelector('.audit-actor').textContent, el.querySelector('.audit-target')?.textContent]));
  assert.ok(rows.some(([icon, actor, target]) => icon === '🚪' && actor === 'helper' && target === '→ member'), JSON.stringify(rows));
  assert.deepEqual([...creator.pwned, ...helper.pwned, ...member.pwned], []);
});
