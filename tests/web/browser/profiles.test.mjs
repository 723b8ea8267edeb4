// Profiles, status and the leaderboard in headless Chromium with fake shells against the test
// server: a profile change reaching another user's member list and the messages already shown,
// Edit Profile's rename confirmed or refused by the server, the status menu, the profile card and
// the leaderboard window.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { press } from '../support/press.mjs';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';
import { textContrasts } from '../support/contrast.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

let shells = [];
const addRoom = roomMaker(() => server, 500, (id) => ({ code: `room${id}`, name: 'Profiles', created_by: 2 }));

beforeEach(() => {
  seedUsers(server, [['alice', 60], ['bob', 61]]);
  for (const user of server.state.users) user.status = 'online';
  for (const name of ['alice', 'bob']) Object.assign(user(name), { displayName: name[0].toUpperCase() + name.slice(1), subTier: null, bio: '', avatarShape: 'circle' });
  server.state.refusedNames = {};
  server.state.profileAnswerDelayMs = 0;
  server.state.rankings = { patrons: [] };
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);
const session = (name) => ({ token: server.issueToken(user(name).id), user: server.publicUser(user(name)) });

async function app(name) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  return shell;
}

async function mainWindow(name) {
  const shell = await app(name);
  const main = await shell.open('main', '/index.html', { session: session(name) });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  await shell.waitFor('the connection', () => server.log.some((e) => e.kind === 'socket-connect' && e.userId === user(name).id));
  return { shell, main };
}

async function toolWindow({ shell }, label, path) {
  return shell.open(label, path);
}

test('a profile change reaches another user\'s member list and the messages already shown', async () => {
  const { code } = addRoom();
  const alice = await app('alice');
  const room = await alice.open(`room-${code}`, `/index.html?popout=room&code=${code}`, { session: session('alice') });
  await room.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  const bob = await app('bob');
  const bobRoom = await bob.open(`room-${code}`, `/index.html?popout=room&code=${code}`, { session: session('bob') });
  await bobRoom.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  await room.waitForFunction((c) => document.querySelector(`#room-float-sidebar-users-${c} [data-user-id="61"]`), code);
  const said = server.sendRoomMessageAs(code, 61, 'hello there');
  const line = `#room-float-messages-${code} [data-msg-id="${said.id}"]`;
  await room.waitForSelector(line);
  assert.equal(await room.textContent(`${line} .message-author`), 'Bob');

  server.changeProfile('bob', { displayName: 'Robert <i>B</i>', avatarShape: 'hex' });
  await room.waitForFunction((c) => [...document.querySelectorAll(`#room-float-sidebar-users-${c} .user-item-name`)].some((n) => n.textContent === 'Robert <i>B</i>'), code);
  await room.waitForFunction((sel) => document.querySelector(`${sel} .message-author`).textContent === 'Robert <i>B</i>', line);
  assert.match(await room.getAttribute(`${line} .message-avatar`, 'class'), /avatar-hex/);
  assert.equal(await room.$(`${line} .message-author i`), null);
  assert.deepEqual(alice.windows.get(`room-${code}`).errors, []);
});

test('Edit Profile: a rename closes the window only once the server confirms it; a refusal keeps it open with the reason', async () => {
  user('bob').subTier = 'gold';
  user('bob').displayName = 'Bob';
  const bob = await mainWindow('bob');
  await bob.main.click('#home-edit-profile-btn');
  await bob.shell.waitFor('the Edit Profile window', () => bob.shell.page('editprofile-self'));
  const edit = bob.shell.page('editprofile-self');
  await edit.waitForSelector('#rename-modal', { state: 'visible' });
  assert.equal(await edit.inputValue('#rename-input'), 'Bob');
  assert.equal(await edit.textContent('#rename-hint'), 'Letters, numbers, symbols/emoji, and spaces (5–20 chars)');
  // The avatar's Upload and Save read as two buttons, not one.
  const [upload, save] = await Promise.all(['#avatar-upload-btn', '#avatar-save-btn'].map((selector) => edit.locator(selector).boundingBox()));
  assert.ok(save.x - (upload.x + upload.width) >= 4, `Upload and Save touch: ${JSON.stringify({ upload, save })}`);

  server.state.refusedNames['Taken Name'] = 'That name is taken.';
  await edit.fill('#rename-input', '  Taken    Name ');
  await edit.click('#save-rename-btn');
  await edit.waitForFunction(() => document.getElementById('rename-hint').textContent === 'That name is taken.');
  assert.equal(await edit.isEnabled('#save-rename-btn'), true);
  assert.equal(edit.isClosed(), false);

  await edit.fill('#rename-input', 'Bobby Tables');
  await edit.fill('#edit-profile-bio', 'hi there');
  const closed = new Promise((resolve) => edit.once('close', resolve));
  await edit.click('#save-rename-btn');
  await closed;
  await bob.main.waitForFunction(() => document.getElementById('home-username').textContent === 'Bobby Tables');
  assert.equal(user('bob').displayName, 'Bobby Tables');
  assert.equal(user('bob').bio, 'hi there');
});

test('saving the profile never erases the bio: left out while the profile has not come, sent once it has', async () => {
  Object.assign(user('bob'), { bio: 'keep me', subTier: 'gold' });
  const sets = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'set-bio').map((e) => e.args[0]);
  const bob = await mainWindow('bob');
  const openEdit = async () => {
    await press(bob.main, '#home-edit-profile-btn');
    const edit = await bob.shell.waitFor('the Edit Profile window', () => bob.shell.page('editprofile-self'));
    await edit.waitForSelector('#rename-modal', { state: 'visible' });
    return edit;
  };
  // The server never answers the profile request: the name is saved, the bio left alone.
  server.state.profileAnswerDelayMs = Infinity;
  let edit = await openEdit();
  assert.equal(await edit.inputValue('#edit-profile-bio'), '');
  await press(edit, '#rename-input');
  await edit.keyboard.press('Control+A');
  await edit.keyboard.type('Bob Renamed');
  let closed = new Promise((resolve) => edit.once('close', resolve));
  await press(edit, '#save-rename-btn');
  await closed;
  assert.equal(user('bob').displayName, 'Bob Renamed');
  assert.deepEqual(sets(), []);
  assert.equal(user('bob').bio, 'keep me');

  // A slow answer: the field fills when it comes, and the bio as edited is sent.
  server.state.profileAnswerDelayMs = 800;
  edit = await openEdit();
  await edit.waitForFunction(() => document.getElementById('edit-profile-bio').value === 'keep me');
  await press(edit, '#edit-profile-bio');
  await edit.keyboard.press('End');
  await edit.keyboard.type(' too');
  closed = new Promise((resolve) => edit.once('close', resolve));
  await press(edit, '#save-rename-btn');
  await closed;
  // The window closes as it sends: the server reads the bio a moment later.
  await bob.shell.waitFor('the bio at the server', () => sets().length > 0);
  assert.deepEqual(sets(), [{ bio: 'keep me too' }]);
  assert.equal(user('bob').bio, 'keep me too');
});

test('a chosen "Away" stays when the user clicks and types in a pop-out', async () => {
  user('alice').bio = 'hello from alice';
  const alice = await mainWindow('alice');
  await press(alice.main, '#home-status-dot');
  await press(alice.main, '#status-picker .status-option[data-status="away"]');
  await alice.main.waitForFunction(() => document.getElementById('home-status-dot').classList.contains('away'));
  const statuses = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'set-status').map((e) => e.args[0].status);
  assert.deepEqual(statuses(), ['away']);

  // The profile answer comes well after the clicks below, so any return to "online" they
  // scheduled has run by the time it is shown.
  server.state.profileAnswerDelayMs = 1500;
  await press(alice.main, '#home-edit-profile-btn');
  const edit = await alice.shell.waitFor('the Edit Profile window', () => alice.shell.page('editprofile-self'));
  await edit.waitForSelector('#rename-modal', { state: 'visible' });
  await press(edit, '.rename-title');
  await edit.keyboard.press('Shift');
  await edit.waitForFunction(() => document.getElementById('edit-profile-bio').value === 'hello from alice');
  assert.deepEqual(statuses(), ['away'], 'nothing set it back to online');
  assert.equal(user('alice').status, 'away');
  assert.ok(await alice.main.$eval('#home-status-dot', (dot) => dot.classList.contains('away')));
});

test('the status menu sets a status, shown once the server confirms it', async () => {
  const alice = await mainWindow('alice');
  await alice.main.click('#home-status-dot');
  await alice.main.waitForSelector('#status-picker', { state: 'visible' });
  assert.deepEqual(await alice.main.$$eval('#status-picker .status-option', (o) => o.map((x) => x.textContent)), ['Online', 'Away', 'Do Not Disturb', 'Invisible']);
  await alice.main.fill('#status-text-input', 'deep work');
  await alice.main.click('#status-picker .status-option[data-status="dnd"]');
  await alice.main.waitForFunction(() => document.getElementById('home-status-dot').className === 'user-dot status-picker-dot dnd');
  assert.equal(await alice.main.isVisible('#status-picker'), false);
  assert.deepEqual([user('alice').status, user('alice').statusText], ['dnd', 'deep work']);
  await alice.main.click('#home-status-dot');
  await alice.main.click('#status-picker .status-option[data-status="invisible"]');
  await alice.main.waitForFunction(() => document.getElementById('home-status-dot').classList.contains('invisible'));
  assert.equal(await alice.main.$('#invisible-confirm-modal'), null, 'no room open: no confirmation');
});

test('the profile card shows the user, their patron level and no markup from their texts', async () => {
  Object.assign(user('bob'), { bio: '<script>x</script> hi', roles: [{ name: 'Mod', color: '#00ff00' }], patronSpent: 5_000_000, patronReceived: 0, subTier: 'gold' });
  const alice = await mainWindow('alice');
  const card = await toolWindow(alice, 'profile-61', '/index.html?popout=profile&code=61&name=Bob');
  await card.waitForFunction(() => document.getElementById('profile-view-bio')?.textContent === '<script>x</script> hi');
  assert.equal(await card.title(), 'Bob’s Profile');
  assert.equal(await card.textContent('#profile-view-name'), 'Bob');
  assert.equal(await card.textContent('#profile-view-username'), '@bob');
  assert.match(await card.textContent('#profile-view-level-row'), /Level 1/);
  assert.equal(await card.getAttribute('.pv-level-chip', 'title'), 'VIP');
  assert.deepEqual(await card.$$eval('#profile-view-roles .pv-role-chip', (c) => c.map((x) => x.textContent)), ['Mod', '⭐ Gold']);
  assert.equal(await card.isVisible('#profile-view-message-btn'), true);
  assert.equal(await card.isVisible('#profile-view-edit-btn'), false);
  assert.equal(await card.$('#profile-view-bio script'), null);

  // A local nickname from the card shows on it at once; an empty one removes it.
  for (const [typed, shown] of [['Bobby', '🏷️ Bobby'], ['', '']]) {
    await card.click('#profile-view-nick-btn');
    await card.waitForSelector('#native-dialog', { state: 'visible' });
    assert.equal(await card.textContent('#native-dialog-text'), 'Local nickname for Bob — only visible to you, stored on this device.');
    await card.fill('#native-dialog-input', typed);
    await card.click('#native-dialog-ok');
    await card.waitForFunction((text) => document.getElementById('profile-view-nickname')?.textContent === text, shown);
  }
});

test('the leaderboard window lists the patrons and follows the rankings live', async () => {
  server.state.rankings = { patrons: [{ user_id: 60, display_name: 'Alice', total_qn: 5_000_000, total_spent: 5_000_000, total_received: 0 }] };
  const alice = await mainWindow('alice');
  await alice.main.click('#home-leaderboard-btn');
  await alice.shell.waitFor('the leaderboard window', () => alice.shell.page('leaderboard-self'));
  const board = alice.shell.page('leaderboard-self');
  await board.waitForSelector('#leaderboard-modal .lb-row');
  assert.equal(await board.title(), 'Leaderboard');
  assert.deepEqual(await board.$$eval('.lb-row .lb-name', (n) => n.map((x) => x.textContent)), ['Alice']);
  assert.equal(await board.textContent('.lb-row .lb-total'), '50.0k QN total');
  server.state.rankings = { patrons: [{ user_id: 61, display_name: 'Bob', total_qn: 100 }, { user_id: 60, display_name: 'Alice', total_qn: 50 }] };
  server.pushRankings();
  await board.waitForFunction(() => document.querySelectorAll('.lb-row').length === 2);
  assert.deepEqual(await board.$$eval('.lb-row .lb-rank', (n) => n.map((x) => x.textContent)), ['🥇', '🥈']);
});

test('the profile card\'s letter stands whole over the banner and reads on its colour: a role\'s, or the accent', async () => {
  const alice = await mainWindow('alice');
  for (const [name, roles] of [['bob', [{ name: 'Mod', color: '#00ff00' }]], ['bob', []]]) {
    Object.assign(user(name), { avatar: null, roles, subTier: null, subColor: null });
    const card = await toolWindow(alice, `profile-${user(name).id}-${roles.length}`, `/index.html?popout=profile&code=${user(name).id}&name=Bob`);
    await card.waitForSelector('.profile-view-avatar-letter', { state: 'visible' });
    const shown = await card.$eval('.profile-view-avatar-letter', (letter) => {
      const box = letter.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + 10);
      return { whole: top === letter || letter.contains(top), text: letter.textContent };
    });
    assert.ok(shown.whole, `${name} ${roles.length}: the banner covers the top of the letter`);
    // A 30 px bold letter is large text: 3 to 1 reads.
    const [[, ratio]] = await textContrasts(card, '.profile-view-avatar-wrap');
    assert.ok(ratio >= 3, `${name} ${roles.length}: the letter reads at ${ratio} to 1`);
  }
});

test('at the largest font size Edit Profile fits its window: the name\'s Remove button is whole, nothing scrolls sideways', async () => {
  const shell = await app('bob');
  const main = await shell.open('main', '/index.html', { session: session('bob'), init: { fn: () => localStorage.setItem('jorvo-fontsize', 'x-large') } });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  await press(main, '#home-edit-profile-btn');
  const edit = await shell.waitFor('the Edit Profile window', () => shell.page('editprofile-self'));
  // The window's own size.
  await edit.setViewportSize({ width: 420, height: 660 });
  await edit.waitForSelector('#rename-modal', { state: 'visible' });
  await edit.waitForFunction(() => document.documentElement.dataset.fontsize === 'x-large');
  const fit = await edit.evaluate(() => {
    const remove = document.getElementById('remove-display-name-btn').getBoundingClientRect();
    return { removeRight: Math.round(remove.right), width: innerWidth, scrollWidth: document.documentElement.scrollWidth };
  });
  assert.ok(fit.removeRight <= fit.width, `Remove ends at ${fit.removeRight} px in a window ${fit.width} px wide`);
  assert.ok(fit.scrollWidth <= fit.width, `the window scrolls sideways: ${fit.scrollWidth} px wide`);
});
