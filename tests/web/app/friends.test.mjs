// Friend toasts in the real shell: a friend coming online raises exactly one toast window, even
// with a pop-out open beside the main window; it closes by itself, and the shell refuses it any
// command.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import CDP from 'chrome-remote-interface';
import { pressInApp, useSignedInApp, userSocket, waitFor, windowsTitled } from './harness.mjs';

let server;
let app;
let main;
let nina;
const connects = () => server.log.filter((e) => e.kind === 'socket-connect' && e.userId === 1);
const toastTargets = async () => (await CDP.List({ host: '127.0.0.1', port: app.port })).filter((t) => t.type === 'page' && t.url.includes('toast.html'));

useSignedInApp({
  prepare(s) {
    server = s;
    server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
    server.befriend('demo', 'nina');
  },
  async ready(_server, _app, main) {
    await waitFor('the main connection', () => connects().length >= 1);
    // A pop-out with its own connection, which hears the same presence change.
    await pressInApp(main, '#home-open-rooms-btn');
    await waitFor('the rooms window\'s connection', () => connects().length >= 2);
    await main.waitFor('the friends list', () => main.evaluate(`!!document.querySelector('#friends-list-offline .friend-item[data-uid="10"]')`));
  },
}, (_s, a, m) => { app = a; main = m; });

after(() => nina?.close());

test('a friend coming online raises one toast window, which closes by itself and may call no command', async () => {
  nina = await userSocket(server, 'nina');
  // The toast's page is reached as soon as it is there: it lives only a few seconds.
  const target = await waitFor('the toast\'s page', async () => (await toastTargets())[0]);
  const client = await CDP({ host: '127.0.0.1', port: app.port, target });
  app.clients.push(client);
  const { result } = await client.Runtime.evaluate({
    expression: `(async () => {
      const bridge = window.__VELMORIN__;
      if (!bridge) return 'no bridge';
      try { await bridge.invoke('app_version'); return 'answered'; } catch (err) { return String(err?.message ?? err); }
    })()`,
    awaitPromise: true,
    returnByValue: true,
  });
  assert.match(result.value, /not allowed on window toast-|no bridge/);
  assert.match(target.url, /toast\.html\?.*name=Nina.*kind=online/);
  await waitFor('the toast window', () => windowsTitled('Notification').length === 1);
  assert.equal(await main.evaluate(`document.querySelector('#friends-list-online .friend-item[data-uid="10"]') !== null`), true);
  // It stays alone until it closes by itself, five seconds after showing.
  let most = 0;
  await waitFor('the toast to close by itself', async () => {
    const shown = windowsTitled('Notification').length;
    most = Math.max(most, shown, (await toastTargets()).length);
    return shown === 0 && (await toastTargets()).length === 0;
  }, { timeout: 20_000 });
  assert.equal(most, 1);
});
