// The settings window's user sections in headless Chromium with a fake shell against the test
// server: two-factor turned on with a real authenticator code and asked at the next sign-in, the
// recovery codes, a layout choice reaching the other window at once, the QR image taken only as
// picture data, a badge saved only on the server's word, and the manual update check.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { reply } from '../../server/server.mjs';
import { totpCode } from '../../server/totp.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

let nextId = 100;
/** A user of its own for each test, so that what one test turns on does not reach another. */
function freshUser(fields = {}) {
  const id = nextId++;
  const user = { id, username: `user${id}`, displayName: `User ${id}`, password: `pass-${id}-word`, email: `u${id}@example.com`, avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], ...fields };
  server.state.users.push(user);
  return user;
}

const sessionOf = (user) => ({ token: server.issueToken(user.username), user: server.publicUser(user) });
const connects = (userId) => server.log.filter((e) => e.kind === 'socket-connect' && e.userId === userId).length;
const requests = (path) => server.log.filter((e) => e.kind === 'http' && e.path === path);
const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));

/** The user's main window and settings window, both connected. */
async function withSettings(user, run, commands = {}) {
  await withFakeShell(browser, server, commands, async (shell) => {
    const before = connects(user.id);
    const main = await shell.open('main', '/index.html', { session: sessionOf(user) });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await shell.waitFor('the main socket', () => connects(user.id) > before);
    await main.click('#home-settings-btn');
    const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
    await settings.waitForSelector('#section-2fa');
    await shell.waitFor('the settings socket', () => connects(user.id) > before + 1);
    const consoleLines = [];
    settings.on('console', (msg) => consoleLines.push(msg.text()));
    main.on('console', (msg) => consoleLines.push(msg.text()));
    await run({ shell, main, settings, consoleLines });
  });
}

const shownArea = (page) => page.evaluate(() => ['totp-enable-area', 'totp-setup-area', 'totp-backup-area', 'totp-manage-area']
  .filter((id) => document.getElementById(id).style.display !== 'none'));

test('two-factor set up with an authenticator code is asked at the next sign-in; no code reaches a console', async () => {
  const user = freshUser();
  let backupCodes = [];
  let secret = '';
  await withSettings(user, async ({ settings, consoleLines }) => {
    await settings.waitForFunction(() => document.getElementById('totp-enable-area').style.display === '');
    assert.deepEqual(await shownArea(settings), ['totp-enable-area']);
    await settings.click('#totp-enable-btn');
    await settings.waitForFunction(() => document.getElementById('totp-secret-text').textContent !== '');
    secret = await settings.textContent('#totp-secret-text');
    assert.equal(secret, user.pendingTotpSecret);
    assert.match(await settings.getAttribute('#totp-qr-img', 'src'), /^data:image\/png;base64,/);
    // The code is drawn, square, as an authenticator scans it.
    const qr = await settings.$eval('#totp-qr-img', (img) => [img.naturalWidth, img.naturalHeight, img.getBoundingClientRect().width]);
    assert.ok(qr[0] > 100 && qr[0] === qr[1] && qr[2] > 100, `the QR code ${qr}`);

    const verifies = () => requests('/api/auth/totp/verify-setup').length;
    for (const bad of ['12345', '12a456']) {
      await settings.fill('#totp-verify-code', bad);
      await settings.click('#totp-verify-btn');
      assert.equal(await settings.textContent('#totp-setup-status'), 'Enter the 6-digit code from your app.');
    }
    assert.equal(verifies(), 0, 'no request for a malformed code');
    await settings.fill('#totp-verify-code', totpCode(secret, Date.now() + 5 * 60_000));
    await settings.click('#totp-verify-btn');
    await settings.waitForFunction(() => document.getElementById('totp-setup-status').textContent === 'Invalid code.');

    await settings.fill('#totp-verify-code', totpCode(secret));
    await settings.click('#totp-verify-btn');
    await settings.waitForFunction(() => document.getElementById('totp-backup-area').style.display === '');
    backupCodes = (await settings.textContent('#totp-backup-codes')).split('\n');
    assert.deepEqual(backupCodes, user.backupCodes);
    assert.ok((await notices(settings)).includes('Two-factor authentication enabled'));
    await settings.click('#totp-backup-done-btn');
    await settings.waitForFunction(() => document.getElementById('totp-manage-area').style.display === '');
    assert.equal(await settings.textContent('#totp-backup-remaining'), '8 backup codes remaining');

    await settings.click('#totp-regenerate-btn');
    assert.equal(await settings.textContent('#totp-manage-status'), 'Enter your password to continue.');
    await settings.fill('#totp-disable-password', 'wrong password');
    await settings.click('#totp-disable-btn');
    await settings.waitForFunction(() => document.getElementById('totp-manage-status').textContent === 'Incorrect password.');
    assert.ok(user.totpSecret, 'a refused disable leaves two-factor on');
    const lines = consoleLines.join('\n');
    for (const code of [...backupCodes, secret, user.password]) assert.equal(lines.includes(code), false, 'a console showed a secret');
  });

  // The next sign-in asks for the authenticator's code.
  await withFakeShell(browser, server, {}, async (shell) => {
    const page = await shell.open('main', '/index.html');
    await page.evaluate(() => window.__velmorinBoot);
    await page.waitForSelector('#login-form', { state: 'visible' });
    await page.fill('#login-username', user.username);
    await page.fill('#login-password', user.password);
    await page.check('#age-verify-login');
    await page.click('#login-form button[type="submit"]');
    await page.waitForSelector('#totp-form', { state: 'visible' });
    await page.fill('#totp-code', totpCode(secret));
    await page.click('#totp-form button[type="submit"]');
    await page.waitForSelector('#home-screen', { state: 'visible' });
  });
});

test('recovery codes: generated with the password once however often the slow button is pressed, shown once, then counted', async () => {
  const user = freshUser();
  server.state.account.codesDelayMs = 700;
  await withSettings(user, async ({ settings }) => {
    await settings.waitForFunction(() => document.getElementById('recovery-status').textContent === 'No recovery codes generated yet.');
    await settings.click('#recovery-generate-btn');
    assert.equal(await settings.textContent('#recovery-gen-status'), 'Enter your password to continue.');
    await settings.fill('#recovery-gen-password', user.password);
    // A double click: a second set of codes would void the one the user is about to save.
    await press(settings, '#recovery-generate-btn', { clickCount: 2 });
    assert.equal(await settings.isDisabled('#recovery-generate-btn'), true, 'busy until the answer');
    await settings.waitForFunction(() => document.getElementById('recovery-codes-area').style.display === '');
    assert.equal(server.log.filter((e) => e.kind === 'http' && e.path === '/api/auth/recovery-codes/generate').length, 1, 'one request');
    assert.deepEqual((await settings.textContent('#recovery-codes-list')).split('\n'), user.recoveryCodes);
    assert.equal(await settings.inputValue('#recovery-gen-password'), '');
    await settings.click('#recovery-done-btn');
    await settings.waitForFunction(() => document.getElementById('recovery-status').textContent === '10 unused recovery codes');
    assert.equal(await settings.textContent('#recovery-codes-list'), '');
  });
  server.state.account.codesDelayMs = 0;
});

test('a layout choice and performance mode made in Settings apply in the main window at once', async () => {
  const user = freshUser();
  await withSettings(user, async ({ main, settings }) => {
    for (const [button, check] of [
      ['#density-picker [data-density="compact"]', () => document.documentElement.getAttribute('data-density') === 'compact'],
      ['#font-size-picker [data-fontsize="x-large"]', () => document.documentElement.getAttribute('data-fontsize') === 'x-large'],
      ['#emoji-size-picker [data-emojisize="large"]', () => document.documentElement.getAttribute('data-emojisize') === 'large'],
      ['#image-mode-picker [data-image-mode="full"]', () => document.body.classList.contains('image-mode-full')],
    ]) {
      await settings.click(button);
      await main.waitForFunction(check);
    }
    await settings.waitForFunction(() => !document.getElementById('pref-performance-mode').disabled);
    assert.equal(await settings.isChecked('#pref-performance-mode'), false, 'off for the modern tier when never set');
    await settings.click('#pref-performance-mode');
    await main.waitForFunction(() => document.documentElement.classList.contains('perf-mode'));
    assert.equal(await main.evaluate(() => localStorage.getItem('jorvo_perf_mode')), 'true');
  });
});

test('a QR image that is not picture data is not shown', async () => {
  const user = freshUser();
  server.state.account.qrDataUrl = 'https://tracker.example/qr.png';
  try {
    await withSettings(user, async ({ settings }) => {
      await settings.waitForFunction(() => document.getElementById('totp-enable-area').style.display === '');
      await settings.click('#totp-enable-btn');
      await settings.waitForFunction(() => document.getElementById('totp-secret-text').textContent !== '');
      assert.equal(await settings.getAttribute('#totp-qr-img', 'src'), null);
    });
  } finally {
    server.state.account.qrDataUrl = null;
  }
});

test('Save Badge reports success only when the server confirms the shown badge', async () => {
  const user = freshUser({ badgeTiers: ['gold', 'silver'], badgeDisplay: ['silver'] });
  await withSettings(user, async ({ main, settings }) => {
    await settings.waitForSelector('#section-badges', { state: 'visible' });
    assert.deepEqual(await settings.$$eval('.settings-badge-choice', (els) => els.map((e) => [e.textContent, e.classList.contains('active')])),
      [['gold', false], ['silver', true], ['None', false]]);
    server.state.account.badgeDisplaySilent = true;
    await settings.click('.settings-badge-choice[data-badge="gold"]');
    await settings.click('#save-badge-display-btn');
    await settings.waitForFunction(() => document.getElementById('badge-display-status').textContent !== '', null, { timeout: 20_000 });
    assert.equal(await settings.textContent('#badge-display-status'), 'Could not update the badge — please try again.');
    assert.equal((await notices(settings)).includes('Badge display updated'), false);

    server.state.account.badgeDisplaySilent = false;
    await settings.click('#save-badge-display-btn');
    await settings.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'Badge display updated'));
    assert.deepEqual(user.badgeDisplay, ['gold']);
    await main.waitForFunction(() => JSON.parse(sessionStorage.getItem('jorvo_user')).badgeDisplay?.[0] === 'gold');
  });
});

test('a user without badges sees neither the Badges entry nor its section', async () => {
  const user = freshUser();
  await withSettings(user, async ({ settings }) => {
    assert.equal(await settings.isVisible('#section-badges'), false);
    assert.equal(await settings.isVisible('.settings-nav-item[data-target="section-badges"]'), false);
    await settings.fill('#settings-nav-search', 'authenticator');
    assert.deepEqual(await settings.$$eval('.settings-nav-item', (els) => els.filter((e) => e.offsetParent !== null).map((e) => e.textContent)), ['Two-Factor']);
  });
});

test('the manual update check offers a newer version, and a failed check leaves the button usable', async () => {
  const user = freshUser();
  try {
    await withSettings(user, async ({ settings }) => {
      server.state.version = { minVersion: '4.0.0', latestVersion: '4.9.0', downloadUrl: '', releaseNotes: '' };
      await settings.waitForFunction(() => document.getElementById('app-update-current').textContent === 'Current version: v4.3.4');
      await settings.click('#check-update-btn');
      await settings.waitForFunction(() => document.getElementById('app-update-status').textContent === 'Version 4.9.0 is available.');
      assert.equal(await settings.isEnabled('#check-update-btn'), true);
      await settings.waitForSelector('#update-available-modal', { state: 'visible' });
      await settings.click('#update-available-dismiss');

      server.state.version = reply(503, { error: 'down' });
      await settings.click('#check-update-btn');
      await settings.waitForFunction(() => document.getElementById('app-update-status').textContent === 'Could not reach the update server. Please try again.');
      assert.equal(await settings.textContent('#check-update-btn'), 'Refresh & Update');
      assert.equal(await settings.isEnabled('#check-update-btn'), true);
    });
  } finally {
    server.state.version = { minVersion: '4.3.4', latestVersion: '4.3.4', downloadUrl: '', releaseNotes: '' };
  }
});

test('Delete My Account asks for the password, deletes the account, signs the main window out and closes every pop-out', async () => {
  const user = freshUser();
  await withSettings(user, async ({ shell, main, settings }) => {
    // A room open beside the settings: it must not be left showing a sign-in form of its own.
    const room = await shell.open('room-lobby', '/index.html?popout=room&code=lobby');
    await room.waitForSelector('#room-float-send-btn-lobby', { state: 'visible' });
    await settings.click('#delete-account-btn');
    await settings.waitForSelector('#native-dialog', { state: 'visible' });
    await settings.fill('#native-dialog-input', user.password);
    await settings.click('#native-dialog-ok');
    await main.waitForSelector('#login-form', { state: 'visible' });
    assert.equal(server.state.users.includes(user), false);
    await shell.waitFor('the pop-outs to close', () => !shell.windows.has('room-lobby') && !shell.windows.has('settings-self'));
    // The account is gone: nothing is ended on the server, and its login lock is given back.
    assert.equal(requests('/api/auth/logout').length, 0);
    assert.ok(shell.names('command', 'settings-self').includes('release_login_lock'));
  });
});
