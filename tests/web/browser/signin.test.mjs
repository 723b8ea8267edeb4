// The sign-in screen in headless Chromium against the test chat server, with a fake shell for the
// commands, the bus and the window: signing in (with a code), the account lock, registration with
// the Terms of Use, a password reset and the administrator-approved server switch.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { distDir, useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { startTestServer } from '../../server/server.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

beforeEach(() => {
  server.state.gatekeeper = null;
  server.state.auth = {};
});

const httpCalls = (path) => server.log.filter((e) => e.kind === 'http' && e.path === path);
const connects = () => server.log.filter((e) => e.kind === 'socket-connect');
const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => [i.className.replace('notice notice--', ''), i.textContent]));
const sessionOf = (page) => page.evaluate(() => ({
  token: sessionStorage.getItem('jorvo_token'),
  user: JSON.parse(sessionStorage.getItem('jorvo_user') ?? 'null'),
}));

const withShell = (commands, run) => withFakeShell(browser, server, commands, run);

// The key set-up clears the wrap secret once it has used it, so the page records what was stored.
const recordWrapSecret = {
  fn: () => {
    const setItem = Storage.prototype.setItem;
    window.__wrapSecrets = [];
    Storage.prototype.setItem = function (key, value) {
      if (key === 'jorvo_e2e_wrap') window.__wrapSecrets.push(String(value));
      return setItem.call(this, key, value);
    };
  },
};
const storedWrapSecrets = (page) => page.evaluate(() => window.__wrapSecrets);

async function signInScreen(shell) {
  const page = await shell.open('main', '/index.html', { init: recordWrapSecret });
  await page.evaluate(() => window.__velmorinBoot);
  await page.waitForSelector('#login-form', { state: 'visible' });
  return page;
}

async function signIn(page, username, password, { adult = true, save = false } = {}) {
  await page.fill('#login-username', username);
  await page.fill('#login-password', password);
  if (adult) await page.check('#age-verify-login');
  if (save) await page.check('#save-password');
  await page.click('#login-form button[type="submit"]');
}

const windowOps = (shell, name) => shell.calls.filter((c) => c.kind === 'window' && c.name === name && c.label === 'main');

test('signing in takes the lock, keeps the session and its wrap secret, says welcome, then shows home and connects', async () => {
  const saved = [];
  const commands = { save_saved_password: ({ args }) => { saved.push(args); return null; } };
  await withShell(commands, async (shell) => {
    const page = await signInScreen(shell);
    await signIn(page, 'demo', 'demo1234', { save: true });
    await page.waitForSelector('#home-screen', { state: 'visible' });
    assert.deepEqual(await notices(page), [['success', 'Welcome back.']]);
    assert.deepEqual(shell.calls.find((c) => c.name === 'acquire_login_lock').args, { username: 'demo' });
    assert.deepEqual(saved, [{ username: 'demo', password: 'demo1234' }]);
    const session = await sessionOf(page);
    assert.equal(server.state.tokens.get(session.token), 1);
    assert.equal(session.user.username, 'demo');
    const [wrap] = await storedWrapSecrets(page);
    assert.match(wrap, /^[0-9a-f]{64}$/);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('velmorin_login_history'))), ['demo']);
    const sync = shell.calls.find((c) => c.kind === 'emit' && c.name === 'velmorin-session-sync');
    assert.deepEqual(sync.args.payload, { token: session.token, user: session.user });
    assert.equal('wrap' in sync.args.payload, false, 'the wrap secret stays in this window');
    await shell.waitFor('the connection', () => connects().length === 1);
    assert.equal(connects()[0].auth.token, session.token);
    const login = httpCalls('/api/auth/login')[0];
    assert.equal(login.authorization, null);
    assert.ok(login.at <= sync.at && sync.at <= server.log.find((e) => e.kind === 'socket-handshake').at,
      'the connection opens after the session is kept');
    // The window was fitted to the sign-in card, then to the home card.
    await shell.waitFor('the fit to the home card', () => windowOps(shell, 'setSize').length >= 2);
    assert.equal(windowOps(shell, 'setSize')[0].args.value.width, 384);
    assert.ok(windowOps(shell, 'center').length >= 2);
    assert.deepEqual(shell.windows.get('main').errors, []);
  });
});

test('an account signed in in another instance is refused and nothing is kept', async () => {
  await withShell({ acquire_login_lock: false }, async (shell) => {
    const page = await signInScreen(shell);
    await signIn(page, 'demo', 'demo1234');
    await page.waitForSelector('#notice-stack .notice');
    assert.deepEqual(await notices(page), [['error', 'This account is already signed in in another Velmorin Native window.']]);
    await new Promise((resolve) => setTimeout(resolve, 800));
    assert.equal(await page.isVisible('#home-screen'), false);
    assert.deepEqual(await sessionOf(page), { token: null, user: null });
    assert.deepEqual(await storedWrapSecrets(page), []);
    assert.equal(await page.evaluate(() => localStorage.getItem('velmorin_login_history')), null);
    assert.equal(connects().length, 0);
    assert.equal(shell.calls.some((c) => c.kind === 'emit' && c.name === 'velmorin-session-sync'), false);
    assert.equal(shell.names().includes('save_saved_password') || shell.names().includes('delete_saved_password'), false);
  });
});

test('a second factor: a wrong code is said under the field, a backup code signs in once', async () => {
  server.state.users.find((u) => u.username === 'secure').backupCodes = ['ABCD-1234'];
  await withShell({}, async (shell) => {
    const page = await signInScreen(shell);
    await signIn(page, 'secure', 'secure1234');
    await page.waitForSelector('#totp-form', { state: 'visible' });
    await page.fill('#totp-code', '999999');
    await page.click('#totp-form button[type="submit"]');
    await page.waitForSelector('#totp-code.field-error');
    assert.equal(await page.textContent('#totp-form .field-error-msg'), 'Invalid authentication code.');
    await page.click('#totp-use-backup');
    assert.equal(await page.getAttribute('#totp-code', 'maxlength'), '9');
    assert.equal(await page.isVisible('#totp-form .field-error-msg'), false, 'the wrong code\'s error stays under the emptied backup field');
    await page.fill('#totp-code', 'ABCD-1234');
    await page.click('#totp-form button[type="submit"]');
    await page.waitForSelector('#home-screen', { state: 'visible' });
    assert.equal((await sessionOf(page)).user.username, 'secure');
    assert.deepEqual(server.state.users.find((u) => u.username === 'secure').backupCodes, []);
    const [wrap] = await storedWrapSecrets(page);
    assert.match(wrap, /^[0-9a-f]{64}$/, 'the password typed before the code unlocks the key backup');
  });
});

test('a gatekeeper refusal is a warning; the remembered name fills its saved password', async () => {
  const commands = { get_saved_password: ({ args }) => (args.username === 'demo' ? 'demo1234' : null) };
  await withShell(commands, async (shell) => {
    const page = await shell.open('main', '/index.html', {
      init: { fn: () => localStorage.setItem('velmorin_login_history', '["demo"]') },
    });
    await page.evaluate(() => window.__velmorinBoot);
    await page.fill('#login-username', 'DEMO');
    await page.waitForFunction(() => document.getElementById('login-password').value === 'demo1234');
    assert.equal(await page.isChecked('#save-password'), true);
    server.state.gatekeeper = 'The server is closed for maintenance.';
    await page.check('#age-verify-login');
    await page.click('#login-form button[type="submit"]');
    await page.waitForSelector('#notice-stack .notice');
    assert.deepEqual(await notices(page), [['warning', 'The server is closed for maintenance.']]);
  });
});

test('forgetting an account takes its filled-in saved password out of the form too; a typed one stays', async (t) => {
  const cases = [
    // what the password field holds when the account is forgotten, and what stays
    ['the saved password', null, ''],
    ['a password typed over it', 'typed-by-hand', 'typed-by-hand'],
  ];
  for (const [name, typed, left] of cases) {
    await t.test(name, () => withShell({
      get_saved_password: ({ args }) => (args.username === 'demo' ? 'demo1234' : null),
      delete_saved_password: () => null,
    }, async (shell) => {
      const page = await shell.open('main', '/index.html', {
        init: { fn: () => localStorage.setItem('velmorin_login_history', '["demo"]') },
      });
      await page.evaluate(() => window.__velmorinBoot);
      await press(page, '#login-username-toggle');
      await press(page, '.username-dropdown-item[data-username="demo"] .username-dropdown-name');
      await page.waitForFunction(() => document.getElementById('login-password').value === 'demo1234');
      if (typed) await page.fill('#login-password', typed);
      await press(page, '#login-username-toggle');
      await press(page, '.username-dropdown-item[data-username="demo"] .username-dropdown-item-remove');
      await shell.waitFor('the keychain entry to go', () => shell.calls.some((c) => c.name === 'delete_saved_password'));
      assert.equal(await page.inputValue('#login-password'), left);
      assert.equal(await page.isChecked('#save-password'), !!typed);
    }));
  }
});

test('the saved-accounts list closes when the user moves on, and a click where it covers the password field reaches the field', async (t) => {
  const cases = [
    // history, typed name, how the user moves on
    ['[]', 'newcomer', 'click'],
    ['["demo"]', 'nobody', 'click'],
    ['["demo"]', 'de', 'Tab'],
  ];
  for (const [history, typed, move] of cases) {
    await t.test(`${history} ${typed} ${move}`, () => withShell({}, async (shell) => {
      const page = await shell.open('main', '/index.html', { init: { fn: (list) => localStorage.setItem('velmorin_login_history', list), arg: history } });
      await page.evaluate(() => window.__velmorinBoot);
      await page.locator('#login-username').pressSequentially(typed);
      await page.waitForSelector('#login-username-dropdown', { state: 'visible' });
      if (move === 'Tab') {
        // Tab walks through the combo (its toggle, each name's remove button) with the list open.
        const inCombo = () => page.evaluate(() => !!document.activeElement?.closest('.username-combo'));
        for (let i = 0; i < 5 && await inCombo(); i++) {
          assert.equal(await page.isVisible('#login-username-dropdown'), true);
          await page.keyboard.press('Tab');
        }
      } else {
        const list = await page.locator('#login-username-dropdown').boundingBox();
        const field = await page.locator('#login-password').boundingBox();
        assert.ok(list.y + list.height > field.y, 'the list lies over the password field');
        await page.mouse.click(field.x + field.width / 2, (field.y + Math.min(list.y + list.height, field.y + field.height)) / 2);
      }
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'login-password');
      assert.equal(await page.isHidden('#login-username-dropdown'), true);
      assert.equal(await page.inputValue('#login-username'), typed);
    }));
  }
});

test('before agreeing, a press on the terms box opens the Terms of Use', async () => {
  await withShell({}, async (shell) => {
    const page = await signInScreen(shell);
    await page.click('.toggle-btn[data-tab="register"]');
    // Where the box is drawn: the first place a user presses to tick it.
    const box = await page.locator('#terms-agree-register').boundingBox();
    assert.ok(box.width > 0 && box.height > 0);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForSelector('#tou-modal.is-open');
    assert.equal(await page.isChecked('#terms-agree-register'), false);
  });
});

test('creating an account: the Terms of Use read to the end, then the new account signs in', async () => {
  await withShell({}, async (shell) => {
    const page = await signInScreen(shell);
    await page.click('.toggle-btn[data-tab="register"]');
    await page.fill('#reg-username', 'fresh_user');
    await page.waitForSelector('#reg-username.field-success');
    assert.equal(await page.textContent('#reg-username + label + .input-hint'), 'Username is available');
    await page.fill('#reg-email', 'fresh@example.com');
    await page.fill('#reg-age', '33');
    await page.fill('#reg-referrer', 'Demo');
    await page.fill('#reg-password', 'fresh-pass-1');
    await page.fill('#reg-confirm', 'fresh-pass-1');
    await page.check('#age-verify-register');
    await page.click('#register-form button[type="submit"]');
    await page.waitForSelector('#tou-modal.is-open');
    assert.equal(await page.isDisabled('#tou-agree'), true);
    await page.$eval('#tou-modal-body', (body) => body.scrollTo(0, body.scrollHeight));
    await page.waitForSelector('#tou-modal.is-complete');
    assert.equal(await page.$eval('#tou-modal-progress-bar', (bar) => bar.style.width), '100%');
    await page.click('#tou-agree');
    assert.equal(await page.isChecked('#terms-agree-register'), true);
    await page.click('#register-form button[type="submit"]');
    await page.waitForSelector('#home-screen', { state: 'visible' });
    assert.deepEqual((await notices(page)).slice(0, 1), [['success', 'Account created successfully.']]);
    const [register] = httpCalls('/api/auth/register');
    assert.deepEqual(JSON.parse(register.body), {
      username: 'fresh_user', email: 'fresh@example.com', age: '33', password: 'fresh-pass-1', referrer: 'demo',
    });
    assert.equal(register.authorization, null);
    assert.equal((await sessionOf(page)).user.username, 'fresh_user');
    assert.equal(await page.evaluate(() => localStorage.getItem('velmorin_login_history')), null);
  });
});

test('a password reset is asked for by user name', async () => {
  await withShell({}, async (shell) => {
    const page = await signInScreen(shell);
    await page.click('#forgot-password-show');
    await page.fill('#forgot-username', 'demo');
    await page.click('#forgot-form button[type="submit"]');
    await page.waitForSelector('#notice-stack .notice');
    assert.deepEqual(await notices(page), [['info', 'If that username has an email on file, we sent a reset link.']]);
    assert.deepEqual(server.state.resetRequests.at(-1), 'demo');
  });
});

test('a double click on a form\'s button asks once, however fast the answer that frees it', async () => {
  await withShell({}, async (shell) => {
    const page = await signInScreen(shell);
    await page.fill('#login-username', 'demo');
    await page.fill('#login-password', 'wrong-password');
    await page.check('#age-verify-login');
    const logins = httpCalls('/api/auth/login').length;
    // The second click comes a moment later, once the quick answer has freed the button.
    await press(page, '#login-form button[type="submit"]', { clickCount: 2, gapMs: 120 });
    await page.waitForSelector('#notice-stack .notice, #login-form .field-error-msg');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(httpCalls('/api/auth/login').length - logins, 1, 'one failed attempt, not two');

    await page.click('#forgot-password-show');
    await page.fill('#forgot-username', 'demo');
    const resets = server.state.resetRequests.length;
    await press(page, '#forgot-form button[type="submit"]', { clickCount: 2, gapMs: 120 });
    await page.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent.includes('reset link')));
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(server.state.resetRequests.length - resets, 1, 'one reset mail');
    assert.equal((await notices(page)).filter(([, text]) => text.includes('reset link')).length, 1);
  });
});

test('a name of 50 characters, as administrators may create, can be typed where a user is named, and signs in', async () => {
  const name = 'Night Owl & Co. — the longest name one may have!!!';
  assert.equal(name.length, 50);
  server.state.users.push({ id: 20, username: name, displayName: name, password: 'long-name-1', email: 'long@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  try {
    await withShell({}, async (shell) => {
      const page = await signInScreen(shell);
      assert.deepEqual(await page.$$eval('#login-username, #forgot-username, #admin-gate-username', (fields) => fields.map((f) => f.maxLength)), [50, 50, 50]);
      await page.click('#forgot-password-show');
      await page.locator('#forgot-username').pressSequentially(name);
      assert.equal(await page.inputValue('#forgot-username'), name);
      await page.click('#forgot-back-btn');
      await page.locator('#login-username').pressSequentially(name);
      await page.fill('#login-password', 'long-name-1');
      await page.check('#age-verify-login');
      await page.click('#login-form button[type="submit"]');
      await page.waitForSelector('#home-screen', { state: 'visible' });
      assert.equal((await sessionOf(page)).user.username, name);
    });
  } finally {
    server.state.users.pop();
  }
});

test('switching the server: approved by an administrator with a code; the check\'s session ends; later sign-ins go to the new server', async () => {
  const other = await startTestServer({ demo: true, distDir });
  const admin = server.state.users.find((u) => u.username === 'admin');
  admin.totp = '654321';
  try {
    await withShell({}, async (shell) => {
      const page = await signInScreen(shell);
      await page.waitForSelector('#server-status-dot.online');
      await page.click('#server-settings-toggle');
      assert.equal(await page.inputValue('#server-url-input'), server.url);
      await page.fill('#server-url-input', `${other.url}/`);
      await page.click('#server-url-save');
      await page.waitForSelector('#admin-gate-overlay', { state: 'visible' });
      assert.equal(await page.textContent('#admin-gate-current-host'), server.url.replace('http://', ''));
      assert.equal(await page.textContent('#admin-gate-target-url'), other.url);
      // The gate puts the caret in its name field a moment after it shows; typing starts after that.
      await page.waitForFunction(() => document.activeElement?.id === 'admin-gate-username');

      await page.fill('#admin-gate-username', 'demo');
      await page.fill('#admin-gate-password', 'demo1234');
      await page.click('#admin-gate-verify');
      await page.waitForFunction(() => document.getElementById('admin-gate-error').textContent !== '');
      assert.equal(await page.textContent('#admin-gate-error'), 'Administrator access required — that account is not an admin.');

      await page.fill('#admin-gate-username', 'admin');
      await page.fill('#admin-gate-password', 'admin1234');
      await page.click('#admin-gate-verify');
      await page.waitForSelector('#admin-gate-totp', { state: 'visible' });
      await page.fill('#admin-gate-totp', '654321');
      await page.click('#admin-gate-verify');
      await page.waitForSelector('#admin-gate-overlay', { state: 'hidden' });
      assert.deepEqual(await notices(page), [['success', 'Server updated.']]);
      assert.equal(await page.evaluate(() => localStorage.getItem('velmorin_server_url')), other.url);
      await page.waitForSelector('#server-status-dot.online');
      assert.equal(await page.textContent('#server-status-label'), other.url.replace('http://', ''));

      // Both checks' sessions were ended on the current server.
      await shell.waitFor('the logouts', () => httpCalls('/api/auth/logout').length === 2);
      const ended = httpCalls('/api/auth/logout').map((call) => call.authorization.replace('Bearer ', ''));
      assert.deepEqual(ended.map((token) => token.replace(/^t\d+-/, '')), ['demo', 'admin']);
      assert.ok(ended.every((token) => !server.state.tokens.has(token)));

      await signIn(page, 'demo', 'demo1234');
      await page.waitForSelector('#home-screen', { state: 'visible' });
      assert.equal(other.log.filter((e) => e.method === 'POST' && e.path === '/api/auth/login').length, 1);
      await shell.waitFor('the connection to the new server', () => other.log.some((e) => e.kind === 'socket-connect'));
      assert.equal(connects().length, 0);
    });
  } finally {
    delete admin.totp;
    await other.close();
  }
});

test('a plain http server elsewhere is not accepted', async () => {
  await withShell({}, async (shell) => {
    const page = await signInScreen(shell);
    await page.click('#server-settings-toggle');
    await page.fill('#server-url-input', 'http://chat.example.com');
    await page.click('#server-url-save');
    await page.waitForSelector('#notice-stack .notice');
    assert.deepEqual(await notices(page), [['warning', 'Enter a valid URL, e.g. https://chat.velmorin.app']]);
    assert.equal(await page.isVisible('#admin-gate-overlay'), false);
  });
});

test('at every font size a filled field\'s raised label stays above its text, and the field\'s buttons sit on its middle', async () => {
  for (const size of ['normal', 'x-large']) {
    await withShell({}, async (shell) => {
      const page = await shell.open('main', '/index.html', { init: { fn: (s) => localStorage.setItem('jorvo-fontsize', s), arg: size } });
      await page.waitForSelector('#login-form', { state: 'visible' });
      await page.fill('#login-username', 'demo');
      await page.fill('#login-password', 'demo1234');
      // The labels rise with a transition.
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
      const fields = await page.evaluate(() => ['#login-username', '#login-password'].map((selector) => {
        const input = document.querySelector(selector);
        const box = input.getBoundingClientRect();
        const style = getComputedStyle(input);
        const textTop = box.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop);
        const label = input.parentElement.querySelector('label').getBoundingClientRect();
        const button = input.parentElement.querySelector('button').getBoundingClientRect();
        return { selector, overlap: label.bottom - textTop, offCentre: Math.abs(button.top + button.height / 2 - (box.top + box.height / 2)) };
      }));
      for (const f of fields) {
        assert.ok(f.overlap <= 1, `${size}: the label of ${f.selector} runs ${f.overlap.toFixed(1)} px into its text`);
        assert.ok(f.offCentre <= 1.5, `${size}: the button of ${f.selector} is ${f.offCentre.toFixed(1)} px off the field's middle`);
      }
    });
  }
});
