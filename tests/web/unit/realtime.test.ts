import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shownDm, shownRoom } from '../../../web/src/app/window-state.ts';
import { connectErrorOutcome, socketOptions } from '../../../web/src/net/realtime.ts';
import { errorMsgNotice, toastNotice } from '../../../web/src/net/server-notices.ts';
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
  assert.deepEqual(w.seamCalls, ['bindCallSocket']);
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

test('a first connect requests what the main window shows, in order, and never says "Back online"', async () => {
  const w = realtimeWindow();
  w.state.account.dms.set('dm-a', shownDm('dm-a'));
  w.state.account.rooms.set('lobby', { ...shownRoom('lobby'), newestMsgId: 41 });
  w.state.account.pendingStatus = { status: 'away', statusText: 'brb' };
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  assert.deepEqual(socket.events(), [
    'get-friends', 'get-blocked-users', 'get-ignored-users', 'dm-window-open', 'get-channels', 'get-welcome-room-counts',
    'get-server-settings', 'get-my-subscription', 'get-wallet-balance', 'get-preferences', 'get-notifications',
    'request-online-users', 'get-messages', 'get-messages', 'set-status',
  ]);
  assert.deepEqual(socket.sent[3], ['dm-window-open', { code: 'dm-a' }]);
  assert.deepEqual(socket.sent[10]!.slice(0, 2), ['get-notifications', { limit: 50, includeRead: true }]);
  assert.deepEqual(socket.sent.slice(11, 15).map((s) => s.slice(0, 2)), [
    ['request-online-users', { code: 'lobby' }], ['get-messages', { code: 'lobby', after: 41 }], ['get-messages', { code: 'dm-a' }],
    ['set-status', { status: 'away', statusText: 'brb' }],
  ]);
  assert.equal(w.state.account.pendingStatus, null);
  assert.deepEqual(w.ui, ['dot online Connected — live']);
  assert.deepEqual(w.notices, []);
  // The notifications answer: DM entries are left out.
  socket.ack('get-notifications')({ notifications: [{ type: 'dm' }, { type: 'gift' }] });
  await settle();
  assert.ok(w.seamCalls.includes('showNotifications'));
});

test('a DM pop-out opens its own conversation', async () => {
  const w = realtimeWindow('popout=dm&code=abc');
  await w.client.connect();
  w.library.sockets[0]!.up();
  assert.deepEqual(w.library.sockets[0]!.sent.filter(([e]) => e === 'dm-window-open'), [['dm-window-open', { code: 'abc' }]]);
});

test('tool windows send only their own requests', async (t) => {
  const cases: Array<[string, string[], string[]]> = [
    ['popout=wallet', ['get-wallet-balance', 'get-my-subscription'], []],
    ['popout=settings', ['get-server-settings', 'get-my-subscription'], []],
    ['popout=addfriend', ['get-friends', 'get-blocked-users', 'get-ignored-users'], []],
    ['popout=services', ['get-server-settings', 'get-my-subscription', 'get-wallet-balance', 'get-channels'], []],
    ['popout=rooms', ['get-channels', 'get-welcome-room-counts'], ['loadServicesThenRenderDirectory']],
    ['popout=connections', ['get-channels'], ['reloadBlockedListIfShown']],
    ['popout=leaderboard', [], ['loadRankings']],
    ['popout=profile&code=42', ['get-user-profile'], []],
    ['popout=members', [], ['renderMembersView']],
    ['popout=gift', [], []],
    ['popout=dmcall&code=abc', [], []],
    ['popout=auditlogs', [], []],
    ['popout=roominvite&mode=invite', [], []],
  ];
  for (const [query, events, seams] of cases) {
    await t.test(query, async () => {
      const w = realtimeWindow(query);
      await w.client.connect();
      w.library.sockets[0]!.up();
      assert.deepEqual(w.library.sockets[0]!.events(), events);
      assert.deepEqual(w.seamCalls.filter((c) => c !== 'bindCallSocket'), seams);
    });
  }
});

test('profile windows ask for the profile of their code; edit-profile for the own one', async () => {
  const profile = realtimeWindow('popout=profile&code=42');
  await profile.client.connect();
  profile.library.sockets[0]!.up();
  assert.deepEqual(profile.library.sockets[0]!.sent, [['get-user-profile', { userId: 42 }]]);
  const edit = realtimeWindow('popout=editprofile');
  edit.state.account.currentUser = { id: 7 };
  await edit.client.connect();
  edit.library.sockets[0]!.up();
  assert.deepEqual(edit.library.sockets[0]!.sent, [['get-user-profile', { userId: 7 }]]);
});

test('subscriptions render on the first connect and reload on later ones', async () => {
  const w = realtimeWindow('popout=subscriptions');
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  socket.down();
  socket.up();
  assert.deepEqual(socket.events(), ['admin-get-subscriptions']);
  assert.deepEqual(w.seamCalls.filter((c) => c === 'renderSubscriptionsView'), ['renderSubscriptionsView']);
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
  assert.ok(ui.includes('banners restored'));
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
    ['xhr poll error', 'rooms over REST'],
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

test('a gatekeeper force-logout is maintenance; other reasons are ignored', async () => {
  const { socket, outcomes } = await connected();
  socket.fire('force-logout', { reason: 'other' });
  socket.fire('force-logout', null);
  assert.deepEqual(outcomes, []);
  socket.fire('force-logout', { reason: 'gatekeeper' });
  assert.deepEqual(outcomes, ['logout expired (maintenance)']);
});

test('server settings are replaced whole and updated key by key', async () => {
  const { socket, state, outcomes, seamCalls } = await connected();
  socket.fire('server-settings', { dark_theme_enabled: 'false', a: '1' });
  socket.fire('server-setting-changed', { key: 'a', value: '2' });
  socket.fire('server-setting-changed', { value: 'no key' });
  socket.fire('server-setting-changed', { key: 'dark_theme_enabled', value: 'true' });
  socket.fire('server-settings', 'not a map');
  assert.deepEqual(state.connection.serverSettings, { dark_theme_enabled: 'true', a: '2' });
  assert.deepEqual(outcomes, ['dark theme false', 'dark theme true', 'dark theme true']);
  assert.deepEqual(seamCalls.filter((c) => c.startsWith('serverSettingsChanged')), [
    'serverSettingsChanged', 'serverSettingsChanged a', 'serverSettingsChanged dark_theme_enabled', 'serverSettingsChanged',
  ]);
});

test('server notices: confirmations on the error channel are successes; toasts are info unless typed', async (t) => {
  const errorMsgs: Array<[unknown, unknown]> = [
    ['Kicked alice from the room', { message: 'Kicked alice from the room', kind: 'success' }],
    ['Deleted user bob', { message: 'Deleted user bob', kind: 'success' }],
    ['Server code accepted', { message: 'Server code accepted', kind: 'success' }],
    ['Kickedalice', { message: 'Kickedalice', kind: 'error' }],
    ['Failed to kick', { message: 'Failed to kick', kind: 'error' }],
    ['kicked alice', { message: 'kicked alice', kind: 'error' }],
    ['', null],
    [{ message: 'x' }, null],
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
  const { socket, notices } = await connected();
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

test('voice rejoins after connect skip rooms in voice and rooms whose voice is off', async () => {
  const w = realtimeWindow();
  w.state.account.currentUser = { id: 1 };
  w.state.account.rooms.set('a', shownRoom('a'));
  w.state.account.rooms.set('b', { ...shownRoom('b'), inVoice: true });
  w.state.account.rooms.set('c', shownRoom('c'));
  w.state.account.rooms.set('d', { ...shownRoom('d'), voiceWaitingReconnect: true });
  w.state.account.channels = [{ id: 3, code: 'c', voice_enabled: 0 }];
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  await w.clock.advance(499);
  assert.deepEqual(w.seamCalls.filter((c) => c.startsWith('joinVoiceSilently')), []);
  await w.clock.advance(1);
  assert.deepEqual(w.seamCalls.filter((c) => c.startsWith('joinVoiceSilently')), ['joinVoiceSilently a', 'joinVoiceSilently d']);
  // The waiting session's rejoin failed (the default seam): it leaves voice silently.
  assert.ok(w.seamCalls.includes('leaveVoice d true'));
});

test('a loss makes rooms in voice leave it silently', async () => {
  const { clock, socket, state, seamCalls } = await connected();
  state.account.rooms.set('a', { ...shownRoom('a'), inVoice: true });
  socket.down();
  await clock.advance(2500);
  assert.deepEqual(seamCalls.filter((c) => /Voice/.test(c)), ['leaveVoice a true', 'refreshVoicePanel a']);
});

test('the network-regained sequence checks three times and catches up at 600 ms', async () => {
  const { clock, socket, client } = await connected();
  socket.sent.length = 0;
  client.networkRegained();
  await clock.advance(600);
  assert.deepEqual(socket.events(), ['ping-check', 'get-channels', 'get-welcome-room-counts']);
  await clock.advance(3400);
  assert.deepEqual(socket.events().filter((e) => e === 'ping-check').length, 3);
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
  const stop = w.client.addSocketHandler('session-info', (payload: unknown) => seen.push(payload));
  await w.client.connect();
  w.library.sockets[0]!.fire('session-info', 1);
  await w.client.connect();
  w.library.sockets[1]!.fire('session-info', 2);
  stop();
  w.library.sockets[1]!.fire('session-info', 3);
  assert.deepEqual(seen, [1, 2]);
});
