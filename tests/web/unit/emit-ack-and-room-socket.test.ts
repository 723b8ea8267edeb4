import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ackAnswer, emitAck, objectAnswer } from '../../../web/src/net/emit-ack.ts';
import { RoomSocket } from '../../../web/src/net/room-socket.ts';
import { socketOptions } from '../../../web/src/net/realtime.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket, fakePort } from './support/fake-socket.ts';

function liveSocket() {
  const socket = new FakeSocket('http://127.0.0.1:1', socketOptions('t', 's'));
  socket.connected = true;
  return socket;
}

test('acknowledgements: objects as they are, null a failure, anything else a success', async (t) => {
  const cases: Array<[unknown, unknown]> = [
    [{ success: true, id: 4 }, { success: true, id: 4 }],
    [{ ok: false, error: 'Nope' }, { ok: false, error: 'Nope' }],
    [true, { success: true }],
    ['done', { success: true }],
    [undefined, { success: true }],
    [null, { success: false }],
  ];
  for (const [answer, expected] of cases) await t.test(JSON.stringify(answer) ?? 'undefined', () => assert.deepEqual(ackAnswer(answer), expected));
});

test('a strict request takes only an object answer: an empty acknowledgement fails', async (t) => {
  const cases: Array<[unknown, unknown]> = [
    [{ ok: true }, { ok: true }],
    [{ ok: false, error: 'Nope' }, { ok: false, error: 'Nope' }],
    [true, { success: false }],
    [undefined, { success: false }],
    [null, { success: false }],
  ];
  for (const [answer, expected] of cases) await t.test(JSON.stringify(answer) ?? 'undefined', () => assert.deepEqual(objectAnswer(answer), expected));
});

test('emitAck without a connection answers at once', async () => {
  const clock = new FakeClock();
  assert.deepEqual(await emitAck(null, clock, 'x'), { success: false, error: 'Not connected to the server.' });
  const socket = liveSocket();
  socket.connected = false;
  assert.deepEqual(await emitAck(socket, clock, 'x', {}), { success: false, error: 'Not connected to the server.' });
  assert.deepEqual(socket.sent, []);
});

test('emitAck gives up after 8 s and ignores a late answer', async () => {
  const clock = new FakeClock();
  const socket = liveSocket();
  let result: unknown = 'pending';
  void emitAck(socket, clock, 'join-channel', { code: 'a' }).then((r) => { result = r; });
  await clock.advance(7999);
  assert.equal(result, 'pending');
  await clock.advance(1);
  assert.deepEqual(result, { success: false, error: 'No response from server' });
  socket.ack('join-channel')({ success: true });
  await settle();
  assert.deepEqual(result, { success: false, error: 'No response from server' });
});

test('emitAck settles once with the answer, and sends no payload when none is given', async () => {
  const clock = new FakeClock();
  const socket = liveSocket();
  const pending = emitAck(socket, clock, 'ping', undefined, 1200);
  assert.equal(socket.sent[0]!.length, 2);
  socket.ack('ping')(null);
  socket.ack('ping')({ success: true });
  assert.deepEqual(await pending, { success: false });
  assert.equal(clock.pending, 0);
});

test('a room socket passes on only its room\'s events, and cleans up what it registered', async () => {
  const socket = liveSocket();
  const clock = new FakeClock();
  const room = new RoomSocket(fakePort(socket, clock), 'A');
  const seen: unknown[] = [];
  room.on('new-message', (payload: unknown) => seen.push(['message', payload]));
  room.on('error-msg', (payload: unknown) => seen.push(['error', payload]));
  socket.fire('new-message', { code: 'A', n: 1 });
  socket.fire('new-message', { channelCode: 'A', n: 2 });
  socket.fire('new-message', { code: 'B', n: 3 });
  socket.fire('new-message');
  socket.fire('new-message', 'A');
  socket.fire('error-msg', 'Muted');
  assert.deepEqual(seen, [['message', { code: 'A', n: 1 }], ['message', { channelCode: 'A', n: 2 }], ['error', 'Muted']]);
  assert.equal(room.connected, true);
  room.emit('typing', { code: 'A' });
  const answered = room.request('voice-join', { code: 'A' }, null);
  const timed = room.request('ping-check', undefined, 1200);
  assert.deepEqual(socket.sent.map((entry) => entry.filter((part) => typeof part !== 'function')), [['typing', { code: 'A' }], ['voice-join', { code: 'A' }], ['ping-check']]);
  socket.ack('voice-join')({ success: true, users: [] });
  await clock.advance(1200);
  assert.deepEqual(await answered, { success: true, users: [] });
  assert.deepEqual(await timed, { success: false, error: 'No response from server' });
  room.cleanup();
  assert.equal(socket.count(), 0);
  assert.deepEqual(room._wrappedHandlers, []);
});
