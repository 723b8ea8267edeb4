// A server event reaches the window's handlers decoded once: one socket listener per event fans
// the decoded payload out; a payload that does not decode reaches none and is logged once.
import { test, type TestContext } from 'node:test';
import assert from 'node:assert/strict';
import { realtimeWindow } from './support/window.ts';

async function connectedWindow() {
  const w = realtimeWindow();
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  return { ...w, socket };
}

function warnings(t: TestContext): string[] {
  const lines: string[] = [];
  t.mock.method(console, 'warn', (...args: unknown[]) => void lines.push(args.map(String).join(' ')));
  return lines;
}

const posted = { channelCode: 'lobby', message: { id: 7, content: 'hi' } };

test('three handlers of one event share one socket listener and one decoded payload', async (t) => {
  const logged = warnings(t);
  const w = await connectedWindow();
  const seen: Array<[string, unknown]> = [];
  for (const name of ['room', 'dm', 'gift']) w.client.addSocketHandler('new-message', (payload) => void seen.push([name, payload]));
  assert.equal(w.socket.handlers.get('new-message')?.size, 1);
  w.socket.fire('new-message', posted);
  assert.deepEqual(seen.map(([name]) => name), ['room', 'dm', 'gift'], 'in the order they were added');
  assert.ok(seen.every(([, payload]) => payload === seen[0]![1]), 'one decoded object for all');
  assert.deepEqual(seen[0]![1], posted);
  assert.deepEqual(logged, []);
});

const MALFORMED: [string, unknown, string][] = [
  ['no payload', undefined, 'payload.channelCode is undefined, not a text'],
  ['a code that is a number', { channelCode: 5, message: {} }, 'payload.channelCode is number, not a text'],
  ['no message', { channelCode: 'lobby' }, 'payload.message is undefined, not an object'],
  ['a message that is text', { channelCode: 'lobby', message: 'hi' }, 'payload.message is a text, not an object'],
];

for (const [name, payload, reason] of MALFORMED) {
  test(`a new message with ${name} reaches no handler and is logged once`, async (t) => {
    const logged = warnings(t);
    const w = await connectedWindow();
    let calls = 0;
    w.client.addSocketHandler('new-message', () => void calls++);
    w.client.addSocketHandler('new-message', () => void calls++);
    w.socket.fire('new-message', payload);
    assert.equal(calls, 0);
    assert.deepEqual(logged, [`[socket] dropped "new-message": ${reason}`]);
  });
}

test('an event without a decoder reaches its handlers as it came', async (t) => {
  const logged = warnings(t);
  const w = await connectedWindow();
  const seen: unknown[] = [];
  w.client.addSocketHandler('jump-state-updated', (payload) => void seen.push(payload));
  w.socket.fire('jump-state-updated', null);
  w.socket.fire('jump-state-updated', 'odd');
  assert.deepEqual(seen, [null, 'odd']);
  assert.deepEqual(logged, []);
});

test('disposing handlers leaves the others; the last one takes the socket listener away; a new socket gets the rest', async () => {
  const w = await connectedWindow();
  const seen: string[] = [];
  const stopRoom = w.client.addSocketHandler('new-message', () => void seen.push('room'));
  const stopDm = w.client.addSocketHandler('new-message', () => void seen.push('dm'));
  stopRoom();
  stopRoom();
  w.socket.fire('new-message', posted);
  assert.deepEqual(seen, ['dm']);
  stopDm();
  assert.equal(w.socket.handlers.get('new-message')?.size ?? 0, 0);

  w.client.addSocketHandler('new-message', () => void seen.push('gift'));
  await w.client.connect();
  const second = w.library.sockets[1]!;
  second.up();
  w.socket.fire('new-message', posted);
  second.fire('new-message', posted);
  assert.deepEqual(seen, ['dm', 'gift'], 'the old socket is silent, the new one delivers');
  assert.equal(second.handlers.get('new-message')?.size, 1);
});

test('a handler added while an event is handed out waits for the next one', async () => {
  const w = await connectedWindow();
  const seen: string[] = [];
  w.client.addSocketHandler('new-message', () => {
    seen.push('first');
    if (seen.length === 1) w.client.addSocketHandler('new-message', () => void seen.push('late'));
  });
  w.socket.fire('new-message', posted);
  assert.deepEqual(seen, ['first']);
  w.socket.fire('new-message', posted);
  assert.deepEqual(seen, ['first', 'first', 'late']);
});
