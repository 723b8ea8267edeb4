// Remote control: the input rules (the allow-list and clamps, the picture's letterbox, the pace),
// the request's states with fake time, the prompt's countdown and the one prompt among windows,
// and the controlled side with a fake connection: the offer held while the picker is open, the
// picker refused, trust, the stop keys and the one-at-a-time injection.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { emitAck } from '../../../web/src/net/emit-ack.ts';
import { Controlled, type ControlledDeps } from '../../../web/src/remote/controlled.ts';
import { Prompts, type PromptNote } from '../../../web/src/remote/prompt.ts';
import { RequestFlow } from '../../../web/src/remote/request-flow.ts';
import {
  buttonName, InputRateLimit, isStopChord, keepsPrompt, pictureFraction, requestSeconds, toRemoteEvent,
} from '../../../web/src/remote/remote-rules.ts';
import { showRoomCard } from '../../../web/src/remote/remote-views.ts';
import type { RemoteInputEvent } from '../../../web/src/shell/commands.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket } from './support/fake-socket.ts';

const SCREEN = { width: 1440, height: 900 };

test('toRemoteEvent: only the six kinds, positions clamped to the picture and scaled to the screen', () => {
  const cases: Array<[unknown, RemoteInputEvent | null]> = [
    [{ t: 'move', x: 0.5, y: 0.25 }, { kind: 'move', x: 720, y: 225 }],
    [{ t: 'down', x: 0, y: 1, button: 'right' }, { kind: 'down', x: 0, y: 900, button: 'right' }],
    [{ t: 'up', x: 1, y: 0, button: 'left' }, { kind: 'up', x: 1440, y: 0, button: 'left' }],
    [{ t: 'move', x: -3, y: 7 }, { kind: 'move', x: 0, y: 900 }],
    [{ t: 'move', x: Number.NaN, y: 0.5 }, { kind: 'move' }],
    [{ t: 'move', x: '0.5', y: 0.5 }, { kind: 'move' }],
    [{ t: 'down', x: 0.1, y: 0.1, button: 'back' }, { kind: 'down', x: 144, y: 90 }],
    [{ t: 'wheel', deltaY: -120 }, { kind: 'wheel', deltaY: -120 }],
    [{ t: 'wheel', deltaY: Number.POSITIVE_INFINITY }, { kind: 'wheel' }],
    [{ t: 'keydown', key: 'a' }, { kind: 'keydown', key: 'a' }],
    [{ t: 'keyup', key: 'Enter' }, { kind: 'keyup', key: 'Enter' }],
    [{ t: 'keydown', key: '' }, { kind: 'keydown' }],
    [{ t: 'keydown', key: 'x'.repeat(33) }, { kind: 'keydown' }],
    [{ t: 'click', x: 0.5, y: 0.5 }, null],
    [{ t: 'MOVE', x: 0.5, y: 0.5 }, null],
    [{ x: 0.5, y: 0.5 }, null],
    [['move', 0.5, 0.5], null],
    [null, null],
    ['move', null],
  ];
  for (const [message, expected] of cases) assert.deepEqual(toRemoteEvent(message, SCREEN), expected, JSON.stringify(message));
});

test('pictureFraction: the letterboxed picture, with the bars mapped to the nearest edge', () => {
  const box = { left: 100, top: 50, width: 800, height: 400 };
  const wide = { width: 1600, height: 800 }; // fills the box
  const square = { width: 400, height: 400 }; // shown 400x400 with 200px bars left and right
  const tall = { width: 800, height: 1600 }; // shown 200x400 with 300px bars
  const cases: Array<[{ width: number; height: number }, number, number, { x: number; y: number }]> = [
    [wide, 100, 50, { x: 0, y: 0 }],
    [wide, 500, 250, { x: 0.5, y: 0.5 }],
    [wide, 900, 450, { x: 1, y: 1 }],
    [square, 300, 250, { x: 0, y: 0.5 }],
    [square, 500, 150, { x: 0.5, y: 0.25 }],
    [square, 150, 250, { x: 0, y: 0.5 }],
    [square, 880, 250, { x: 1, y: 0.5 }],
    [tall, 500, 450, { x: 0.5, y: 1 }],
    [{ width: 0, height: 0 }, 300, 150, { x: 0.25, y: 0.25 }],
    [wide, 2000, -40, { x: 1, y: 0 }],
  ];
  for (const [picture, x, y, expected] of cases) assert.deepEqual(pictureFraction(box, picture, x, y), expected, `${picture.width}x${picture.height} at ${x},${y}`);
  assert.deepEqual(pictureFraction({ left: 0, top: 0, width: 0, height: 0 }, { width: 0, height: 0 }, 5, 5), { x: 1, y: 1 });
});

test('buttons, countdown seconds, the stop chord and which window keeps a prompt', () => {
  assert.deepEqual([0, 1, 2, 3, 4, -1].map(buttonName), ['left', 'middle', 'right', 'left', 'left', 'left']);
  assert.deepEqual([10_500, 30_000, 1_499, undefined, 'x', -5, 0].map(requestSeconds), [11, 30, 1, 30, 30, 30, 30]);
  const key = (k: string, mods: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean> & { code: string }>) => ({ key: k, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods });
  assert.equal(isStopChord(key('X', { ctrlKey: true, shiftKey: true })), true);
  // A Cyrillic layout types another letter on the X key.
  assert.equal(isStopChord(key('Ч', { ctrlKey: true, shiftKey: true, code: 'KeyX' })), true);
  assert.equal(isStopChord(key('Ч', { ctrlKey: true, shiftKey: true, code: 'Semicolon' })), false);
  assert.equal(isStopChord(key('x', { ctrlKey: true, shiftKey: true })), true);
  assert.equal(isStopChord(key('x', { ctrlKey: true })), false);
  assert.equal(isStopChord(key('X', { ctrlKey: true, shiftKey: true, altKey: true })), false);
  const cases: Array<[boolean, string, boolean, string, boolean]> = [
    [true, 'room-a', false, 'main', true],
    [false, 'main', true, 'room-a', false],
    [false, 'main', false, 'room-b', true],
    [false, 'room-b', false, 'main', false],
    [true, 'main', true, 'room-a', true],
  ];
  for (const [myCard, mine, theirCard, theirs, kept] of cases) {
    assert.equal(keepsPrompt({ card: myCard, label: mine }, { card: theirCard, label: theirs }), kept, `${mine} vs ${theirs}`);
  }
});

test('the input pace: pointer messages and presses each have their window; releases always pass', () => {
  const clock = new FakeClock();
  const limit = new InputRateLimit(clock, { pointer: 3, presses: 2, windowMs: 1000 });
  const take = (kinds: string[]) => kinds.map((k) => limit.take(k as RemoteInputEvent['kind']));
  assert.deepEqual(take(['move', 'move', 'wheel', 'move', 'down', 'up', 'keydown', 'keydown', 'keyup', 'down', 'up']),
    [true, true, true, false, true, true, true, false, true, false, true]);
  clock.time = 999;
  assert.deepEqual(take(['move', 'down']), [false, false]);
  clock.time = 1000;
  assert.deepEqual(take(['down', 'move', 'keydown', 'keydown', 'move']), [true, true, true, false, true]);
});

function dom() {
  const window = new Window({ url: 'http://127.0.0.1/', width: 1200, height: 800 });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = '<div id="room-float-messages-lobby"><div class="room-float-empty">No messages yet</div></div>';
  return { window, doc };
}

function requester({ connected = true, controlling = false } = {}) {
  const clock = new FakeClock();
  const { doc } = dom();
  const socket = new FakeSocket('http://server', {} as never);
  socket.connected = connected;
  const notices: string[] = [];
  const started: unknown[][] = [];
  const flow = new RequestFlow({
    connected: () => socket.connected,
    controlling: () => controlling,
    requestAck: (payload) => emitAck(socket, clock, 'remote-control-request', payload),
    notice: (message, kind) => notices.push(`${kind}: ${message}`),
    card: (code, title, sub) => showRoomCard(doc, clock, code, { title, sub }),
    startControlling: (...args) => started.push(args),
  });
  const cardText = () => doc.querySelector('.remote-control-inline-title')?.textContent ?? null;
  return { clock, doc, socket, notices, started, flow, cardText };
}

test('a request: refused locally while not connected, controlling or pending', async () => {
  const offline = requester({ connected: false });
  await offline.flow.request('lobby', 2, 'bob');
  assert.deepEqual(offline.notices, ['error: Not connected']);
  const busy = requester({ controlling: true });
  await busy.flow.request('lobby', 2, 'bob');
  assert.deepEqual(busy.notices, ['info: A remote control session is already open']);
  const twice = requester();
  void twice.flow.request('lobby', 2, 'bob');
  await twice.flow.request('lobby', 3, 'carol');
  assert.deepEqual(twice.notices, ['info: A remote control request is already pending']);
  assert.equal(twice.socket.events().filter((e) => e === 'remote-control-request').length, 1);
});

test('a request the server never acknowledges returns to idle after 8 s; a refusal shows its error', async () => {
  const r = requester();
  void r.flow.request('lobby', 2, 'bob');
  await r.clock.advance(7_999);
  assert.equal(r.flow.pendingControlTarget, 'bob');
  await r.clock.advance(1);
  assert.equal(r.flow.pendingControlTarget, null);
  assert.deepEqual(r.notices, ['error: No response from server']);
  const again = r.flow.request('lobby', 2, 'bob');
  r.socket.ack('remote-control-request')({ ok: false, error: 'Remote control is disabled on this server' });
  await again;
  const bare = r.flow.request('lobby', 2, 'bob');
  r.socket.ack('remote-control-request')({ ok: false });
  await bare;
  assert.deepEqual(r.notices.slice(1), ['error: Remote control is disabled on this server', 'error: Could not send remote control request']);
  assert.equal(r.flow.pendingControlTarget, null);
  assert.equal(r.cardText(), null);
});

test('the answers to a request: each ends the card and the pending state as the table says', async () => {
  const cases: Array<[string, unknown, string | null, string, boolean]> = [
    ['timed out', { from: { id: 2, username: 'Bobby' }, accepted: false, timedOut: true }, 'info: Bobby did not respond', 'Bobby did not respond', false],
    ['declined', { from: { id: 2, username: 'Bobby' }, accepted: false, timedOut: false }, 'info: Bobby declined the remote control request', 'Bobby declined', false],
    ['declined, no name', { accepted: false }, 'info: bob declined the remote control request', 'bob declined', false],
    ['accepted without a session', { from: { id: 2, username: 'Bobby' }, accepted: true }, 'error: Remote control with Bobby could not start', 'Remote control with Bobby could not start', false],
    ['accepted', { from: { id: 2, username: 'Bobby' }, accepted: true, sessionId: 'rc9' }, null, 'Bobby accepted — connecting…', true],
  ];
  for (const [what, answer, notice, card, starts] of cases) {
    const r = requester();
    const sent = r.flow.request('lobby', 2, 'bob');
    r.socket.ack('remote-control-request')({ ok: true });
    await sent;
    assert.equal(r.cardText(), 'Requesting remote control from bob…', what);
    assert.equal(r.doc.querySelector('.room-float-empty'), null, what);
    r.flow.response(answer);
    assert.equal(r.flow.pendingControlTarget, null, what);
    assert.deepEqual(r.notices, notice ? [notice] : [], what);
    assert.equal(r.cardText(), card, what);
    assert.deepEqual(r.started, starts ? [['rc9', 2, 'Bobby']] : [], what);
    await r.clock.advance(4_000);
    assert.equal(r.cardText(), null, `${what}: the card goes`);
    assert.equal(r.doc.querySelector('#room-float-messages-lobby > .room-float-empty .room-float-empty-title')?.textContent, 'No messages yet', `${what}: the empty room says so again`);
    // A second answer, with nothing pending, is dropped.
    r.flow.response({ from: { id: 2, username: 'Bobby' }, accepted: true, sessionId: 'rc10' });
    assert.equal(r.started.length, starts ? 1 : 0, what);
  }
});

test('a request from a window without the room\'s list is announced as a notice', async () => {
  const r = requester();
  const sent = r.flow.request('elsewhere', 2, 'bob');
  r.socket.ack('remote-control-request')({ ok: true });
  await sent;
  assert.deepEqual(r.notices, ['info: Remote control request sent to bob…']);
});

/** Windows of one user, each with its prompts, joined by a bus that reaches every window. */
function promptWindows(specs: Array<{ label: string; list: boolean }>) {
  const clock = new FakeClock();
  const responses: unknown[][] = [];
  const accepted: unknown[][] = [];
  const windows: Array<{ label: string; doc: Document; prompts: Prompts }> = [];
  const tell = (note: PromptNote) => clock.setTimeout(() => { for (const w of windows) w.prompts.note(note); }, 0);
  for (const { label, list } of specs) {
    const { doc } = dom();
    if (!list) doc.body.innerHTML = '';
    const prompts = new Prompts({
      doc, clock, label, tell,
      respond: (requestId, yes) => responses.push([label, requestId, yes]),
      busy: () => false,
      accept: (id, name) => accepted.push([label, id, name]),
    });
    windows.push({ label, doc, prompts });
  }
  const shown = () => windows.filter((w) => w.doc.querySelector('.remote-control-inline-card, .remote-control-request-modal')).map((w) => w.label);
  return { clock, responses, accepted, windows, shown };
}

const REQUEST = { requestId: 'rq1', from: { id: 7, username: 'alice' }, code: 'lobby', ttlMs: 10_500 };

test('the prompt counts down from the rounded lifetime and declines itself at 0', async () => {
  const { clock, responses, windows } = promptWindows([{ label: 'room-lobby', list: true }]);
  const { doc, prompts } = windows[0]!;
  prompts.request(REQUEST);
  const text = (cls: string) => doc.querySelector(`.remote-control-inline-${cls}`)?.textContent;
  assert.equal(text('title'), 'alice wants to control your screen');
  assert.equal(text('sub'), 'They’ll be able to move your mouse and type on your keyboard until you stop it.');
  assert.equal(text('countdown'), 'Auto-declining in 11s');
  await clock.advance(3_000);
  assert.equal(text('countdown'), 'Auto-declining in 8s');
  await clock.advance(7_999);
  assert.deepEqual(responses, []);
  await clock.advance(1);
  assert.deepEqual(responses, [['room-lobby', 'rq1', false]]);
  assert.equal(doc.querySelector('.remote-control-inline-card'), null);
  assert.equal(doc.querySelector('#room-float-messages-lobby > .room-float-empty .room-float-empty-title')?.textContent, 'No messages yet', 'the empty room says so again');
  await clock.advance(5_000);
  assert.equal(responses.length, 1);
});

test('a window without the room\'s list asks in a modal; a busy window declines at once', () => {
  const { windows, accepted, responses } = promptWindows([{ label: 'main', list: false }]);
  const { doc, prompts } = windows[0]!;
  prompts.request({ ...REQUEST, ttlMs: undefined, from: { id: 7, username: '<b>alice</b>' } });
  assert.equal(doc.querySelector('.remote-control-request-title')?.textContent, '<b>alice</b> wants to control your screen');
  assert.equal(doc.querySelector('.remote-control-request-title b'), null);
  assert.equal(doc.querySelector('.remote-control-request-countdown')?.textContent, 'Auto-declining in 30s');
  (doc.querySelector('.remote-control-accept-btn') as HTMLElement).click();
  assert.deepEqual(responses, [['main', 'rq1', true]]);
  assert.deepEqual(accepted, [['main', 7, '<b>alice</b>']]);
  assert.equal(doc.querySelector('.remote-control-request-modal'), null);

  const clock = new FakeClock();
  const { doc: busyDoc } = dom();
  const answers: unknown[][] = [];
  new Prompts({ doc: busyDoc, clock, label: 'main', tell: () => undefined, respond: (...a) => answers.push(a), busy: () => true, accept: () => undefined }).request(REQUEST);
  assert.deepEqual(answers, [['rq1', false]]);
  assert.equal(busyDoc.querySelector('.remote-control-inline-card'), null);
});

test('several windows: one prompt stays, and a decision there dismisses the rest without a second answer', async () => {
  const w = promptWindows([{ label: 'main', list: false }, { label: 'room-lobby', list: true }, { label: 'room-other', list: false }]);
  for (const win of w.windows) win.prompts.request(REQUEST);
  await w.clock.advance(0);
  assert.deepEqual(w.shown(), ['room-lobby']);
  (w.windows[1]!.doc.querySelector('.remote-control-decline-btn') as HTMLElement).click();
  await w.clock.advance(0);
  assert.deepEqual(w.shown(), []);
  await w.clock.advance(60_000);
  assert.deepEqual(w.responses, [['room-lobby', 'rq1', false]]);

  // A window that hears the request after another settled it shows nothing.
  const late = promptWindows([{ label: 'main', list: false }, { label: 'room-lobby', list: true }]);
  late.windows[0]!.prompts.request(REQUEST);
  await late.clock.advance(0);
  (late.windows[0]!.doc.querySelector('.remote-control-accept-btn') as HTMLElement).click();
  await late.clock.advance(0);
  late.windows[1]!.prompts.request(REQUEST);
  assert.deepEqual(late.shown(), []);
  assert.deepEqual(late.accepted, [['main', 7, 'alice']]);
});

// ----- the controlled side -----

class FakeTrack {
  stopped = false;
  private ended: Array<() => void> = [];
  constructor(readonly kind: string) {}
  stop() { this.stopped = true; }
  addEventListener(_type: string, fn: () => void) { this.ended.push(fn); }
  end() { for (const fn of this.ended) fn(); }
}

class FakeStream {
  readonly track = new FakeTrack('video');
  getTracks() { return [this.track]; }
  getVideoTracks() { return [this.track]; }
}

class FakeChannel {
  label = 'remote-input';
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  closed = false;
  close() { this.closed = true; }
  deliver(message: unknown) { this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) }); }
}

class FakeConnection {
  remote: unknown = null;
  tracks: unknown[] = [];
  localDescription: { toJSON(): unknown } | null = null;
  closed = false;
  candidates: unknown[] = [];
  onicecandidate: ((event: { candidate: unknown }) => void) | null = null;
  ondatachannel: ((event: { channel: FakeChannel }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  connectionState = 'new';
  /** The connection as the browser moves it. */
  becomes(state: string) {
    this.connectionState = state;
    this.onconnectionstatechange?.();
  }
  constructor(readonly failAnswer = false) {}
  async setRemoteDescription(offer: unknown) { this.remote = offer; }
  addTrack(track: unknown) { this.tracks.push(track); }
  async createAnswer() {
    if (this.failAnswer) throw new Error('bad offer');
    return { type: 'answer', sdp: 'answer-sdp' };
  }
  async setLocalDescription(answer: unknown) { this.localDescription = { toJSON: () => answer }; }
  async addIceCandidate(candidate: unknown) { this.candidates.push(candidate); }
  close() { this.closed = true; }
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

function controlledSide(overrides: Partial<ControlledDeps> = {}, { failAnswer = false } = {}) {
  const clock = new FakeClock();
  const { window, doc } = dom();
  const picker = deferred<MediaStream>();
  const stream = new FakeStream();
  const sent: Array<[string, Record<string, unknown>]> = [];
  const notices: string[] = [];
  const injected: RemoteInputEvent[] = [];
  const injections: Array<ReturnType<typeof deferred<null>>> = [];
  const connections: FakeConnection[] = [];
  const side = new Controlled({
    doc, clock,
    iceServers: [],
    createConnection: () => {
      const pc = new FakeConnection(failAnswer);
      connections.push(pc);
      return pc as unknown as RTCPeerConnection;
    },
    emit: (event, payload) => sent.push([event, payload]),
    notice: (message, kind) => notices.push(`${kind}: ${message}`),
    capture: () => picker.promise,
    accessibilityTrusted: async () => true,
    openAccessibilitySettings: () => undefined,
    inject: (event) => {
      injected.push(event);
      const d = deferred<null>();
      injections.push(d);
      return d.promise;
    },
    screen: () => SCREEN,
    ...overrides,
  });
  const grant = () => doc.querySelector('.remote-control-banner-grant');
  const banner = () => doc.querySelector('.remote-control-banner');
  const key = (type: 'keydown' | 'keyup', init: KeyboardEventInit) => doc.dispatchEvent(new window.KeyboardEvent(type, init) as unknown as Event);
  /** The data channel the controller opened, once the offer was answered. */
  const channel = () => {
    const dc = new FakeChannel();
    connections.at(-1)!.ondatachannel?.({ channel: dc });
    return dc;
  };
  return { clock, doc, side, picker, stream, sent, notices, injected, injections, connections, grant, banner, key, channel };
}

const OFFER = { sessionId: 'rc1', offer: { type: 'offer', sdp: 'offer-sdp' }, from: { id: 7 } };

test('an offer that arrives while the screen picker is open is held and answered once the capture is chosen', async () => {
  const c = controlledSide();
  void c.side.start(7, 'alice');
  assert.equal(c.side.active, true);
  await c.side.offer(OFFER);
  assert.equal(c.connections.length, 0);
  c.picker.resolve(c.stream as unknown as MediaStream);
  await settle();
  await settle();
  assert.equal(c.connections.length, 1);
  assert.deepEqual(c.connections[0]!.remote, OFFER.offer);
  assert.deepEqual(c.connections[0]!.tracks, [c.stream.track]);
  assert.deepEqual(c.sent, [['remote-answer', { sessionId: 'rc1', answer: { type: 'answer', sdp: 'answer-sdp' } }]]);
  assert.equal(c.side.sessionId, 'rc1');
  assert.equal(c.doc.querySelector('.remote-control-banner-text')?.textContent, 'Being controlled by alice');
  assert.equal(c.grant(), null);
  // A second offer, or one from someone else, changes nothing.
  await c.side.offer({ ...OFFER, sessionId: 'rc2' });
  assert.equal(c.connections.length, 1);
});

test('an offer only from the expected controller, once the capture is there', async () => {
  const c = controlledSide();
  void c.side.start(7, 'alice');
  await c.side.offer({ ...OFFER, from: { id: 8 } });
  await c.side.offer({ ...OFFER, from: undefined });
  c.picker.resolve(c.stream as unknown as MediaStream);
  await settle();
  assert.equal(c.connections.length, 0);
  await c.side.offer({ ...OFFER, from: { id: '7' } });
  assert.equal(c.connections.length, 1);
  assert.equal(c.sent[0]![0], 'remote-answer');
});

test('refusing the picker ends the session and tells the controller, whether its offer came before or after', async () => {
  const before = controlledSide();
  const started = before.side.start(7, 'alice');
  await before.side.offer(OFFER);
  before.picker.reject(new Error('NotAllowedError'));
  await started;
  assert.equal(before.side.active, false);
  assert.deepEqual(before.notices, ['error: Screen capture was not granted — remote control canceled']);
  assert.deepEqual(before.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
  assert.equal(before.banner(), null);

  const after = controlledSide();
  const next = after.side.start(7, 'alice');
  after.picker.reject(new Error('NotAllowedError'));
  await next;
  assert.deepEqual(after.sent, []);
  await after.side.offer({ ...OFFER, from: { id: 8 } });
  assert.deepEqual(after.sent, []);
  await after.side.offer(OFFER);
  assert.deepEqual(after.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
  assert.equal(after.connections.length, 0);
});

test('trust: an error from the shell counts as not trusted; no shell counts as trusted', async () => {
  const cases: Array<[string, Partial<ControlledDeps>, boolean]> = [
    ['trusted', { accessibilityTrusted: async () => true }, false],
    ['not trusted', { accessibilityTrusted: async () => false }, true],
    ['an error', { accessibilityTrusted: async () => { throw new Error('no'); } }, true],
    ['no shell', { accessibilityTrusted: null }, false],
  ];
  for (const [what, deps, grant] of cases) {
    const c = controlledSide(deps);
    const started = c.side.start(7, 'alice');
    c.picker.resolve(c.stream as unknown as MediaStream);
    await started;
    assert.equal(c.grant() !== null, grant, what);
    assert.equal(c.notices.some((n) => n.includes('needs Accessibility access')), grant, what);
    assert.equal(c.doc.querySelector('.remote-control-banner-stop')?.textContent, 'Stop', what);
  }
});

async function live(overrides: Partial<ControlledDeps> = {}) {
  const c = controlledSide(overrides);
  const started = c.side.start(7, 'alice');
  c.picker.resolve(c.stream as unknown as MediaStream);
  await started;
  await c.side.offer(OFFER);
  c.sent.length = 0;
  return { ...c, dc: c.channel() };
}

test('input is checked, handed to the shell one call at a time, and a waiting move gives way to a newer one', async () => {
  const c = await live();
  c.dc.deliver({ t: 'down', x: 0.5, y: 0.5, button: 'left' });
  c.dc.deliver({ t: 'move', x: 0.1, y: 0.1 });
  c.dc.deliver('{not json');
  c.dc.deliver({ t: 'exec', cmd: 'rm' });
  c.dc.deliver({ t: 'move', x: 2, y: -1 });
  c.dc.deliver({ t: 'up', x: 0.5, y: 0.5, button: 'left' });
  assert.deepEqual(c.injected, [{ kind: 'down', x: 720, y: 450, button: 'left' }]);
  c.injections[0]!.resolve(null);
  await settle();
  assert.deepEqual(c.injected.slice(1), [{ kind: 'move', x: 1440, y: 0 }]);
  c.injections[1]!.reject(new Error('XTest failed'));
  await settle();
  assert.deepEqual(c.injected.slice(2), [{ kind: 'up', x: 720, y: 450, button: 'left' }]);
});

test('Stop ends the session at once: what waits is dropped and nothing more reaches the shell', async () => {
  const c = await live();
  c.dc.deliver({ t: 'keydown', key: 'a' });
  c.dc.deliver({ t: 'keyup', key: 'a' });
  (c.doc.querySelector('.remote-control-banner-stop') as HTMLElement).click();
  assert.deepEqual(c.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
  assert.equal(c.banner(), null);
  assert.equal(c.stream.track.stopped, true);
  assert.equal(c.connections[0]!.closed, true);
  c.injections[0]!.resolve(null);
  c.dc.deliver({ t: 'keydown', key: 'b' });
  await settle();
  assert.deepEqual(c.injected, [{ kind: 'keydown', key: 'a' }]);
});

test('the local stop keys: Escape held, or the chord; a tapped Escape does not stop', async () => {
  const tapped = await live();
  tapped.key('keydown', { key: 'Escape' });
  await tapped.clock.advance(100);
  tapped.key('keyup', { key: 'Escape' });
  await tapped.clock.advance(5_000);
  assert.equal(tapped.side.active, true);

  const held = await live();
  held.key('keydown', { key: 'Escape' });
  held.key('keydown', { key: 'Escape', repeat: true });
  await held.clock.advance(999);
  assert.equal(held.side.active, true);
  await held.clock.advance(1);
  assert.equal(held.side.active, false);
  assert.deepEqual(held.sent, [['remote-control-end', { sessionId: 'rc1' }]]);

  const chord = await live();
  chord.key('keydown', { key: 'X', ctrlKey: true, shiftKey: true });
  assert.equal(chord.side.active, false);
  assert.deepEqual(chord.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
});

test('the shell holds the session from its banner to its end, and its stop keys end it from any program', async () => {
  const stopKeys = new Set<() => void>();
  const shellCalls: string[] = [];
  const withShell = {
    shellSession: { start: async () => { shellCalls.push('start'); return true; }, end: () => shellCalls.push('end') },
    listenStopKeys: (handler: () => void) => {
      stopKeys.add(handler);
      return () => stopKeys.delete(handler);
    },
  };
  const c = await live(withShell);
  assert.deepEqual(shellCalls, ['start']);
  for (const handler of stopKeys) handler();
  assert.equal(c.side.active, false);
  assert.deepEqual(c.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
  assert.deepEqual(shellCalls, ['start', 'end']);
  assert.equal(stopKeys.size, 0, 'the listener goes with the session');

  // Every way a session ends tells the shell once; a refused picker never told it anything.
  const ends: Array<[string, (c: Awaited<ReturnType<typeof live>>) => void]> = [
    ['Stop', (s) => (s.doc.querySelector('.remote-control-banner-stop') as HTMLElement | null)?.click()],
    ['the controller\'s end', (s) => s.side.ended('rc1')],
    ['the capture ending', (s) => s.stream.track.end()],
    ['the connection failing', (s) => s.connections[0]!.becomes('failed')],
    ['the input channel closing', (s) => s.dc.onclose?.()],
  ];
  for (const [what, end] of ends) {
    shellCalls.length = 0;
    const s = await live(withShell);
    end(s);
    end(s);
    assert.equal(s.side.active, false, what);
    assert.deepEqual(shellCalls, ['start', 'end'], what);
  }
  shellCalls.length = 0;
  const refused = controlledSide(withShell);
  const started = refused.side.start(7, 'alice');
  refused.picker.reject(new Error('NotAllowedError'));
  await started;
  assert.deepEqual(shellCalls, []);
});

test('a lost connection ends the session with a notice and tells the controller', async () => {
  const c = await live();
  c.connections[0]!.becomes('disconnected');
  assert.equal(c.side.active, true, 'a connection that may come back keeps the session');
  c.connections[0]!.becomes('failed');
  assert.equal(c.side.active, false);
  assert.deepEqual(c.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
  assert.deepEqual(c.notices, ['info: Remote control session ended']);
});

test('the pace limit drops presses beyond it, never releases, and moves do not use up the presses', async () => {
  const c = await live();
  for (let i = 0; i < 100; i++) c.dc.deliver({ t: 'move', x: 0.5, y: 0.5 });
  for (let i = 0; i < 40; i++) c.dc.deliver({ t: 'keydown', key: 'a' });
  c.dc.deliver({ t: 'keyup', key: 'a' });
  for (let i = 0; i < 100; i++) {
    c.injections.at(-1)!.resolve(null);
    await settle();
  }
  assert.equal(c.injected.filter((e) => e.kind === 'keydown').length, 30);
  assert.equal(c.injected.filter((e) => e.kind === 'move').length, 2, 'the first move, then the newest of those that waited');
  assert.equal(c.injected.at(-1)?.kind, 'keyup');
});

test('the end of the session: the controller\'s end, the capture ending, a failed answer; candidates only for the session', async () => {
  const byController = await live();
  assert.equal(byController.side.ended('rc2'), false);
  byController.side.candidate({ sessionId: 'rc2', candidate: { candidate: 'x' } });
  byController.side.candidate({ sessionId: 'rc1', candidate: { candidate: 'y' } });
  await settle();
  assert.deepEqual(byController.connections[0]!.candidates, [{ candidate: 'y' }]);
  assert.equal(byController.side.ended('rc1'), true);
  assert.deepEqual(byController.notices, ['info: Remote control session ended']);
  assert.deepEqual(byController.sent, []);

  const captureEnds = await live();
  captureEnds.stream.track.end();
  assert.equal(captureEnds.side.active, false);
  assert.deepEqual(captureEnds.sent, [['remote-control-end', { sessionId: 'rc1' }]]);

  const c = controlledSide({}, { failAnswer: true });
  const started = c.side.start(7, 'alice');
  c.picker.resolve(c.stream as unknown as MediaStream);
  await started;
  const warn = console.warn;
  const warned: unknown[] = [];
  console.warn = (...args: unknown[]) => warned.push(args[0]);
  try {
    await c.side.offer(OFFER);
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(warned, ['[RemoteControl] answer failed:']);
  assert.equal(c.side.active, false);
  assert.deepEqual(c.sent, [['remote-control-end', { sessionId: 'rc1' }]]);
});

test('without a shell the picture is shared but no input is injected', async () => {
  const c = await live({ inject: null });
  c.dc.deliver({ t: 'move', x: 0.5, y: 0.5 });
  assert.equal(c.side.active, true);
  assert.deepEqual(c.injected, []);
});
