// The room voice session against a fake socket and fake capture: the optimistic claim and its
// rollback, slow requests settled by the server's word, hand-overs nobody asked for, the owner
// events, hands, mute, leaving, a failed join, and events of other rooms.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RoomSocket } from '../../../web/src/net/room-socket.ts';
import { socketOptions } from '../../../web/src/net/realtime.ts';
import { IceServerCache } from '../../../web/src/voice/ice-servers.ts';
import { VOICE_ICE_POLICY } from '../../../web/src/voice/voice-rules.ts';
import { RoomVoice } from '../../../web/src/voice/room-voice.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket, fakeDecodingPort } from './support/fake-socket.ts';
import { FakeStream, FakeTrack } from './support/fake-media.ts';
import { memoryStorage } from './support/memory-storage.ts';

const CODE = 'room1';
const ME = 7;

async function joined({ muted = false } = {}) {
  const clock = new FakeClock();
  const raw = new FakeSocket('http://127.0.0.1:1', socketOptions('t', 's'));
  raw.connected = true;
  const storage = memoryStorage();
  if (muted) storage.setItem(`jorvo_voice_muted_${CODE}`, '1');
  const captures: FakeStream[] = [];
  const doc = new EventTarget() as unknown as Document;
  const voice = new RoomVoice({
    socket: new RoomSocket(fakeDecodingPort(raw, clock), CODE),
    clock,
    doc,
    storage,
    ice: new IceServerCache({ clock, hasToken: () => false, get: async () => ({ ok: false, status: 0, data: null }) }, VOICE_ICE_POLICY),
    media: () => ({
      getUserMedia: async () => {
        const stream = new FakeStream([new FakeTrack()]);
        captures.push(stream);
        return stream;
      },
    }) as unknown as MediaDevices,
    createAudioContext: () => null,
    createConnection: () => {
      throw new Error('no peers in these tests');
    },
  });
  voice.localUserId = ME;
  assert.equal(await voice.join(CODE), true);
  const sent = (event: string) => raw.sent.filter(([name]) => name === event).map(([, payload]) => payload);
  const gateOpen = () => voice.mic.localStream!.getAudioTracks()[0]!.enabled;
  return { voice, raw, clock, storage, sent, gateOpen, captures };
}

test('join: "voice-join" with the room, the capture open behind a closed gate, the stored mute', async () => {
  const { voice, sent, gateOpen } = await joined({ muted: true });
  assert.deepEqual(sent('voice-join'), [{ code: CODE }]);
  assert.equal(voice.inVoice, true);
  assert.equal(voice.isMuted, true);
  assert.equal(gateOpen(), false);
  voice.leave({});
});

test('a claim opens the gate at once and a refusal restores the previous owner and closes it', async () => {
  const { voice, raw, sent, gateOpen } = await joined();
  raw.fire('mic-owner-change', { code: CODE, micOwnerId: null });
  assert.equal(voice.claimMicOwnership(), true);
  assert.equal(voice.isMicOwner(), true);
  assert.equal(gateOpen(), true);
  assert.deepEqual(sent('mic-claim-ownership'), [{ code: CODE }]);
  raw.ack('mic-claim-ownership')({ ok: false, error: 'Mic is already in use' });
  await settle();
  assert.equal(voice.micOwnerId, null);
  assert.equal(voice.isMicActive, false);
  assert.equal(gateOpen(), false);
  voice.leave({});
});

test('a claim the server leaves unanswered waits past 8 s, and the server\'s next owner word settles it', async (t) => {
  const cases: Array<[string, (raw: FakeSocket) => void, boolean]> = [
    ['an owner event naming somebody else', (raw) => raw.fire('mic-owner-change', { code: CODE, micOwnerId: 9 }), false],
    ['the microphone released', (raw) => raw.fire('mic-ownership-released', { code: CODE }), false],
    ['an owner event naming the claimant', (raw) => raw.fire('mic-owner-change', { code: CODE, micOwnerId: ME }), true],
  ];
  for (const [name, word, kept] of cases) {
    await t.test(name, async () => {
      const { voice, raw, clock, gateOpen } = await joined();
      let redraws = 0;
      voice.onRequestsChanged = () => redraws++;
      voice.claimMicOwnership();
      await clock.advance(8000);
      assert.equal(voice.requests.slow(), true);
      assert.equal(redraws, 1);
      assert.equal(voice.isMicOwner(), true, 'a silence is not a refusal');
      word(raw);
      assert.equal(voice.requests.slow(), false);
      assert.equal(voice.isMicOwner(), kept);
      assert.equal(gateOpen(), kept);
      // The answer, however late, still counts: a refusal closes what was kept.
      raw.ack('mic-claim-ownership')({ ok: false });
      await settle();
      assert.equal(gateOpen(), false);
      voice.leave({});
    });
  }
});

test('snatch requests wait for their answer however late; past 8 s the server\'s snatch list settles the own arm', async (t) => {
  const cases: Array<['jumpActivate' | 'jumpDeactivate', number[], boolean]> = [
    ['jumpActivate', [ME, 3], true],
    ['jumpActivate', [3], false],
    ['jumpDeactivate', [], false],
    ['jumpDeactivate', [ME], true],
  ];
  for (const [method, listed, armedAfter] of cases) {
    await t.test(`${method}, the server lists ${JSON.stringify(listed)}`, async () => {
      const { voice, raw, clock } = await joined();
      if (method === 'jumpDeactivate') voice.jumpUsers.add(ME);
      let outcome: string | null = null;
      void voice[method]().then(() => (outcome = 'resolved'), (err: Error) => (outcome = err.message));
      await clock.advance(8000);
      assert.equal(outcome, null, 'no time-out answers for the server');
      assert.equal(voice.requests.slow(), true);
      raw.fire('jump-state-updated', { channelCode: CODE, jumpUsers: listed });
      assert.equal(voice.isJumpActivated(), armedAfter);
      assert.equal(voice.requests.slow(), false);
      raw.ack(method === 'jumpActivate' ? 'jump_activate' : 'jump_deactivate')({ ok: true });
      await settle();
      assert.equal(outcome, 'resolved');
      voice.leave({});
    });
  }
});

test('a hand-over is taken only by a member who asked and still wants it; any other is given back with the gate shut', async (t) => {
  const cases: Array<[string, (voice: RoomVoice, raw: FakeSocket) => void, boolean]> = [
    ['nothing asked', () => undefined, false],
    ['a raised hand', (voice) => voice.raiseHand(), true],
    ['a hand raised, then lowered', (voice) => {
      voice.raiseHand();
      voice.lowerHand();
    }, false],
    ['an armed snatch', (voice) => void voice.jumpActivate(), true],
    ['a snatch armed, then cancelled', (voice) => {
      void voice.jumpActivate();
      void voice.jumpDeactivate().catch(() => undefined);
    }, false],
    ['a snatch armed, its late refusal already in', (voice, raw) => {
      void voice.jumpActivate().catch(() => undefined);
      raw.ack('jump_activate')({ ok: false });
    }, false],
    ['owner by an earlier forged "mic-owner-change", mic shut', (_voice, raw) => raw.fire('mic-owner-change', { code: CODE, micOwnerId: ME }), false],
  ];
  for (const [name, before, opens] of cases) {
    await t.test(name, async () => {
      const { voice, raw, sent, gateOpen } = await joined();
      before(voice, raw);
      await settle();
      raw.fire('mic-owner-changed', { code: CODE, newOwner: ME });
      assert.equal(gateOpen(), opens);
      assert.equal(voice.isMicOwner(), opens);
      assert.deepEqual(sent('mic-release-ownership'), opens ? [] : [{ code: CODE }]);
      assert.deepEqual(sent('voice-speaking').filter((p) => (p as { speaking: boolean }).speaking), opens ? [{ code: CODE, speaking: true }] : []);
      if (opens) assert.equal(voice.isJumpActivated() || voice.isHandRaised, false, 'the wish is spent');
      voice.leave({});
    });
  }
});

test('snatch: an acknowledged activation keeps the arm, a refusal names the server\'s error', async () => {
  const { voice, raw } = await joined();
  const armed = voice.jumpActivate();
  raw.ack('jump_activate')({ ok: true });
  assert.deepEqual(await armed, { ok: true });
  assert.equal(voice.isJumpActivated(), true);
  const off = voice.jumpDeactivate();
  raw.ack('jump_deactivate')({ ok: false, error: 'Too soon' });
  await assert.rejects(off, /Too soon/);
  assert.equal(voice.isJumpActivated(), true);
  voice.leave({});
  await assert.rejects(voice.jumpActivate(), /Not in voice/);
  assert.equal(voice.isJumpActivated(), false);
});

test('handed the mic by snatch: owner with an open gate and "voice-speaking" true; muted, the gate stays shut and nothing is sent', async (t) => {
  for (const muted of [false, true]) {
    await t.test(muted ? 'muted' : 'not muted', async () => {
      const { voice, raw, sent, gateOpen } = await joined({ muted });
      void voice.jumpActivate();
      raw.fire('mic-owner-changed', { code: CODE, newOwner: ME });
      assert.equal(voice.isMicOwner(), true);
      assert.equal(gateOpen(), !muted);
      assert.deepEqual(sent('voice-speaking'), muted ? [] : [{ code: CODE, speaking: true }]);
      raw.fire('mic-owner-changed', { code: CODE, newOwner: 9 });
      assert.equal(gateOpen(), false);
      assert.deepEqual(sent('voice-speaking').at(-1), { code: CODE, speaking: false });
      voice.leave({});
    });
  }
});

test('mute closes an owner\'s gate and is stored for the room', async () => {
  const { voice, raw, storage, gateOpen } = await joined();
  voice.raiseHand();
  raw.fire('mic-owner-changed', { code: CODE, newOwner: ME });
  assert.equal(gateOpen(), true);
  assert.equal(voice.toggleMute(), true);
  assert.equal(gateOpen(), false);
  assert.equal(storage.getItem(`jorvo_voice_muted_${CODE}`), '1');
  voice.toggleMute();
  assert.equal(gateOpen(), true);
  voice.leave({});
});

test('the owner leaving voice frees the mic; another room\'s events never arrive', async () => {
  const { voice, raw } = await joined();
  raw.fire('voice-existing-users', { code: CODE, users: [], micOwnerId: 9 });
  raw.fire('mic-owner-change', { code: 'other', micOwnerId: 4 });
  assert.equal(voice.micOwnerId, 9);
  raw.fire('voice-user-left', { code: 'other', user: { id: 9 } });
  assert.equal(voice.micOwnerId, 9);
  raw.fire('voice-user-left', { code: CODE, user: { id: 9 } });
  assert.equal(voice.micOwnerId, null);
  assert.equal(voice.canEnableMic(), true);
  voice.leave({});
});

test('hands: raise and lower, undone when refused', async () => {
  const { voice, raw, sent } = await joined();
  assert.equal(voice.raiseHand(), true);
  assert.equal(voice.raiseHand(), false);
  raw.ack('raise-hand')({ ok: false });
  await settle();
  assert.equal(voice.isHandRaised, false);
  voice.raiseHand();
  raw.ack('raise-hand')({ ok: true });
  assert.equal(voice.lowerHand(), true);
  assert.deepEqual(sent('lower-hand'), [{ code: CODE }]);
  voice.leave({});
});

test('leaving: "voice-leave" with keepHand, a silent leave sends nothing and waits to rejoin; the capture stops', async () => {
  const loud = await joined();
  loud.voice.leave({ keepHand: true });
  assert.deepEqual(loud.sent('voice-leave'), [{ code: CODE, keepHand: true }]);
  assert.equal(loud.voice._pendingReconnect, false);
  assert.equal(loud.captures[0]!.getTracks()[0]!.readyState, 'ended');
  const quiet = await joined();
  quiet.voice.leave({ silent: true });
  assert.deepEqual(quiet.sent('voice-leave'), []);
  assert.equal(quiet.voice._pendingReconnect, true);
  quiet.voice.dispose();
  assert.equal(quiet.raw.count(), 0, 'the room socket\'s handlers are gone');
});

test('a join without a microphone makes no audio context, keeps the reason, and a join that fails later closes the one it made', async (t) => {
  const cases: Array<[string, boolean, number]> = [
    ['no microphone', false, 0],
    ['the context cannot take the capture', true, 1],
  ];
  for (const [name, captures, made] of cases) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      const raw = new FakeSocket('http://127.0.0.1:1', socketOptions('t', 's'));
      raw.connected = true;
      const contexts: Array<{ state: string }> = [];
      const voice = new RoomVoice({
        socket: new RoomSocket(fakeDecodingPort(raw, clock), CODE),
        clock,
        doc: new EventTarget() as unknown as Document,
        storage: memoryStorage(),
        ice: new IceServerCache({ clock, hasToken: () => false, get: async () => ({ ok: false, status: 0, data: null }) }, VOICE_ICE_POLICY),
        media: () => ({
          getUserMedia: async () => {
            if (!captures) throw Object.assign(new Error('Requested device not found'), { name: 'NotFoundError' });
            return new FakeStream([new FakeTrack()]);
          },
        }) as unknown as MediaDevices,
        createAudioContext: () => {
          const ctx = {
            state: 'running',
            addEventListener: () => undefined,
            createOscillator: () => { throw new Error('no graph'); },
            createGain: () => ({ gain: { value: 1 } }),
            createMediaStreamSource: () => { throw new Error('cannot take the capture'); },
            close: async () => { ctx.state = 'closed'; },
          };
          contexts.push(ctx);
          return ctx as unknown as AudioContext;
        },
        createConnection: () => {
          throw new Error('no peers in these tests');
        },
      });
      voice.localUserId = ME;
      assert.equal(await voice.join(CODE), false);
      assert.equal(contexts.length, made);
      assert.ok(contexts.every((c) => c.state === 'closed'), 'an audio context outlived the failed join');
      assert.equal((voice.joinError as Error).message, captures ? 'cannot take the capture' : 'Requested device not found');
      assert.deepEqual(raw.sent.filter(([event]) => event === 'voice-join'), []);
      voice.dispose();
    });
  }
});
