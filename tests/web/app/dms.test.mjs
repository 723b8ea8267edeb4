// A DM in the real shell: the server announces a new DM, the main window opens its pop-out, and the
// pop-out sends to and receives from the partner (a plain Socket.IO client driven by the test); a
// DM that another user starts pops out when its first message arrives.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import CDP from 'chrome-remote-interface';
import { pressInApp, sleep, typeInApp, useSignedInApp, userSocket, waitFor } from './harness.mjs';

let server;
let app;
let main;
let partner;
const received = [];

const CODE = 'dm:7#x';
// The code holds characters a CSS id selector would need escaped.
const byId = (id) => `[id=${JSON.stringify(id)}]`;
const connects = () => server.log.filter((e) => e.kind === 'socket-connect');

useSignedInApp({
  prepare(s) {
    server = s;
    server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
    server.state.users.push({ id: 11, username: 'ola', displayName: 'Ola', password: 'ola123456', email: 'ola@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
    // These DMs go in the clear (the demo's users encrypt theirs; e2e-dm.test.mjs tests that).
    for (const user of server.state.users) user.differentCountryLogin = false;
    server.createDm(1, 10, { code: CODE });
  },
  async ready() {
    await waitFor('the main connection', () => connects().length >= 1);
    partner = await userSocket(server, 'nina');
    partner.on('new-message', (payload) => received.push(payload));
  },
}, (_s, a, m) => { app = a; main = m; });

let other;

after(() => {
  other?.close();
  partner?.close();
});

test('a DM the server announces opens in its own pop-out, which sends and receives', async () => {
  // To the main window's live connection: on a loaded machine a late health answer may have made
  // it connect again since the first one.
  const mainSocket = await waitFor('the main window\'s live connection', () => [...server.io.sockets.sockets.values()].find((socket) => socket.data.user?.id === 1));
  mainSocket.emit('dm-opened', { code: CODE, id: 9, name: 'Direct Message', is_dm: true, dm_target: { id: 10, username: 'nina', display_name: 'Nina' } });
  const dm = await app.page((url) => url.includes('popout=dm'));
  assert.match(await dm.evaluate('location.search'), /popout=dm&code=dm%3A7%23x/);
  const ids = JSON.stringify({ root: `dm-float-modal-${CODE}`, list: `dm-float-messages-${CODE}`, input: `dm-float-input-${CODE}`, send: `dm-float-send-btn-${CODE}`, name: `dm-float-name-${CODE}` });
  await dm.waitFor('the DM window', () => dm.evaluate(`(() => { const ids = ${ids}; return document.getElementById(ids.root)?.style.display === 'flex'; })()`), { timeout: 20_000 });
  assert.equal(await dm.evaluate(`document.getElementById(${ids}.name).textContent`), 'Nina');
  assert.equal(await dm.evaluate('document.title'), 'Nina');

  partner.emit('send-message', { code: CODE, content: 'hi from nina' });
  await dm.waitFor('the partner\'s message', () => dm.evaluate(`document.getElementById(${ids}.list).textContent.includes('hi from nina')`));

  // Typed into the input and sent with the send button, as a user does.
  await pressInApp(dm, byId(`dm-float-input-${CODE}`));
  await typeInApp(dm, 'hello from the app');
  await pressInApp(dm, byId(`dm-float-send-btn-${CODE}`));
  await waitFor('the partner to receive it', () => received.some((p) => p.channelCode === CODE && p.message.content === 'hello from the app'));
  const stored = server.dmMessages(CODE).find((m) => m.content === 'hello from the app');
  await dm.waitFor('the echo to confirm the bubble', () => dm.evaluate(`[...document.getElementById(${ids}.list).children].some((el) => el.dataset.msgId === ${JSON.stringify(String(stored.id))} && el.classList.contains('dm-float-msg-wrap-own'))`));
  assert.ok(server.log.some((e) => e.kind === 'socket-event' && e.event === 'dm-window-open' && e.args[0]?.code === CODE));
});

test('a DM another user starts is announced quietly, and its first message pops it out with the message', async () => {
  other = await userSocket(server, 'ola');
  const channelRequests = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'get-channels').length;
  const asked = channelRequests();
  const opened = new Promise((resolve) => other.once('dm-opened', resolve));
  other.emit('start-dm', { targetUserId: 1 });
  const { code } = await opened;
  const popout = (url) => url.includes(`popout=dm&code=${encodeURIComponent(code)}`);
  // Nothing to read yet: the user's windows hear of the DM (and refresh their lists), and open nothing.
  await waitFor('the user\'s windows to hear of the DM', () => channelRequests() > asked);
  await sleep(500);
  const targets = await CDP.List({ host: '127.0.0.1', port: app.port });
  assert.equal(targets.some((t) => popout(t.url)), false);

  other.emit('send-message', { code, content: 'hi, this is ola' });
  const dm = await app.page(popout);
  const ids = JSON.stringify({ root: `dm-float-modal-${code}`, list: `dm-float-messages-${code}`, name: `dm-float-name-${code}` });
  await dm.waitFor('the DM window', () => dm.evaluate(`document.getElementById(${ids}.root)?.style.display === 'flex'`), { timeout: 20_000 });
  await dm.waitFor('the message', () => dm.evaluate(`document.getElementById(${ids}.list).textContent.includes('hi, this is ola')`));
  assert.equal(await dm.evaluate(`document.getElementById(${ids}.name).textContent`), 'Ola');
  assert.equal(await dm.evaluate(`document.getElementById(${ids}.list).querySelector('.dm-float-msg-name').textContent`), 'Ola');
});
