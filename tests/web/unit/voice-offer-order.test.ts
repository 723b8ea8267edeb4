// The order of the mesh's negotiation: a newcomer's connection to the mic owner is made and comes
// up before its other connections are even made, whatever order the server lists the members in,
// and they wait for it only so long; offers that arrive together are answered one at a time, and
// one that hangs holds the next back only so long. A member's microphone senders send only while
// it holds the microphone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RoomSocket } from '../../../web/src/net/room-socket.ts';
import { socketOptions } from '../../../web/src/net/realtime.ts';
import { IceServerCache } from '../../../web/src/voice/ice-servers.ts';
import { OFFER_TURN_MAX_MS, OWNER_FIRST_MAX_MS, VOICE_ICE_POLICY } from '../../../web/src/voice/voice-rules.ts';
import { RoomVoice } from '../../../web/src/voice/room-voice.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket, fakePort } from './support/fake-socket.ts';
import { FakeStream, FakeTrack } from './support/fake-media.ts';
import { memoryStorage } from './support/memory-storage.ts';

/**
 * A sender whose parameters start as the engine's: one encoding, sending; or, as the app's own
 * engine has them (`late`), none until the connection's first local description.
 */
class FakeSender {
  encodings: RTCRtpEncodingParameters[];
  constructor(public track: unknown, late = false) {
    this.encodings = late ? [] : [{ active: true }];
  }
  described(): void {
    if (!this.encodings.length) this.encodings = [{ active: true }];
  }
  async replaceTrack(track: unknown): Promise<void> {
    this.track = track;
  }
  getParameters(): { encodings: RTCRtpEncodingParameters[] } {
    return { encodings: this.encodings.map((e) => ({ ...e })) };
  }
  async setParameters(params: { encodings: RTCRtpEncodingParameters[] }): Promise<void> {
    // Engines refuse a change in the number of encodings.
    if (params.encodings.length !== this.encodings.length) throw new Error('InvalidModificationError: Read-only field modified in setParameters().');
    this.encodings = params.encodings;
  }
}

/** A peer connection that only negotiates: its offers are numbered in the order they were made. */
class FakeConnection {
  signalingState = 'stable';
  connectionState = 'new';
  localDescription: { type: string; sdp: string } | null = null;
  remoteDescription: { type: string; sdp: string } | null = null;
  ontrack = null;
  onicecandidate = null;
  onconnectionstatechange: (() => void) | null = null;
  /** While set, the descriptions wait for it: a negotiation in flight, or one that hangs. */
  hold: Promise<void> | null = null;
  /** Candidates added, each with whether the remote description and the local answer were set by then. */
  readonly candidates: Array<{ candidate: unknown; described: boolean; answered: boolean }> = [];
  private readonly senders: FakeSender[] = [];
  constructor(private readonly offers: string[], private readonly label: () => string, private readonly lateEncodings = false) {}
  addTrack(track: unknown): unknown {
    const sender = new FakeSender(track, this.lateEncodings);
    this.senders.push(sender);
    return sender;
  }
  getSenders(): FakeSender[] {
    return this.senders;
  }
  getReceivers(): unknown[] {
    return [];
  }
  async createOffer(): Promise<{ type: string; sdp: string }> {
    this.offers.push(this.label());
    return { type: 'offer', sdp: 'v=0' };
  }
  async createAnswer(): Promise<{ type: string; sdp: string }> {
    return { type: 'answer', sdp: 'v=0' };
  }
  async setLocalDescription(description: { type: string; sdp: string }): Promise<void> {
    if (this.hold) await this.hold;
    this.localDescription = description;
    this.signalingState = description.type === 'offer' ? 'have-local-offer' : 'stable';
    for (const sender of this.senders) sender.described();
  }
  async setRemoteDescription(description: { type: string; sdp: string }): Promise<void> {
    if (this.hold) await this.hold;
    this.remoteDescription = description;
    this.signalingState = description.type === 'answer' ? 'stable' : 'have-remote-offer';
  }
  async addIceCandidate(candidate: unknown): Promise<void> {
    this.candidates.push({ candidate, described: this.remoteDescription !== null, answered: this.localDescription?.type === 'answer' });
  }
  close(): void {
    this.signalingState = 'closed';
  }
  /** The engine reaching a connection state. */
  reach(state: string): void {
    this.connectionState = state;
    this.onconnectionstatechange?.();
  }
}

/** A promise a test lets through when it chooses. */
function gate(): { wait: Promise<void>; open: () => void } {
  let open = (): void => {};
  const wait = new Promise<void>((resolve) => {
    open = resolve;
  });
  return { wait, open };
}

const CODE = 'room1';
const ME = 7;

/** A camera's picture: a video track, as a capture of the camera gives it. */
class FakeVideoTrack extends FakeTrack {
  override readonly kind = 'video' as 'audio';
}

/** Devices whose camera and microphone capture fake tracks. */
const fakeDevices = () => ({
  getUserMedia: async (constraints: MediaStreamConstraints) => {
    if (!constraints.video) return new FakeStream([new FakeTrack()]);
    const track = new FakeVideoTrack();
    return Object.assign(new FakeStream([track]), { getAudioTracks: () => [], getVideoTracks: () => [track] });
  },
}) as unknown as MediaDevices;

function session(ice: IceServerCache, clock: FakeClock, connection: () => FakeConnection) {
  const raw = new FakeSocket('http://127.0.0.1:1', socketOptions('t', 's'));
  raw.connected = true;
  const voice = new RoomVoice({
    socket: new RoomSocket(fakePort(raw, clock), CODE),
    clock,
    doc: Object.assign(new EventTarget(), { getElementById: () => null }) as unknown as Document,
    storage: memoryStorage(),
    ice,
    media: fakeDevices,
    createAudioContext: () => null,
    createConnection: () => connection() as unknown as RTCPeerConnection,
  });
  voice.localUserId = ME;
  const sent = (event: string) => raw.sent.filter(([name]) => name === event).map(([, payload]) => payload);
  return { voice, raw, sent };
}

test('a newcomer makes and sends its offer to the mic owner first, then to the others once that connection is up, and tells the server it is ready for the owner', async (t) => {
  const cases: Array<[string, number[], number | null, number[]]> = [
    ['owner listed last', [11, 12, 13], 13, [13, 11, 12]],
    ['owner listed in the middle', [11, 12, 13], 12, [12, 11, 13]],
    ['owner alone', [13], 13, [13]],
    ['no owner: the server\'s order', [11, 12, 13], null, [11, 12, 13]],
  ];
  for (const [name, members, owner, order] of cases) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      const ice = new IceServerCache({ clock, hasToken: () => false, get: async () => ({ ok: false, status: 0, data: null }) }, VOICE_ICE_POLICY);
      const offers: string[] = [];
      let made = 0;
      let madeWhenOwnerOffered = 0;
      const connections: FakeConnection[] = [];
      const { voice, raw, sent } = session(ice, clock, () => {
        const index = made++;
        const connection = new FakeConnection(offers, () => String(index));
        connections.push(connection);
        if (index === 0) {
          const set = connection.setLocalDescription.bind(connection);
          connection.setLocalDescription = (description) => {
            madeWhenOwnerOffered = made;
            return set(description);
          };
        }
        return connection;
      });
      assert.equal(await voice.join(CODE), true);
      raw.fire('voice-existing-users', { code: CODE, users: members.map((id) => ({ id, username: `u${id}` })), micOwnerId: owner, voiceBitrate: 0 });
      await settle();
      const targets = () => sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId);
      if (owner !== null) {
        assert.deepEqual(targets(), [owner], 'the other offers went out before the owner\'s connection was up');
        assert.equal(made, 1);
        connections[0].reach('connecting');
        await settle();
        assert.deepEqual(targets(), [owner]);
        connections[0].reach('connected');
        await settle();
      }
      assert.deepEqual(targets(), order);
      assert.deepEqual(offers, order.map((_, i) => String(i)), 'the offers were not made in the order of the connections');
      assert.deepEqual(sent('voice-peer-ready'), owner === null ? [] : [{ code: CODE, targetUserId: owner }]);
      if (owner !== null) assert.equal(madeWhenOwnerOffered, 1, 'other connections were made before the owner\'s offer went out');
      voice.dispose();
    });
  }
});

/** A joined session whose first connection holds its descriptions until `release`; `made` counts connections. */
async function joinedWithFirstHeld() {
  const clock = new FakeClock();
  const ice = new IceServerCache({ clock, hasToken: () => false, get: async () => ({ ok: false, status: 0, data: null }) }, VOICE_ICE_POLICY);
  const held = gate();
  const connections: FakeConnection[] = [];
  const { voice, raw, sent } = session(ice, clock, () => {
    const connection = new FakeConnection([], () => '');
    if (connections.push(connection) === 1) connection.hold = held.wait;
    return connection;
  });
  assert.equal(await voice.join(CODE), true);
  return { clock, voice, raw, sent, connections, made: () => connections.length, release: held.open };
}

test('while the owner\'s offer is in flight, a member who leaves gets no connection, and leaving voice stops the rest', async (t) => {
  const cases: Array<[string, (raw: FakeSocket, voice: RoomVoice) => void, number[], number]> = [
    ['nothing happens meanwhile', () => {}, [13, 11, 12], 3],
    ['member 12 leaves', (raw) => raw.fire('voice-user-left', { code: CODE, user: { id: 12 } }), [13, 11], 2],
    ['the newcomer leaves voice', (_raw, voice) => voice.leave({}), [], 1],
  ];
  for (const [name, meanwhile, offered, count] of cases) {
    await t.test(name, async () => {
      const { voice, raw, sent, connections, made, release } = await joinedWithFirstHeld();
      raw.fire('voice-existing-users', { code: CODE, users: [11, 12, 13].map((id) => ({ id, username: `u${id}` })), micOwnerId: 13, voiceBitrate: 0 });
      await settle();
      assert.equal(made(), 1);
      meanwhile(raw, voice);
      release();
      await settle();
      connections[0].reach('connected');
      await settle();
      assert.deepEqual(sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId), offered);
      assert.equal(made(), count);
      voice.dispose();
    });
  }
});

test('the other connections wait for the owner\'s only until it fails, the owner leaves, or a second has passed', async (t) => {
  const cases: Array<[string, (raw: FakeSocket, clock: FakeClock, owner: FakeConnection) => Promise<void>]> = [
    ['it fails', async (_raw, _clock, owner) => owner.reach('failed')],
    ['the owner leaves voice', async (raw) => raw.fire('voice-user-left', { code: CODE, user: { id: 13 } })],
    ['it is still connecting a second later', async (_raw, clock, owner) => {
      owner.reach('connecting');
      await clock.advance(OWNER_FIRST_MAX_MS - 1);
      assert.equal(owner.connectionState, 'connecting');
      await clock.advance(1);
    }],
  ];
  for (const [name, meanwhile] of cases) {
    await t.test(name, async () => {
      const { clock, voice, raw, sent, connections, release } = await joinedWithFirstHeld();
      release();
      raw.fire('voice-existing-users', { code: CODE, users: [11, 12, 13].map((id) => ({ id, username: `u${id}` })), micOwnerId: 13, voiceBitrate: 0 });
      await settle();
      const others = () => sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId).filter((id) => id !== 13);
      assert.deepEqual(others(), []);
      await meanwhile(raw, clock, connections[0]);
      await settle();
      assert.deepEqual(others(), [11, 12]);
      voice.dispose();
    });
  }
});

test('offers that arrive together are answered one at a time, in order; one that hangs holds the next back for a second at most', async () => {
  const { clock, voice, raw, sent, connections, made, release } = await joinedWithFirstHeld();
  raw.fire('voice-existing-users', { code: CODE, users: [], micOwnerId: null, voiceBitrate: 0 });
  for (const id of [11, 12, 14]) raw.fire('voice-user-joined', { code: CODE, user: { id, username: `u${id}` } });
  for (const id of [11, 12, 14]) {
    raw.fire('voice-offer', { code: CODE, from: { id }, offer: { type: 'offer', sdp: 'v=0' } });
    raw.fire('voice-ice-candidate', { code: CODE, from: { id }, candidate: { candidate: `c${id}` } });
  }
  const answered = () => sent('voice-answer').map((p) => (p as { targetUserId: number }).targetUserId);
  // Each connection is made as its offer arrives, so the candidates that follow are kept for it.
  assert.equal(made(), 3);
  await clock.advance(OFFER_TURN_MAX_MS - 1);
  assert.deepEqual(answered(), [], 'the next offer was answered while the first was still being answered');
  assert.deepEqual(connections.map((c) => c.remoteDescription !== null), [false, false, false]);
  await clock.advance(1);
  assert.deepEqual(answered(), [12, 14]);
  release();
  await settle();
  assert.deepEqual(answered(), [12, 14, 11], 'the late answer still goes out');
  // They are added once the answer is made: it does not need them.
  assert.deepEqual(connections.map((c) => c.candidates), [11, 12, 14].map((id) => [{ candidate: { candidate: `c${id}` }, described: true, answered: true }]), 'a candidate that came while its offer waited was lost');
  assert.equal(made(), 3);
  voice.dispose();
});

test('an offer that waited its turn is dropped when its sender left or connected anew meanwhile', async (t) => {
  const cases: Array<[string, (raw: FakeSocket) => void, number[], number]> = [
    ['12 leaves', (raw) => raw.fire('voice-user-left', { code: CODE, user: { id: 12 } }), [], 2],
    ['12 offers from a new connection', (raw) => raw.fire('voice-offer', { code: CODE, from: { id: 12 }, offer: { type: 'offer', sdp: 'v=0\r\no=- 2 2 IN IP4 127.0.0.1' } }), [12], 3],
  ];
  for (const [name, meanwhile, answered, connections] of cases) {
    await t.test(name, async () => {
      const { voice, raw, sent, made, release } = await joinedWithFirstHeld();
      raw.fire('voice-existing-users', { code: CODE, users: [], micOwnerId: null, voiceBitrate: 0 });
      for (const id of [11, 12]) raw.fire('voice-user-joined', { code: CODE, user: { id, username: `u${id}` } });
      raw.fire('voice-offer', { code: CODE, from: { id: 11 }, offer: { type: 'offer', sdp: 'v=0' } });
      raw.fire('voice-offer', { code: CODE, from: { id: 12 }, offer: { type: 'offer', sdp: 'v=0\r\no=- 1 2 IN IP4 127.0.0.1' } });
      await settle();
      meanwhile(raw);
      await settle();
      assert.equal(made(), connections);
      const answers = () => sent('voice-answer').filter((p) => (p as { targetUserId: number }).targetUserId === 12);
      assert.deepEqual(answers(), []);
      release();
      await settle();
      assert.deepEqual(answers().map((p) => (p as { targetUserId: number }).targetUserId), answered, 'a stale offer was answered');
      voice.dispose();
    });
  }
});

/** The two engines' ways with a new sender's encodings: from its creation, or once described. */
const ENGINES = [['an engine with encodings from the start', false], ['the app\'s engine, with encodings only once described', true]] as const;

/**
 * A member's voice whose connections behave as the engine does (`late`), and the refusals of
 * sender parameters it logs; the log is the console's again when the test ends.
 */
function engineSession(t: { after(fn: () => void): void }, late: boolean) {
  const clock = new FakeClock();
  const ice = new IceServerCache({ clock, hasToken: () => false, get: async () => ({ ok: false, status: 0, data: null }) }, VOICE_ICE_POLICY);
  const connections: FakeConnection[] = [];
  const warnings: unknown[][] = [];
  const warn = console.warn;
  console.warn = (...args: unknown[]) => warnings.push(args);
  const { voice, raw } = session(ice, clock, () => {
    const connection = new FakeConnection([], () => '', late);
    connections.push(connection);
    return connection;
  });
  t.after(() => {
    console.warn = warn;
    voice.dispose();
  });
  const refusals = () => warnings.filter((args) => String(args[0]).includes('not applied'));
  return { voice, raw, connections, refusals };
}

for (const [engine, late] of ENGINES) {
test(`the microphone senders send only while this member holds the microphone: closed as made, open on a claim, closed again when it is refused; the bitrate cap stays (${engine})`, async (t) => {
  const { voice, raw, connections, refusals } = engineSession(t, late);
  assert.equal(await voice.join(CODE), true);
  raw.fire('voice-existing-users', { code: CODE, users: [11, 12].map((id) => ({ id, username: `u${id}` })), micOwnerId: 11, voiceBitrate: 48 });
  await settle();
  connections[0]!.reach('connected');
  await settle();
  // A member who joins later offers; this member answers, and that connection's sender is closed too.
  raw.fire('voice-user-joined', { code: CODE, user: { id: 13, username: 'u13' } });
  raw.fire('voice-offer', { code: CODE, from: { id: 13, username: 'u13' }, offer: { type: 'offer', sdp: 'v=0' } });
  await settle();
  const encodings = () => connections.map((c) => c.getSenders().map((s) => s.encodings[0]));
  assert.deepEqual(encodings(), [[{ active: false, maxBitrate: 48000 }], [{ active: false, maxBitrate: 48000 }], [{ active: false, maxBitrate: 48000 }]]);
  raw.fire('mic-owner-change', { code: CODE, micOwnerId: null });
  await settle();
  assert.equal(voice.claimMicOwnership(), true);
  await settle();
  const all = (encoding: RTCRtpEncodingParameters) => [[encoding], [encoding], [encoding]];
  assert.deepEqual(encodings(), all({ active: true, maxBitrate: 48000 }));
  raw.fire('voice-bitrate-updated', { code: CODE, bitrate: 32 });
  await settle();
  assert.deepEqual(encodings(), all({ active: true, maxBitrate: 32000 }));
  raw.ack('mic-claim-ownership')({ ok: false, error: 'Mic is already in use' });
  await settle();
  assert.deepEqual(encodings(), all({ active: false, maxBitrate: 32000 }));
  assert.deepEqual(refusals(), []);
});
}

for (const [engine, late] of ENGINES) {
  test(`a camera turned on goes to a connected member under the camera's cap (${engine})`, async (t) => {
    const { voice, raw, connections, refusals } = engineSession(t, late);
    assert.equal(await voice.join(CODE), true);
    raw.fire('voice-existing-users', { code: CODE, users: [{ id: 11, username: 'u11' }], micOwnerId: 11, voiceBitrate: 48 });
    await settle();
    raw.fire('voice-answer', { code: CODE, from: { id: 11, username: 'u11' }, answer: { type: 'answer', sdp: 'v=0' } });
    connections[0]!.reach('connected');
    await settle();
    assert.equal(await voice.media.startWebcam(), true);
    await settle();
    const camera = connections[0]!.getSenders().find((sender) => (sender.track as FakeTrack).kind === ('video' as string));
    assert.deepEqual(camera?.encodings, [{ active: true, maxBitrate: 1_000_000 }]);
    assert.deepEqual(refusals(), []);
  });
}
