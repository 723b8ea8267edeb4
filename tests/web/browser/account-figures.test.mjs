// The figures a user reads about an account agree wherever they are shown, against the demo data:
// the All Members window shows each member's wallet in whole coins and the join date the profile
// card shows, and the home footer's online counter says that it counts friends.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { press } from '../support/press.mjs';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { sessionFor, signedInMain } from './signed-in.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const shells = [];
afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

async function app() {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  return shell;
}

const user = (name) => server.state.users.find((u) => u.username === name);

/** A room window in the user's app (a new one unless given): pop-outs take their session from its main window. */
async function roomWindow(name, code, shell = null) {
  shell ??= await app();
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`, { session: sessionFor(server, name) });
  await page.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  return { shell, page };
}

test('All Members shows each wallet\'s whole coins and the join date that the profile card shows', async () => {
  server.setWallet('demo', { balance: 10_000, coins: 0 });
  server.setWallet('secure', { balance: 7_550, coins: 5 });
  const shell = await app();
  const main = await signedInMain(server, shell, 'admin');
  await press(main, '#home-members-btn');
  const members = await shell.waitFor('the members window', () => shell.page('members-self'));
  const row = (id) => `.aml-member-row[data-member-id="${id}"]`;
  await members.waitForSelector(`${row(user('secure').id)} .aml-balance`);
  const shown = (id, part) => members.textContent(`${row(id)} ${part}`);
  assert.equal(await shown(user('demo').id, '.aml-balance'), '100 QN');
  assert.equal(await shown(user('secure').id, '.aml-balance'), '80 QN', 'hundredths rounded down plus whole coins');
  assert.equal(await shown(user('admin').id, '.aml-balance'), `${(1000).toLocaleString('en-US')} QN`);
  const listed = await shown(user('demo').id, '.aml-joined');
  assert.equal(listed, `Joined ${await members.evaluate(() => new Date('2024-03-05T10:00:00Z').toLocaleDateString())}`);
  assert.equal(await shown(user('secure').id, '.aml-badge-new'), 'New', 'the demo has a new member');

  // The profile card, opened from a room's member list as a user does, names the same day.
  const code = 'lobby';
  await roomWindow('demo', code);
  const admin = await roomWindow('admin', code, shell);
  const member = `#room-float-sidebar-users-${code} .user-item[data-user-id="${user('demo').id}"]`;
  await admin.page.waitForSelector(member);
  await press(admin.page, member, { button: 'right' });
  await admin.page.waitForSelector('#user-context-menu');
  // Marks the entry by its label so the press finds it where the user sees it.
  await admin.page.$$eval('#user-context-menu .user-ctx-item', (items) => items.find((i) => i.textContent === 'View Profile').dataset.testEntry = 'profile');
  await press(admin.page, '#user-context-menu [data-test-entry="profile"]');
  const card = await admin.shell.waitFor('the profile card', () => admin.shell.page(`profile-${user('demo').id}`));
  await card.waitForFunction(() => (document.getElementById('profile-view-joined-text')?.textContent ?? '') !== '');
  const expected = await card.evaluate(() => new Date('2024-03-05T10:00:00Z').toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' }));
  assert.equal(await card.textContent('#profile-view-joined-text'), `Joined ${expected}`);
});

test('the footer\'s counter says it counts friends online, and counts them', async () => {
  server.befriend(user('demo').id, user('admin').id);
  const demo = await signedInMain(server, await app(), 'demo');
  const footer = () => demo.$eval('#home-stat-online', (el) => el.closest('.home-stat').textContent);
  await demo.waitForFunction(() => document.getElementById('friends-list-offline')?.textContent.includes('Admin'));
  assert.equal(await footer(), 'Friends online: 0');
  await signedInMain(server, await app(), 'admin');
  await demo.waitForFunction(() => document.getElementById('home-stat-online')?.textContent === '1');
  assert.equal(await footer(), 'Friends online: 1');
  const box = await demo.$eval('#home-stat-online', (el) => {
    const r = el.closest('.home-stat').getBoundingClientRect();
    return { left: r.left, right: r.right, width: innerWidth };
  });
  assert.ok(box.left >= 0 && box.right <= box.width, 'the whole counter fits the footer');
});
