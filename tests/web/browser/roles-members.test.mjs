// Roles and the All Members window in headless Chromium with a fake shell against the test
// server: a role made and given by an administrator changes the member's own window, an
// assignment above the caller's rank is refused, and the member list's search, actions and what
// a caller who is no administrator sees.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { signedInMain } from './signed-in.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const MOD = 60;
const NEWBIE = 61;
beforeEach(() => {
  server.state.users = server.state.users.filter((u) => u.id < 10);
  for (const user of server.state.users) Object.assign(user, { roles: [], permissions: [], banned: false });
  delete server.state.users.find((u) => u.username === 'demo').effectiveLevel;
  server.state.users.push(
    { id: MOD, username: 'modder', displayName: 'Modder', password: 'x', isAdmin: false, roles: [], permissions: [] },
    { id: NEWBIE, username: 'newbie', displayName: '<b>Newbie</b>', password: 'x', isAdmin: false, roles: [], permissions: [], statusText: '<img src=x onerror=alert(1)>' },
  );
  server.state.roleAssignments = [];
  server.state.networkInfo = new Map([[NEWBIE, { ip: '198.51.100.7', mac: 'de:ad:be:ef:00:01', country: { name: 'Iceland', code: 'IS', city: 'Reykjavik', flag: '🇮🇸' } }]]);
  server.state.membersSilent = false;
});

const userNamed = (name) => server.state.users.find((u) => u.username === name);
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);
const noticeShown = (page, text) => page.waitForFunction((t) => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === t), text);

const signedIn = (shell, name) => signedInMain(server, shell, name);

/** The All Members window opened from the home screen, its list loaded. */
async function membersWindow(shell, main) {
  await main.click('#home-members-btn');
  const page = await shell.waitFor('the members window', () => shell.page('members-self'));
  await page.waitForSelector('.aml-member-row[data-member-id]');
  return page;
}

/** The administrator makes a role that lets its holder view all members, and gives it to demo. */
async function adminGivesRole(shell, demo) {
  const admin = await signedIn(shell, 'admin');
  await admin.click('#home-settings-btn');
  const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
  await settings.waitForSelector('#roles-list-preview .aml-role-badge');
  await settings.click('#open-role-editor-btn');
  await settings.waitForSelector('#role-list .role-list-item');
  await settings.click('#role-new-btn');
  await settings.fill('#role-name-input', '  Greeter  ');
  await settings.fill('#role-level-input', '250');
  await settings.fill('#role-color-input', '#ff8800');
  await settings.check('#role-permissions-grid input[value="view_all_members"]');
  // A double click saves one role: the button is busy until the server has answered.
  const before = sent('create-role').length;
  await press(settings, '#role-save-btn', { clickCount: 2 });
  await settings.waitForFunction(() => document.getElementById('role-form-status')?.textContent === 'Role saved.');
  assert.equal(sent('create-role').length - before, 1);
  const created = sent('create-role').at(-1);
  assert.deepEqual(created, { name: 'Greeter', level: 99, color: '#ff8800', autoAssign: false, permissions: ['view_all_members'] });
  await settings.waitForFunction(() => [...document.querySelectorAll('#role-list .role-list-name')].some((n) => n.textContent === 'Greeter'));
  const role = server.state.roles.find((r) => r.name === 'Greeter');

  const members = await membersWindow(shell, admin);
  await members.click('.aml-member-row[data-member-id="1"] [title="Assign Role"]');
  await members.waitForSelector('#rac-user-list .rac-user-item.active[data-user-id="1"]');
  assert.equal(await members.isVisible('#rac-manage-roles-btn'), true, 'an administrator sees Manage Roles');
  await members.click('#rac-channel-list [data-scope="server"]');
  await members.selectOption('#rac-role-select', String(role.id));
  await members.fill('#rac-level-input', '30');
  await members.press('#rac-level-input', 'Tab');
  await members.click('#rac-save-btn');
  await members.waitForSelector('#role-assign-center-modal', { state: 'hidden' });
  assert.deepEqual(sent('assign-role').at(-1), { userId: 1, roleId: role.id, channelId: null, customLevel: 30, customPerms: ['view_all_members'] });

  await demo.waitForSelector('#home-members-btn', { state: 'visible' });
  const kept = await demo.evaluate(() => JSON.parse(sessionStorage.getItem('jorvo_user')));
  assert.equal(kept.effectiveLevel, 30);
  assert.deepEqual(kept.permissions, ['view_all_members']);
}

describe('roles', () => {
  test('an administrator makes a role and gives it; the member\'s own window changes with it', async () => {
    await withFakeShell(browser, server, {}, async (demoShell) => {
      const demo = await signedIn(demoShell, 'demo');
      assert.equal(await demo.isVisible('#home-members-btn'), false);
      await withFakeShell(browser, server, {}, (shell) => adminGivesRole(shell, demo));
    });
  });

  test('an assignment above the caller\'s rank is refused with the server\'s message', async () => {
    server.grantRole(MOD, 1);
    await withFakeShell(browser, server, {}, async (shell) => {
      const mod = await signedIn(shell, 'modder');
      const members = await membersWindow(shell, mod);
      await members.click(`.aml-member-row[data-member-id="${NEWBIE}"] [title="Assign Role"]`);
      await members.waitForSelector(`#rac-user-list .rac-user-item.active[data-user-id="${NEWBIE}"]`);
      assert.equal(await members.isVisible('#rac-manage-roles-btn'), false, 'a moderator without manage_roles');
      // Only the rooms the member is in are offered to a caller who is no administrator.
      assert.equal(await members.$$eval('#rac-channel-list .rac-channel-item', (items) => items.length), 0);
      await members.click('#rac-cancel-btn');
      server.state.rooms.find((r) => r.code === 'lobby').members = [NEWBIE];
      await members.click(`.aml-member-row[data-member-id="${NEWBIE}"] [title="Assign Role"]`);
      await members.click('#rac-channel-list [data-scope="1"]');
      const offered = await members.$$eval('#rac-role-select option', (options) => options.map((o) => o.textContent));
      assert.deepEqual(offered, ['-- No Role --', '● Member — Lv.5'], 'only roles below the caller\'s level');
      await members.selectOption('#rac-role-select', '2');
      assert.equal(await members.isDisabled('#rac-config-body input[value="manage_roles"]'), true);
      await members.fill('#rac-level-input', '80');
      await members.press('#rac-level-input', 'Tab');
      assert.equal(await members.inputValue('#rac-level-input'), '49');
      // Meanwhile the member is raised to the caller's rank.
      server.grantRole(NEWBIE, 1);
      await members.click('#rac-save-btn');
      await noticeShown(members, 'You cannot change the roles of a user at or above your level.');
      assert.equal(await members.isVisible('#role-assign-center-modal'), true, 'the window stays open');
    });
  });

  test('the role windows keep their buttons under the whole list of permissions and where the pointer is', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const admin = await signedIn(shell, 'admin');
      const members = await membersWindow(shell, admin);
      // The size the window opens at.
      await members.setViewportSize({ width: 860, height: 720 });
      await press(members, '.aml-member-row[data-member-id="1"] [title="Assign Role"]');
      await members.waitForSelector('#rac-user-list .rac-user-item.active[data-user-id="1"]');
      await press(members, '#rac-channel-list [data-scope="1"]');
      await members.waitForSelector('#rac-config-body .role-perm');
      const layout = await members.evaluate(() => {
        const perms = [...document.querySelectorAll('#rac-config-body .role-perm')];
        const last = perms.at(-1);
        const overflows = last.getBoundingClientRect().bottom > innerHeight;
        last.scrollIntoView({ block: 'end', behavior: 'instant' });
        const box = last.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + 8, box.top + box.height / 2);
        const current = document.querySelector('#rac-config-body .rac-current');
        const [label, value] = [...current.children].map((c) => c.getBoundingClientRect());
        return {
          overflows,
          lastBottom: box.bottom,
          footerTop: document.querySelector('.rac-footer').getBoundingClientRect().top,
          lastShown: Boolean(hit && last.contains(hit)),
          gap: value.left - label.right,
          current: current.textContent,
        };
      });
      assert.ok(layout.overflows, 'the list of permissions is longer than the window, or the test shows nothing');
      assert.ok(layout.lastShown, 'the last permission cannot be reached');
      assert.ok(layout.footerTop >= layout.lastBottom, `the buttons (top ${layout.footerTop}) stand among the permissions (the last ends at ${layout.lastBottom})`);
      assert.ok(layout.gap >= 4, `"${layout.current}": the current role runs into its label (${layout.gap} px)`);
      await press(members, '#rac-cancel-btn');
      await members.waitForSelector('#role-assign-center-modal', { state: 'hidden' });

      await admin.click('#home-settings-btn');
      const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
      await settings.waitForSelector('#roles-list-preview .aml-role-badge');
      await press(settings, '#open-role-editor-btn');
      await settings.waitForSelector('#role-list .role-list-item');
      await press(settings, '#role-list .role-list-item');
      await settings.waitForSelector('#role-form-col', { state: 'visible' });
      const where = () => settings.evaluate(() => {
        const box = document.getElementById('role-save-btn').getBoundingClientRect();
        return { x: box.left, y: box.top };
      });
      await settings.evaluate(() => document.getElementById('role-save-btn').scrollIntoView({ block: 'center', behavior: 'instant' }));
      const before = await where();
      await press(settings, '#role-save-btn');
      await settings.waitForFunction(() => document.getElementById('role-form-status')?.textContent === 'Role saved.');
      assert.deepEqual(await where(), before, 'the answer moved Save Role from under the pointer');
    });
  });
});

describe('all members', () => {
  test('search, counters and a ban on a member; names and texts stay text', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const admin = await signedIn(shell, 'admin');
      const members = await membersWindow(shell, admin);
      assert.equal(await members.title(), 'All Members');
      const row = `.aml-member-row[data-member-id="${NEWBIE}"]`;
      assert.equal(await members.textContent(`${row} .aml-name`), '<b>Newbie</b>');
      assert.equal(await members.textContent(`${row} .aml-status-text`), '💬 <img src=x onerror=alert(1)>');
      assert.equal(await members.$$eval('#all-members-list img[src="x"], #all-members-list b', (els) => els.length), 0);
      assert.equal(await members.textContent(`${row} .aml-net`), '198.51.100.7 · de:ad:be:ef:00:01');
      assert.equal(await members.textContent('#aml-stat-online'), '1');
      await members.fill('#all-members-search', 'reykjavik');
      await members.waitForFunction(() => document.querySelectorAll('.aml-member-row').length === 1);
      assert.equal(await members.textContent('#all-members-count'), `1 / ${server.state.users.length}`);
      await members.click(`${row} [title="Ban"]`);
      await members.fill('#admin-action-reason', '  spam  ');
      await members.check('#admin-scrub-checkbox');
      await members.click('#confirm-admin-action-btn');
      await members.waitForSelector(`${row}.aml-row--banned`);
      assert.deepEqual(sent('ban-user').at(-1), { userId: NEWBIE, reason: 'spam', scrubMessages: true });
      assert.equal(await members.inputValue('#all-members-search'), '', 'the reload starts over');
      assert.equal(await members.isVisible(`${row} [title="Unban"]`), true);
    });
  });

  test('the administrator\'s password reset is typed twice and held to the sign-up minimum', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const members = await membersWindow(shell, await signedIn(shell, 'admin'));
      await members.click(`.aml-member-row[data-member-id="${NEWBIE}"] [title="Change Password"]`);
      await members.fill('#change-pass-input', 'short');
      await members.fill('#change-pass-confirm', 'short');
      await members.click('#change-pass-save-btn');
      assert.equal(await members.textContent('#change-pass-error'), 'Password must contain at least 8 characters.');
      await members.fill('#change-pass-input', 'longenough');
      await members.fill('#change-pass-confirm', 'longenougH');
      await members.click('#change-pass-save-btn');
      assert.equal(await members.textContent('#change-pass-error'), 'The passwords do not match.');
      await members.fill('#change-pass-confirm', 'longenough');
      await members.click('#change-pass-save-btn');
      await noticeShown(members, 'Password changed for <b>Newbie</b>.');
      assert.equal(userNamed('newbie').password, 'longenough');
    });
  });

  test('a list that never comes shows an error in place of the loading rows', async () => {
    server.state.membersSilent = true;
    await withFakeShell(browser, server, {}, async (shell) => {
      const main = await signedIn(shell, 'admin');
      await main.click('#home-members-btn');
      const members = await shell.waitFor('the members window', () => shell.page('members-self'));
      await members.waitForSelector('.aml-skeleton');
      await members.waitForSelector('.aml-error', { timeout: 30_000 });
      assert.equal(await members.textContent('.aml-error .aml-empty-text'), 'No response from server');
      assert.equal(await members.$$eval('.aml-skeleton', (rows) => rows.length), 0);
    });
  });

  test('a caller who is no administrator sees no network addresses and no Delete', async () => {
    server.grantRole(MOD, 1);
    await withFakeShell(browser, server, {}, async (shell) => {
      const members = await membersWindow(shell, await signedIn(shell, 'modder'));
      await members.waitForSelector(`.aml-member-row[data-member-id="${NEWBIE}"] .aml-flag`);
      assert.equal(await members.$$eval('.aml-net, .aml-balance', (els) => els.length), 0);
      assert.equal(await members.$$eval('[title="Delete from Server"]', (els) => els.length), 0);
      assert.equal(await members.$$eval('.aml-member-row[data-member-id="2"] [title="Ban"]', (els) => els.length), 0, 'never over an administrator');
      assert.equal(await members.$$eval(`.aml-member-row[data-member-id="${MOD}"] .aml-action`, (els) => els.length), 0, 'nothing on the own row');
    });
  });

  test('a ban from the list asks for a reason; a double press on Unban lifts it once', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const members = await membersWindow(shell, await signedIn(shell, 'admin'));
      const row = `.aml-member-row[data-member-id="${NEWBIE}"]`;
      await press(members, `${row} [title="Ban"]`);
      await members.fill('#admin-action-reason', 'spam');
      await press(members, '#confirm-admin-action-btn');
      await members.waitForSelector(`${row} [title="Unban"]`);
      assert.deepEqual(sent('ban-user').at(-1), { userId: NEWBIE, reason: 'spam', scrubMessages: false });
      const before = sent('unban-user').length;
      await press(members, `${row} [title="Unban"]`, { clickCount: 2 });
      await members.waitForSelector(`${row} [title="Ban"]`);
      assert.deepEqual(sent('unban-user').slice(before), [{ userId: NEWBIE }]);
      assert.equal(await members.$('#admin-action-modal'), null, 'the second press opened nothing either');
    });
  });

  test('the administrator edits a balance and a login username from the list; the rows show what the server answered', async () => {
    server.setWallet('newbie', { balance: 0, coins: 1200 });
    await withFakeShell(browser, server, {}, async (shell) => {
      const members = await membersWindow(shell, await signedIn(shell, 'admin'));
      const row = `.aml-member-row[data-member-id="${NEWBIE}"]`;
      // Escape closes the dialog even once a click on its text has taken the focus from its field.
      const sentBefore = sent('admin-add-wallet-currency').length;
      await members.click(`${row} [title="Edit QN Balance"]`);
      await members.click('.edit-coins-member');
      assert.equal(await members.evaluate(() => document.activeElement === document.body), true);
      await members.keyboard.press('Escape');
      await members.waitForSelector('#edit-coins-dialog', { state: 'detached' });
      assert.equal(sent('admin-add-wallet-currency').length, sentBefore);
      await members.click(`${row} [title="Edit QN Balance"]`);
      assert.equal(await members.textContent('.edit-coins-member'), 'Member: <b>Newbie</b>');
      await members.fill('#edit-coins-amount', '-5000');
      assert.equal(await members.textContent('.edit-coins-preview'), 'New balance: 0 QN');
      await members.fill('#edit-coins-amount', '300');
      await members.click('.edit-coins-confirm');
      await members.waitForSelector('#edit-coins-dialog', { state: 'detached' });
      assert.equal(await members.textContent(`${row} .aml-balance`), '1,500 QN');
      assert.deepEqual(sent('admin-add-wallet-currency').at(-1), { userId: NEWBIE, currency: 'coins', amount: 300, note: '' });

      await members.click(`${row} [title="Edit Username"]`);
      await members.waitForSelector('#elu-dialog');
      assert.equal(await members.inputValue('#elu-username'), 'newbie');
      await members.fill('#elu-username', 'newbie2');
      assert.equal(await members.textContent('.elu-hint'), 'Looks good');
      await members.fill('#elu-password', 'wrong-password');
      await members.click('.elu-confirm');
      await members.waitForFunction(() => document.querySelector('.elu-error')?.textContent === 'Incorrect password.');
      assert.equal(await members.inputValue('#elu-password'), '');
      await members.fill('#elu-password', 'admin1234');
      await members.press('#elu-password', 'Enter');
      await members.waitForSelector('#elu-dialog', { state: 'detached' });
      assert.equal(userNamed('newbie2').id, NEWBIE);
      await members.waitForFunction((sel) => document.querySelector(sel)?.textContent.includes('newbie2'), `${row} .aml-name-line`);
    });
  });
});
