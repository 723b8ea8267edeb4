// The order of a newcomer's offers: to the mic owner before anyone else, whatever order the server
// lists the members in.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RoomSocket } from '../../../web/src/net/room-socket.ts';
import { socketOptions } from '../../../web/src/net/realtime.ts';
import { IceServerCache } from '../../../web/src/voice/ice-servers.ts';
import { VOICE_ICE_POLICY } from '../../../web/src/voice/voice-rules.ts';
import { RoomVoice } from '../../../web/src/voice/room-voice.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket, fakePort } from './support/fake-socket.ts';
import { FakeStream, FakeTrack } from './support/fake-media.ts';
import { memoryStorage } from './support/memory-storage.ts';

/** A peer connection that only negotiates: its offers are numbered in the order they were made. */
class FakeConnection {
  signalingState = 'stable';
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
  async createOffer(): Promise<{ type: string; sdp: string }> {
    this.offers.push(this.label());
    return { type: 'offer', sdp: 'v=0' };
  }
  async setLocalDescription(description: { type: string; sdp: string }): Promise<void> {
    this.localDescription = description;
    this.signalingState = 'have-local-offer';
  }
  close(): void {
    this.signalingState = 'closed';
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
      let made = 0;
      const { voice, raw, sent } = session(ice, clock, () => {
        const index = made++;
        return new FakeConnection(offers, () => String(index));
      });
      assert.equal(await voice.join(CODE), true);
      raw.fire('voice-existing-users', { code: CODE, users: members.map((id) => ({ id, username: `u${id}` })), micOwnerId: owner, voiceBitrate: 0 });
      await settle();
      assert.deepEqual(sent('voice-offer').map((p) => (p as { targetUserId: number }).targetUserId), order);
      assert.deepEqual(offers, order.map((_, i) => String(i)), 'the offers were not made in the order of the connections');
      assert.deepEqual(sent('voice-peer-ready'), owner === null ? [] : [{ code: CODE, targetUserId: owner }]);
      voice.dispose();
    });
  }
});
