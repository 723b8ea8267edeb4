// Pop-out windows, the event bus between them, the access table per window, pinned windows,
// close requests and the watch window, in the real shell.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startApp, waitFor, sleep, xtool, windowsTitled } from './harness.mjs';

let app;
let main;
let outside;

const settle = (expr) => `${expr}.then((v) => ({ ok: v ?? null }), (e) => ({ error: String(e) }))`;
const create = (label, options) =>
  main.evaluate(`(window.__VELMORIN__.webview.create(${JSON.stringify(label)}, ${JSON.stringify(options)}), true)`);

before(async () => {
  app = await startApp();
  main = await app.page();
  await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
  outside = createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end('<!doctype html><title>outside</title><p>an outside page</p>');
  });
  await new Promise((resolve) => outside.listen(0, '127.0.0.1', resolve));
});

after(async () => {
  await app?.stop();
  outside?.close();
});

test('a page opens a pop-out by label and the two talk over the bus', async () => {
  await create('dm-abc', { url: 'index.html?popout=dm&code=abc', title: 'DM', width: 400, height: 500 });
  const popout = await app.page((url) => url.includes('popout=dm&code=abc'));
  await popout.waitFor('its bridge', () => popout.evaluate('typeof window.__VELMORIN__ === "object"'));
  assert.deepEqual(await main.evaluate('window.__VELMORIN__.webview.getAll().then((all) => all.map((w) => w.label).sort())'),
    ['dm-abc', 'main']);
  assert.equal(await main.evaluate('window.__VELMORIN__.webview.getByLabel("nope")'), null);

  // Broadcast from main; one-window message from the pop-out back to main.
  const heard = popout.evaluate(`new Promise(async (resolve) => {
    await window.__VELMORIN__.event.listen('hello', (e) => resolve(e));
    window.__ready = true;
  })`);
  await popout.waitFor('the listener', () => popout.evaluate('window.__ready === true'));
  await main.evaluate('window.__VELMORIN__.event.emit("hello", { from: "main" })');
  assert.deepEqual(await heard, { event: 'hello', payload: { from: 'main' }, source: 'main' });

  const reply = main.evaluate(`new Promise(async (resolve) => {
    await window.__VELMORIN__.event.listen('reply', (e) => resolve(e));
    window.__ready = true;
  })`);
  await main.waitFor('the listener', () => main.evaluate('window.__ready === true'));
  await popout.evaluate('window.__VELMORIN__.event.emitTo("main", "reply", [1, "two"])');
  assert.deepEqual(await reply, { event: 'reply', payload: [1, 'two'], source: 'dm-abc' });

  // The shell's own window events cannot be forged by a page.
  assert.match((await popout.evaluate(settle('window.__VELMORIN__.event.emit("window:destroyed:main")'))).error,
    /reserved/);
  // A second window with a taken label is refused, and its creator hears why.
  const failed = main.evaluate(`new Promise(async (resolve) => {
    const handle = window.__VELMORIN__.webview.create('dm-abc', { url: 'index.html' });
    await handle.once('created-error', (e) => resolve(e.payload));
  })`);
  assert.match(await failed, /already exists/);
});

test('each window may call only what its label is granted', async () => {
  const popout = await app.page((url) => url.includes('popout=dm&code=abc'));
  const own = (op) => popout.evaluate(settle(`window.__VELMORIN__.window.getCurrent().${op}`));
  assert.deepEqual(await own('center()'), { error: 'window:center not allowed on window dm-abc' });
  assert.deepEqual(await own('setTitle("Ada")'), { ok: null });
  assert.equal(xtool('xdotool', 'search', '--name', '^Ada$') !== null, true);
  // The main window may act on another window: it holds center.
  assert.deepEqual(await main.evaluate(settle('window.__VELMORIN__.webview.getByLabel("dm-abc").then((w) => w.center())')),
    { ok: null });

  await create('toast-1700000000000-1', { url: 'toast.html?name=Ada', width: 300, height: 80, focus: false });
  const toast = await app.page((url) => url.includes('toast.html'));
  await toast.waitFor('its bridge', () => toast.evaluate('typeof window.__VELMORIN__ === "object"'));
  const fromToast = (expr) => toast.evaluate(settle(expr));
  assert.deepEqual(await fromToast('window.__VELMORIN__.window.getCurrent().isVisible()'), { ok: true });
  assert.deepEqual(await fromToast('window.__VELMORIN__.window.getCurrent().show()'),
    { error: 'window:show not allowed on window toast-1700000000000-1' });
  assert.deepEqual(await fromToast('window.__VELMORIN__.invoke("os_perf_tier")'),
    { error: 'Command os_perf_tier not allowed on window toast-1700000000000-1' });
  // Its page goes with its window, so nobody waits for the answer.
  toast.evaluate('window.__VELMORIN__.window.getCurrent().close()').catch(() => {});
  await waitFor('the toast to close', async () =>
    !(await main.evaluate('window.__VELMORIN__.webview.getAll().then((all) => all.map((w) => w.label))')).includes('toast-1700000000000-1'));
});

test('the video watch window shows an outside page with no bridge at all', async () => {
  const url = `http://127.0.0.1:${outside.address().port}/watch?v=1`;
  await create('ytwatch-abc-lq3k', { url, title: 'Watch', width: 640, height: 400 });
  const watch = await app.page((u) => u.startsWith(url));
  await watch.waitFor('the page', () =>
    watch.evaluate(`location.href.startsWith(${JSON.stringify(url)}) && document.readyState === "complete"`));
  assert.equal(await watch.evaluate('typeof window.__VELMORIN__'), 'undefined');
  // Nor does anything answer there on the shell's channel.
  const answered = await watch.evaluate(`new Promise((resolve) => {
    const transport = window.qt && window.qt.webChannelTransport;
    if (!transport) return resolve(false);
    transport.onmessage = () => resolve(true);
    transport.send(JSON.stringify({ type: 3, id: 0 }));
    setTimeout(() => resolve(false), 1000);
  })`);
  assert.equal(answered, false);
  // Nor may a page open anything but the app's pages and web pages.
  const refused = await main.evaluate(`new Promise(async (resolve) => {
    const handle = window.__VELMORIN__.webview.create('dm-file', { url: 'file:///etc/passwd' });
    await handle.once('created-error', (e) => resolve(e.payload));
  })`);
  assert.equal(refused, 'a window may not show `file:///etc/passwd`');
  assert.equal(await main.evaluate('window.__VELMORIN__.webview.getByLabel("dm-file")'), null);
});

function stackingOrder() {
  const out = xtool('xprop', '-root', '_NET_CLIENT_LIST_STACKING') ?? '';
  return (out.split('#')[1] ?? '').split(',').map((id) => parseInt(id.trim(), 16)).filter(Number.isFinite);
}

function netState(id) {
  return xtool('xprop', '-id', id, '_NET_WM_STATE') ?? '';
}

test('a pinned window stays above a window that takes the focus', async () => {
  await create('music-room1', { url: 'index.html?popout=music&code=room1', title: 'Pinned music', width: 300, height: 300 });
  const music = await app.page((url) => url.includes('popout=music&code=room1'));
  await music.waitFor('its bridge', () => music.evaluate('typeof window.__VELMORIN__ === "object"'));
  const [pinnedId] = await waitFor('the window', () => windowsTitled('Pinned music').length && windowsTitled('Pinned music'));
  assert.equal(await music.evaluate('window.__VELMORIN__.invoke("set_window_pinned", { pinned: true })'), null);
  await waitFor('the above state', () => netState(pinnedId).includes('_NET_WM_STATE_ABOVE'));

  // Focus the main window: the pinned window is still above it.
  const [mainId] = windowsTitled('Velmorin');
  xtool('xdotool', 'windowactivate', '--sync', mainId);
  await sleep(300);
  // On a focus change the shell takes the pinned windows off the top and puts them back: on a busy
  // machine that can still be under way, so the test waits for the state to hold half a second.
  let heldSince = null;
  await waitFor('the pinned window above the focused one', () => {
    const order = stackingOrder();
    const above = order.indexOf(Number(pinnedId)) > order.indexOf(Number(mainId)) && netState(pinnedId).includes('_NET_WM_STATE_ABOVE');
    heldSince = above ? (heldSince ?? Date.now()) : null;
    return heldSince !== null && Date.now() - heldSince >= 500;
  }, { timeout: 10_000 });

  assert.deepEqual(await music.evaluate(settle('window.__VELMORIN__.invoke("set_window_pinned", { pinned: "true" })')),
    { error: 'invalid args `pinned` for command `set_window_pinned`: invalid type: string "true", expected a boolean' });
  assert.equal(await music.evaluate('window.__VELMORIN__.invoke("set_window_pinned", { pinned: false })'), null);
  await waitFor('the above state to go', () => !netState(pinnedId).includes('_NET_WM_STATE_ABOVE'));
});

test('a page may keep its window open when asked to close, or let it go', async () => {
  await create('profile-7', { url: 'index.html?popout=profile&code=7', title: 'Profile', width: 300, height: 300 });
  const profile = await app.page((url) => url.includes('popout=profile&code=7'));
  await profile.waitFor('its bridge', () => profile.evaluate('typeof window.__VELMORIN__ === "object"'));
  await profile.evaluate(`window.__VELMORIN__.window.getCurrent().onCloseRequested((e) => {
    window.__asked = (window.__asked ?? 0) + 1;
    if (window.__keepOpen) e.preventDefault();
  }).then(() => { window.__keepOpen = true; })`);
  const labels = () => main.evaluate('window.__VELMORIN__.webview.getAll().then((all) => all.map((w) => w.label))');
  await profile.evaluate('window.__VELMORIN__.window.getCurrent().close()');
  await profile.waitFor('the handler', () => profile.evaluate('window.__asked === 1'));
  await sleep(200);
  assert.ok((await labels()).includes('profile-7'));

  const destroyed = main.evaluate(`new Promise(async (resolve) => {
    const w = await window.__VELMORIN__.webview.getByLabel('profile-7');
    await w.once('destroyed', () => resolve(true));
    window.__watching = true;
  })`);
  await main.waitFor('the watcher', () => main.evaluate('window.__watching === true'));
  await profile.evaluate('window.__keepOpen = false; window.__VELMORIN__.window.getCurrent().close()').catch(() => {});
  assert.equal(await destroyed, true);
  assert.ok(!(await labels()).includes('profile-7'));
});

test('sizes and positions beyond an int are clamped, not wrapped', async () => {
  await create('profile-far', { url: 'index.html?popout=profile&code=far', title: 'Far', width: 300, height: 300 });
  const far = await app.page((url) => url.includes('popout=profile&code=far'));
  await far.waitFor('its bridge', () => far.evaluate('typeof window.__VELMORIN__ === "object"'));
  // 1e12 does not fit an int; the window goes towards the far corner (as far as the window
  // manager lets it: some keep windows on the screen), not to -2^31.
  await far.evaluate('window.__VELMORIN__.window.getCurrent().setPosition({ x: 1e12, y: 1e12 })');
  const position = await far.evaluate('window.__VELMORIN__.window.getCurrent().outerPosition()');
  assert.ok(position.x > 600 && position.y > 400, JSON.stringify(position));
  await far.evaluate('window.__VELMORIN__.window.getCurrent().setPosition({ x: -1e12, y: 20 })');
  const left = await far.evaluate('window.__VELMORIN__.window.getCurrent().outerPosition()');
  assert.ok(left.x >= -32767, JSON.stringify(left));
  await far.evaluate('window.__VELMORIN__.window.getCurrent().destroy()').catch(() => {});
});
