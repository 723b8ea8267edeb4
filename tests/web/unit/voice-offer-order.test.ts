// The order of a newcomer's offers: to the mic owner before anyone else, whatever order the server
// lists the members in, and to the others once the owner's connection has connected or failed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RoomSocket } from '../../../web/src/net/room-socket.ts';
import { socketOptions } from '../../../web/src/net/realtime.ts';
import { IceServerCache } from '../../../web/src/voice/ice-servers.ts';
import { VOICE_ICE_POLICY } from '../../../web/src/voice/voice-rules.ts';
import { RoomVoice } from '../../../web/src/voice/room-voice.ts';
import { OWNER_HEAD_START_MAX_MS } from '../../../web/src/voice/voice-mesh.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket, fakePort } from './support/fake-socket.ts';
import { FakeStream, FakeTrack } from './support/fake-media.ts';
import { memoryStorage } from './support/memory-storage.ts';

/** A peer connection that only negotiates: its offers are numbered in the order they were made. */
class FakeConnection {
  signalingState = 'stable';
  connectionState = 'new';
  localDescription: { type: string; sdp: string } | null = null;
  remoteDescription = null;
  ontrack = null;
  onicecandidate = null;
  onconnectionstatechange = null;
  private readonly senders: Array<{ track: unknown }> = [];
  constructor(private readonly offers: string[], private readonly label: () => string) {}
  addTrack(track: unknown): unknown {
    const sender = { track };
    this.senders.push(sender);
    return sender;
  }
  getSenders(): Array<{ track: unknown }> {
    return this.senders;
  }
  getReceivers(): unknown[] {
    return [];
  }
  async createOffer(): Promise<{ type: string; sdp: string }> {
    this.offers.push(this.label());
    return { type: 'offer', sdp: 'v=0' };
  }
  async setLocalDescription(description: { type: string; sdp: string }): Promise<void> {
    this.localDescription = description;
    this.signalingState = description.type === 'offer' ? 'have-local-offer' : 'stable';
  }
  async setRemoteDescription(description: { type: string; sdp: string }): Promise<void> {
    this.remoteDescription = description as never;
    this.signalingState = description.type === 'offer' ? 'have-remote-offer' : 'stable';
  }
  async createAnswer(): Promise<{ type: string; sdp: string }> {
    return { type: 'answer', sdp: 'v=0' };
  }
  close(): void {
    this.signalingState = 'closed';
  }
  /** The connection reaches `state`, as the browser reports it. */
  reach(state: string): void {
    this.connectionState = state;
    (this.onconnectionstatechange as (() => void) | null)?.();
  }
}

const CODE = 'room1';
const ME = 7;

function session(ice: IceServerCache, clock: FakeClock, connection: () => FakeConnection) {
  const raw = new FakeSocket('http://127.0.0.1:1', socketOptions('t', 's'));
  raw.connected = true;
  const voice = new RoomVoice({
    socket: new RoomSocket(fakePort(raw, clock), CODE),
    clock,
    doc: Object.assign(new EventTarget(), { getElementById: () => null }) as unknown as Document,
    storage: memoryStorage(),
    ice,
    media: () => ({
      getUserMedia: async () => new FakeStream([new FakeTrack()]),
    }) as unknown as MediaDevices,
    createAudioContext: () => null,
    createConnection: () => connection() as unknown as RTCPeerConnection,
  });
  voice.localUserId = ME;
  const sent = (event: string) => raw.sent.filter(([name]) => name === event).map(([, payload]) => payload);
  return { voice, raw, sent };
}

test('a newcomer makes and sends its offer to the mic owner first, then to the others, and tells the server it is ready for the owner', async (t) => {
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
      const connections: FakeConnection[] = [];
      const { voice, raw, sent } = session(ice, clock, () => {
        const index = connections.length;
        connections.push(new FakeConnection(offers, () => String(index)));
        return connections[index]!;
      });
      assert.equal(await voice.join(CODE), true);
      raw.fire('voice-existing-users', { code: CODE, users: members.map((id) => ({ id, username: `u${id}` })), micOwnerId: owner, voiceBitrate: 0 });
      await settle();
      if (owner !== null) {
        assert.deepEqual(sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId), [owner], 'the others were offered before the owner connected');
        connections[0]!.reach('connecting');
        await settle();
        assert.equal(sent('voice-offer').length, 1, 'the others were offered while the owner was still connecting');
        connections[0]!.reach('connected');
        await settle();
      }
      assert.deepEqual(sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId), order);
      assert.deepEqual(offers, order.map((_, i) => String(i)), 'the offers were not made in the order of the connections');
      assert.deepEqual(sent('voice-peer-ready'), owner === null ? [] : [{ code: CODE, targetUserId: owner }]);
      voice.dispose();
    });
  }
});

test('the others wait for the owner\'s connection only until it fails, is dropped or the head start runs out, and a member who offered first is answered, not offered', async (t) => {
  const ends: Array<[string, (voice: RoomVoice, owner: FakeConnection, raw: FakeSocket, clock: FakeClock) => Promise<void>]> = [
    ['the owner\'s connection fails', async (_voice, owner) => owner.reach('failed')],
    ['the owner leaves voice', async (_voice, _owner, raw) => raw.fire('voice-user-left', { code: CODE, user: { id: 13, username: 'u13' } })],
    ['no word from the owner\'s connection', async (_voice, _owner, _raw, clock) => {
      await clock.advance(OWNER_HEAD_START_MAX_MS - 1);
      assert.equal(_voice.mesh.peer(12), undefined, 'the head start ended early');
      await clock.advance(1);
    }],
  ];
  for (const [name, end] of ends) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      const ice = new IceServerCache({ clock, hasToken: () => false, get: async () => ({ ok: false, status: 0, data: null }) }, VOICE_ICE_POLICY);
      const offers: string[] = [];
      const connections: FakeConnection[] = [];
      const { voice, raw, sent } = session(ice, clock, () => {
        const index = connections.length;
        connections.push(new FakeConnection(offers, () => String(index)));
        return connections[index]!;
      });
      assert.equal(await voice.join(CODE), true);
      raw.fire('voice-existing-users', { code: CODE, users: [11, 12, 13].map((id) => ({ id, username: `u${id}` })), micOwnerId: 13, voiceBitrate: 0 });
      await settle();
      // Member 11 offers first while the newcomer waits: its connection is the answering one.
      raw.fire('voice-offer', { code: CODE, from: { id: 11, username: 'u11' }, offer: { type: 'offer', sdp: 'v=0\r\no=- 5 2 IN IP4 127.0.0.1\r\n' } });
      await settle();
      const answering = voice.mesh.peer(11);
      assert.ok(answering, 'the early offer was not answered');
      await end(voice, connections[0]!, raw, clock);
      await settle();
      const targets = sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId).filter((id) => id !== 13);
      assert.deepEqual(targets, [12], 'only the member who had not offered is offered, once');
      assert.equal(voice.mesh.peer(11), answering, 'the answering connection was replaced');
      voice.dispose();
    });
  }
});
