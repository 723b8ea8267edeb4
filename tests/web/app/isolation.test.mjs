// What a page may reach in the real shell beyond its own window: outside frames, toasts,
// pop-outs and the watch window, the shell's own events, sound, and oversized channel messages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startApp, waitFor, sleep } from './harness.mjs';

let app;
let main;
let outside;
let outsideUrl;

const settle = (expr) => `${expr}.then((v) => ({ ok: v ?? null }), (e) => ({ error: String(e) }))`;
const create = (page, label, options) =>
  page.evaluate(`(window.__VELMORIN__.webview.create(${JSON.stringify(label)}, ${JSON.stringify(options)}), true)`);
// The app windows' labels (the watch window left aside).
const labels = () => main.evaluate(
  'window.__VELMORIN__.webview.getAll().then((all) => all.map((w) => w.label).filter((l) => !l.startsWith("ytwatch")).sort())');

// An outside page that reports to its parent what it can reach of the shell.
const FRAME = `<!doctype html><script>
  const report = (r) => parent.postMessage(r, '*');
  const r = { transport: !!(window.qt && window.qt.webChannelTransport), bridge: typeof window.__VELMORIN__ };
  try { r.parentBridge = typeof parent.__VELMORIN__; } catch (e) { r.parentBridge = 'cross-origin'; }
  if (r.transport) {
    qt.webChannelTransport.onmessage = () => { r.answered = true; };
    qt.webChannelTransport.send(JSON.stringify({ type: 3, id: 0 }));
  }
  setTimeout(() => report(r), 1000);
</script>`;

// A stand-in of the video site's player interface that reports what the player host can reach.
const HOST_PROBE = `(() => {
  const r = { transport: !!(window.qt && window.qt.webChannelTransport), bridge: typeof window.__VELMORIN__, origin };
  try { r.storage = typeof localStorage.length; } catch (e) { r.storage = 'denied'; }
  try { r.parentBridge = typeof parent.__VELMORIN__; } catch (e) { r.parentBridge = 'cross-origin'; }
  parent.postMessage({ probe: r }, '*');
})();`;

before(async () => {
  outside = createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    if (req.url === '/frame') res.end(FRAME);
    else if (req.url === '/player-apis/youtube/iframe_api') {
      res.setHeader('content-type', 'text/javascript');
      res.end(HOST_PROBE);
    } else if (req.url === '/frame-to-app') res.end(`<script>location.href = 'velmorin://localhost/toast.html?name=x';</script>`);
    else res.end('<!doctype html><title>outside</title><p>an outside page</p>');
  });
  await new Promise((resolve) => outside.listen(0, '127.0.0.1', resolve));
  outsideUrl = `http://127.0.0.1:${outside.address().port}`;
  app = await startApp();
  main = await app.page();
  await main.waitFor('the bridge and the page', () =>
    main.evaluate('typeof window.__VELMORIN__ === "object" && document.readyState === "complete"'));
});

after(async () => {
  await app?.stop();
  outside?.close();
});

test('an outside frame in an app page reaches neither the bridge nor the bus', async () => {
  const heard = await main.evaluate(`new Promise((resolve) => {
    addEventListener('message', (e) => resolve(e.data), { once: true });
    const frame = document.createElement('iframe');
    frame.src = ${JSON.stringify(`${outsideUrl}/frame`)};
    document.body.append(frame);
  })`);
  assert.deepEqual(heard, { transport: false, bridge: 'undefined', parentBridge: 'cross-origin' });
  // Nor may it turn itself into one of the app's documents, which would run with the app's origin.
  const nested = await main.evaluate(`new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.src = ${JSON.stringify(`${outsideUrl}/frame-to-app`)};
    document.body.append(frame);
    setTimeout(() => {
      try { resolve(frame.contentWindow.location.href); } catch { resolve('not the app'); }
    }, 2000);
  })`);
  assert.equal(nested, 'not the app');
});

test('the player host comes from the app\'s scheme into a sandboxed frame and reaches neither the bridge, the channel nor the app\'s storage', async () => {
  const heard = await main.evaluate(`new Promise((resolve) => {
    addEventListener('message', (e) => { if (e.data && e.data.probe) resolve(e.data.probe); });
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.src = 'player-host.html?api=' + encodeURIComponent(${JSON.stringify(outsideUrl)});
    frame.addEventListener('load', () => frame.contentWindow.postMessage(
      { type: 'velmorin-player', cmd: 'load', platform: 'youtube', source: 'dQw4w9WgXcQ', autoplay: true, volume: 0 }, '*'));
    document.body.append(frame);
  })`);
  assert.deepEqual(heard, { transport: false, bridge: 'undefined', origin: 'null', storage: 'denied', parentBridge: 'cross-origin' });
});

test('the watch window cannot load the app scheme', async () => {
  const url = `${outsideUrl}/watch?v=1`;
  await create(main, 'ytwatch-abc-lq3k', { url, title: 'Watch', width: 640, height: 400 });
  const watch = await app.page((u) => u.startsWith(url));
  await watch.waitFor('the page', () => watch.evaluate('document.readyState === "complete"'));
  await watch.evaluate(`location.href = 'velmorin://localhost/index.html'`);
  await sleep(1500);
  const targets = await (await import('chrome-remote-interface')).default.List({ host: '127.0.0.1', port: app.port });
  assert.equal(targets.filter((t) => t.type === 'page' && t.url.startsWith('velmorin:')).length, 1,
    targets.map((t) => t.url).join(' '));
  assert.equal(await watch.evaluate('location.href'), url);
});

test('app pages start sound without a gesture; outside pages do not', async () => {
  const state = (page) => page.evaluate(`new Promise((resolve) => {
    const context = new AudioContext();
    setTimeout(() => resolve(context.state), 500);
  })`);
  assert.equal(await state(main), 'running');
  const watch = await app.page((u) => u.startsWith(`${outsideUrl}/watch`));
  assert.equal(await state(watch), 'suspended');
});

test('toasts get no bus and act on nothing but themselves', async () => {
  await create(main, 'dm-iso', { url: 'index.html?popout=dm&code=iso', title: 'DM', width: 400, height: 500 });
  await create(main, 'toast-1-1', { url: 'toast.html?name=Ada', width: 300, height: 80, focus: false });
  const toast = await app.page((url) => url.includes('toast.html'));
  await toast.waitFor('its bridge', () => toast.evaluate('typeof window.__VELMORIN__ === "object"'));
  const fromToast = (expr) => toast.evaluate(settle(expr));
  for (const call of ['event.emit("velmorin-session-request", {})', 'event.emitTo("main", "x", 1)',
    'event.listen("velmorin-session-sync", () => {})']) {
    assert.match((await fromToast(`window.__VELMORIN__.${call}`)).error, /^event:\w+ not allowed on window toast-1-1$/);
  }
  for (const label of ['main', 'dm-iso']) {
    assert.deepEqual(await fromToast(`window.__VELMORIN__.webview.getByLabel("${label}").then((w) => w.close())`),
      { error: `window:close not allowed on window ${label} from window toast-1-1` });
  }
  await sleep(300);
  const left = await labels();
  assert.ok(left.includes('main') && left.includes('dm-iso'), left.join());
});

test('a pop-out may bring the main window forward and close pop-outs, but not end the main window', async () => {
  const popout = await app.page((url) => url.includes('popout=dm&code=iso'));
  await popout.waitFor('its bridge', () => popout.evaluate('typeof window.__VELMORIN__ === "object"'));
  const onMain = (op) => popout.evaluate(settle(`window.__VELMORIN__.webview.getByLabel("main").then((w) => w.${op}())`));
  for (const op of ['close', 'hide', 'destroy', 'minimize']) {
    assert.match((await onMain(op)).error, /not allowed on window main from window dm-iso$/, op);
  }
  for (const op of ['show', 'setFocus', 'unminimize', 'isVisible']) assert.ok('ok' in (await onMain(op)), op);
  assert.equal(await main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'), true);

  // No page stands in for the main window.
  const refused = popout.evaluate(`new Promise(async (resolve) => {
    const handle = window.__VELMORIN__.webview.create('main', { url: 'index.html' });
    await handle.once('created-error', (e) => resolve(e.payload));
  })`);
  assert.equal(await refused, 'a page may not create the window labelled `main`');

  // Nor sends the shell's own events; the page's own events name their sender.
  const quit = main.evaluate(`new Promise(async (resolve) => {
    await window.__VELMORIN__.event.listen('quit-requested', (e) => resolve(e));
    await window.__VELMORIN__.event.listen('popout-note', (e) => resolve(e));
    window.__listening = true;
  })`);
  await main.waitFor('the listeners', () => main.evaluate('window.__listening === true'));
  for (const name of ['quit-requested', 'update-download-progress']) {
    assert.deepEqual(await popout.evaluate(settle(`window.__VELMORIN__.event.emit("${name}")`)),
      { error: `the event name \`${name}\` is reserved for the shell` });
  }
  await popout.evaluate('window.__VELMORIN__.event.emit("popout-note", 1)');
  assert.deepEqual(await quit, { event: 'popout-note', payload: 1, source: 'dm-iso' });

  // A logout in a pop-out closes every window but the main one, itself included.
  await create(main, 'room-iso', { url: 'index.html?popout=room&code=iso', title: 'Room', width: 400, height: 500 });
  await waitFor('the room pop-out', async () => (await labels()).includes('room-iso'));
  popout.evaluate(`window.__VELMORIN__.webview.getAll().then(async (all) => {
    const own = window.__VELMORIN__.window.getCurrent().label;
    for (const w of all) if (w.label !== 'main' && w.label !== own) await w.close().catch(() => {});
    await window.__VELMORIN__.window.getCurrent().close();
  })`).catch(() => {});
  await waitFor('the pop-outs to close', async () => (await labels()).join() === 'main');
});

test('a page cannot overflow the shell with a deeply nested message', async () => {
  // Sent on the channel's own transport, past the bridge script's JSON encoder.
  const answer = await main.evaluate(`new Promise((resolve) => {
    const transport = qt.webChannelTransport;
    const previous = transport.onmessage;
    const deep = '{"event":"deep","payload":' + '['.repeat(50000) + ']'.repeat(50000) + '}';
    transport.onmessage = (message) => {
      const data = JSON.parse(message.data);
      if (data.type === 10 && data.id === 1) {
        const methods = data.data.velmorin.methods;
        const call = methods.find((m) => m[0] === 'call')[1];
        transport.send(JSON.stringify({ type: 6, object: 'velmorin', method: call, args: [900001, 'event:emit', '', deep], id: 2 }));
      } else if (data.type === 1 && data.args && data.args[0] === 900001) {
        transport.onmessage = previous;
        resolve({ ok: data.args[1], text: JSON.parse(data.args[2]) });
      }
    };
    transport.send(JSON.stringify({ type: 3, id: 1 }));
  })`);
  assert.deepEqual(answer, { ok: false, text: 'the message nests deeper than 64 levels' });
  const big = await main.evaluate(settle(`window.__VELMORIN__.event.emit("big", "x".repeat(5 * 1024 * 1024))`));
  assert.match(big.error, /^the message is too large: \d+ characters, at most 4194304$/);
  assert.equal(await main.evaluate('window.__VELMORIN__.app.getVersion()').then((v) => typeof v), 'string');
});
