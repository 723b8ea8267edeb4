import assert from 'node:assert/strict';
import { test } from 'node:test';
import { connectErrorOutcome, socketOptions } from '../../../web/src/net/realtime.ts';
import { errorMsgNotice, showServerNotices, toastNotice } from '../../../web/src/net/server-notices.ts';
import type { ServerError } from '../../../web/src/net/session-events.ts';
import { reconnectingText } from '../../../web/src/net/connection-ui.ts';
import { realtimeWindow } from './support/window.ts';
import { settle } from './support/fake-clock.ts';

async function connected(query = '') {
  const w = realtimeWindow(query);
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  await settle();
  w.ui.length = 0;
  return { ...w, socket };
}

test('the socket is made with the connection options and the session', async () => {
  const w = realtimeWindow();
  await w.client.connect();
  const [socket] = w.library.sockets;
  assert.equal(socket!.url, 'http://127.0.0.1:1');
  assert.deepEqual(socket!.options, socketOptions('tok', 'tab-1'));
  assert.deepEqual(socketOptions('tok', 'tab-1'), {
    transports: ['websocket'], auth: { token: 'tok', sessionId: 'tab-1', isNative: true }, reconnection: true,
    reconnectionAttempts: Infinity, reconnectionDelay: 1500, reconnectionDelayMax: 10_000, randomizationFactor: 0.4, timeout: 30_000,
  });
});

test('no token, no connection; a new connect replaces the socket and its handlers', async () => {
  const none = realtimeWindow('', { token: null });
  await none.client.connect();
  assert.equal(none.library.sockets.length, 0);

  const w = realtimeWindow();
  await w.client.connect();
  const first = w.library.sockets[0]!;
  const handlers = first.count();
  await w.client.connect();
  const second = w.library.sockets[1]!;
  assert.equal(first.disconnectCalls, 1);
  assert.equal(first.count() + first.io.count(), 0, 'the old socket keeps no handler');
  assert.equal(second.count(), handlers);
  assert.equal(w.state.connection.liveSocket, second);
});

test('connect hooks run on every connect, telling the first from a reconnect; a disposed one stops', async () => {
  const w = realtimeWindow();
  const seen: string[] = [];
  w.client.onConnect((first) => seen.push(first ? 'first' : 'again'));
  const stop = w.client.onConnect(() => seen.push('stopped one'));
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  stop();
  socket.down();
  socket.up();
  assert.deepEqual(seen, ['first', 'stopped one', 'again']);
  assert.deepEqual(socket.events(), [], 'the transport itself asks for nothing');
  assert.deepEqual(w.notices, []);
});

test('a throwing hook does not keep the others from running', async () => {
  const w = realtimeWindow();
  const seen: string[] = [];
  w.client.onConnect(() => {
    throw new Error('broken feature');
  });
  w.client.onConnect(() => seen.push('ran'));
  await w.client.connect();
  const error = console.error;
  console.error = () => {};
  try {
    w.library.sockets[0]!.up();
  } finally {
    console.error = error;
  }
  assert.deepEqual(seen, ['ran']);
});

test('a loss within the 2.5 s grace shows nothing; a longer one is shown, and so is its end', async () => {
  const { clock, socket, ui, notices } = await connected();
  socket.down();
  await clock.advance(2000);
  socket.up();
  await clock.advance(5000);
  assert.deepEqual(notices, []);
  assert.deepEqual(ui.filter((u) => u.startsWith('banners')), []);

  socket.down();
  await clock.advance(2499);
  assert.deepEqual(notices, []);
  await clock.advance(1);
  assert.deepEqual(notices, [['warning', 'Connection lost — attempting to reconnect…']]);
  assert.deepEqual(ui.slice(-2), ['dot - Reconnecting…', 'banners lost Connection lost — attempting to reconnect…']);
  socket.io.fire('reconnect_attempt', 1);
  socket.io.fire('reconnect_attempt', 3);
  assert.deepEqual(ui.slice(-2), ['dot - Reconnecting…', 'banners reconnecting Reconnecting (attempt 3)…']);
  socket.up();
  assert.deepEqual(notices.at(-1), ['success', 'Back online — connection restored.']);
  assert.ok(ui.includes('banners restored Back online — connection restored'));
});

test('the client\'s own disconnect starts no grace; attempts outside a loss change nothing', async () => {
  const { clock, socket, ui, notices } = await connected();
  socket.down('io client disconnect');
  socket.io.fire('reconnect_attempt', 2);
  await clock.advance(10_000);
  assert.deepEqual([ui, notices], [[], []]);
});

test('reconnecting gives up: the grace stops and the user is told', async () => {
  const { clock, socket, ui, notices } = await connected();
  socket.down();
  socket.io.fire('reconnect_failed');
  await clock.advance(10_000);
  assert.deepEqual(notices, [['error', 'Unable to reconnect. Please check your connection.']]);
  assert.deepEqual(ui, ['dot offline Unable to reconnect', 'banners lost Unable to reconnect. Please check your connection.']);
});

test('a refused connection: maintenance and expiry log out, anything else reloads the rooms', async (t) => {
  const cases: Array<[string, string]> = [
    ['ACCESS_RESTRICTED', 'logout expired (maintenance)'],
    ['access_restricted: down', 'logout expired (maintenance)'],
    ['Invalid token', 'logout expired'],
    ['authentication REQUIRED', 'logout expired'],
    ['xhr poll error', 'unreachable'],
  ];
  for (const [message, expected] of cases) {
    await t.test(message, async () => {
      const w = realtimeWindow();
      await w.client.connect();
      w.library.sockets[0]!.fire('connect_error', new Error(message));
      assert.deepEqual(w.outcomes, [expected]);
      assert.deepEqual(w.ui, ['dot offline Realtime connection failed']);
    });
  }
  assert.equal(connectErrorOutcome(undefined), 'retry');
});

test('server notices: confirmations on the error channel are successes; toasts are info unless typed', async (t) => {
  const errorMsgs: Array<[ServerError, unknown]> = [
    ['Kicked alice from the room', { message: 'Kicked alice from the room', kind: 'success' }],
    ['Deleted user bob', { message: 'Deleted user bob', kind: 'success' }],
    ['Server code accepted', { message: 'Server code accepted', kind: 'success' }],
    ['Kickedalice', { message: 'Kickedalice', kind: 'error' }],
    ['Failed to kick', { message: 'Failed to kick', kind: 'error' }],
    ['kicked alice', { message: 'kicked alice', kind: 'error' }],
    ['', null],
    [{ message: 'x', event: undefined }, null],
  ];
  for (const [payload, expected] of errorMsgs) await t.test(`error-msg ${JSON.stringify(payload)}`, () => assert.deepEqual(errorMsgNotice(payload), expected));
  const toasts: Array<[unknown, unknown]> = [
    ['Saved', { message: 'Saved', kind: 'info' }],
    [{ message: 'Gift sent' }, { message: 'Gift sent', kind: 'info' }],
    [{ message: 'Low balance', type: 'warning' }, { message: 'Low balance', kind: 'warning' }],
    [{ type: 'warning' }, null],
    [null, null],
  ];
  for (const [payload, expected] of toasts) await t.test(`toast ${JSON.stringify(payload)}`, () => assert.deepEqual(toastNotice(payload), expected));
  const { socket, notices, client } = await connected();
  showServerNotices(client, (message, kind) => void notices.push([kind, message]));
  socket.fire('error-msg', 'Muted bob');
  socket.fire('toast', { message: 'Hi' });
  assert.deepEqual(notices, [['success', 'Muted bob'], ['info', 'Hi']]);
  assert.equal(reconnectingText(1), 'Reconnecting…');
  assert.equal(reconnectingText('2'), 'Reconnecting (attempt 2)…');
});

test('health check: ten focus events in 300 ms give one ping-check; no answer in 5 s forces a reconnect', async () => {
  const { clock, socket, client } = await connected();
  socket.sent.length = 0;
  for (let i = 0; i < 10; i++) {
    client.checkHealth();
    await clock.advance(30);
  }
  assert.deepEqual(socket.events(), ['ping-check']);
  await clock.advance(4699);
  assert.equal(socket.disconnectCalls, 0);
  await clock.advance(1);
  assert.deepEqual([socket.disconnectCalls, socket.connectCalls], [1, 1]);

  // An answer in time keeps the connection.
  socket.connected = true;
  await clock.advance(1000);
  client.checkHealth();
  socket.ack('ping-check')({ ok: true });
  await clock.advance(10_000);
  assert.equal(socket.disconnectCalls, 1);
});

test('health check without a socket connects, and with a dropped one asks it to connect', async () => {
  const w = realtimeWindow();
  w.client.checkHealth();
  await settle();
  assert.equal(w.library.sockets.length, 1);
  const socket = w.library.sockets[0]!;
  await w.clock.advance(1000);
  w.client.checkHealth();
  assert.deepEqual([socket.connectCalls, socket.events()], [1, []]);
  const signedOut = realtimeWindow('', { token: null });
  signedOut.client.checkHealth();
  await settle();
  assert.equal(signedOut.library.sockets.length, 0);
});

test('the health timer checks every 20 s until stopped', async () => {
  const { clock, socket, client } = await connected();
  socket.sent.length = 0;
  const stop = client.startHealthTimer();
  await clock.advance(20_000);
  socket.ack('ping-check')(true);
  await clock.advance(20_000);
  assert.deepEqual(socket.events(), ['ping-check', 'ping-check']);
  stop();
  await clock.advance(60_000);
  assert.equal(socket.events().length, 2);
});

test('the network-regained sequence checks three times and runs the catch-up hooks at 600 ms, when connected', async () => {
  const { clock, socket, client } = await connected();
  const regained: number[] = [];
  client.onRegained(() => regained.push(clock.now()));
  socket.sent.length = 0;
  const start = clock.now();
  client.networkRegained();
  await clock.advance(599);
  assert.deepEqual(regained, []);
  await clock.advance(1);
  assert.deepEqual(regained, [start + 600]);
  await clock.advance(3400);
  assert.deepEqual(socket.events(), ['ping-check', 'ping-check', 'ping-check']);

  socket.down();
  client.networkRegained();
  await clock.advance(1000);
  assert.equal(regained.length, 1, 'no catch-up without a connection');
});

test('a loss that outlasts the grace runs the loss hooks once', async () => {
  const { clock, socket, client } = await connected();
  let lost = 0;
  client.onLost(() => lost++);
  socket.down();
  await clock.advance(2499);
  assert.equal(lost, 0);
  await clock.advance(1);
  assert.equal(lost, 1);
});

test('a rotated token reaches the socket; closing drops it for good', async () => {
  const { socket, client, state } = await connected();
  client.setToken('new');
  assert.deepEqual(socket.auth, { token: 'new', sessionId: 'tab-1', isNative: true });
  client.close();
  assert.equal(state.connection.liveSocket, null);
  assert.equal(socket.disconnectCalls, 1);
});

test('handlers added once reach every later socket', async () => {
  const w = realtimeWindow();
  const seen: unknown[] = [];
  const stop = w.client.addSocketHandler('admin-success', (payload: unknown) => seen.push(payload));
  await w.client.connect();
  w.library.sockets[0]!.fire('admin-success', 'one');
  await w.client.connect();
  w.library.sockets[1]!.fire('admin-success', 'two');
  stop();
  w.library.sockets[1]!.fire('admin-success', 'three');
  assert.deepEqual(seen, ['one', 'two']);
});
