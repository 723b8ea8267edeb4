// Sessions and realtime connections of several windows in headless Chromium against the test
// server: restore, hand-over over the bus, logout, expiry, maintenance, connection loss and quit.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { newLoopbackContext, useServerAndBrowser } from './browser.mjs';
import { seedSession, withFakeShell } from './fake-shell.mjs';
import { waitForNotice } from '../support/notices.mjs';
import { press } from '../support/press.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

beforeEach(() => {
  server.state.socketRefusal = null;
});

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function demoSession() {
  return { token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) };
}

const connects = () => server.log.filter((e) => e.kind === 'socket-connect');
const eventsOf = (socketId) => server.log.filter((e) => e.kind === 'socket-event' && e.id === socketId).map((e) => e.event);
const httpCalls = (path) => server.log.filter((e) => e.kind === 'http' && e.path === path);
const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => [i.className, i.textContent]));
const sessionKeys = (page) => page.evaluate(() => [sessionStorage.getItem('jorvo_token'), sessionStorage.getItem('jorvo_user')]);

const withShell = (commands, run) => withFakeShell(browser, server, commands, run);

/** The main window, signed in from its stored session and connected. */
async function signedInMain(shell, session) {
  const page = await shell.open('main', '/index.html', { session });
  await page.evaluate(() => window.__velmorinBoot);
  await page.waitForSelector('#home-screen', { state: 'visible' });
  await shell.waitFor('the main socket', () => connects().length >= 1);
  return page;
}

async function openPopout(shell, label, query) {
  const page = await shell.open(label, `/index.html?${query}`);
  await page.evaluate(() => window.__velmorinBoot);
  return page;
}

describe('with a fake shell', () => {
  test('a stored session signs the main window in and connects it with its own tab id', async () => {
    await withShell({}, async (shell) => {
      const session = demoSession();
      const page = await signedInMain(shell, session);
      assert.equal(await page.textContent('#home-username'), 'Demo User');
      assert.equal(await page.textContent('#home-server-url'), 'v4.3.4');
      assert.equal(await page.isVisible('#auth-screen'), false);
      const [connect] = connects();
      assert.equal(connect.auth.token, session.token);
      assert.equal(connect.auth.isNative, true);
      assert.match(connect.auth.sessionId, UUID_V4);
      assert.equal(await page.evaluate(() => sessionStorage.getItem('jorvo_tab_id')), connect.auth.sessionId);
      await shell.waitFor('the initial requests', () => eventsOf(connect.id).includes('get-wallet-balance'));
      assert.deepEqual(eventsOf(connect.id).slice(0, 10), [
        'get-friends', 'get-blocked-users', 'get-ignored-users', 'get-channels', 'get-welcome-room-counts',
        'get-server-settings', 'get-my-subscription', 'get-preferences', 'get-notifications', 'get-wallet-balance',
      ]);
      await page.waitForFunction(() => document.getElementById('home-conn-dot')?.className === 'server-status-dot online');
      assert.equal(await page.getAttribute('#home-conn', 'title'), 'Connected — live');
      assert.deepEqual(shell.windows.get('main').errors, []);
    });
  });

  test('a pop-out gets the session from the main window; logging out closes it and tells the server', async () => {
    await withShell({}, async (shell) => {
      const session = demoSession();
      const main = await signedInMain(shell, session);
      const wallet = await openPopout(shell, 'wallet-self', 'popout=wallet&code=self');
      await shell.waitFor('the pop-out socket', () => connects().length === 2);
      const popoutConnect = connects()[1];
      assert.equal(popoutConnect.auth.token, session.token);
      assert.notEqual(popoutConnect.auth.sessionId, connects()[0].auth.sessionId);
      assert.deepEqual(await sessionKeys(wallet), [session.token, JSON.stringify(session.user)]);
      assert.deepEqual(await wallet.evaluate(() => sessionStorage.getItem('jorvo_e2e_wrap')), null);
      await shell.waitFor('the wallet requests', () => eventsOf(popoutConnect.id).length >= 2);
      assert.deepEqual(eventsOf(popoutConnect.id), ['get-wallet-balance', 'get-my-subscription']);
      assert.deepEqual(shell.names('emit', 'wallet-self'), ['velmorin-session-request']);
      assert.ok(shell.names('emit', 'main').includes('velmorin-session-sync'));

      await main.click('#home-logout');
      assert.equal(await main.textContent('#native-dialog-title'), 'Log Out');
      await main.click('#native-dialog-ok');
      await main.waitForSelector('#auth-screen', { state: 'visible' });
      await shell.waitFor('the pop-out to close', () => !shell.windows.has('wallet-self'));
      assert.equal(await main.isVisible('#home-screen'), false);
      assert.equal(await main.inputValue('#login-password'), '');
      assert.deepEqual(await sessionKeys(main), [null, null]);
      assert.deepEqual(await notices(main), []);
      assert.ok(shell.names('command', 'main').includes('release_login_lock'));
      await shell.waitFor('the server logouts', () => httpCalls('/api/auth/logout').length && httpCalls('/api/session-logout').length);
      const [sessionLogout] = httpCalls('/api/session-logout');
      assert.equal(sessionLogout.authorization, null);
      assert.deepEqual(JSON.parse(sessionLogout.body), { token: session.token, sessionId: connects()[0].auth.sessionId });
      assert.equal(httpCalls('/api/auth/logout')[0].authorization, `Bearer ${session.token}`);
    });
  });

  test('a pop-out that is logged out signs the main window out with it and closes every pop-out, its own last', async () => {
    await withShell({}, async (shell) => {
      const main = await signedInMain(shell, demoSession());
      await openPopout(shell, 'settings-self', 'popout=settings&code=self');
      await shell.waitFor('the pop-out socket', () => connects().length === 2);
      await openPopout(shell, 'wallet-self', 'popout=wallet&code=self');
      await shell.waitFor('the second pop-out socket', () => connects().length === 3);
      // The server puts only the first pop-out's connection under maintenance.
      server.io.to(connects()[1].id).emit('force-logout', { reason: 'gatekeeper' });
      await main.waitForSelector('#auth-screen', { state: 'visible' });
      assert.deepEqual(await sessionKeys(main), [null, null]);
      await shell.waitFor('the pop-outs to close', () => !shell.windows.has('settings-self') && !shell.windows.has('wallet-self'));
      const closes = shell.calls.filter((c) => c.kind === 'window' && c.name === 'close').map((c) => c.args.target);
      assert.deepEqual(closes, ['wallet-self', 'settings-self']);
      await shell.waitFor('the main socket to go', () => server.log.some((e) => e.kind === 'socket-disconnect' && e.id === connects()[0].id));
      // An expiry tells the server nothing.
      assert.deepEqual([httpCalls('/api/auth/logout').length, httpCalls('/api/session-logout').length], [0, 0]);
      assert.deepEqual(shell.names('command', 'settings-self').filter((n) => n === 'release_login_lock'), ['release_login_lock']);
    });
  });

  test('only the main window hands out a session; a page that is no pop-out closes itself', async () => {
    await withShell({}, async (shell) => {
      const session = demoSession();
      const main = await signedInMain(shell, session);
      const wallet = await openPopout(shell, 'wallet-self', 'popout=wallet&code=self');
      await shell.waitFor('the pop-out socket', () => connects().length === 2);
      const ignored = main.waitForEvent('console', (msg) => msg.text().includes('ignoring a session from another window'));
      await wallet.evaluate(() => window.__VELMORIN__.event.emit('velmorin-session-sync', { token: 'forged', user: { id: 99, username: 'mallory' } }));
      await ignored;
      assert.deepEqual(await sessionKeys(main), [session.token, JSON.stringify(session.user)]);
      assert.equal(await main.textContent('#home-username'), 'Demo User');

      // A window that is neither the main one nor a well-formed pop-out runs nothing of a main window.
      await shell.open('dm-stray', '/index.html?popout=dm').catch(() => {});
      await shell.waitFor('the stray page to close', () => !shell.windows.has('dm-stray'));
      assert.deepEqual(shell.calls.filter((c) => c.label === 'dm-stray' && c.kind !== 'command').map((c) => `${c.kind} ${c.name}`), ['window close']);
      assert.equal(shell.names('command', 'dm-stray').includes('show_main_window'), false);
      assert.equal(connects().length, 2);
    });
  });

  test('a pop-out without a session in the main window waits for it, then renders nothing', async () => {
    await withShell({}, async (shell) => {
      await shell.open('main', '/index.html');
      const wallet = await openPopout(shell, 'wallet-self', 'popout=wallet&code=self');
      await new Promise((resolve) => setTimeout(resolve, 2000));
      assert.deepEqual(shell.names('emit', 'wallet-self'), ['velmorin-session-request']);
      assert.deepEqual(await sessionKeys(wallet), [null, null]);
      assert.equal(connects().length, 0);
    });
  });

  test('quit-requested runs the clean-up in order; when quit_app fails the window hides signed out', async () => {
    const quitOrder = [];
    const commands = {
      release_login_lock: ({ label }) => { quitOrder.push(`${label}:release_login_lock`); return null; },
      quit_app: () => { quitOrder.push('quit_app'); throw 'quit refused'; },
    };
    await withShell(commands, async (shell) => {
      const main = await signedInMain(shell, demoSession());
      await openPopout(shell, 'room-lobby', 'popout=room&code=lobby');
      await shell.waitFor('the room socket', () => connects().length === 2);
      const roomSocket = connects()[1].id;
      await shell.deliver('quit-requested', null);
      await main.waitForSelector('#auth-screen', { state: 'visible' });
      assert.deepEqual(quitOrder, ['main:release_login_lock', 'quit_app']);
      const logout = httpCalls('/api/auth/logout')[0];
      const cleanupEmit = shell.calls.find((c) => c.kind === 'emit' && c.name === 'app-quit-cleanup');
      const release = shell.calls.find((c) => c.name === 'release_login_lock');
      // The clean-up event and the logout travel on two channels, so each is only compared with
      // the release, which waits for the logout's answer.
      assert.ok(cleanupEmit.at <= release.at && logout.at <= release.at);
      // The server may hear of the disconnect after the shell hears of the release (two channels),
      // so only its place after the logout is compared.
      await shell.waitFor('the main socket to close', () => server.log.some((e) => e.kind === 'socket-disconnect' && e.id === connects()[0].id));
      const disconnect = server.log.find((e) => e.kind === 'socket-disconnect' && e.id === connects()[0].id);
      assert.ok(logout.at <= disconnect.at);
      // The room window leaves its room when the app quits.
      await shell.waitFor('the room to leave', () => server.log.some((e) => e.id === roomSocket && e.event === 'leave-room-modal'));
      assert.deepEqual(server.log.find((e) => e.id === roomSocket && e.event === 'leave-room-modal').args, [{ code: 'lobby' }]);
      // quit_app failed: hidden, signed out, the pop-outs closed.
      assert.ok(shell.calls.some((c) => c.kind === 'window' && c.name === 'hide' && c.label === 'main'));
      assert.equal(shell.windows.get('main').visible, false);
      assert.deepEqual(await sessionKeys(main), [null, null]);
      await shell.waitFor('the room window to close', () => !shell.windows.has('room-lobby'));
      assert.deepEqual(shell.names('command').filter((n) => n === 'confirm_quit'), []);
    });
  });

  test('a connection lost longer than the grace shows it, and its return', async () => {
    await withShell({}, async (shell) => {
      const main = await signedInMain(shell, demoSession());
      await main.waitForFunction(() => document.getElementById('home-conn-dot')?.className === 'server-status-dot online');
      server.dropSockets({ outageMs: 4000 });
      // The home screen's bell lists them, with their kinds as titles.
      await waitForNotice(main, 'Connection lost — attempting to reconnect…');
      await waitForNotice(main, 'Back online — connection restored.', { timeout: 15_000 });
      await press(main, '#home-notif-btn');
      const listed = await main.$$eval('#notification-list .nc-item', (items) => items.map((i) => [i.querySelector('.nc-item-title').textContent, i.querySelector('.nc-item-msg').textContent]));
      assert.deepEqual(listed.slice(0, 2), [['Success', 'Back online — connection restored.'], ['Warning', 'Connection lost — attempting to reconnect…']]);
      assert.deepEqual(await notices(main), [], 'no pop-up beside the bell');
      assert.equal(connects().length, 2);
      assert.equal(connects()[1].auth.sessionId, connects()[0].auth.sessionId);
    });
  });

  test('a room window shows a lost connection in its banner, and its return', async () => {
    await withShell({}, async (shell) => {
      await signedInMain(shell, demoSession());
      const room = await openPopout(shell, 'room-lobby', 'popout=room&code=lobby');
      await room.waitForSelector('#room-float-modal-lobby', { state: 'visible' });
      const banner = '#room-float-conn-banner-lobby';
      server.dropSockets({ outageMs: 4000 });
      await room.waitForSelector(`${banner}:has-text("Connection lost — attempting to reconnect…")`, { state: 'visible', timeout: 15_000 });
      await room.waitForSelector(`${banner}:has-text("Back online — connection restored")`, { state: 'visible', timeout: 15_000 });
      // It goes away by itself a moment later.
      await room.waitForSelector(banner, { state: 'hidden', timeout: 15_000 });
    });
  });

  test('a refused token ends the session as expired, without telling the server', async () => {
    await withShell({}, async (shell) => {
      const page = await shell.open('main', '/index.html', { session: { token: 'revoked', user: server.publicUser(server.state.users[0]) } });
      await page.waitForFunction(() => document.querySelector('#notice-stack .notice'));
      assert.deepEqual(await notices(page), [['notice notice--warning', 'Session expired — please sign in again.']]);
      assert.equal(await page.isVisible('#auth-screen'), true);
      assert.deepEqual(await sessionKeys(page), [null, null]);
      assert.deepEqual([httpCalls('/api/auth/logout').length, httpCalls('/api/session-logout').length], [0, 0]);
    });
  });

  test('maintenance at connect gives its own notice', async () => {
    server.state.socketRefusal = 'ACCESS_RESTRICTED';
    await withShell({}, async (shell) => {
      const page = await shell.open('main', '/index.html', { session: demoSession() });
      await page.waitForFunction(() => document.querySelector('#notice-stack .notice'));
      assert.deepEqual(await notices(page), [['notice notice--warning', 'Server is under Maintenance, Please try again later.']]);
    });
  });
});

describe('without a shell', () => {
  test('a stored session connects; the Log Out dialog signs out and tells the server', async () => {
    const context = await newLoopbackContext(browser, { serverUrl: server.url });
    try {
      const session = demoSession();
      await context.addInitScript(seedSession, session);
      const page = await context.newPage();
      await page.goto(`${server.url}/index.html`);
      await page.waitForSelector('#home-screen', { state: 'visible' });
      await page.waitForFunction(() => document.getElementById('home-conn-dot')?.className === 'server-status-dot online');
      await page.click('#home-logout');
      await page.keyboard.press('Escape');
      assert.equal(await page.isVisible('#native-dialog'), false);
      assert.equal(await page.isVisible('#home-screen'), true);
      await page.click('#home-logout');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#auth-screen', { state: 'visible' });
      assert.deepEqual(await sessionKeys(page), [null, null]);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(httpCalls('/api/auth/logout').length, 1);
      assert.equal(httpCalls('/api/session-logout').length, 1);
    } finally {
      await context.close();
    }
  });

  test('a pop-out without a bus starts at once and, without a session, stays blank', async () => {
    const context = await newLoopbackContext(browser, { serverUrl: server.url });
    try {
      const page = await context.newPage();
      await page.goto(`${server.url}/index.html?popout=dm&code=abc`);
      const boot = await page.evaluate(() => window.__velmorinBoot);
      assert.equal(boot.isPopout, true);
      assert.equal(await page.isVisible('#auth-screen'), false);
      assert.equal(await page.isVisible('#update-gate-screen'), false);
      assert.equal(httpCalls('/api/native/version').length, 0);
    } finally {
      await context.close();
    }
  });
});
