import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shownRoom } from '../../../web/src/app/window-state.ts';
import { createBridge } from '../../../web/src/shell/bridge.ts';
import type { VelmorinBridge } from '../../../web/src/shell/bridge-types.ts';
import { NoticeCentre } from '../../../web/src/ui/notices.ts';
import { channelList, Session, MSG_ACCOUNT_IN_USE } from '../../../web/src/session/session.ts';
import { SessionStore } from '../../../web/src/session/session-store.ts';
import { QuitFlow } from '../../../web/src/session/quit.ts';
import type { ApiResult } from '../../../web/src/net/rest.ts';
import { realtimeWindow } from './support/window.ts';
import { settle } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

type Answer = unknown | ((args: unknown) => unknown);


/** A shell that records everything; commands answer from `answers` (a thrown value rejects). */
function fakeShell(log: string[], answers: Record<string, Answer>, { labels = ['main'], label = 'main', tray = true } = {}) {
  const listeners = new Map<string, Array<(m: unknown) => void>>();
  const current = {
    label,
    hide: async () => {
      log.push('window hide');
      if (!tray) throw 'There is no system tray to hide the main window to';
    },
    close: async () => void log.push('window close'),
    isVisible: async () => true,
    onCloseRequested: async () => () => {},
    onFocusChanged: async () => () => {},
  };
  const shell = {
    invoke: async (command: string, args?: unknown) => {
      log.push(`command ${command}`);
      if (!(command in answers)) throw `Command ${command} not found`;
      const answer = answers[command];
      return typeof answer === 'function' ? (answer as (a: unknown) => unknown)(args) : answer;
    },
    event: {
      emit: async (event: string, payload: unknown) => void log.push(`emit ${event} ${JSON.stringify(payload)}`),
      listen: async (event: string, handler: (m: unknown) => void) => {
        listeners.set(event, [...(listeners.get(event) ?? []), handler]);
        return () => {};
      },
    },
    window: { getCurrent: () => current },
    webview: { create: () => current, getAll: async () => labels.map((label) => ({ label, close: async () => void log.push(`close ${label}`) })) },
  } as unknown as VelmorinBridge;
  /** Delivers as the bus does, from the window labelled `source` (the main window unless told; null: unnamed). */
  const deliver = (event: string, payload: unknown, source: string | null = 'main') => {
    const message = source === null ? { event, payload } : { event, payload, source };
    for (const h of listeners.get(event) ?? []) h(message);
  };
  return { shell, deliver };
}

interface Options {
  query?: string;
  shell?: boolean;
  answers?: Record<string, Answer>;
  stored?: Record<string, string>;
  local?: Record<string, string>;
  dialog?: unknown;
  api?: (method: string, path: string) => Promise<Partial<ApiResult>>;
  labels?: string[];
  /** This window's own label. */
  label?: string;
  /** Whether the desktop has a tray to hide the main window to. */
  tray?: boolean;
}

const USER = { id: 5, username: 'demo', displayName: 'Demo' };

function sessionWindow(options: Options = {}) {
  const w = realtimeWindow(options.query ?? '');
  const log: string[] = [];
  const { shell, deliver } = fakeShell(log, { release_login_lock: null, ...(options.answers ?? {}) }, { labels: options.labels, label: options.label, tray: options.tray });
  const bridge = createBridge(options.shell === false ? null : shell);
  const storage = memoryStorage(options.stored);
  const store = new SessionStore(storage);
  w.session.token = null;
  const notices = new NoticeCentre();
  const api = async (method: string, path: string): Promise<ApiResult> => {
    log.push(`api ${method} ${path}`);
    const result = options.api ? await options.api(method, path) : {};
    return { ok: true, status: 200, data: null, error: null, field: null, code: null, ...result };
  };
  const wrap = { secret: async (_password: string): Promise<string | null> => null };
  const session = new Session({
    state: w.state,
    clock: w.clock,
    bridge,
    store,
    realtime: w.client,
    api,
    sessionLogout: (body) => void log.push(`session-logout ${body}`),
    tabId: () => 'tab-1',
    notices,
    view: {
      showSignedIn: (main) => void log.push(`view signed-in ${main ? 'main' : 'popout'}`),
      showSignedOut: () => void log.push('view signed-out'),
      setHomeVersion: (text) => void log.push(`view version ${text}`),
      setConnecting: () => {},
    },
    events: w.events,
    deriveWrapSecret: (password) => wrap.secret(password),
    deleteKeyDatabase: async () => void log.push('delete keys'),
    fitMainWindow: async () => {},
    planGiftWindow: () => {},
    dialog: async (opts) => {
      log.push(`dialog ${opts.title}`);
      return options.dialog as never;
    },
    reload: () => void log.push('reload'),
  });
  // The realtime client reads the token from the same storage as the session.
  w.client['deps'].token = () => store.token();
  session.listen();
  const quit = new QuitFlow({
    state: w.state, clock: w.clock, bridge, store, local: memoryStorage(options.local), realtime: w.client, session, api,
  });
  quit.listen();
  return { ...w, realtime: w.client, log, storage, store, notices, session, quit, deliver, bridge, wrap };
}

const signedInStorage = (token = 'tok') => ({ jorvo_token: token, jorvo_user: JSON.stringify(USER), jorvo_e2e_wrap: 'ab'.repeat(32) });

async function signedIn(options: Options = {}) {
  const w = sessionWindow({ stored: signedInStorage(), ...options });
  w.session.restore();
  await settle();
  w.library.sockets[0]?.up();
  w.log.length = 0;
  return w;
}

test('a stored session enters the signed-in state and connects; a corrupt one ends as expired, quietly', async () => {
  const w = await signedIn();
  assert.deepEqual(w.state.account.currentUser, USER);
  assert.equal(w.library.sockets.length, 1);
  assert.ok(w.eventLog.includes('currentUserChanged'));

  const corrupt = sessionWindow({ stored: { jorvo_token: 't', jorvo_user: '{not json' } });
  corrupt.session.restore();
  await settle();
  assert.deepEqual(corrupt.notices.list.map((n) => [n.kind, n.message]), [['warning', 'Session expired — please sign in again.']]);
  assert.equal(corrupt.log.some((l) => l.startsWith('api') || l.startsWith('session-logout')), false);
  assert.equal(corrupt.store.token(), null);

  const none = sessionWindow();
  none.session.restore();
  assert.deepEqual(none.log, []);
});

test('logout tells the server, ends every trace of the account and tells the other windows', async () => {
  const w = await signedIn({ labels: ['main', 'dm-abc', 'toast-1-1'] });
  w.state.account.blockedIds.add(9);
  w.state.account.ignoredIds.add(8);
  w.state.account.subscriptions.user = { tier: 'gold' };
  w.state.account.rooms.set('lobby', shownRoom('lobby'));
  w.notices.post('old entry', 'info');
  w.session.logout(false);
  await settle();
  assert.deepEqual(w.log, [
    'session-logout {"token":"tok","sessionId":"tab-1"}',
    'api POST /api/auth/logout',
    'emit velmorin-session-sync null',
    'command release_login_lock',
    'view signed-out',
    'close dm-abc',
    'close toast-1-1',
  ]);
  const account = w.state.account;
  assert.deepEqual([account.currentUser, account.blockedIds.size, account.ignoredIds.size, account.subscriptions.user, account.rooms.size], [null, 0, 0, null, 0]);
  assert.deepEqual([...w.storage.map.keys()], []);
  assert.deepEqual(w.notices.list, []);
  assert.equal(w.state.connection.liveSocket, null);
  assert.ok(w.eventLog.includes('signedOut'));
});

test('the logout notice: maintenance, expiry, or none', async (t) => {
  const cases: Array<[string, boolean, boolean, string[]]> = [
    ['a user logout', false, false, []],
    ['an expiry', true, false, ['Session expired — please sign in again.']],
    ['maintenance', true, true, ['Server is under Maintenance, Please try again later.']],
  ];
  for (const [name, expired, maintenance, expected] of cases) {
    await t.test(name, async () => {
      const w = await signedIn();
      w.state.connection.maintenanceLogout = maintenance;
      w.session.logout(expired);
      assert.deepEqual(w.notices.list.map((n) => n.message), expected);
      assert.equal(w.state.connection.maintenanceLogout, false);
      assert.equal(w.log.some((l) => l.startsWith('api') || l.startsWith('session-logout')), !expired);
    });
  }
});

test('a session ended in another window signs this one out, without repeating the logout', async () => {
  const w = await signedIn();
  w.deliver('velmorin-session-sync', null);
  await settle();
  assert.deepEqual(w.log, ['view signed-out']);
  assert.equal(w.state.account.currentUser, null);
  assert.equal(w.store.token(), null);
  assert.equal(w.state.connection.liveSocket, null);
  // A signed-out window only forgets the stored session.
  const idle = sessionWindow({ stored: { jorvo_token: 'x', jorvo_user: '{}' } });
  idle.deliver('velmorin-session-sync', { token: 'x' });
  assert.deepEqual([idle.store.token(), idle.log], [null, []]);
});

test('a session is taken only from the main window; its end from any window', async (t) => {
  const other = { token: 'tok2', user: { ...USER, displayName: 'Other' } };
  // [sender, payload, stored token afterwards, still signed in]
  const cases: Array<[string, string | null, unknown, string | null, boolean]> = [
    ['the main window hands over a session', 'main', other, 'tok2', true],
    ['a pop-out cannot replace it', 'wallet-self', other, 'tok', true],
    ['nor can a sender the shell does not name', null, other, 'tok', true],
    ['a pop-out ends it', 'settings-self', null, null, false],
  ];
  for (const [name, source, payload, token, signedInAfter] of cases) {
    await t.test(name, async () => {
      const w = await signedIn({ query: 'popout=dm&code=abc', label: 'dm-abc' });
      w.deliver('velmorin-session-sync', payload, source);
      assert.equal(w.store.token(), token);
      assert.equal(w.state.account.currentUser !== null, signedInAfter);
      assert.equal((w.library.sockets[0]!.auth as { token: string }).token, token === 'tok2' ? 'tok2' : 'tok');
    });
  }
  // A pop-out waiting for the hand-over keeps waiting for the main window's answer.
  const waiting = sessionWindow({ query: 'popout=wallet', label: 'wallet-self' });
  let done = false;
  void waiting.session.requestSessionFromMain().then(() => { done = true; });
  waiting.deliver('velmorin-session-sync', other, 'dm-abc');
  await settle();
  assert.deepEqual([done, waiting.store.token()], [false, null]);
  waiting.deliver('velmorin-session-sync', other, 'main');
  await settle();
  assert.deepEqual([done, waiting.store.token()], [true, 'tok2']);
});

test('a logout in a pop-out closes the other pop-outs first and its own window last', async () => {
  const w = await signedIn({ query: 'popout=settings&code=self', label: 'settings-self', labels: ['main', 'dm-abc', 'settings-self', 'room-lobby', 'toast-1-1'] });
  w.session.logout(true);
  await settle();
  assert.deepEqual(w.log.filter((l) => l.startsWith('close')), ['close dm-abc', 'close room-lobby', 'close toast-1-1', 'close settings-self']);
});

test('a handed-over session is stored, given to the socket and merged into the same user', async () => {
  const w = await signedIn();
  w.deliver('velmorin-session-sync', { token: 'tok2', user: { ...USER, id: '5', displayName: 'Renamed' } });
  assert.equal(w.store.token(), 'tok2');
  assert.equal((w.library.sockets[0]!.auth as { token: string }).token, 'tok2');
  assert.equal(w.state.account.currentUser?.displayName, 'Renamed');
  w.deliver('velmorin-session-sync', { token: 'tok3', user: { id: 99, username: 'other' } });
  assert.equal(w.state.account.currentUser?.id, '5');
  assert.equal(JSON.parse(w.storage.map.get('jorvo_user')!).id, 99);
});

test('a pop-out asks the main window for the session and waits at most 1.5 s', async () => {
  const w = sessionWindow({ query: 'popout=wallet' });
  let done = false;
  void w.session.requestSessionFromMain().then(() => { done = true; });
  await settle();
  assert.deepEqual(w.log, ['emit velmorin-session-request {}']);
  await w.clock.advance(1499);
  assert.equal(done, false);
  await w.clock.advance(1);
  assert.equal(done, true);

  const answered = sessionWindow({ query: 'popout=wallet' });
  let answeredAt = -1;
  void answered.session.requestSessionFromMain().then(() => { answeredAt = answered.clock.now(); });
  await answered.clock.advance(200);
  answered.deliver('velmorin-session-sync', { token: 't', user: USER });
  await settle();
  assert.equal(answeredAt, 200);
  assert.equal(answered.clock.pending, 0);

  for (const [name, w2] of [
    ['the main window', sessionWindow()],
    ['no bus', sessionWindow({ query: 'popout=wallet', shell: false })],
    ['a stored token', sessionWindow({ query: 'popout=wallet', stored: { jorvo_token: 't' } })],
  ] as const) {
    let settled = false;
    void w2.session.requestSessionFromMain().then(() => { settled = true; });
    await settle();
    assert.equal(settled, true, name);
    assert.deepEqual(w2.log, [], name);
  }
});

test('the main window answers a session request only when it holds a session', async () => {
  const empty = sessionWindow();
  empty.deliver('velmorin-session-request', {});
  assert.deepEqual(empty.log, []);
  const w = sessionWindow({ stored: signedInStorage() });
  w.deliver('velmorin-session-request', {});
  assert.deepEqual(w.log, [`emit velmorin-session-sync ${JSON.stringify({ token: 'tok', user: USER })}`]);
  const popout = sessionWindow({ query: 'popout=wallet', stored: signedInStorage() });
  popout.deliver('velmorin-session-request', {});
  assert.deepEqual(popout.log, []);
});

test('the quit clean-up runs its steps in order and gives up after 2 s', async () => {
  let finishLogout: () => void = () => {};
  const w = await signedIn({ api: () => new Promise((resolve) => { finishLogout = () => resolve({}); }) });
  w.state.account.rooms.set('lobby', shownRoom('lobby'));
  const socket = w.library.sockets[0]!;
  let done = false;
  void w.quit.quitCleanup().then(() => { done = true; });
  await settle();
  assert.deepEqual(socket.sent.at(-1), ['leave-room-modal', { code: 'lobby' }]);
  assert.deepEqual(w.log, ['emit app-quit-cleanup {}', 'api POST /api/auth/logout']);
  await w.clock.advance(1999);
  assert.equal(done, false);
  await w.clock.advance(1);
  assert.equal(done, true);
  finishLogout();
  await settle();
  assert.deepEqual(w.log.slice(2), ['command release_login_lock']);
  assert.equal(socket.disconnectCalls, 1);
  // Session storage stays: the clean-up is not a logout.
  assert.equal(w.store.token(), 'tok');

  const nobody = sessionWindow();
  await nobody.quit.quitCleanup();
  assert.deepEqual(nobody.log, []);
});

test('quit: quit_app after the clean-up; when it fails the window hides, signed out', async () => {
  const w = await signedIn({ answers: { quit_app: () => { throw 'refused'; } } });
  await w.quit.exitApp();
  await settle();
  assert.deepEqual(w.log, [
    'emit app-quit-cleanup {}', 'api POST /api/auth/logout', 'command release_login_lock', 'command quit_app',
    'emit velmorin-session-sync null', 'view signed-out', 'window hide',
  ]);
  assert.equal(w.state.account.currentUser, null);
  assert.equal(w.store.token(), null);

  const signedOut = sessionWindow({ answers: { quit_app: () => { throw 'refused'; } } });
  await signedOut.quit.exitApp();
  assert.deepEqual(signedOut.log, ['command quit_app', 'window hide']);
});

test('from the quit clean-up until the sign-out nothing connects with the token it logged out', async () => {
  const w = await signedIn();
  const socket = w.library.sockets[0]!;
  // A health check in flight when the clean-up starts: its ping never gets an answer.
  await w.clock.advance(1000);
  w.realtime.checkHealth();
  const cleanup = w.quit.quitCleanup();
  await settle();
  await w.clock.advance(5000);
  await cleanup;
  assert.equal(socket.connectCalls, 0, 'the unanswered ping revives nothing');
  // The update download takes its time: focus, the network and the health timer come and go.
  const stopHealth = w.realtime.startHealthTimer();
  w.realtime.networkRegained();
  await w.clock.advance(60_000);
  stopHealth();
  await settle();
  assert.deepEqual([w.library.sockets.length, socket.connectCalls], [1, 0]);
  // The install failed: signed out, and a new sign-in connects again.
  w.quit.signOutAfterCleanup();
  assert.equal(w.state.account.currentUser, null);
  await w.session.storeSession({ token: 'fresh', user: USER });
  w.session.enterHome(USER);
  await settle();
  assert.equal(w.library.sockets.length, 2);
  assert.equal((w.library.sockets[1]!.auth as { token: string }).token, 'fresh');
});

test('"quit-requested" reaches only the main window, which quits without asking', async () => {
  const main = await signedIn({ answers: { quit_app: () => new Promise(() => {}), confirm_quit: true } });
  main.deliver('quit-requested', null);
  await settle();
  assert.deepEqual(main.log.filter((l) => l.startsWith('command')), ['command release_login_lock', 'command quit_app']);
  const popout = await signedIn({ query: 'popout=wallet', answers: { quit_app: null } });
  popout.deliver('quit-requested', null);
  await settle();
  assert.deepEqual(popout.log, []);
});

test('confirmAndQuit asks the native dialog, and quits without asking when it cannot', async (t) => {
  const cases: Array<[string, Options, string[]]> = [
    ['Quit', { answers: { confirm_quit: true, quit_app: () => new Promise(() => {}) } }, ['command confirm_quit', 'command quit_app']],
    ['Cancel', { answers: { confirm_quit: false } }, ['command confirm_quit']],
    ['an older shell', { answers: { quit_app: () => new Promise(() => {}) } }, ['command confirm_quit', 'command quit_app']],
    ['no shell', { shell: false }, []],
  ];
  for (const [name, options, expected] of cases) {
    await t.test(name, async () => {
      const w = sessionWindow(options);
      await Promise.race([w.quit.confirmAndQuit(), settle()]);
      await settle();
      assert.deepEqual(w.log.filter((l) => l.startsWith('command')), expected);
    });
  }
});

test('closing the main window: to the tray while signed in, else the quit question', async (t) => {
  const cases: Array<[string, boolean, Record<string, string>, string[], boolean?]> = [
    ['signed in, tray on', true, {}, ['window hide']],
    // The shell refuses to hide the window where there is no tray: the quit question instead.
    ['signed in, tray on, no tray on the desktop', true, {}, ['window hide', 'command confirm_quit'], false],
    ['signed in, tray off', true, { jorvo_minimize_to_tray: 'false' }, ['command confirm_quit']],
    ['signed out', false, {}, ['command confirm_quit']],
  ];
  for (const [name, isSignedIn, local, expected, tray = true] of cases) {
    await t.test(name, async () => {
      const options: Options = { local, answers: { confirm_quit: false }, tray };
      const w = isSignedIn ? await signedIn(options) : sessionWindow(options);
      w.quit.closeRequest();
      await settle();
      assert.deepEqual(w.log, expected);
    });
  }
  const browserOnly = sessionWindow({ shell: false });
  browserOnly.quit.closeRequest();
  assert.deepEqual(browserOnly.log, []);
});

test('the login lock: only a plain false refuses', async (t) => {
  const cases: Array<[string, Options, boolean]> = [
    ['taken', { answers: { acquire_login_lock: true } }, true],
    ['held elsewhere', { answers: { acquire_login_lock: false } }, false],
    ['an error ("Invalid username")', { answers: { acquire_login_lock: () => { throw 'Invalid username'; } } }, true],
    ['no shell', { shell: false }, true],
  ];
  for (const [name, options, expected] of cases) {
    await t.test(name, async () => assert.equal(await sessionWindow(options).session.acquireLoginLock('Demo'), expected));
  }
  assert.equal(MSG_ACCOUNT_IN_USE, 'This account is already signed in in another Velmorin Native window.');
});

test('a room pop-out leaves its room once when the app quits', async () => {
  const w = await signedIn({ query: 'popout=room&code=lobby' });
  const socket = w.library.sockets[0]!;
  w.deliver('app-quit-cleanup', {});
  w.deliver('app-quit-cleanup', {});
  assert.deepEqual(socket.sent.filter(([e]) => e === 'leave-room-modal').map((s) => s[1]), [{ code: 'lobby' }]);
  const wallet = await signedIn({ query: 'popout=wallet' });
  wallet.deliver('app-quit-cleanup', {});
  assert.deepEqual(wallet.library.sockets[0]!.events().filter((e) => e === 'leave-room-modal'), []);
});

test('account deletion asks for the password and reloads only when the server agrees', async (t) => {
  const cases: Array<[string, unknown, unknown, string[], string | null]> = [
    ['cancelled', null, null, [], null],
    ['empty password', '', null, ['Password is required.'], null],
    ['refused', 'pw', { success: false, error: 'Wrong password' }, ['Wrong password'], null],
    ['refused without a reason', 'pw', { success: false }, ['Failed to delete account.'], null],
    ['null answer', 'pw', null, ['Failed to delete account.'], null],
    ['deleted', 'pw', { success: true }, [], 'reload'],
  ];
  for (const [name, password, answer, expectedNotices, reloaded] of cases) {
    await t.test(name, async () => {
      const w = await signedIn({ dialog: password });
      const socket = w.library.sockets[0]!;
      const deleting = w.session.deleteAccount();
      await settle();
      if (socket.events().includes('self-delete-account')) {
        assert.deepEqual(socket.sent.at(-1)!.slice(0, 2), ['self-delete-account', { password: 'pw', scrubMessages: false }]);
        socket.ack('self-delete-account')(answer);
      }
      await deleting;
      assert.deepEqual(w.notices.list.map((n) => n.message), expectedNotices);
      assert.equal(w.log.includes('reload'), reloaded === 'reload');
      assert.equal(w.store.token(), reloaded ? null : 'tok');
    });
  }
});

test('session-info merges into the user and the stored copy', async () => {
  const w = await signedIn();
  w.library.sockets[0]!.fire('session-info', { status: 'dnd', dmCallsOff: true });
  assert.deepEqual(w.state.account.currentUser, { ...USER, status: 'dnd', dmCallsOff: true });
  assert.deepEqual(JSON.parse(w.storage.map.get('jorvo_user')!), { ...USER, status: 'dnd', dmCallsOff: true });
  assert.ok(w.eventLog.includes('sessionInfo'));
});

test('storeSession keeps the wrap secret for this window only and hands the session on', async () => {
  const w = sessionWindow();
  w.wrap.secret = async (password: string) => `secret-of-${password}`;
  await w.session.storeSession({ token: 'new', user: USER }, 'pw');
  assert.equal(w.storage.map.get('jorvo_e2e_wrap'), 'secret-of-pw');
  assert.deepEqual(w.log, [`emit velmorin-session-sync ${JSON.stringify({ token: 'new', user: USER })}`]);
  w.session.rotateToken('rotated');
  assert.equal(w.store.token(), 'rotated');
});

test('a 401 on the room list ends the session as expired', async () => {
  const w = await signedIn({ api: async () => ({ ok: false, status: 401 }) });
  await w.session.loadRooms();
  assert.deepEqual(w.notices.list.map((n) => n.message), ['Session expired — please sign in again.']);
  assert.deepEqual(channelList({ channels: [{ code: 'a' }, null, { id: 2 }] }), [{ code: 'a' }]);
  assert.deepEqual(channelList([{ code: 'b' }]), [{ code: 'b' }]);
  assert.deepEqual(channelList('x'), []);
});

test('a gatekeeper force-logout ends the session for maintenance; other reasons are ignored', async () => {
  const w = await signedIn();
  const socket = w.library.sockets[0]!;
  socket.fire('force-logout', { reason: 'other' });
  socket.fire('force-logout', null);
  assert.ok(w.state.account.currentUser);
  socket.fire('force-logout', { reason: 'gatekeeper' });
  assert.equal(w.state.account.currentUser, null);
  assert.deepEqual(w.notices.list.map((n) => n.message), ['Server is under Maintenance, Please try again later.']);
});

test('an unreachable realtime server loads the room list over REST', async () => {
  const w = await signedIn({ api: async () => ({ data: [{ code: 'lobby' }] }) });
  w.library.sockets[0]!.fire('connect_error', new Error('xhr poll error'));
  await settle();
  assert.ok(w.log.includes('api GET /api/channels'));
  assert.deepEqual(w.state.account.channels, [{ code: 'lobby' }]);
  assert.ok(w.eventLog.includes('roomsChanged'));
});
