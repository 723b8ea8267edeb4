import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shownRoom } from '../../../web/src/app/window-state.ts';
import { requestFriendsOnConnect } from '../../../web/src/friends/friends-data.ts';
import { requestOnConnect } from '../../../web/src/session/connect-requests.ts';
import { askWalletOnConnect } from '../../../web/src/wallet/wallet.ts';
import { followDarkThemeSetting, keepServerSettings } from '../../../web/src/session/server-settings.ts';
import { keepVoiceAcrossReconnects, noVoiceSessions, type VoiceSessions } from '../../../web/src/voice/reconnect.ts';
import { realtimeWindow } from './support/window.ts';
import { settle } from './support/fake-clock.ts';

/** A window with the account-wide requests and the friends requests registered, then connected. */
async function connectedWith(query: string, prepare: (w: ReturnType<typeof realtimeWindow>) => void = () => {}) {
  const w = realtimeWindow(query);
  prepare(w);
  requestFriendsOnConnect(w.client, w.state);
  requestOnConnect(w.client.port, w.state);
  askWalletOnConnect(w.client.port, w.state);
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  return { ...w, socket };
}

test('a first connect of the main window asks for the account\'s data, and a status chosen offline', async () => {
  const w = await connectedWith('', (win) => {
    win.state.account.pendingStatus = { status: 'away', statusText: 'brb' };
  });
  assert.deepEqual(w.socket.sent.map((s) => s.slice(0, 2)), [
    ['get-friends'], ['get-blocked-users'], ['get-ignored-users'],
    ['get-server-settings'], ['get-my-subscription'], ['get-preferences'],
    ['get-notifications', { limit: 50, includeRead: true }],
    ['set-status', { status: 'away', statusText: 'brb' }],
    ['get-wallet-balance'],
  ]);
  assert.equal(w.state.account.pendingStatus, null);
});

test('tool windows send only their own requests', async (t) => {
  const cases: Array<[string, string[]]> = [
    ['popout=wallet', ['get-wallet-balance', 'get-my-subscription']],
    ['popout=settings', ['get-server-settings', 'get-my-subscription']],
    ['popout=addfriend', ['get-friends', 'get-blocked-users', 'get-ignored-users']],
    ['popout=services', ['get-server-settings', 'get-my-subscription', 'get-wallet-balance', 'get-channels']],
    ['popout=leaderboard', []],
    ['popout=members', []],
    ['popout=gift', ['get-wallet-balance']],
    ['popout=dmcall&code=abc', []],
    ['popout=auditlogs', []],
    ['popout=roominvite&mode=invite', []],
  ];
  for (const [query, events] of cases) {
    await t.test(query, async () => {
      const w = await connectedWith(query);
      assert.deepEqual(w.socket.events(), events);
    });
  }
});

test('profile windows ask for the profile of their code; edit-profile for the own one', async () => {
  const profile = await connectedWith('popout=profile&code=42');
  assert.deepEqual(profile.socket.sent, [['get-user-profile', { userId: 42 }]]);
  const edit = await connectedWith('popout=editprofile', (w) => {
    w.state.account.currentUser = { id: 7 };
  });
  assert.deepEqual(edit.socket.sent, [['get-user-profile', { userId: 7 }]]);
});

test('server settings are replaced whole and updated key by key; the dark-theme switch follows', async () => {
  const w = realtimeWindow();
  const applied: unknown[] = [];
  keepServerSettings(w.state.connection, w.client, w.events);
  followDarkThemeSetting(w.state.connection, w.events, (value) => applied.push(value));
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  socket.fire('server-settings', { dark_theme_enabled: 'false', a: '1' });
  socket.fire('server-setting-changed', { key: 'a', value: '2' });
  socket.fire('server-setting-changed', { value: 'no key' });
  socket.fire('server-setting-changed', { key: 'dark_theme_enabled', value: 'true' });
  socket.fire('server-settings', 'not a map');
  assert.deepEqual(w.state.connection.serverSettings, { dark_theme_enabled: 'true', a: '2' });
  assert.deepEqual(applied, ['false', 'true', 'true']);
  assert.deepEqual(w.eventLog.filter((c) => c.startsWith('serverSettingsChanged')), [
    'serverSettingsChanged', 'serverSettingsChanged a', 'serverSettingsChanged dark_theme_enabled', 'serverSettingsChanged',
  ]);
});

function voiceWindow(query = '') {
  const w = realtimeWindow(query);
  const calls: string[] = [];
  const sessions: VoiceSessions = {
    rejoin: async (code) => {
      calls.push(`rejoin ${code}`);
      return noVoiceSessions.rejoin(code);
    },
    rejoined: (code) => void calls.push(`rejoined ${code}`),
    joinSilently: (code) => void calls.push(`join ${code}`),
  };
  keepVoiceAcrossReconnects({ state: w.state, clock: w.clock, realtime: w.client, events: w.events, sessions, focusTarget: null });
  return { ...w, calls };
}

test('voice rejoins after connect skip rooms in voice and rooms whose voice is off; a failed rejoin leaves silently', async () => {
  const w = voiceWindow();
  w.state.account.currentUser = { id: 1 };
  w.state.account.rooms.set('a', shownRoom('a'));
  w.state.account.rooms.set('b', { ...shownRoom('b'), inVoice: true });
  w.state.account.rooms.set('c', shownRoom('c'));
  w.state.account.rooms.set('d', { ...shownRoom('d'), voiceWaitingReconnect: true });
  w.state.account.channels = [{ id: 3, code: 'c', voice_enabled: 0 }];
  await w.client.connect();
  w.library.sockets[0]!.up();
  await settle();
  assert.deepEqual(w.calls, ['rejoin d']);
  assert.deepEqual(w.eventLog, ['leaveVoice']);
  await w.clock.advance(499);
  assert.deepEqual(w.calls, ['rejoin d']);
  await w.clock.advance(1);
  assert.deepEqual(w.calls, ['rejoin d', 'join a', 'join d']);
});

test('a loss makes rooms in voice leave it silently and redraw their panel', async () => {
  const w = voiceWindow();
  const left: unknown[] = [];
  w.events.on('leaveVoice', (payload) => left.push(payload));
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  socket.up();
  w.state.account.rooms.set('a', { ...shownRoom('a'), inVoice: true });
  w.state.account.rooms.set('b', shownRoom('b'));
  socket.down();
  await w.clock.advance(2500);
  assert.deepEqual(left, [{ code: 'a', silent: true }]);
  assert.deepEqual(w.eventLog, ['leaveVoice', 'voicePanelChanged a']);
});
