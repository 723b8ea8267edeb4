// Signing in in the real shell against the test chat server: the account's lock file, home and the
// connection; a second instance refused the same account; a pop-out handed the session.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { mainPageOn, signIn, startApp, waitFor } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';

let server;
let first;
let main;

const lockFile = (dataHome, name) => path.join(dataHome, 'com.velmorin.native', 'session-locks', `${name}.lock`);
const dataHomeOf = (app) => path.join(app.home, '.local/share');
const connects = () => server.log.filter((e) => e.kind === 'socket-connect');

const noticeTexts = (page) => page.evaluate(`[...document.querySelectorAll('#notice-stack .notice')].map((n) => n.textContent)`);
const session = (page) => page.evaluate(`({ token: sessionStorage.getItem('jorvo_token'), wrap: sessionStorage.getItem('jorvo_e2e_wrap') })`);

before(async () => {
  server = await startTestServer({ demo: true });
  first = await startApp();
  main = await mainPageOn(first, server.url);
});

after(async () => {
  await first?.stop();
  await server?.close();
});

test('signing in takes the account\'s lock, shows home and opens the connection', async () => {
  server.log.length = 0;
  // The wrap secret lives in storage only until the key set-up has used it, which can be within one
  // look at storage: every write of it is kept to be read after.
  await main.evaluate(`(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'jorvo_e2e_wrap') window.__wrapWritten = String(value);
      return set.call(this, key, value);
    };
  })()`);
  await signIn(main, 'demo', 'demo1234');
  await main.waitFor('the home screen', () => main.evaluate(`getComputedStyle(document.getElementById('home-screen')).display === 'flex'`));
  assert.deepEqual(await noticeTexts(main), ['Welcome back.']);
  assert.ok(existsSync(lockFile(dataHomeOf(first), 'demo')), 'the lock file of the account');
  // The wrap secret is derived from the password after home shows; slow on a loaded machine.
  const wrap = await waitFor('the wrap secret', () => main.evaluate('window.__wrapWritten ?? null'), { timeout: 60_000 });
  const { token } = await session(main);
  assert.equal(server.state.tokens.get(token), 1);
  assert.match(wrap, /^[0-9a-f]{64}$/);
  // A connection retried under a slow machine is still the same window's (same session id).
  await waitFor('the connection', () => connects().length >= 1);
  assert.equal(new Set(connects().map((c) => c.auth.sessionId)).size, 1, 'one window connected');
  assert.ok(connects().every((c) => c.auth.token === token));
  assert.ok(!first.stderr.includes('demo1234'), 'the password reaches no log');
});

test('a pop-out opened from the main window is handed the session and connects with it', async () => {
  const { token } = await session(main);
  // The options the page gives a wallet window.
  const options = {
    url: 'index.html?popout=wallet&code=self', title: 'QN Coins', width: 440, height: 660, minWidth: 400, minHeight: 480,
    decorations: false, transparent: true, shadow: false, resizable: true, center: true, theme: 'light', focus: true,
  };
  const failed = main.evaluate(`new Promise((resolve) => {
    const handle = window.__VELMORIN__.webview.create('wallet-self', ${JSON.stringify(options)});
    handle.once('created-error', (e) => resolve(e.payload));
    setTimeout(() => resolve(null), 3000);
  })`);
  const wallet = await first.page((url) => url.includes('popout=wallet&code=self'));
  assert.equal(await failed, null, 'the shell takes the pop-out\'s options');
  await wallet.waitFor('the handed-over session', () => wallet.evaluate(`sessionStorage.getItem('jorvo_token') === ${JSON.stringify(token)}`));
  assert.equal((await session(wallet)).wrap, null, 'the wrap secret stays in the main window');
  const mainSession = connects()[0].auth.sessionId;
  const popoutConnects = () => connects().filter((c) => c.auth.sessionId !== mainSession);
  await waitFor('the pop-out\'s own connection', () => popoutConnects().length >= 1);
  assert.ok(popoutConnects().every((c) => c.auth.token === token));
  assert.equal(await wallet.evaluate(`document.getElementById('native-resize-handles').children.length`), 8);
});

test('a second instance is refused the account that the first holds', async () => {
  const second = await startApp({ env: { XDG_DATA_HOME: dataHomeOf(first) } });
  try {
    const page = await mainPageOn(second, server.url);
    await signIn(page, 'demo', 'demo1234');
    await page.waitFor('the refusal', async () => (await noticeTexts(page)).length > 0);
    assert.deepEqual(await noticeTexts(page), ['This account is already signed in in another Velmorin Native window.']);
    assert.deepEqual(await session(page), { token: null, wrap: null });
    assert.equal(await page.evaluate(`getComputedStyle(document.getElementById('home-screen')).display`), 'none');
    // Another account signs in there.
    await signIn(page, 'admin', 'admin1234');
    await page.waitFor('the home screen', () => page.evaluate(`getComputedStyle(document.getElementById('home-screen')).display === 'flex'`));
    assert.ok(existsSync(lockFile(dataHomeOf(first), 'admin')));
  } finally {
    await second.stop();
  }
});
