import assert from 'node:assert/strict';
import { test } from 'node:test';
import { NO_RESPONSE, NOT_CONNECTED } from '../../../web/src/net/emit-ack.ts';
import { realtimeWindow } from './support/window.ts';
import { settle } from './support/fake-clock.ts';

async function upWindow() {
  const w = realtimeWindow();
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  return { ...w, port: w.client.port, socket };
}

test('emit without a socket sends nothing and does not throw; once connected it sends', async () => {
  const w = realtimeWindow();
  const { port } = w.client;
  port.emit('get-channels');
  port.emit('request-online-users', { code: 'lobby' });
  assert.equal(port.connected(), false);
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  port.emit('get-channels');
  port.emit('request-online-users', { code: 'lobby' });
  assert.deepEqual(socket.sent, [['get-channels'], ['request-online-users', { code: 'lobby' }]]);
  assert.equal(port.connected(), true);
});

test('open: a socket still connecting counts, and what is sent meanwhile goes out with it', async () => {
  const w = realtimeWindow();
  const { port } = w.client;
  assert.equal(port.open(), false);
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  assert.deepEqual([port.open(), port.connected()], [true, false]);
  port.emit('get-channels');
  socket.up();
  assert.deepEqual(socket.sent, [['get-channels']]);
});

test('request: the answer, silence after its time-out, a late answer ignored, and no connection', async (t) => {
  await t.test('answered', async () => {
    const w = await upWindow();
    const pending = w.port.request('dm-buzz', { code: 'd1' }, { timeoutMs: 6000 });
    w.socket.ack('dm-buzz')({ ok: false, error: 'Slow down' });
    assert.deepEqual(await pending, { ok: false, error: 'Slow down' });
    assert.equal(w.clock.pending, 0, 'the time-out is cleared');
  });
  await t.test('timed out, default 8 s', async () => {
    const w = await upWindow();
    let result: unknown = 'pending';
    void w.port.request('dm-buzz', { code: 'd1' }).then((answer) => { result = answer; });
    await w.clock.advance(7999);
    assert.equal(result, 'pending');
    await w.clock.advance(1);
    assert.deepEqual(result, { success: false, error: NO_RESPONSE });
    w.socket.ack('dm-buzz')({ ok: true });
    await settle();
    assert.deepEqual(result, { success: false, error: NO_RESPONSE });
  });
  await t.test('no time-out waits however late', async () => {
    const w = await upWindow();
    let result: unknown = 'pending';
    void w.port.request('dm-buzz', { code: 'd1' }, { timeoutMs: null }).then((answer) => { result = answer; });
    await w.clock.advance(60_000);
    assert.equal(result, 'pending');
    w.socket.ack('dm-buzz')({ ok: true });
    await settle();
    assert.deepEqual(result, { ok: true });
  });
  await t.test('strict: an empty acknowledgement is a failure', async () => {
    const w = await upWindow();
    const pending = w.port.request('dm-buzz', { code: 'd1' }, { timeoutMs: null, strict: true });
    w.socket.ack('dm-buzz')();
    assert.deepEqual(await pending, { success: false });
  });
  await t.test('not connected', async () => {
    const none = realtimeWindow();
    assert.deepEqual(await none.client.port.request('dm-buzz', { code: 'd1' }), { success: false, error: NOT_CONNECTED });
    const w = await upWindow();
    w.socket.down();
    assert.deepEqual(await w.port.request('dm-buzz', { code: 'd1' }), { success: false, error: NOT_CONNECTED });
    assert.deepEqual(w.socket.events(), [], 'nothing is sent to be buffered');
  });
});

test('a listener registered before connect hears every socket; its disposer stops it', async () => {
  const w = realtimeWindow();
  const heard: string[] = [];
  const stop = w.client.port.on('dm-call-gone', (payload) => heard.push(String(payload?.channelCode)));
  const other = w.client.port.on('dm-call-gone', () => heard.push('other'));
  await w.client.connect();
  const first = w.library.sockets[0]!;
  first.up();
  first.fire('dm-call-gone', { channelCode: 'a', fromSocketId: 'p' });
  first.down();
  first.up();
  first.fire('dm-call-gone', { channelCode: 'b', fromSocketId: 'p' });
  await w.client.connect();
  const second = w.library.sockets[1]!;
  second.up();
  second.fire('dm-call-gone', { channelCode: 'c', fromSocketId: 'p' });
  first.fire('dm-call-gone', { channelCode: 'old socket', fromSocketId: 'p' });
  stop();
  second.fire('dm-call-gone', { channelCode: 'd', fromSocketId: 'p' });
  other();
  assert.deepEqual(heard, ['a', 'other', 'b', 'other', 'c', 'other', 'other']);
  assert.equal(second.handlers.get('dm-call-gone')?.size ?? 0, 0, 'the last disposer leaves the socket no listener');
});

test('a listener gets the decoded payload; one that does not decode reaches it not', async () => {
  const w = await upWindow();
  const heard: unknown[] = [];
  w.port.on('dm-buzz', (payload) => heard.push(payload.channelCode));
  const warn = console.warn;
  console.warn = () => {};
  try {
    w.socket.fire('dm-buzz', { channelCode: 'd1', fromUserId: 2 });
    w.socket.fire('dm-buzz', { fromUserId: 2 });
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(heard, ['d1']);
});

test('session hooks: the socket id, every connect, and a drop at once, also the window\'s own', async () => {
  const w = realtimeWindow();
  const seen: string[] = [];
  w.client.port.onConnect(() => seen.push(`connect ${w.client.port.id()}`));
  const stop = w.client.port.onDisconnect(() => seen.push('drop'));
  assert.equal(w.client.port.id(), null);
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  (socket as unknown as { id: string }).id = 's1';
  socket.up();
  socket.down();
  socket.up();
  w.client.close();
  await w.client.connect();
  const second = w.library.sockets[1]!;
  second.up();
  second.down();
  stop();
  second.up();
  second.down();
  assert.deepEqual(seen, ['connect s1', 'drop', 'connect s1', 'drop', 'connect null', 'drop', 'connect null']);
});
