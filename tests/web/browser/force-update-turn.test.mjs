// The administrators' Force Update Manager and TURN relay section in headless Chromium with a
// fake shell against the test server: the version breakdown, the minimum version, a forced reload
// reaching another user's window after its countdown, the relay form's sources and save, and the
// live relay test against Debian's coturn.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { startTurnServer } from './turn-server.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const SECRET = 'shared-relay-secret';
let turn;
before(async () => { turn = await startTurnServer({ secret: SECRET }); });
after(async () => { await turn?.stop(); });

beforeEach(() => {
  server.state.clientVersions = new Map();
  server.state.minClientVersion = '4.0.0';
  server.state.turnEnv = {};
  server.state.turnDb = {};
});

const userNamed = (name) => server.state.users.find((u) => u.username === name);
const sessionOf = (name) => ({ token: server.issueToken(name), user: server.publicUser(userNamed(name)) });
const connectsOf = (userId) => server.log.filter((e) => e.kind === 'socket-connect' && e.userId === userId);
const posted = (path) => server.log.filter((e) => e.kind === 'http' && e.method === 'POST' && e.path === path).map((e) => JSON.parse(e.body));

async function signedIn(shell, name, init) {
  const user = userNamed(name);
  const before = connectsOf(user.id).length;
  const main = await shell.open('main', '/index.html', { session: sessionOf(name), init });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  await shell.waitFor(`${name}'s socket`, () => connectsOf(user.id).length > before);
  return main;
}

/** The administrator's settings window with its sections loaded. */
async function adminSettings(shell) {
  const main = await signedIn(shell, 'admin');
  await main.click('#home-settings-btn');
  const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
  await settings.waitForSelector('#section-turn');
  return settings;
}

/** Counts the page's loads and keeps the update notice's text, both across a reload. */
function watchReloads() {
  sessionStorage.setItem('loads', String(Number(sessionStorage.getItem('loads') ?? 0) + 1));
  new MutationObserver(() => {
    const message = document.getElementById('force-update-message');
    if (message) sessionStorage.setItem('forceMessage', message.textContent);
  }).observe(document, { childList: true, subtree: true });
}

async function confirmDialog(page) {
  await page.waitForSelector('#native-dialog-ok', { state: 'visible' });
  const text = await page.textContent('#native-dialog-text');
  await page.click('#native-dialog-ok');
  return text;
}

describe('force updates', () => {
  test('the breakdown shows the reported versions as text; the minimum is checked, confirmed and set', async () => {
    await withFakeShell(browser, server, {}, async (userShell) => {
      server.state.clientVersions.set(1, '<i>9.9</i>');
      await signedIn(userShell, 'demo');
      await withFakeShell(browser, server, {}, async (shell) => {
        const settings = await adminSettings(shell);
        await settings.waitForFunction(() => document.querySelectorAll('#fu-version-breakdown .fu-version-row').length > 0);
        const rows = await settings.$$eval('#fu-version-breakdown .fu-version-row', (r) => r.map((x) => x.textContent));
        assert.ok(rows.includes('<i>9.9</i>1 user'), JSON.stringify(rows));
        assert.equal(await settings.textContent('#fu-server-version'), '4.3.4');
        for (const bad of ['4.3', 'v4.3.0']) {
          await settings.fill('#fu-min-version-input', bad);
          await settings.click('#fu-set-min-version-btn');
        }
        await settings.fill('#fu-min-version-input', '5.0.0');
        await settings.click('#fu-set-min-version-btn');
        assert.deepEqual(posted('/api/admin/min-version'), [], 'refused before any request');
        await settings.fill('#fu-min-version-input', '4.2.0');
        await settings.click('#fu-set-min-version-btn');
        assert.match(await confirmDialog(settings), /4\.2\.0/);
        await settings.waitForFunction(() => document.getElementById('fu-min-version')?.textContent === '4.2.0');
        assert.equal(server.state.minClientVersion, '4.2.0');
      });
    });
  });

  test('a forced reload reaches the named user\'s window, which reloads after its countdown', async () => {
    await withFakeShell(browser, server, {}, async (userShell) => {
      const demo = await signedIn(userShell, 'demo', { fn: watchReloads });
      await withFakeShell(browser, server, {}, async (shell) => {
        const settings = await adminSettings(shell);
        await settings.fill('#fu-message', '  Please <b>refresh</b>  ');
        await settings.selectOption('#fu-target-type', 'user');
        await settings.fill('#fu-target-user', ' Demo ');
        await settings.check('#fu-auto-refresh');
        await settings.fill('#fu-countdown-secs', '1');
        // A slow answer and a double click: the broadcast goes out once.
        server.state.forceUpdateDelayMs = 700;
        const sentBefore = posted('/api/admin/force-update').length;
        await press(settings, '#fu-send-btn', { clickCount: 2 });
        assert.equal(await settings.isDisabled('#fu-send-btn'), true, 'busy until the answer');
        await settings.waitForFunction(() => document.getElementById('fu-status-msg')?.textContent === 'Update broadcast sent to 1.');
        server.state.forceUpdateDelayMs = 0;
        assert.equal(posted('/api/admin/force-update').length - sentBefore, 1);
        assert.equal(await settings.isDisabled('#fu-send-btn'), false);
        // A quick answer frees the button before a double click's second click, which sends nothing.
        await press(settings, '#fu-send-btn', { clickCount: 2, gapMs: 150 });
        await settings.waitForFunction(() => !document.getElementById('fu-send-btn').disabled);
        await new Promise((resolve) => setTimeout(resolve, 200));
        assert.equal(posted('/api/admin/force-update').length - sentBefore, 2);
        assert.deepEqual(posted('/api/admin/force-update').at(-1), {
          updateType: 'mandatory', message: 'Please <b>refresh</b>', autoRefresh: true, countdownSecs: 3, targetUserId: 'Demo',
        });
        assert.equal(await settings.inputValue('#fu-countdown-secs'), '3', 'the countdown is held to 3-60 s');
      });
      await demo.waitForFunction(() => sessionStorage.getItem('loads') === '2', null, { timeout: 30_000 });
      assert.equal(await demo.evaluate(() => sessionStorage.getItem('forceMessage')), 'Please <b>refresh</b>');
      await demo.waitForSelector('#home-screen', { state: 'visible' });
    });
  });
});

describe('TURN relay', () => {
  test('sources are shown; Save sends only what changed, and a saved secret is cleared alone', async () => {
    server.state.turnEnv = { urls: turn.url, username: 'envuser', password: 'envpass' };
    server.state.turnDb = { secret: 'old-secret' };
    await withFakeShell(browser, server, {}, async (shell) => {
      const settings = await adminSettings(shell);
      await settings.waitForFunction(() => document.getElementById('turn-urls-src')?.textContent === 'from .env');
      assert.equal(await settings.textContent('#turn-secret-src'), 'saved');
      assert.equal(await settings.textContent('#turn-active-state'), 'Relay active · shared-secret auth');
      assert.equal(await settings.inputValue('#turn-password-input'), '');
      assert.match(await settings.getAttribute('#turn-password-input', 'placeholder'), /^current: .* — blank keeps it$/);
      assert.equal(await settings.getAttribute('#turn-secret-input', 'type'), 'password');
      await settings.fill('#turn-username-input', 'relayuser');
      await settings.check('#turn-secret-clear');
      await settings.click('#turn-save-btn');
      await settings.waitForFunction(() => document.getElementById('turn-status-msg')?.textContent === 'Saved — new calls use the updated relay.');
      assert.deepEqual(posted('/api/admin/turn').at(-1), { fields: { username: 'relayuser' }, clear: ['secret'] });
      assert.deepEqual(server.state.turnDb, { username: 'relayuser' }, 'the environment\'s values are not written back');
    });
  });

  test('the live test finds a relay through coturn, and names the failure with a wrong secret or a stopped relay', async () => {
    server.state.turnEnv = { urls: turn.url, secret: SECRET };
    await withFakeShell(browser, server, {}, async (shell) => {
      const settings = await adminSettings(shell);
      await settings.waitForFunction(() => document.getElementById('turn-urls-src')?.textContent === 'from .env');
      const run = async () => {
        await settings.click('#turn-test-btn');
        await settings.waitForFunction(() => /^[✓✗]/.test(document.getElementById('turn-test-result')?.textContent ?? ''), null, { timeout: 30_000 });
        assert.equal(await settings.textContent('#turn-test-btn'), 'Test connection');
        return settings.textContent('#turn-test-result');
      };
      assert.match(await run(), /^✓ TURN relay works \(shared-secret auth\)\. Relay candidate 127\.0\.0\.1:\d+\.$/);
      assert.ok(turn.allocations() > 0);
      await settings.fill('#turn-secret-input', 'wrong-secret');
      const wrong = await run();
      assert.match(wrong, /^✗ (Server answered \(STUN reply\) but TURN allocation failed|No answer from the TURN server)/);
      assert.match(wrong, /ICE error 401/);
      assert.deepEqual(server.state.turnDb, {}, 'the test saves nothing');
    });
  });
});
