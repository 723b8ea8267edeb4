// The room voice's pure rules: the panel's button tables, the queue stamps and the last owner,
// levels, talk detection, the recapture limiter, the ICE server fetch, SDP session ids, Opus DTX, glare
// roles, the connection path, the bitrate cap and the device lists.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  binLevel, connectionPath, isPolite, joinFailureText, lockButton, meterBars, micSenderParameters, nextLastOwner, ownerIdOf, sectionsByMid,
  queueStampTaken, raiseButton, RecaptureLimiter, rxLevel, sdpSessionId, selfMuteButton, snatchButton, storedVolume,
  TalkDetector, transportPolicy, VOICE_ICE_POLICY, volumeIcon, withOpusDtx, type PanelVoice,
} from '../../../web/src/voice/voice-rules.ts';
import { FALLBACK_ICE_SERVERS, IceServerCache, type IceFetchAnswer, type IcePolicy } from '../../../web/src/voice/ice-servers.ts';
import { CALL_ICE_POLICY } from '../../../web/src/dmcall/call-rules.ts';
import { deviceOptions, labelCaptures } from '../../../web/src/voice/device-settings.ts';
import { micConstraints } from '../../../web/src/voice/mic-pipeline.ts';
import { FakeClock } from './support/fake-clock.ts';

const v = (extra: Partial<PanelVoice> = {}): PanelVoice => ({
  inVoice: true, isOwner: false, snatchArmed: false, handRaised: false, muted: false, rosterHasOwner: false, ...extra,
});

test('LOCK: the first case that applies gives its text, state and class', async (t) => {
  const cases: Array<[string, Partial<PanelVoice>, string, boolean, string[]]> = [
    ['not in voice', { inVoice: false, isOwner: true }, '🎙️ LOCK', false, ['disabled']],
    ['snatch armed', { snatchArmed: true, isOwner: true }, '🎙️ SNATCHING', false, ['disabled']],
    ['owner', { isOwner: true, rosterHasOwner: true }, '🎙️ USED', false, ['disabled']],
    ['someone else holds it', { rosterHasOwner: true }, 'MIC USED', false, ['disabled']],
    ['free', {}, '🎙️ LOCK', true, ['emboss']],
  ];
  for (const [name, extra, text, enabled, classes] of cases) {
    await t.test(name, () => assert.deepEqual(lockButton(v(extra)), { text, enabled, classes }));
  }
});

test('RAISE, SNATCH and self-mute follow the voice state', async (t) => {
  const cases: Array<[string, Partial<PanelVoice>, [string, boolean], [string, boolean, string[]], string]> = [
    ['outside voice', { inVoice: false }, ['✋ RAISE', false], ['⚡ SNATCH', false, []], '🎤 MUTE MIC'],
    ['listener', {}, ['✋ RAISE', true], ['⚡ SNATCH', true, ['jump-activation']], '🎤 MUTE MIC'],
    ['hand raised', { handRaised: true }, ['✋ LOWER', true], ['⚡ SNATCH', true, ['jump-activation']], '🎤 MUTE MIC'],
    ['snatch armed', { snatchArmed: true }, ['✋ RAISE', true], ['⚡ ACTIVATED', true, ['jump-activation', 'activated']], '🎤 MUTE MIC'],
    ['owner, muted', { isOwner: true, muted: true }, ['🎤 HAS MIC', false], ['Release Mic', true, ['mic-owner']], '🔇 MIC MUTED'],
  ];
  for (const [name, extra, raise, snatch, mute] of cases) {
    await t.test(name, () => {
      const state = v(extra);
      assert.deepEqual([raiseButton(state).text, raiseButton(state).enabled], raise);
      assert.deepEqual([snatchButton(state).text, snatchButton(state).enabled, snatchButton(state).classes], snatch);
      assert.equal(selfMuteButton(state).text, mute);
      assert.equal(selfMuteButton(state).enabled, state.inVoice);
    });
  }
});

test('volume: icon by value, stored percent read safely', () => {
  assert.deepEqual([0, 1, 50, 51, 100].map(volumeIcon), ['🔇', '🔉', '🔉', '🔊', '🔊']);
  assert.deepEqual([null, '', '40', '250', '-3', 'abc', '33.6'].map(storedVolume), [100, 100, 40, 100, 0, 100, 34]);
});

test('queue stamps: the roster takes an equal stamp, the hand update only a newer one', async (t) => {
  const cases: Array<[unknown, number | null, boolean, boolean]> = [
    [5, 5, true, true], [5, 5, false, false], [6, 5, false, true], [4, 5, true, false], [undefined, 5, false, true], [3, null, false, true],
  ];
  for (const [stamp, last, equal, taken] of cases) {
    await t.test(`${String(stamp)} after ${String(last)}${equal ? ' (roster)' : ''}`, () => assert.equal(queueStampTaken(stamp, last, equal), taken));
  }
});

test('owner ids and the last owner', () => {
  assert.deepEqual([7, '7', null, undefined, '', 'x'].map(ownerIdOf), [7, 7, null, null, null, null]);
  assert.equal(nextLastOwner(4, null, null), 4, 'the mic became free: the old owner is remembered');
  assert.equal(nextLastOwner(4, 9, 2), null, 'somebody holds it');
  assert.equal(nextLastOwner(null, null, 2), 2, 'nothing changed');
});

test('receiver level: dB scale, missing and stale samples read 0', async (t) => {
  const clocks = { wall: 1_700_000_000_000, mono: 5000, origin: 1_699_999_995_000 };
  const cases: Array<[string, { audioLevel?: number; timestamp?: number } | undefined, number]> = [
    ['full scale', { audioLevel: 1, timestamp: clocks.wall }, 100],
    ['-50 dB', { audioLevel: 10 ** (-50 / 20), timestamp: clocks.wall }, 0],
    ['-25 dB', { audioLevel: 10 ** (-25 / 20), timestamp: clocks.wall }, 50],
    ['below -50 dB', { audioLevel: 0.0001, timestamp: clocks.wall }, 0],
    ['no level', { timestamp: clocks.wall }, 0],
    ['zero', { audioLevel: 0, timestamp: clocks.wall }, 0],
    ['no source', undefined, 0],
    ['monotonic stamp, fresh', { audioLevel: 1, timestamp: 4000 }, 100],
    ['monotonic stamp, stale', { audioLevel: 1, timestamp: 3000 }, 0],
    ['wall stamp 2 s old', { audioLevel: 1, timestamp: clocks.wall - 2000 }, 0],
  ];
  for (const [name, source, level] of cases) await t.test(name, () => assert.ok(Math.abs(rxLevel(source, clocks) - level) < 1e-9, `${rxLevel(source, clocks)}`));
});

test('bin level: the mean byte over 128, capped at 100', () => {
  assert.equal(binLevel([]), 0);
  assert.equal(binLevel([64, 64]), 50);
  assert.equal(binLevel([255, 255]), 100);
});

test('talk detection: starts at once above the threshold, stops after 300 ms at or below it', () => {
  const talk = new TalkDetector(12, 300);
  const run = (steps: Array<[number, number]>) => steps.map(([at, level]) => talk.update(level, at));
  assert.deepEqual(run([[0, 5], [100, 13], [200, 20]]), [null, true, null]);
  assert.deepEqual(run([[300, 12], [500, 0], [550, 30], [600, 0], [850, 0], [900, 0]]), [null, null, null, null, null, false]);
  assert.equal(talk.reset(), null);
  run([[1000, 50]]);
  assert.equal(talk.reset(), false);
});

test('recapture limiter: 3 s apart, 15 s apart once four fall within 30 s', () => {
  const limiter = new RecaptureLimiter();
  const at = [0, 1000, 3000, 6000, 9000, 12000, 20000, 24000, 40000].map((t) => [t, limiter.tryStart(t)]);
  assert.deepEqual(at, [[0, true], [1000, false], [3000, true], [6000, true], [9000, true], [12000, false], [20000, false], [24000, true], [40000, true]]);
});

test('SDP session id: the number after the origin line\'s user name', () => {
  assert.equal(sdpSessionId('v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\n'), '4611731400430051336');
  assert.equal(sdpSessionId('v=0\no=mozilla...THIS_IS_SDPARTA 99 0 IN IP4 0.0.0.0\n'), '99');
  assert.equal(sdpSessionId('v=0\r\ns=-\r\n'), null);
  assert.equal(sdpSessionId(undefined), null);
});

test('Opus DTX: asked on every Opus format, once, and nowhere else', async (t) => {
  const audio = (fmtp: string) => ['v=0', 'm=audio 9 UDP/TLS/RTP/SAVPF 111 63 0', 'a=rtpmap:111 opus/48000/2', ...(fmtp ? [fmtp] : []), 'a=rtpmap:63 red/48000/2', 'a=fmtp:63 111/111', 'a=rtpmap:0 PCMU/8000', ''];
  const cases: Array<[string, string[], string[]]> = [
    ['parameters kept, DTX added', audio('a=fmtp:111 minptime=10;useinbandfec=1'), audio('a=fmtp:111 minptime=10;useinbandfec=1;usedtx=1')],
    ['already asked: unchanged', audio('a=fmtp:111 minptime=10;usedtx=1'), audio('a=fmtp:111 minptime=10;usedtx=1')],
    ['turned off by the other side: left off', audio('a=fmtp:111 usedtx=0'), audio('a=fmtp:111 usedtx=0')],
    ['no parameter line: one added after the map', audio(''), audio('a=fmtp:111 usedtx=1')],
    ['no Opus: unchanged', ['v=0', 'm=video 9 UDP/TLS/RTP/SAVPF 96', 'a=rtpmap:96 VP8/90000', 'a=fmtp:96 x=1', ''], ['v=0', 'm=video 9 UDP/TLS/RTP/SAVPF 96', 'a=rtpmap:96 VP8/90000', 'a=fmtp:96 x=1', '']],
  ];
  for (const [name, input, expected] of cases) {
    await t.test(name, () => {
      assert.equal(withOpusDtx(input.join('\r\n')), expected.join('\r\n'));
      assert.equal(withOpusDtx(input.join('\n')), expected.join('\n'));
    });
  }
});

test('glare roles: exactly one side of a pair is polite, the lower id', () => {
  assert.equal(isPolite(3, 12), true);
  assert.equal(isPolite(12, 3), false);
  assert.equal(isPolite('3', 12), true);
  assert.notEqual(isPolite('a', 'b'), isPolite('b', 'a'));
});

const ICE: RTCIceServer[] = [
  { urls: 'stun:a.example:3478' }, { urls: ['stun:b.example:3478'] },
  { urls: 'turn:primary.example:3478', username: 'u', credential: 'c' }, { urls: ['turns:backup.example:5349?transport=tcp'] },
];

test('connection path by candidate type and the relay\'s place in the ICE list', async (t) => {
  const cases: Array<[string | undefined, string | undefined, RTCIceServer[], string]> = [
    ['host', undefined, ICE, 'direct'],
    ['srflx', undefined, ICE, 'stun'],
    ['relay', 'turn:primary.example:3478?transport=udp', ICE, 'turn (primary)'],
    ['relay', 'turns:backup.example:5349', ICE, 'turn (backup)'],
    ['relay', 'turn:127.0.0.1:3478', [{ urls: 'turn:127.0.0.1:3478' }], 'turn (127.0.0.1)'],
    ['relay', undefined, ICE, 'turn (unknown)'],
  ];
  for (const [type, url, list, path] of cases) await t.test(`${type} ${url ?? ''}`, () => assert.equal(connectionPath(type, url, list), path));
});

test('relay-only from the second consecutive restart, and only with a TURN server', () => {
  assert.deepEqual([0, 1, 2, 5].map((n) => transportPolicy(n, ICE)), ['all', 'all', 'relay', 'relay']);
  assert.deepEqual([0, 1, 2, 5].map((n) => transportPolicy(n, ICE.slice(0, 2))), ['all', 'all', 'all', 'all']);
});

test('microphone sender parameters: the first encoding (made when there is none) sends only while asked, with the bitrate cap; 0 leaves the cap', () => {
  const none = { encodings: [] as RTCRtpEncodingParameters[] };
  assert.deepEqual(micSenderParameters(none, 64, true).encodings, [{ active: true, maxBitrate: 64000 }]);
  assert.deepEqual(micSenderParameters({ encodings: [{ active: true }, { active: false }] }, 32, false).encodings, [{ active: false, maxBitrate: 32000 }, { active: false }]);
  assert.deepEqual(micSenderParameters({ encodings: [{ active: false, maxBitrate: 8000 }] }, 0, true).encodings, [{ active: true, maxBitrate: 8000 }]);
  const params = { transactionId: 't1', encodings: [{ active: true }] };
  assert.deepEqual(micSenderParameters(params, 0, false), { transactionId: 't1', encodings: [{ active: false }] });
  assert.deepEqual(params.encodings, [{ active: true }], 'the parameters read are left as they were');
});

test('meter bars: how many light up and how tall', () => {
  assert.deepEqual(meterBars(0), { active: 0, height: 3 });
  assert.deepEqual(meterBars(50), { active: 10, height: 11 });
  assert.deepEqual(meterBars(100), { active: 20, height: 19 });
  assert.deepEqual(meterBars(1), { active: 1, height: 3.16 });
});

test('the capture turns every voice processing off, in stereo, on the saved device', () => {
  const audio = micConstraints('dev-1').audio as Record<string, unknown>;
  assert.deepEqual(
    [audio.echoCancellation, audio.noiseSuppression, audio.autoGainControl, audio.channelCount, audio.googNoiseSuppression, audio.googAutoGainControl, audio.googTypingNoiseDetection, audio.deviceId],
    [false, false, false, 2, false, false, false, { exact: 'dev-1' }],
  );
  assert.equal('deviceId' in (micConstraints(null).audio as object), false);
  assert.equal(micConstraints(null).video, false);
});

function iceCache(answers: Array<IceFetchAnswer | Error>, policy: IcePolicy = VOICE_ICE_POLICY) {
  const clock = new FakeClock();
  let calls = 0;
  const cache = new IceServerCache({
    clock,
    hasToken: () => true,
    get: async () => {
      const answer = answers[Math.min(calls++, answers.length - 1)]!;
      if (answer instanceof Error) throw answer;
      return answer;
    },
  }, policy);
  return { clock, cache, calls: () => calls };
}

const okList = (list: RTCIceServer[]): IceFetchAnswer => ({ ok: true, status: 200, data: { iceServers: list } });
const failed: IceFetchAnswer = { ok: false, status: 500, data: null };

test('ICE servers: 500, 500, then 200 is used after waits of 500 and 1,000 ms', async () => {
  const { clock, cache, calls } = iceCache([failed, failed, okList(ICE)]);
  const done = cache.fetch();
  await clock.advance(499);
  assert.equal(calls(), 1);
  await clock.advance(1);
  assert.equal(calls(), 2);
  await clock.advance(1000);
  await done;
  assert.equal(calls(), 3);
  assert.equal(cache.current(), ICE);
});

test('ICE servers: three failures leave the fallback; an empty list is not cached', async () => {
  const failing = iceCache([failed, new Error('offline'), failed]);
  const done = failing.cache.fetch();
  await failing.clock.advance(2000);
  await done;
  assert.equal(failing.calls(), 3);
  assert.equal(failing.cache.current(), FALLBACK_ICE_SERVERS);
  const empty = iceCache([okList([]), okList(ICE)]);
  await empty.cache.fetch();
  assert.equal(empty.cache.filled, false);
  await empty.cache.fetch();
  assert.equal(empty.calls(), 2, 'an empty answer is asked again');
  assert.equal(empty.cache.current(), ICE);
});

test('ICE servers: kept 600 s, one fetch at a time, refetched when forced', async () => {
  const { clock, cache, calls } = iceCache([okList(ICE)]);
  await Promise.all([cache.fetch(), cache.fetch()]);
  assert.equal(calls(), 1, 'two rooms starting together share one fetch');
  await clock.advance(599_999);
  await cache.fetch();
  assert.equal(calls(), 1);
  await cache.fetch(true);
  assert.equal(calls(), 2);
  await clock.advance(600_000);
  await cache.fetch();
  assert.equal(calls(), 3);
});

test('ICE servers for a call: one try, so a failure connects with the fallback at once; a list kept ten minutes', async () => {
  const failing = iceCache([failed, okList(ICE)], CALL_ICE_POLICY);
  assert.equal(await failing.cache.list(), FALLBACK_ICE_SERVERS);
  assert.equal(failing.calls(), 1, 'no retry holds the call up');
  assert.equal(await failing.cache.list(), ICE, 'the next call asks again');
  await failing.clock.advance(599_999);
  assert.equal(await failing.cache.list(), ICE);
  assert.equal(failing.calls(), 2);
});

test('device lists: the default first, unnamed devices by position', () => {
  const devices = [
    { deviceId: 'm1', kind: 'audioinput' as const, label: 'Desk Mic' },
    { deviceId: 'm2', kind: 'audioinput' as const, label: '' },
    { deviceId: 's1', kind: 'audiooutput' as const, label: '' },
  ];
  assert.deepEqual(deviceOptions(devices, 'audioinput', 'Default Microphone', 'Microphone'), [
    { value: '', label: 'Default Microphone' }, { value: 'm1', label: 'Desk Mic' }, { value: 'm2', label: 'Microphone 2' },
  ]);
  assert.deepEqual(deviceOptions(devices, 'videoinput', 'Default Camera', 'Camera'), [{ value: '', label: 'Default Camera' }]);
});

test('device labels: the camera is asked for only when a camera lacks its label', async (t) => {
  const cases: Array<[string, Array<{ kind: MediaDeviceKind; label: string }>, string[]]> = [
    ['no camera on the machine', [{ kind: 'audioinput', label: '' }, { kind: 'audiooutput', label: '' }], ['audio']],
    ['labels known', [{ kind: 'audioinput', label: 'Mic' }, { kind: 'videoinput', label: 'Cam' }], []],
    ['camera without label', [{ kind: 'audioinput', label: 'Mic' }, { kind: 'videoinput', label: '' }], ['video']],
    ['both', [{ kind: 'audioinput', label: '' }, { kind: 'videoinput', label: '' }], ['audio', 'video']],
  ];
  for (const [name, devices, captures] of cases) await t.test(name, () => assert.deepEqual(labelCaptures(devices), captures));
});

test('a failed join says why, from the capture\'s error', async (t) => {
  const named = (name: string, message = '') => Object.assign(new Error(message), { name });
  const cases: Array<[unknown, string]> = [
    [named('NotFoundError'), 'No microphone found'],
    [named('OverconstrainedError'), 'No microphone found'],
    [new Error('No media devices'), 'No microphone found'],
    [named('NotAllowedError'), 'Microphone access was refused'],
    [named('SecurityError'), 'Microphone access was refused'],
    [named('NotReadableError'), 'The microphone could not be opened'],
    [named('TypeError', 'boom'), 'Voice could not start'],
    [null, 'Voice could not start'],
    ['text', 'Voice could not start'],
  ];
  for (const [err, text] of cases) await t.test(text, () => assert.equal(joinFailureText(err), text));
});

test('SDP sections by mid: kind and stream ids, sections without a stream or a mid', () => {
  const sdp = ['v=0', 'm=audio 9 UDP/TLS/RTP/SAVPF 111', 'a=mid:0', 'a=msid:mic-stream mic-track',
    'm=video 9 UDP/TLS/RTP/SAVPF 96', 'a=mid:1', 'a=msid:screen-stream v-track',
    'm=audio 9 UDP/TLS/RTP/SAVPF 111', 'a=mid:2', 'a=msid:screen-stream a-track',
    'm=audio 9 UDP/TLS/RTP/SAVPF 111', 'a=mid:3', 'a=msid:- loose-track',
    'm=application 9 UDP/DTLS/SCTP webrtc-datachannel'].join('\r\n');
  assert.deepEqual([...sectionsByMid(sdp)], [
    ['0', { kind: 'audio', streams: ['mic-stream'] }],
    ['1', { kind: 'video', streams: ['screen-stream'] }],
    ['2', { kind: 'audio', streams: ['screen-stream'] }],
    ['3', { kind: 'audio', streams: [] }],
  ]);
  assert.deepEqual([...sectionsByMid('')], []);
});
