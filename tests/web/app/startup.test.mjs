// The real app under X: it starts, serves its pages from its own scheme, answers its first
// commands and refuses what the window-access table does not grant.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, waitFor } from './harness.mjs';

const BUILT_IN_URL = process.env.VELMORIN_DEFAULT_SERVER_URL ?? 'https://chat.velmorin.app';

let app;
let page;

before(async () => {
  app = await startApp();
  page = await app.page();
  // The page's own boot runs once the bridge has answered.
  await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
});

after(async () => {
  await app?.stop();
});

test('the main window is shown once the page calls show_main_window', async () => {
  await page.evaluate('window.__VELMORIN__.invoke("show_main_window")');
  assert.equal(await page.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'), true);
  const x = await waitFor('the mapped window', () => app.xWindow('Velmorin')?.state === 'IsViewable' && app.xWindow('Velmorin'));
  assert.equal(x.width, 384);
  assert.equal(x.height, 488);
});

test('commands answer through the bridge', async () => {
  assert.equal(await page.evaluate('window.__VELMORIN__.invoke("os_perf_tier")'), 'modern');
  assert.equal(await page.evaluate('window.__VELMORIN__.invoke("os_perf_tier", new Uint8Array([1, 2, 3]))'), 'modern');
  assert.equal(await page.evaluate('window.__VELMORIN__.invoke("default_server_url")'), BUILT_IN_URL);
  assert.equal(await page.evaluate('window.__VELMORIN__.invoke("show_main_window", { extra: 1 })'), null);
});

test('a name that is no command rejects with the not-found text', async () => {
  const outcome = (name) => page.evaluate(
    `window.__VELMORIN__.invoke(${JSON.stringify(name)}, { not: 'read' }).then((v) => ({ ok: v }), (e) => ({ error: e }))`);
  assert.deepEqual(await outcome('Quit_App'), { error: 'Command Quit_App not found' });
  assert.deepEqual(await outcome('os_perf_tier2'), { error: 'Command os_perf_tier2 not found' });
});

test('the app scheme serves the embedded documents and nothing else', async () => {
  // XMLHttpRequest: this web engine's fetch() does not reach custom schemes.
  const get = (url) => page.evaluate(`new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', ${JSON.stringify(url)});
    xhr.onload = () => resolve({ status: xhr.status, type: xhr.getResponseHeader('content-type'), size: xhr.responseText.length });
    xhr.onerror = () => resolve('not found');
    xhr.send();
  })`);
  const script = await get('/js/native.js');
  assert.equal(script.status, 200);
  assert.match(script.type, /^text\/javascript/);
  assert.ok(script.size > 0);
  assert.match((await get('/css/style.css')).type, /^text\/css/);
  assert.equal((await get('/')).type, 'text/html');
  assert.equal(await get('/nope.js'), 'not found');
  assert.equal(await get('velmorin://elsewhere/index.html'), 'not found');
});

test('built-in operations follow the window-access table', async () => {
  const outcome = (expr) => page.evaluate(`${expr}.then((v) => ({ ok: v ?? null }), (e) => ({ error: e }))`);
  assert.deepEqual(await outcome('window.__VELMORIN__.app.getVersion()'), { ok: '4.3.4' });
  // Setting the title is a pop-out's operation, not the main window's.
  assert.deepEqual(await outcome('window.__VELMORIN__.window.getCurrent().setTitle("x")'),
    { error: 'window:set_title not allowed on window main' });
  // Granted to no window at all.
  assert.deepEqual(await outcome('window.__VELMORIN__.window.getCurrent().setBackgroundColor([0, 0, 0, 0])'),
    { error: 'window:set_background_color not allowed on window main' });
  assert.deepEqual(await outcome('window.__VELMORIN__.opener.openUrl("file:///etc/passwd")'),
    { error: 'the URL opener does not open `file:///etc/passwd`' });
  // The error reaches the page's logs, so it never quotes the session token in a fragment.
  assert.deepEqual(await outcome('window.__VELMORIN__.opener.openUrl("file:///etc/reports#token=abc")'),
    { error: 'the URL opener does not open `file:///etc/reports`' });
});

test('events reach the windows that listen to them', async () => {
  const payload = await page.evaluate(`new Promise(async (resolve) => {
    const unlisten = await window.__VELMORIN__.event.listen('probe-event', (e) => { unlisten(); resolve(e); });
    await window.__VELMORIN__.event.emit('probe-event', { n: 1, text: 'é' });
  })`);
  assert.deepEqual(payload, { event: 'probe-event', payload: { n: 1, text: 'é' }, source: 'main' });
});

test('the page boots as the main window with the shell\'s server URL', async () => {
  const boot = await page.evaluate('window.__velmorinBoot');
  assert.equal(boot.windowKind, null);
  assert.equal(boot.isPopout, false);
  assert.equal(boot.serverUrl, BUILT_IN_URL);
});

test('the page\'s content policy keeps injected scripts from running', async () => {
  const ran = await page.evaluate(`new Promise((resolve) => {
    window.__injected = [];
    document.body.insertAdjacentHTML('beforeend', '<img src="data:," onload="window.__injected.push(1)" hidden>');
    const script = document.createElement('script');
    script.textContent = 'window.__injected.push(2)';
    document.body.append(script);
    setTimeout(() => resolve(window.__injected), 300);
  })`);
  assert.deepEqual(ran, []);
  // The app's own scripts still run.
  assert.equal((await page.evaluate('window.__velmorinBoot')).serverUrl, BUILT_IN_URL);
});
