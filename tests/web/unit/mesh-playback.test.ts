// Which members' microphones get an audio element: the one who may be heard at once, any other
// only once its track carries sound or it takes the microphone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MeshPlayback } from '../../../web/src/voice/mesh-playback.ts';
import type { MeshDeps, PeerRecord } from '../../../web/src/voice/mesh-peer.ts';
import { FakeClock } from './support/fake-clock.ts';
import { FakeStream, FakeTrack } from './support/fake-media.ts';

const CODE = 'room1';

/** An audio element as playback uses it. */
class FakeAudio {
  id = '';
  autoplay = false;
  playsInline = false;
  muted = false;
  volume = 1;
  paused = true;
  srcObject: unknown = null;
  setAttribute(): void {}
  async play(): Promise<void> {
    this.paused = false;
  }
}

/** A document holding the elements playback appends to its body. */
function fakeDoc() {
  const elements: FakeAudio[] = [];
  return {
    createElement: () => new FakeAudio(),
    getElementById: (id: string) => elements.find((el) => el.id === id) ?? null,
    body: { append: (el: FakeAudio) => elements.push(el) },
  };
}

function setup(owner: { id: number | null }) {
  const doc = fakeDoc() as unknown as Document;
  const clock = new FakeClock();
  const deps = {
    clock,
    doc,
    code: () => CODE,
    audible: (id: unknown) => owner.id !== null && Number(id) === owner.id,
    masterVolume: () => 1,
    outputDevice: () => null,
    ensureCtx: () => null,
    ctxHealthy: () => false,
    talking: () => undefined,
    sharesScreen: () => false,
  } as unknown as MeshDeps;
  const peers = new Map<string, PeerRecord>();
  const playback = new MeshPlayback(deps, peers);
  const join = (id: number, muted: boolean) => {
    const peer = { userId: id, micStream: new FakeStream(), micStreamId: null, screenStreamIds: new Set(), element: null, unmuteTimer: null } as unknown as PeerRecord;
    peers.set(String(id), peer);
    const track = Object.assign(new FakeTrack(), { muted });
    const stream = Object.assign(new FakeStream([track]), { id: `s${id}` });
    playback.onTrack(peer, { track, streams: [stream], receiver: {} } as unknown as RTCTrackEvent);
    return track;
  };
  const element = (id: number) => doc.getElementById(`voice-audio-${CODE}-${id}`) as HTMLAudioElement | null;
  return { playback, clock, join, element };
}

test('the owner\'s track plays at once; a silent member\'s gets no element until it sends or takes the microphone', async (t) => {
  const cases: Array<[string, boolean, (s: ReturnType<typeof setup>, owner: { id: number | null }, track: FakeTrack) => Promise<void>]> = [
    ['it takes the microphone', true, async (s, owner) => {
      owner.id = 12;
      s.playback.playHeard();
    }],
    ['its track unmutes (it sends)', false, async (s, _owner, track) => {
      track.muted = false;
      track.dispatchEvent(new Event('unmute'));
      await s.clock.advance(150);
    }],
  ];
  for (const [name, heard, change] of cases) {
    await t.test(name, async () => {
      const owner = { id: 11 as number | null };
      const s = setup(owner);
      s.join(11, true);
      const track = s.join(12, true);
      assert.ok(s.element(11), 'the owner has no element');
      assert.equal(s.element(11)!.muted, false);
      assert.equal(s.element(12), null, 'a silent member who may not be heard got an element');
      await change(s, owner, track);
      assert.ok(s.element(12), 'no element after the change');
      assert.equal(s.element(12)!.muted, !heard);
    });
  }
});

test('a member whose track already carries sound (an older client sending silence) gets its element, muted', async () => {
  const owner = { id: 11 };
  const s = setup(owner);
  s.join(12, false);
  assert.ok(s.element(12));
  assert.equal(s.element(12)!.muted, true);
});
