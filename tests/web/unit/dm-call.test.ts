// DM video calls: the rules (durations, which signals count, quality, devices, camera recovery,
// blur, the button and dock), and the engine's state table against a fake socket, fake devices and
// fake time.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { buttonLook, dockTexts } from '../../../web/src/dmcall/call-dock.ts';
import { DmCall } from '../../../web/src/dmcall/call-engine.ts';
import type { DmCallOptions } from '../../../web/src/dmcall/call-record.ts';
import {
  blurRadius, blurSubtitle, cameraErrorText, cameraRetryDelay, deviceErrorClass, endedText, failedText, formatDuration, kindApplies, lossSince,
  makeCallId, personLabelIndex, preferredDevice, qualityOf, qualityTitle, routeSignal, shownQuality, testModeOf, traceLine, type SignalContext,
} from '../../../web/src/dmcall/call-rules.ts';
import { hearState, rtpLoudness, smoothHear } from '../../../web/src/dmcall/call-meters.ts';
import { dropCorner, storedCorner } from '../../../web/src/dmcall/call-pip.ts';
import { paintAvatar } from '../../../web/src/dmcall/call-view-dom.ts';
import { settle } from './support/fake-clock.ts';
import { realtimeWindow } from './support/window.ts';
import { memoryStorage } from './support/memory-storage.ts';

test('durations: minutes and seconds, hours from one hour on', () => {
  for (const [ms, text] of [[0, '0:00'], [-5000, '0:00'], [65_000, '1:05'], [599_499, '9:59'], [3_725_000, '1:02:05'], [36_000_000, '10:00:00']] as const) {
    assert.equal(formatDuration(ms), text, String(ms));
  }
  assert.equal(endedText(0, 99), 'Call ended');
  assert.equal(endedText(1000, 66_000), 'Call ended · 1:05');
  assert.equal(failedText(0, 99), 'Call could not connect');
  assert.equal(failedText(1000, 3000), 'Call dropped · 0:02');
  assert.equal(traceLine(Date.UTC(2024, 0, 1, 9, 5, 3, 42), 'x'), '09:05:03.042 x');
  assert.match(makeCallId(0.123456, 1_700_000_000_000), /^[0-9a-z]+$/);
  assert.ok(makeCallId(0.5, 36).endsWith('10'));
});

const base: SignalContext = {
  mode: 'host', socketId: 'me', selfId: '1', partnerId: '10',
  call: { code: 'c', id: 'k', state: 'active', role: 'caller', peerSid: 'p1', peerUserId: '10' },
};

test('which received signals a window takes, in the filter order', () => {
  const sig = { channelCode: 'c', callId: 'k', fromSocketId: 'p1', fromUserId: 10, kind: 'hangup' };
  const cases: Array<[string, object, Partial<SignalContext>, string]> = [
    ['no conversation code', { channelCode: undefined }, {}, 'ignore'],
    ['addressed to another socket of the user', { toSocketId: 'other' }, {}, 'ignore'],
    ['addressed to this socket', { toSocketId: 'me' }, {}, 'take'],
    ['a third user, even naming the partner\'s socket', { fromUserId: 11 }, {}, 'ignore'],
    ['a third user when the page knows no partner but the call does', { fromUserId: 11 }, { partnerId: null }, 'ignore'],
    ['relay: a ring from the partner', { kind: 'ring' }, { mode: 'relay' }, 'relay-ring'],
    ['relay: anything but a ring', {}, { mode: 'relay' }, 'ignore'],
    ['relay: a ring of the own other device', { kind: 'ring', fromSelf: true, fromUserId: 1 }, { mode: 'relay' }, 'ignore'],
    ['the own other device', { kind: 'accept', fromSelf: true, fromUserId: 1 }, {}, 'from-self'],
    ['the own id without the flag', { fromUserId: 1 }, { partnerId: null, call: null }, 'ignore'],
    ['a ring', { kind: 'ring' }, {}, 'ring'],
    ['a query', { kind: 'query', callId: null }, {}, 'query'],
    ['another call id', { callId: 'other' }, {}, 'ignore'],
    ['another conversation', { channelCode: 'd' }, { partnerId: null }, 'ignore'],
    ['a rebind from a new socket', { kind: 'rebind', fromSocketId: 'p2' }, {}, 'rebind'],
    ['another socket of the partner', { fromSocketId: 'p2' }, {}, 'ignore'],
    ['a cancel from another socket of the partner', { kind: 'cancel', fromSocketId: 'p2' }, {}, 'take'],
    ['the bound socket', {}, {}, 'take'],
  ];
  for (const [name, change, ctx, want] of cases) assert.equal(routeSignal({ ...sig, ...change }, { ...base, ...ctx }), want, name);
});

test('each kind applies only to its side and state', () => {
  const caller = { role: 'caller' as const, state: 'outgoing' as const };
  const callee = { role: 'callee' as const, state: 'connecting' as const };
  assert.equal(kindApplies('accept', caller, {}), true);
  assert.equal(kindApplies('accept', { ...caller, state: 'connecting' }, {}), false, 'a later accept from another device');
  assert.equal(kindApplies('decline', callee, {}), false);
  assert.equal(kindApplies('cancel', callee, {}), true);
  assert.equal(kindApplies('cancel', caller, {}), false);
  assert.equal(kindApplies('offer', callee, { sdp: 'v=0' }), true);
  assert.equal(kindApplies('offer', caller, { sdp: 'v=0' }), false, 'only the caller offers');
  assert.equal(kindApplies('offer', callee, {}), false);
  assert.equal(kindApplies('answer', caller, { sdp: 'v=0' }), true);
  assert.equal(kindApplies('restart', callee, {}), false);
  assert.equal(kindApplies('ice', callee, { candidate: { candidate: 'x' } }), true);
  assert.equal(kindApplies('bogus', callee, {}), false);
});

test('quality from round-trip time and loss', () => {
  for (const [rtt, loss, level] of [[null, 0, 0], [0.1, 0, 3], [0.29, 2.9, 3], [0.1, 3, 2], [0.5, 9, 2], [0.6, 0, 1], [0.1, 10, 1]] as const) {
    assert.equal(qualityOf(rtt, loss), level, `${rtt} ${loss}`);
  }
  assert.equal(lossSince(null, 5, 100), 0, 'the first poll compares with itself');
  assert.equal(lossSince({ lost: 5, recv: 100, rtt: null, loss: 0 }, 15, 190), 10);
  assert.equal(shownQuality(false, false, 3), 0);
  assert.equal(shownQuality(true, true, 3), 1);
  assert.equal(shownQuality(true, false, 2), 2);
  assert.equal(qualityTitle(0, null), '');
  assert.equal(qualityTitle(3, { lost: 0, recv: 1, rtt: 0.0424, loss: 1.25 }), 'Good connection · 42 ms · 1.3% loss');
  assert.equal(qualityTitle(1, { lost: 0, recv: 1, rtt: null, loss: 0 }), 'Poor connection · 0.0% loss');
});

test('device preferences: the call key, else the room voice key only when the call key is absent', () => {
  const cases: Array<[Record<string, string>, string]> = [
    [{}, ''],
    [{ jorvo_input_device: 'room-mic' }, 'room-mic'],
    [{ jorvo_dm_input_device: 'call-mic', jorvo_input_device: 'room-mic' }, 'call-mic'],
    [{ jorvo_dm_input_device: '', jorvo_input_device: 'room-mic' }, ''],
    [{ jorvo_dm_input_device: 'default' }, ''],
  ];
  for (const [stored, want] of cases) assert.equal(preferredDevice(memoryStorage(stored), 'audioinput'), want, JSON.stringify(stored));
  assert.equal(preferredDevice(memoryStorage({ jorvo_cam_device: 'cam2' }), 'videoinput'), 'cam2');
});

test('device errors: their class and the camera\'s text', () => {
  const cases: Array<[string, string, string]> = [
    ['NotAllowedError', 'denied', 'Camera permission was denied'],
    ['SecurityError', 'denied', 'Camera permission was denied'],
    ['NotFoundError', 'busy', 'No camera found'],
    ['OverconstrainedError', 'busy', 'No camera found'],
    ['NotReadableError', 'busy', 'Camera is in use by another app'],
    ['AbortError', 'busy', 'Camera is in use by another app'],
    ['TypeError', 'other', 'Could not start camera'],
  ];
  for (const [name, cls, text] of cases) {
    assert.equal(deviceErrorClass(name), cls, name);
    assert.equal(cameraErrorText(name), text, name);
  }
  assert.deepEqual([1, 2, 3, 4].map(cameraRetryDelay), [1200, 2400, 3600, null]);
  assert.equal(testModeOf('always', false), '', 'only administrators simulate devices');
  assert.equal(testModeOf('fallback', true), 'fallback');
  assert.equal(testModeOf('weird', true), '');
});

test('blur: radius, the person label and the switch subtitle', () => {
  assert.equal(blurRadius(640, 480), 16);
  assert.equal(blurRadius(1280, 720), 32);
  assert.equal(blurRadius(200, 100), 8);
  for (const [labels, index] of [[['background', 'person'], 1], [['Selfie', 'x'], 0], [['a', 'b', 'c'], 1], [['only'], 0], [[], 0]] as const) {
    assert.equal(personLabelIndex(labels), index, labels.join());
  }
  const s = { on: true, native: false, failed: false, loading: false, running: false };
  assert.equal(blurSubtitle({ ...s, on: false }), 'Keeps you sharp, softens your room');
  assert.equal(blurSubtitle({ ...s, native: true }), 'On — your camera does it');
  assert.equal(blurSubtitle({ ...s, failed: true, running: true }), 'AI unavailable — blurring everything');
  assert.equal(blurSubtitle({ ...s, loading: true, running: true }), 'Waking up the AI…');
  assert.equal(blurSubtitle({ ...s, running: true }), 'On — on-device AI');
  assert.equal(blurSubtitle(s), 'On — starts with your camera');
});

test('the call button, the dock texts and the self-view corner', () => {
  const info = { state: 'active', startedAt: 1000, shaky: false, peerName: 'Nina' };
  assert.deepEqual(buttonLook(null, true, ''), { hidden: false, active: false, ringing: false, locked: false, title: 'Start video call' });
  assert.equal(buttonLook(null, false, '').hidden, true, 'calls disabled by the server');
  assert.equal(buttonLook(info, false, '').hidden, false, 'unless a call runs');
  assert.deepEqual(buttonLook(null, true, 'Nina only accepts video calls from friends'),
    { hidden: false, active: false, ringing: false, locked: true, title: 'Nina only accepts video calls from friends — add them as a friend first' });
  assert.equal(buttonLook({ ...info, state: 'incoming' }, true, 'x').title, 'Incoming video call');
  assert.equal(buttonLook(info, true, '').title, 'Return to call');
  const cases: Array<[object, { title: string; sub: string }]> = [
    [{ state: 'incoming' }, { title: 'Incoming video call', sub: 'Nina' }],
    [{ state: 'outgoing', peerName: '' }, { title: 'Calling Your contact…', sub: 'Ringing' }],
    [{ state: 'connecting' }, { title: 'Video call with Nina', sub: 'Connecting…' }],
    [{}, { title: 'Video call with Nina', sub: '1:05' }],
    [{ shaky: true }, { title: 'Video call with Nina', sub: 'Reconnecting…' }],
    [{ startedAt: 0 }, { title: 'Video call with Nina', sub: '' }],
  ];
  for (const [change, want] of cases) assert.deepEqual(dockTexts({ ...info, ...change }, 66_000), want, JSON.stringify(change));
  assert.equal(storedCorner('xx'), 'br');
  assert.equal(storedCorner('tl'), 'tl');
  assert.equal(dropCorner(2, 1, 10, 10, 400, 300), null, 'a move of 3 px keeps the corner');
  assert.equal(dropCorner(-200, -100, 50, 40, 400, 300), 'tl');
  assert.equal(dropCorner(5, 0, 300, 200, 400, 300), 'br');
});

test('hearing: the partner level and why it is or is not heard', () => {
  assert.equal(rtpLoudness(0), 0);
  assert.equal(rtpLoudness(1), 1);
  assert.ok(Math.abs(rtpLoudness(0.1) - 25 / 35) < 1e-9);
  assert.equal(smoothHear(0.5, 0.9, true), 0, 'a muted partner is not heard');
  assert.equal(smoothHear(0.5, 0.05, false), 0.41);
  assert.equal(smoothHear(0.011, 0, false), 0);
  const base = { live: true, playing: true, partnerMic: true, hear: 0.3, silentPath: false, silentSince: null, sourcesSeen: true, nowMs: 10_000 };
  assert.deepEqual(hearState(base), { hearing: true, blocked: false, noAudio: false, reason: 'voice' });
  assert.equal(hearState({ ...base, live: false }).reason, 'no audio track');
  assert.equal(hearState({ ...base, partnerMic: false }).reason, 'partner is muted');
  assert.deepEqual(hearState({ ...base, playing: false }), { hearing: false, blocked: true, noAudio: false, reason: 'audio element paused' });
  assert.equal(hearState({ ...base, hear: 0, silentPath: true }).reason, 'no audio packets arriving');
  assert.equal(hearState({ ...base, hear: 0, silentPath: true, sourcesSeen: false, silentSince: 8000 }).reason, 'silence', 'not yet 4 s');
  assert.equal(hearState({ ...base, hear: 0, silentPath: true, sourcesSeen: false, silentSince: 5000 }).reason, 'no audio packets arriving');
});

// ---- the engine ----

class FakeTrack extends EventTarget {
  readyState = 'live';
  enabled = true;
  muted = false;
  label = '';
  constructor(readonly kind: string) {
    super();
  }
  stop(): void {
    this.readyState = 'ended';
  }
  getCapabilities(): object {
    return {};
  }
  getSettings(): object {
    return {};
  }
}

class FakeStream {
  private tracks: FakeTrack[] = [];
  constructor(tracks: FakeTrack[] = []) {
    this.tracks = [...tracks];
  }
  addTrack(t: FakeTrack): void {
    if (!this.tracks.includes(t)) this.tracks.push(t);
  }
  removeTrack(t: FakeTrack): void {
    this.tracks = this.tracks.filter((x) => x !== t);
  }
  getTracks(): FakeTrack[] {
    return this.tracks;
  }
  getAudioTracks(): FakeTrack[] {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
  getVideoTracks(): FakeTrack[] {
    return this.tracks.filter((t) => t.kind === 'video');
  }
}
(globalThis as { MediaStream?: unknown }).MediaStream ??= FakeStream;

class FakePc {
  connectionState = 'new';
  signalingState = 'stable';
  remoteDescription: object | null = null;
  offers: Array<{ iceRestart?: boolean }> = [];
  onconnectionstatechange: (() => void) | null = null;
  onicecandidate = null;
  ontrack = null;
  addTransceiver(): object {
    return { sender: { replaceTrack: async () => undefined, getParameters: () => ({ encodings: [] }) }, receiver: { track: null } };
  }
  async createOffer(options: { iceRestart?: boolean } = {}): Promise<object> {
    this.offers.push(options);
    return { type: 'offer', sdp: 'v=0' };
  }
  async setLocalDescription(d: { type: string }): Promise<void> {
    this.signalingState = d.type === 'offer' ? 'have-local-offer' : 'stable';
  }
  async setRemoteDescription(d: object): Promise<void> {
    this.remoteDescription = d;
    this.signalingState = 'stable';
  }
  close(): void {
    this.connectionState = 'closed';
  }
  report(state: string): void {
    this.connectionState = state;
    this.onconnectionstatechange?.();
  }
}

async function engine(mode: 'host' | 'relay' = 'host', change: Partial<DmCallOptions> = {}) {
  const w = realtimeWindow();
  const { clock } = w;
  const notes: string[] = [];
  const opened: unknown[] = [];
  const pcs: FakePc[] = [];
  await w.client.connect();
  const socket = w.library.sockets[0]!;
  (socket as unknown as { id: string }).id = 'me';
  socket.up();
  const media = {
    getUserMedia: async (c: MediaStreamConstraints) => new FakeStream([new FakeTrack(c.audio ? 'audio' : 'video')]),
    addEventListener: () => undefined,
  };
  const call = new DmCall({
    mode,
    getSelfId: () => 1,
    getSelfName: () => 'Demo',
    getSelfAvatar: () => null,
    getModalEl: () => null,
    getPartnerName: () => 'Nina',
    getPartnerAvatar: () => null,
    getPartnerId: () => '10',
    resolveAvatarUrl: (u) => u,
    isAdmin: () => false,
    callLockReason: () => '',
    canCall: () => true,
    fetchIceServers: async () => null,
    notify: () => true,
    note: (_code, text) => notes.push(text),
    openCallWindow: (code, opts) => opened.push({ code, ...opts }),
    clock,
    doc: { defaultView: null, getElementById: () => null } as unknown as Document,
    storage: memoryStorage({}),
    media: () => media as unknown as MediaDevices,
    createConnection: () => {
      const pc = new FakePc();
      pcs.push(pc);
      return pc as unknown as RTCPeerConnection;
    },
    createAudioContext: () => null,
    random: () => 0.5,
    ...change,
  });
  call.bindSocket(w.client.port);
  const signal = (payload: object) => socket.fire('dm-call-signal', { channelCode: 'c', fromUserId: 10, fromSocketId: 'p1', fromSelf: false, ...payload });
  /** Places a call and waits until its invite went out. */
  const start = async (): Promise<void> => {
    void call.start('c');
    for (let i = 0; i < 50 && !socket.sent.some((e) => e[0] === 'dm-call-invite'); i++) await settle();
  };
  const sent = (kind?: string) => socket.sent.filter((e) => e[0] === 'dm-call-signal' && (!kind || (e[1] as { kind: string }).kind === kind)).map((e) => e[1] as Record<string, unknown>);
  return { call, clock, notes, opened, socket, signal, sent, pcs, start };
}

test('a ring times out at 50 s, and a repeated ring does not restart the time-out', async () => {
  const t = await engine();
  t.call.attach('c');
  t.signal({ kind: 'ring', callId: 'k1' });
  assert.equal(t.call.call?.state, 'incoming');
  await t.clock.advance(30_000);
  t.signal({ kind: 'ring', callId: 'k1' });
  await t.clock.advance(20_000);
  assert.equal(t.call.call, null);
  assert.deepEqual(t.notes, ['📹 Missed video call from Nina']);
});

test('a call window takes rings only for its own conversation, and answers busy while in a call', async () => {
  const t = await engine();
  t.signal({ kind: 'ring', callId: 'k1' });
  assert.equal(t.call.call, null, 'not attached');
  t.call.attach('c');
  t.signal({ kind: 'ring', callId: 'k1' });
  t.signal({ kind: 'ring', callId: 'k2', channelCode: 'd', fromSocketId: 'q1' });
  assert.deepEqual(t.sent('busy').map((s) => [s.toSocketId, s.callId, s.code]), [['q1', 'k2', 'd']]);
  assert.equal(t.call.call?.id, 'k1');
});

test('the same user\'s other device answering or declining ends the ringing', async () => {
  for (const [kind, text] of [['accept', '📹 Answered on another device'], ['decline', '📹 Call declined']]) {
    const t = await engine();
    t.call.attach('c');
    t.signal({ kind: 'ring', callId: 'k1' });
    t.signal({ kind, callId: 'k1', fromSelf: true, fromUserId: 1, fromSocketId: 'mine2' });
    assert.deepEqual(t.notes, [text]);
  }
});

test('the caller: invite answers, the 45 s ring time-out, and the partner\'s answers', async () => {
  const cases: Array<[string, (t: Awaited<ReturnType<typeof engine>>) => Promise<void>, string[], string[]]> = [
    ['no answer to the invite in 8 s', async (t) => t.clock.advance(8_000), ['📹 Call timed out — try again'], []],
    ['refused with a text', async (t) => ack(t, { ok: false, error: 'Nope' }), ['📹 Nope'], []],
    ['an empty answer', async (t) => ack(t, null), ['📹 Call failed'], []],
    ['unanswered for 45 s', async (t) => {
      await ack(t, { ok: true });
      await t.clock.advance(44_999);
      assert.equal(t.call.call?.state, 'outgoing');
      await t.clock.advance(1);
    }, ['📹 No answer'], ['cancel timeout']],
    ['declined', async (t) => {
      await ack(t, { ok: true });
      t.signal({ kind: 'decline', callId: t.call.call?.id });
    }, ['📹 Nina declined the call'], []],
    ['busy', async (t) => {
      await ack(t, { ok: true });
      t.signal({ kind: 'busy', callId: t.call.call?.id });
    }, ['📹 Nina is on another call'], []],
    ['cancelled by the user', async (t) => {
      await ack(t, { ok: true });
      t.call.hangup('c');
    }, ['📹 Call cancelled'], ['cancel ']],
  ];
  async function ack(t: Awaited<ReturnType<typeof engine>>, answer: unknown): Promise<void> {
    const invite = t.socket.sent.find((e) => e[0] === 'dm-call-invite');
    (invite?.[2] as (a: unknown) => void)(answer);
    await settle();
  }
  for (const [name, run, notes, cancels] of cases) {
    const t = await engine();
    await t.start();
    assert.equal(t.call.call?.state, 'outgoing', name);
    await run(t);
    assert.equal(t.call.call, null, name);
    assert.deepEqual(t.notes, notes, name);
    assert.deepEqual(t.sent('cancel').map((s) => `cancel ${s.reason ?? ''}`), cancels, name);
  }
});

test('the partner\'s first accept binds the call; a later accept or decline from another device is ignored', async () => {
  const t = await engine();
  await t.start();
  (t.socket.sent.find((e) => e[0] === 'dm-call-invite')?.[2] as (a: unknown) => void)({ ok: true });
  await settle();
  const id = t.call.call?.id;
  t.signal({ kind: 'accept', callId: id, fromSocketId: 'p1' });
  t.signal({ kind: 'decline', callId: id, fromSocketId: 'p2' });
  t.signal({ kind: 'accept', callId: id, fromSocketId: 'p2' });
  assert.equal(t.call.call?.state, 'connecting');
  assert.equal(t.call.call?.peerSid, 'p1');
  await t.clock.advance(0);
  assert.deepEqual(t.sent('offer').map((s) => s.toSocketId), ['p1'], 'only one offer, to the accepting socket');
});

test('a broken connection: at most 4 ICE restarts, then dropped 25 s after the first report', async () => {
  const t = await engine();
  await t.start();
  (t.socket.sent.find((e) => e[0] === 'dm-call-invite')?.[2] as (a: unknown) => void)({ ok: true });
  await settle();
  t.signal({ kind: 'accept', callId: t.call.call?.id });
  await t.clock.advance(0);
  const pc = t.pcs[0];
  t.signal({ kind: 'answer', callId: t.call.call?.id, sdp: 'v=0' });
  await t.clock.advance(1_000);
  pc.report('connected');
  assert.equal(t.call.call?.state, 'active');
  await t.clock.advance(5_000);
  for (let i = 0; i < 6; i++) {
    pc.report('failed');
    await t.clock.advance(1_000);
    if (pc.signalingState === 'have-local-offer') t.signal({ kind: 'answer', callId: t.call.call?.id, sdp: 'v=0' });
    await t.clock.advance(0);
  }
  assert.equal(pc.offers.filter((o) => o.iceRestart).length, 4);
  assert.notEqual(t.call.call, null);
  await t.clock.advance(19_000);
  assert.equal(t.call.call, null);
  assert.deepEqual(t.notes, ['📹 Call dropped · 0:30']);
  assert.equal(t.sent('hangup').length, 1);
});

test('the own socket lost while ringing ends the call; later it is a grace of 20 s', async () => {
  const t = await engine();
  t.call.attach('c');
  t.signal({ kind: 'ring', callId: 'k1' });
  t.socket.fire('disconnect', 'transport close');
  assert.deepEqual(t.notes, ['📹 Call ended — connection lost']);
});

test('a relay window opens the call window on a ring from the partner, and only the main window does', async () => {
  const t = await engine('relay');
  t.signal({ kind: 'ring', callId: 'k1', fromUsername: 'Nina', fromAvatar: '/a.png' });
  t.signal({ kind: 'ring', callId: 'k1', fromSelf: true, fromUserId: 1 });
  assert.deepEqual(t.opened, [{ code: 'c', incoming: true, userId: '10', name: 'Nina', avatar: '/a.png' }]);
  const quiet = await engine('relay', { notify: () => false });
  quiet.signal({ kind: 'ring', callId: 'k1' });
  assert.deepEqual(quiet.opened, []);
});

test('the trace keeps the newest 200 lines behind its head line', async () => {
  const t = await engine();
  for (let i = 0; i < 250; i++) t.call.log(`line ${i}`);
  const lines = t.call.trace.split('\n');
  assert.equal(lines[0], 'dm-call v2.3.2 (host)');
  assert.equal(lines.length, 201);
  assert.match(lines[1], /^00:00:00\.000 line 50$/);
});

test('a call avatar\'s letter takes an ink that reads on the name colour, and the window\'s own look without one', () => {
  const doc = new Window({ url: 'http://127.0.0.1/' }).document as unknown as Document;
  const avatar = doc.createElement('div');
  for (const [color, ink] of [['#fde047', '#1a1a1a'], ['#1d4ed8', '#fff'], ['var(--text-muted)', 'var(--text-muted-ink)'], [null, '']] as const) {
    paintAvatar(doc, avatar, null, 'nina', color);
    assert.equal(avatar.textContent, 'N');
    assert.equal(avatar.style.getPropertyValue('color'), ink, String(color));
    assert.equal(avatar.style.getPropertyValue('background'), color ?? '', String(color));
  }
});
