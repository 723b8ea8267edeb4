// Entering and leaving rooms: the handshake and its 8 s waits, every refusal and its dialog, and
// the pop-out's leave (once, the room's other windows with it, a ban dialog readable to its end).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shownRoom } from '../../../web/src/app/window-state.ts';
import { silentRoomChat } from '../../../web/src/rooms/chat/room-chat.ts';
import { RoomMembership, type MembershipSocket } from '../../../web/src/rooms/membership.ts';
import { catchUpShownRooms } from '../../../web/src/rooms/room-catch-up.ts';
import { openDecision, runEntry, type EntryOutcome } from '../../../web/src/rooms/room-entry.ts';
import type { AccessDeniedContent, LimitContent } from '../../../web/src/rooms/refusals.ts';
import type { Channel, User } from '../../../web/src/net/records.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { windowState } from './support/window.ts';

type Handler = (payload: unknown) => void;

/** A socket whose answers the test fires; it records what was emitted. */
class Wire implements MembershipSocket {
  isConnected = true;
  readonly sent: Array<[string, unknown]> = [];
  readonly handlers = new Map<string, Set<Handler>>();
  readonly acks = new Map<string, (answer: Record<string, unknown>) => void>();

  connected(): boolean {
    return this.isConnected;
  }

  emit(event: string, payload: unknown): void {
    this.sent.push([event, payload]);
  }

  emitAck(event: string, payload: unknown): Promise<Record<string, unknown>> {
    this.sent.push([event, payload]);
    return new Promise((resolve) => this.acks.set(event, resolve));
  }

  on(event: string, handler: Handler) {
    if (!this.handlers.has(event)) this.handlers.set(event, new Set());
    this.handlers.get(event)!.add(handler);
    return () => void this.handlers.get(event)?.delete(handler);
  }

  fire(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }

  listening(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }

  events(): string[] {
    return this.sent.map(([event]) => event);
  }
}

const LOBBY: Channel = { id: 1, code: 'lobby', name: 'Lobby', is_member: false };

function setUp({ popout = null as string | null, user = { id: 7, username: 'demo' } as User, channels = [{ ...LOBBY }], roomPopouts = [] as string[] } = {}) {
  const state = windowState(popout ? `?popout=room&code=${popout}` : '');
  state.account.currentUser = user;
  state.account.channels = channels;
  const clock = new FakeClock();
  const wire = new Wire();
  const log: string[] = [];
  const dialogs: Array<{ content: AccessDeniedContent; close: () => void }> = [];
  const limits: Array<{ content: LimitContent; actions: { dismissed(): void; closeAndOpen(): void } }> = [];
  const membership = new RoomMembership({
    state,
    clock,
    socket: wire,
    frame: {
      show: (channel) => {
        state.account.rooms.get(channel.code)!.visible = true;
        log.push(`show ${channel.code}`);
      },
      bringToFront: (code) => log.push(`front ${code}`),
      remove: (code) => log.push(`remove ${code}`),
      destroyWindow: () => log.push('destroy'),
    },
    dialogs: {
      accessDenied: (content, close) => {
        log.push(`dialog ${content.title}`);
        dialogs.push({ content, close });
      },
      roomLimit: (content, actions) => {
        log.push('limit');
        limits.push({ content, actions });
      },
    },
    voice: { join: (code) => log.push(`voice-join ${code}`), leave: (code) => log.push(`voice-leave ${code}`), allowRejoin: () => {} },
    chat: { ...silentRoomChat(), showAnnouncement: (code, a) => log.push(`announce ${code} ${String(a.id)}`), dropRoom: (code) => log.push(`drop ${code}`) },
    closeCompanions: (code) => log.push(`companions ${code}`),
    closeRoomPopout: (code) => log.push(`close-popout ${code}`),
    roomPopoutOpen: async (code) => roomPopouts.includes(code),
    membersArrived: (code, users) => log.push(`members ${code} ${users.length}`),
    newRecord: (code) => shownRoom(code),
  });
  return { state, clock, wire, log, dialogs, limits, membership };
}

test('the entry handshake: join, then the member list, each answer only for its own room', async () => {
  const clock = new FakeClock();
  const wire = new Wire();
  let joined = 0;
  let outcome: EntryOutcome | null = null;
  void runEntry({ socket: wire, clock, code: 'lobby', member: false, joined: () => joined++ }).then((o) => { outcome = o; });
  assert.deepEqual(wire.sent, [['join-channel', { code: 'lobby' }]]);
  wire.fire('channel-joined', { code: 'music' });
  await clock.advance(7999);
  assert.equal(joined, 0, 'an answer for another room does not end the wait');
  wire.fire('channel-joined', { code: 'lobby' });
  await settle();
  assert.equal(joined, 1);
  assert.deepEqual(wire.sent.at(-1), ['request-online-users', { code: 'lobby' }]);
  wire.fire('room-modal-online-users', { channelCode: 'music', users: [] });
  wire.fire('room-modal-online-users', { channelCode: 'lobby', users: [{ id: 1 }, { id: 2 }] });
  await settle();
  assert.deepEqual(outcome, { kind: 'entered', users: [{ id: 1 }, { id: 2 }] });
  assert.equal(wire.listening('room-modal-online-users') + wire.listening('room-join-limit-reached') + wire.listening('channel-joined'), 0,
    'every listener goes with the first answer');
  assert.equal(clock.pending, 0, 'and the timer too');
});

test('each wait gives up after 8 s, and a late answer changes nothing', async () => {
  for (const [stage, member] of [['join', false], ['entry', true]] as const) {
    const clock = new FakeClock();
    const wire = new Wire();
    let outcome: EntryOutcome | null = null;
    void runEntry({ socket: wire, clock, code: 'lobby', member, joined: () => {} }).then((o) => { outcome = o; });
    await clock.advance(7999);
    assert.equal(outcome, null, `${stage}: still waiting at 7.999 s`);
    await clock.advance(1);
    assert.deepEqual(outcome, { kind: 'timeout', stage });
    wire.fire('channel-joined', { code: 'lobby' });
    wire.fire('room-modal-online-users', { channelCode: 'lobby', users: [] });
    await settle();
    assert.deepEqual(outcome, { kind: 'timeout', stage });
    assert.deepEqual(wire.events(), [member ? 'request-online-users' : 'join-channel']);
  }
});

test('what opening a room does before asking the server', () => {
  const room = (extra: Partial<Channel> = {}): Channel => ({ id: 1, code: 'r', is_member: false, ...extra });
  const user: User = { id: 1 };
  const cases: Array<[string, Channel | null, User, boolean, boolean, string]> = [
    ['unknown room', null, user, false, true, 'unknown'],
    ['invisible user', room(), { id: 1, status: 'invisible' }, false, true, 'invisible'],
    ['an invisible administrator enters', room(), { id: 1, status: 'invisible', isAdmin: true }, false, true, 'join'],
    ['private room, not a member', room({ code_visibility: 'invite_only' }), user, false, true, 'private'],
    ['private room, a member', room({ is_private: true, is_member: true }), user, false, true, 'enter'],
    ['already shown', room(), user, true, true, 'front'],
    ['no connection', room(), user, false, false, 'offline'],
    ['a member enters straight away', room({ is_member: 1 as unknown as boolean }), user, false, true, 'enter'],
  ];
  for (const [name, channel, u, visible, connected, expected] of cases) assert.equal(openDecision(channel, u, visible, connected), expected, name);
});

test('entering: the window, the history, announcements, the lists and voice', async () => {
  const { wire, log, membership, state } = setUp();
  const opened = membership.openRoom('lobby');
  wire.fire('channel-joined', { code: 'lobby' });
  await settle();
  wire.fire('room-modal-online-users', { channelCode: 'lobby', users: [{ id: 7 }] });
  await opened;
  assert.equal(state.account.channels[0]!.is_member, true);
  assert.deepEqual(state.account.rooms.get('lobby')!.messagesAsked, [{ kind: 'history' }]);
  assert.deepEqual(wire.events(), ['join-channel', 'request-online-users', 'get-messages', 'get-active-announcements', 'request-online-users', 'request-voice-users']);
  wire.acks.get('get-active-announcements')!({ success: true, announcements: [{ id: 4 }] });
  await settle();
  assert.deepEqual(log, ['members lobby 1', 'show lobby', 'voice-join lobby', 'announce lobby 4']);
});

test('a pop-out closes itself on an unknown or private room, no connection, or a time-out; the main window shows nothing', async () => {
  const cases: Array<[string, () => ReturnType<typeof setUp>, number]> = [
    ['unknown room', () => setUp({ popout: 'lobby', channels: [] }), 0],
    ['private room', () => setUp({ popout: 'lobby', channels: [{ ...LOBBY, is_private: true }] }), 0],
    ['no connection', () => { const s = setUp({ popout: 'lobby' }); s.wire.isConnected = false; return s; }, 0],
    ['join time-out', () => setUp({ popout: 'lobby' }), 8000],
  ];
  for (const [name, make, wait] of cases) {
    const { clock, log, membership } = make();
    void membership.openRoom('lobby');
    await clock.advance(wait);
    assert.deepEqual(log, ['destroy'], name);
  }
  const main = setUp();
  void main.membership.openRoom('lobby');
  await main.clock.advance(8000);
  assert.deepEqual(main.log, [], 'the main window stays silent');
});

test('an invisible user gets the dialog naming the room', async () => {
  const { log, dialogs, membership, wire } = setUp({ user: { id: 7, status: 'invisible' } });
  await membership.openRoom('lobby');
  assert.deepEqual(log, ['dialog You can\'t be in rooms while your status is Invisible.']);
  assert.equal(dialogs[0]!.content.room, '# Lobby');
  assert.deepEqual(wire.sent, []);
});

test('the room limit: "Close & Open" leaves the one other room and opens this one 80 ms later', async () => {
  const { clock, wire, limits, membership, state } = setUp({ channels: [{ ...LOBBY, is_member: true }, { id: 2, code: 'music', name: 'Music', is_member: true }] });
  state.account.rooms.set('music', { ...shownRoom('music'), visible: true });
  const opened = membership.openRoom('lobby');
  wire.fire('room-join-limit-reached', { channelCode: 'lobby', channelName: 'Lobby', roomLimit: 1, currentRooms: [{ code: 'music', name: 'Music' }] });
  await opened;
  assert.equal(limits[0]!.content.closeAndOpen?.code, 'music');
  limits[0]!.actions.closeAndOpen();
  await settle();
  assert.ok(wire.sent.some(([event, p]) => event === 'leave-room-modal' && (p as { code: string }).code === 'music'));
  assert.equal(state.account.rooms.has('music'), false);
  const before = wire.sent.length;
  await clock.advance(79);
  assert.equal(wire.sent.length, before);
  await clock.advance(1);
  assert.deepEqual(wire.sent.at(-1), ['request-online-users', { code: 'lobby' }]);
});

test('"Close & Open" in a pop-out closes the other room\'s pop-out after telling the server', async () => {
  const { wire, limits, membership, log } = setUp({ popout: 'lobby', channels: [{ ...LOBBY, is_member: true }] });
  const opened = membership.openRoom('lobby');
  wire.fire('room-join-limit-reached', { channelCode: 'lobby', channelName: 'Lobby', roomLimit: 1, currentRooms: [{ code: 'music', name: 'Music' }] });
  await opened;
  limits[0]!.actions.closeAndOpen();
  await settle();
  assert.deepEqual(wire.sent.at(-1), ['leave-room-modal', { code: 'music' }]);
  assert.deepEqual(log, ['limit', 'close-popout music']);
});

test('the room limit in the refused room\'s pop-out: OK closes the window', async () => {
  const { wire, limits, membership, log } = setUp({ popout: 'lobby', channels: [{ ...LOBBY, is_member: true }] });
  const opened = membership.openRoom('lobby');
  wire.fire('room-join-limit-reached', { channelCode: 'lobby', channelName: 'Lobby', roomLimit: 2, currentRooms: [{ code: 'a', name: 'A' }, { code: 'b', name: 'B' }] });
  await opened;
  assert.equal(limits[0]!.content.closeAndOpen, null);
  limits[0]!.actions.dismissed();
  assert.deepEqual(log, ['limit', 'destroy']);
});

test('a pop-out leaves once: its voice, its other windows, the server (at most 1.5 s), then the window', async () => {
  const { clock, wire, log, membership, state } = setUp({ popout: 'lobby' });
  state.account.rooms.set('lobby', { ...shownRoom('lobby'), visible: true, inVoice: true });
  void membership.leaveRoom('lobby');
  void membership.leaveRoom('lobby');
  await settle();
  assert.deepEqual(wire.events(), ['leave-room-modal']);
  assert.deepEqual(log, ['voice-leave lobby', 'companions lobby']);
  wire.acks.get('leave-room-modal')!({ success: true });
  await clock.advance(0);
  assert.deepEqual(log, ['voice-leave lobby', 'companions lobby', 'destroy']);
});

test('leaving an in-page room hides it, tells the server and closes the room\'s other windows', async () => {
  const { wire, log, membership, state } = setUp();
  state.account.rooms.set('lobby', { ...shownRoom('lobby'), visible: true, unreadCount: 3 });
  await membership.leaveRoom('lobby');
  assert.deepEqual(wire.events(), ['leave-room-modal']);
  assert.deepEqual(log, ['voice-leave lobby', 'companions lobby', 'remove lobby', 'drop lobby']);
  assert.equal(state.account.rooms.has('lobby'), false);
});

test('a ban in the room\'s pop-out: the room is left at once, the dialog stays readable, the window closes with it', async () => {
  const { clock, wire, log, dialogs, membership, state } = setUp({ popout: 'lobby' });
  state.account.rooms.set('lobby', { ...shownRoom('lobby'), visible: true });
  membership.listen();
  wire.fire('room:user_banned', { channelCode: 'lobby', reason: 'spam' });
  await settle();
  assert.deepEqual(wire.events(), ['leave-room-modal']);
  assert.equal(dialogs[0]!.content.title, 'You have been banned from this room.');
  assert.equal(dialogs[0]!.content.reason, 'Reason: spam');
  wire.acks.get('leave-room-modal')!({ success: true });
  await clock.advance(9999);
  assert.ok(!log.includes('destroy'), 'the window waits for the dialog');
  dialogs[0]!.close();
  assert.equal(log.filter((entry) => entry === 'destroy').length, 1);
});

test('a close request while the ban dialog is up closes the window without leaving twice', async () => {
  const { wire, log, membership, state } = setUp({ popout: 'lobby' });
  state.account.rooms.set('lobby', { ...shownRoom('lobby'), visible: true });
  membership.listen();
  wire.fire('room:user_kicked', { channelCode: 'lobby' });
  await settle();
  wire.acks.get('leave-room-modal')!({ success: true });
  await settle();
  await membership.leaveRoom('lobby');
  assert.deepEqual(wire.events(), ['leave-room-modal']);
  assert.ok(log.includes('destroy'));
});

test('a kick for another user changes nothing; without a user id it is the user\'s own', async () => {
  const { wire, log, membership, state } = setUp();
  state.account.rooms.set('lobby', { ...shownRoom('lobby'), visible: true });
  membership.listen();
  wire.fire('room:user_kicked', { channelCode: 'lobby', userId: 8 });
  await settle();
  assert.deepEqual(log, []);
  wire.fire('room:user_kicked', { channelCode: 'lobby', userId: '7', reason: '' });
  await settle();
  assert.ok(log.includes('remove lobby'));
  assert.ok(log.includes('dialog You have been kicked from this room.'));
});

test('a kick heard by every window of the user is said once: where the room is shown, else in the main window', async () => {
  const cases: Array<[string, Parameters<typeof setUp>[0], boolean]> = [
    ['the room\'s pop-out', { popout: 'lobby' }, true],
    ['the main window beside the room\'s pop-out', { roomPopouts: ['lobby'] }, false],
    ['the main window, no window showing the room', {}, true],
    ['another room\'s pop-out', { popout: 'music', roomPopouts: ['lobby'] }, false],
  ];
  for (const [where, options, says] of cases) {
    const { wire, dialogs, log, membership } = setUp(options);
    membership.listen();
    wire.fire('room:user_kicked', { channelCode: 'lobby', userId: 7, reason: 'spam' });
    await settle();
    assert.equal(dialogs.length, says ? 1 : 0, where);
    assert.ok(log.includes('voice-leave lobby'), where);
  }
});

test('a refusal during the entry keeps the pop-out until its dialog closes, even past the entry\'s time-out', async () => {
  const { clock, wire, log, dialogs, membership } = setUp({ popout: 'lobby' });
  membership.listen();
  void membership.openRoom('lobby');
  wire.fire('room:user_banned', { channelCode: 'lobby', userId: 7 });
  await clock.advance(8000);
  assert.ok(!log.includes('destroy'));
  dialogs[0]!.close();
  assert.ok(log.includes('destroy'));
});

test('"room:invisible-blocked" for oneself closes the pop-out without a dialog; in the main window the dialog has no room line', async () => {
  const popout = setUp({ popout: 'lobby' });
  popout.membership.listen();
  popout.wire.fire('room:invisible-blocked', { channelCode: 'lobby', self: true });
  assert.deepEqual(popout.log, ['voice-leave lobby', 'destroy']);
  const main = setUp();
  main.membership.listen();
  main.wire.fire('room:invisible-blocked', { channelCode: 'lobby', self: true });
  assert.equal(main.dialogs[0]!.content.room, null);
  main.wire.fire('room:invisible-blocked', { channelCode: 'lobby' });
  assert.equal(main.dialogs[1]!.content.room, '# Lobby');
});

test('after a connect each shown room asks for what came after its newest message, once its history is drawn', () => {
  const state = windowState('');
  const hooks = { connect: [] as Array<() => void>, regained: [] as Array<() => void> };
  const sent: unknown[] = [];
  catchUpShownRooms({
    emit: ((event: string, payload: unknown) => { if (event === 'get-messages') sent.push(payload); }) as never,
    onConnect: (fn) => { hooks.connect.push(() => fn(false)); return () => {}; },
    onRegained: (fn) => { hooks.regained.push(fn); return () => {}; },
  }, state);
  const room = shownRoom('lobby');
  state.account.rooms.set('lobby', room);
  const cases: Array<[string, () => void, 'connect' | 'regained', unknown, unknown[]]> = [
    ['no history drawn yet: the whole history, though a live message set the newest id',
      () => { room.newestMsgId = 9; room.messagesAsked.push({ kind: 'history' }); }, 'connect', { code: 'lobby' }, [{ kind: 'history' }]],
    ['the same connection regained: both requests still await their answers',
      () => {}, 'regained', { code: 'lobby' }, [{ kind: 'history' }, { kind: 'history' }]],
    ['a history drawn: what came after the newest',
      () => { room.historyDrawn = true; }, 'connect', { code: 'lobby', after: 9 }, [{ kind: 'catch-up', after: 9 }]],
  ];
  for (const [name, before, hook, request, asked] of cases) {
    before();
    for (const run of hooks[hook]) run();
    assert.deepEqual(sent.at(-1), request, name);
    assert.deepEqual(room.messagesAsked, asked, name);
  }
});
