import assert from 'node:assert/strict';
import { test } from 'node:test';
import { probeIceServers, PROBE_TIMEOUT_MS } from '../../../web/src/admin/ice-probe.ts';
import {
  broadcastBody, countdownSecs, minVersionRefusal, probeVerdict, recipientsText, relayState, secretPlaceholder, turnSaveBody, turnSource, versionRows,
} from '../../../web/src/admin/updates-rules.ts';
import { readForceNotice } from '../../../web/src/update/force-notice.ts';
import { FakeClock, settle } from './support/fake-clock.ts';

test('the version breakdown: one row per version, its count in words, versions as text', () => {
  assert.deepEqual(versionRows([{ version: '4.3.4', count: 1 }, { version: '<b>x</b>', count: '3' }, { count: 2 }, null]), [
    { version: '4.3.4', count: '1 user' }, { version: '<b>x</b>', count: '3 users' }, { version: 'unknown', count: '2 users' },
  ]);
  assert.deepEqual(versionRows('nope'), []);
});

test('the minimum version: three numbers, never above the server\'s', async (t) => {
  const cases: Array<[string, string | null, string | null]> = [
    ['4.3', '4.3.4', 'Enter a version like 3.1.0'],
    ['v4.3.0', '4.3.4', 'Enter a version like 3.1.0'],
    ['4.3.10', '4.3.4', 'The minimum cannot be above the server\'s version (4.3.4).'],
    ['4.3.4', '4.3.4', null],
    ['9.0.0', null, null],
  ];
  for (const [value, server, expected] of cases) await t.test(value, () => assert.equal(minVersionRefusal(value, server), expected));
});

test('the broadcast: countdown held to 3-60 (10 when empty), the target\'s field only', async (t) => {
  for (const [raw, expected] of [['', 10], ['abc', 10], ['1', 3], ['75', 60], ['12.7', 12]] as const) {
    await t.test(`countdown "${raw}"`, () => assert.equal(countdownSecs(raw), expected));
  }
  const base = { updateType: 'optional', message: '  hi  ', autoRefresh: false, countdown: '', room: ' ROOM1234 ', user: ' Bob ' };
  assert.deepEqual(broadcastBody({ ...base, target: 'all' }), { updateType: 'optional', message: 'hi', autoRefresh: false, countdownSecs: 10 });
  assert.equal(broadcastBody({ ...base, target: 'room' }).targetRoom, 'ROOM1234');
  assert.deepEqual(Object.keys(broadcastBody({ ...base, target: 'user', updateType: 'weird' })).sort(), ['autoRefresh', 'countdownSecs', 'message', 'targetUserId', 'updateType']);
  assert.equal(recipientsText(undefined, 'all users'), 'all users');
  assert.equal(recipientsText(4, 'all users'), '4');
});

test('an update notice as a window takes it', () => {
  assert.deepEqual(readForceNotice({ updateType: 'optional', message: ' hi ', autoRefresh: true, countdownSecs: 500 }), { mandatory: false, message: 'hi', autoRefresh: true, countdownSecs: 60 });
  assert.deepEqual(readForceNotice({ updateType: undefined, message: ' ', autoRefresh: undefined, countdownSecs: 1 }), { mandatory: true, message: 'A new version of Velmorin is available. Please refresh to continue.', autoRefresh: false, countdownSecs: 3 });
  assert.deepEqual(readForceNotice({ updateType: undefined, message: undefined, autoRefresh: undefined, countdownSecs: undefined }), { mandatory: true, message: 'A new version of Velmorin is available. Please refresh to continue.', autoRefresh: false, countdownSecs: 10 });
});

test('the relay form: sources, placeholders, state', () => {
  assert.deepEqual([turnSource('db'), turnSource('env'), turnSource(undefined)].map((s) => s.label), ['saved', 'from .env', 'not set']);
  assert.equal(secretPlaceholder('password', { configured: true, preview: 'ab••' }), 'current: ab•• — blank keeps it');
  assert.equal(secretPlaceholder('secret', { configured: false }), 'not set (optional)');
  assert.deepEqual(relayState(true, 'static'), { text: 'Relay active · static auth', state: 'active' });
  assert.deepEqual(relayState(false, 'static'), { text: 'STUN only — no relay', state: 'stun' });
});

test('the relay form\'s save sends only what changed', async (t) => {
  const loaded = { urls: 'turn:a:3478\nturn:b:3478', username: 'envuser' };
  const form = { urls: loaded.urls, username: 'envuser', password: '', secret: '', clearPassword: false, clearSecret: false };
  const cases: Array<[string, Partial<typeof form>, object]> = [
    ['nothing changed', {}, { fields: {}, clear: [] }],
    ['blank lines and spaces are no change', { urls: ' turn:a:3478 \n\n turn:b:3478 ' }, { fields: {}, clear: [] }],
    ['a new user name', { username: ' bob ' }, { fields: { username: 'bob' }, clear: [] }],
    ['URLs emptied', { urls: '' }, { fields: {}, clear: ['urls'] }],
    ['a typed password', { password: 'p w' }, { fields: { password: 'p w' }, clear: [] }],
    ['the secret cleared alone', { clearSecret: true }, { fields: {}, clear: ['secret'] }],
    ['a typed secret wins over clearing it', { secret: 's', clearSecret: true }, { fields: { secret: 's' }, clear: [] }],
  ];
  for (const [name, change, expected] of cases) await t.test(name, () => assert.deepEqual(turnSaveBody(loaded, { ...form, ...change }), expected));
});

test('the probe\'s verdict', () => {
  const relay = { relay: true, srflx: true, candidates: [{ type: 'relay', protocol: 'udp', address: '127.0.0.1', port: 5000 }], errors: [] };
  assert.deepEqual(probeVerdict(relay, 'static'), { text: '✓ TURN relay works (static auth). Relay candidate 127.0.0.1:5000.', ok: true });
  assert.match(probeVerdict({ relay: false, srflx: true, candidates: [], errors: ['ICE error 401 (Unauthorized)'] }, 'x').text, /STUN reply.*\nICE error 401 \(Unauthorized\)$/s);
  assert.match(probeVerdict({ relay: false, srflx: false, candidates: [], errors: [] }, 'x').text, /^✗ No answer from the TURN server/);
});

/** A peer connection the test drives. */
class FakePeer {
  static last: FakePeer | null = null;
  onicecandidate: ((e: { candidate: object | null }) => void) | null = null;
  onicecandidateerror: ((e: object) => void) | null = null;
  onicegatheringstatechange: (() => void) | null = null;
  iceGatheringState = 'gathering';
  closed = 0;
  constructor(readonly config: object) { FakePeer.last = this; }
  createDataChannel() { return {}; }
  async createOffer() { return { type: 'offer', sdp: '' }; }
  async setLocalDescription() {}
  close() { this.closed++; }
}

test('the probe ends once: at a relay candidate, or after 12 s with what it gathered', async () => {
  const clock = new FakeClock();
  const first = probeIceServers([], clock, FakePeer as never);
  await settle();
  const peer = FakePeer.last!;
  peer.onicecandidateerror!({ errorCode: 701, errorText: 'timeout', url: 'turn:x' });
  peer.onicecandidate!({ candidate: { candidate: 'candidate:1 1 UDP 1 203.0.113.1 5000 typ srflx', type: null, protocol: null, address: '203.0.113.1', port: 5000 } });
  peer.onicecandidate!({ candidate: { candidate: '', type: 'relay', protocol: 'udp', address: '127.0.0.1', port: 6000 } });
  peer.onicegatheringstatechange = null;
  const result = await first;
  assert.equal(result.relay, true);
  assert.equal(result.srflx, true);
  assert.deepEqual(result.candidates[0], { type: 'srflx', protocol: 'udp', address: '203.0.113.1', port: 5000 });
  assert.deepEqual(result.errors, ['ICE error 701 (timeout) @ turn:x']);
  assert.equal(peer.closed, 1);
  assert.equal(clock.pending, 0);

  const second = probeIceServers([], clock, FakePeer as never);
  await clock.advance(PROBE_TIMEOUT_MS);
  assert.deepEqual(await second, { relay: false, srflx: false, candidates: [], errors: [] });
  assert.equal(FakePeer.last!.closed, 1);
  const broken = await probeIceServers([], clock, class { constructor() { throw new Error('blocked'); } } as never);
  assert.deepEqual(broken.errors, ['RTCPeerConnection unavailable: blocked']);
});
