// The client's socket-event table and the test chat server name the same events: every event the
// client sends has a handler there and every handler is for an event the client sends; every event
// the server sends is one the client listens for, and every event the client listens for is sent
// by the server, except the few listed below with their reason.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { io as connect } from 'socket.io-client';
import { startTestServer } from '../../server/server.mjs';
import { callArguments, namesIn, scanSentEvents } from './support/server-event-scan.ts';
import { exportedTypeKeys } from './support/type-keys.ts';

const tables = exportedTypeKeys('src/net/socket-events.ts', ['ServerEvents', 'ClientEvents', 'AckAnswers']);
const clientListens = tables.get('ServerEvents') ?? [];
const clientSends = tables.get('ClientEvents') ?? [];
const acknowledged = tables.get('AckAnswers') ?? [];

/** Socket.IO's own events, which every server socket handles. */
const TRANSPORT = new Set(['disconnect', 'error']);

const RECORDED_ONLY = 'sent without an acknowledgement; the test server records it and tests read the record';

/** Events the client sends that the test server does not handle. */
const UNHANDLED_SENDS: Record<string, string> = {
  'favorite-room': RECORDED_ONLY,
  'unfavorite-room': RECORDED_ONLY,
  'dm-window-open': RECORDED_ONLY,
  'dm-window-close': RECORDED_ONLY,
  typing: `${RECORDED_ONLY}; no "user-typing" is relayed yet`,
  performance_update: RECORDED_ONLY,
  'get-reports-count': 'the test server keeps no reports count yet',
};

const NOT_YET = 'not implemented by the test server yet; unit tests hand it to its handler';
const PUSHED = 'pushed by the tests that need it (server.push)';
const SCRIPTED_SUBSCRIPTION = 'an answer to "get-my-subscription" that a test scripts in state.subscriptions';

/** Events the client listens for that the test server's own code never sends. */
const UNSENT_LISTENS: Record<string, string> = {
  toast: PUSHED,
  'emoji-picks-updated': PUSHED,
  'my-subscription': SCRIPTED_SUBSCRIPTION,
  'my-room-subscription': SCRIPTED_SUBSCRIPTION,
  'my-crown-subscription': SCRIPTED_SUBSCRIPTION,
  'my-room-crown-subscription': SCRIPTED_SUBSCRIPTION,
  'my-highlight-subscription': SCRIPTED_SUBSCRIPTION,
  'my-badge-subscriptions': SCRIPTED_SUBSCRIPTION,
  'my-id-subscriptions': SCRIPTED_SUBSCRIPTION,
  'renegotiate-webcam': 'sent when a test calls the server\'s askResend',
  'renegotiate-screen': 'sent when a test calls the server\'s askResend',
  'temp-channel-created': NOT_YET,
  'channel-code-rotated': NOT_YET,
  'room-favorited': NOT_YET,
  'room-unfavorited': NOT_YET,
  'reports-count': NOT_YET,
  'admin-renamed-you': NOT_YET,
  'admin-username-changed-you': NOT_YET,
  'service-catalog-updated': NOT_YET,
  'message-pinned': NOT_YET,
  'message-unpinned': NOT_YET,
  'message-archived': NOT_YET,
  'message-unarchived': NOT_YET,
  'offline-dms': NOT_YET,
  'room:invisible-blocked': NOT_YET,
  'room:sub_updated': NOT_YET,
  'user-typing': NOT_YET,
  'voice-speaking-states': NOT_YET,
  'mic-locked': NOT_YET,
  'mic-unlocked': NOT_YET,
  'wallet-coins-credited': NOT_YET,
  'wallet-coins-updated': NOT_YET,
  'admin-success': NOT_YET,
  'notification:bulk': NOT_YET,
  'notification:count': NOT_YET,
};

const without = (names: Iterable<string>, known: (name: string) => boolean): string[] => [...names].filter((n) => !known(n)).sort();

/** The events a freshly connected socket of the test server has handlers for. */
async function serverHandlers(): Promise<string[]> {
  const server = await startTestServer();
  const client = connect(server.url, { transports: ['websocket'], auth: { token: '' }, autoConnect: false });
  try {
    server.state.users.push({ id: 1, username: 'ann', displayName: 'Ann', role: 'user' });
    client.auth = { token: server.issueToken(1), sessionId: 'tab-1' };
    await new Promise<void>((resolve, reject) => {
      client.once('connect', () => resolve());
      client.once('connect_error', reject);
      client.connect();
    });
    const socket = [...server.io.of('/').sockets.values()][0];
    assert.ok(socket, 'the server keeps the connected socket');
    return socket.eventNames().map(String);
  } finally {
    client.close();
    await server.close();
  }
}

test('every event the client sends has a handler on the test server, and the reverse', async () => {
  const handlers = new Set(await serverHandlers());
  const sends = new Set(clientSends);
  assert.deepEqual(without(sends, (n) => handlers.has(n) || n in UNHANDLED_SENDS), [], 'sent by the client, no handler on the server');
  assert.deepEqual(without(handlers, (n) => sends.has(n) || TRANSPORT.has(n)), [], 'handled by the server, never sent by the client');
  // An entry stays only while it is true.
  assert.deepEqual(without(Object.keys(UNHANDLED_SENDS), (n) => sends.has(n) && !handlers.has(n)), [], 'stale entries of UNHANDLED_SENDS');
});

test('every event the test server sends is one the client listens for, and the reverse', () => {
  const sent = scanSentEvents();
  const listens = new Set(clientListens);
  const sentByServer = (n: string): boolean => sent.names.has(n) || sent.patterns.some((p) => p.test(n));
  assert.deepEqual(without(sent.names, (n) => listens.has(n)), [], 'sent by the server, not in the client\'s table');
  assert.deepEqual(sent.patterns.filter((p) => !clientListens.some((n) => p.test(n))).map(String), [], 'built names that match no client event');
  assert.deepEqual(without(listens, (n) => sentByServer(n) || n in UNSENT_LISTENS), [], 'listened for by the client, never sent by the server');
  assert.deepEqual(without(Object.keys(UNSENT_LISTENS), (n) => listens.has(n) && !sentByServer(n)), [], 'stale entries of UNSENT_LISTENS');
});

test('every acknowledged request is an event the client sends', () => {
  assert.deepEqual(without(acknowledged, (n) => clientSends.includes(n)), []);
});

// The scan of the server's source, on the shapes it meets there.
const SCAN_CASES: [string, string, number, string[]][] = [
  ['a plain send', "socket.emit('channel-joined', { code })", 0, ['channel-joined']],
  ['a helper\'s event argument', "toUser(me().id, 'wallet-balance', { balance: f(a, b) })", 1, ['wallet-balance']],
  ['either of two events, not what is compared', "socket.emit(kind === 'ban' ? 'room:user_banned' : 'room:user_kicked', payload)", 0, ['room:user_banned', 'room:user_kicked']],
  ['a built name', 'toUser(id, `gift-${kind}-received`, {})', 1, ['gift-${kind}-received']],
  ['a relayed name', 'to.emit(event, { ...rest })', 0, []],
];

for (const [name, call, at, expected] of SCAN_CASES) {
  test(`the server scan reads ${name}`, () => {
    const args = callArguments(call, call.indexOf('('));
    assert.deepEqual(namesIn(args[at] ?? ''), expected);
  });
}
