// A DM in the real shell: the server announces a new DM, the main window opens its pop-out, and the
// pop-out sends to and receives from the partner (a plain Socket.IO client driven by the test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { io } from 'socket.io-client';
import { signedInMain, startApp, waitFor } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';

let server;
let app;
let main;
let partner;
const received = [];

const CODE = 'dm:7#x';
const connects = () => server.log.filter((e) => e.kind === 'socket-connect');

before(async () => {
  server = await startTestServer({ demo: true });
  server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  server.createDm(1, 10, { code: CODE });
  app = await startApp();
  main = await signedInMain(app, server.url);
  await waitFor('the main connection', () => connects().length === 1);

  partner = io(server.url, { transports: ['websocket'], auth: { token: server.issueToken('nina') }, reconnection: false });
  partner.on('new-message', (payload) => received.push(payload));
  await new Promise((resolve, reject) => {
    partner.once('connect', resolve);
    partner.once('connect_error', reject);
  });
});

after(async () => {
  partner?.close();
  await app?.stop();
  await server?.close();
});

test('a DM the server announces opens in its own pop-out, which sends and receives', async () => {
  const [mainSocket] = connects();
  server.io.to(mainSocket.id).emit('dm-opened', { code: CODE, id: 9, name: 'Direct Message', is_dm: true, dm_target: { id: 10, username: 'nina', display_name: 'Nina' } });
  const dm = await app.page((url) => url.includes('popout=dm'));
  assert.match(await dm.evaluate('location.search'), /popout=dm&code=dm%3A7%23x/);
  const ids = JSON.stringify({ root: `dm-float-modal-${CODE}`, list: `dm-float-messages-${CODE}`, input: `dm-float-input-${CODE}`, send: `dm-float-send-btn-${CODE}`, name: `dm-float-name-${CODE}` });
  await dm.waitFor('the DM window', () => dm.evaluate(`(() => { const ids = ${ids}; return document.getElementById(ids.root)?.style.display === 'flex'; })()`), { timeout: 20_000 });
  assert.equal(await dm.evaluate(`document.getElementById(${ids}.name).textContent`), 'Nina');
  assert.equal(await dm.evaluate('document.title'), 'Nina');

  partner.emit('send-message', { code: CODE, content: 'hi from nina' });
  await dm.waitFor('the partner\'s message', () => dm.evaluate(`document.getElementById(${ids}.list).textContent.includes('hi from nina')`));

  await dm.evaluate(`(() => {
    const ids = ${ids};
    const input = document.getElementById(ids.input);
    input.textContent = 'hello from the app';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById(ids.send).click();
  })()`);
  await waitFor('the partner to receive it', () => received.some((p) => p.channelCode === CODE && p.message.content === 'hello from the app'));
  const stored = server.dmMessages(CODE).find((m) => m.content === 'hello from the app');
  await dm.waitFor('the echo to confirm the bubble', () => dm.evaluate(`[...document.getElementById(${ids}.list).children].some((el) => el.dataset.msgId === ${JSON.stringify(String(stored.id))} && el.classList.contains('dm-float-msg-wrap-own'))`));
  assert.ok(server.log.some((e) => e.kind === 'socket-event' && e.event === 'dm-window-open' && e.args[0]?.code === CODE));
});
