// The test server's room moderation and administrators' tools: the browser tests of the user menu
// trust its refusals and broadcasts.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { io as connect } from 'socket.io-client';
import { startTestServer } from './server.mjs';

let server;
const sockets = [];
const CREATOR = 50;
const KAGAWAD = 51;
const TANOD = 52;
const MEMBER = 53;

before(async () => {
  server = await startTestServer({ demo: true });
  for (const [id, username] of [[CREATOR, 'creator'], [KAGAWAD, 'kagawad'], [TANOD, 'tanod'], [MEMBER, 'member']]) {
    server.state.users.push({ id, username, displayName: username, password: 'pw', isAdmin: false, roles: [], permissions: [] });
  }
  server.state.rooms.push({ id: 900, code: 'mod1', name: 'Mod', is_dm: false, created_by: CREATOR });
});
after(async () => {
  for (const socket of sockets) socket.close();
  await server.close();
});

async function socketOf(who) {
  const socket = connect(server.url, { auth: { token: server.issueToken(who) }, transports: ['websocket'], forceNew: true });
  sockets.push(socket);
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
  return socket;
}
const next = (socket, event) => new Promise((resolve) => socket.once(event, resolve));

test('the Tanod lists: the creator sets either kind, a removal is taken in both forms, a Kagawad only makes and removes Tanod', async () => {
  const creator = await socketOf(CREATOR);
  const kagawad = await socketOf(KAGAWAD);
  // Broadcasts are read on a bystander's socket, one at a time; refusals go to the sender only.
  const bystander = await socketOf(MEMBER);
  const set = async (socket, payload) => {
    const answer = Promise.race([next(bystander, 'room:enforcer-updated'), next(socket, 'error-msg')]);
    socket.emit('room-set-enforcer', { channelCode: 'mod1', ...payload });
    return answer;
  };
  assert.deepEqual(await set(creator, { userId: KAGAWAD, isSenior: true, remove: false }), { channelCode: 'mod1', enforcers: [], seniorEnforcers: [KAGAWAD] });
  assert.deepEqual(await set(kagawad, { userId: TANOD, isSenior: false, remove: false }), { channelCode: 'mod1', enforcers: [TANOD], seniorEnforcers: [KAGAWAD] });
  assert.equal(await set(kagawad, { userId: MEMBER, isSenior: true, remove: false }), 'You cannot change the Tanod of this room.');
  assert.equal(await set(kagawad, { userId: KAGAWAD, remove: true }), 'You cannot change the Tanod of this room.');
  assert.deepEqual(await set(kagawad, { userId: TANOD, isSenior: false, remove: true }), { channelCode: 'mod1', enforcers: [], seniorEnforcers: [KAGAWAD] });
  assert.deepEqual(await set(creator, { userId: TANOD, isSenior: false, remove: false }), { channelCode: 'mod1', enforcers: [TANOD], seniorEnforcers: [KAGAWAD] });
  assert.deepEqual(await set(creator, { userId: TANOD, remove: true }), { channelCode: 'mod1', enforcers: [], seniorEnforcers: [KAGAWAD] });
  assert.equal(await set(creator, { userId: TANOD }), 'Invalid request.', 'neither a kind nor a removal');
  server.setEnforcers('mod1', {});
});

test('restrictions and removals by a Tanod; the creator and an administrator are shielded', async () => {
  server.setEnforcers('mod1', { enforcers: [TANOD] });
  const tanod = await socketOf(TANOD);
  const member = await socketOf(MEMBER);
  const heard = next(member, 'room:user-restriction-updated');
  tanod.emit('room-set-user-restriction', { userId: MEMBER, channelCode: 'mod1', type: 'voice', disabled: true });
  assert.deepEqual(await heard, { channelCode: 'mod1', userId: MEMBER, type: 'voice', disabled: true });
  assert.deepEqual(server.restrictionsOf('mod1'), { [MEMBER]: { voice: true, text: false, camera: false } });
  const refusals = [
    ['room-set-user-restriction', { userId: MEMBER, channelCode: 'mod1', type: 'volume', disabled: true }, 'Invalid request.'],
    ['room-kick-user', { userId: CREATOR, channelCode: 'mod1', reason: '' }, 'You cannot kick creator.'],
    ['room-ban-user', { userId: 2, channelCode: 'mod1', reason: '' }, 'You cannot ban Admin.'],
    ['room-kick-user', { userId: TANOD, channelCode: 'mod1', reason: '' }, 'You cannot kick yourself.'],
  ];
  for (const [event, payload, text] of refusals) {
    const refused = next(tanod, 'error-msg');
    tanod.emit(event, payload);
    assert.equal(await refused, text, event);
  }
  const removed = next(member, 'room:user_kicked');
  tanod.emit('room-kick-user', { userId: MEMBER, channelCode: 'mod1', reason: 'loud' });
  assert.deepEqual(await removed, { channelCode: 'mod1', reason: 'loud' });
  // Coming back as a member: the entry is refused with the kick, not left unanswered.
  const again = next(member, 'room:user_kicked');
  member.emit('request-online-users', { code: 'mod1' });
  assert.deepEqual(await again, { channelCode: 'mod1', userId: MEMBER, reason: 'loud' });
  // Listed with who kicked, logged in the room and in the audit log.
  const creator = await socketOf(CREATOR);
  const options = next(creator, 'room-options-data');
  creator.emit('get-room-options-data', { channelCode: 'mod1' });
  const kicked = (await options).kicks.find((entry) => entry.user_id === MEMBER);
  assert.equal(kicked.banned_by_name, 'tanod');
  assert.equal(kicked.reason, 'loud');
  assert.ok(Number.isFinite(Date.parse(kicked.created_at)));
  const logs = next(creator, 'room-logs-data');
  creator.emit('get-room-logs', { channelCode: 'mod1', offset: 0 });
  assert.deepEqual((await logs).logs.map((entry) => [entry.actor_name, entry.action, entry.target_user_name]), [['tanod', 'room_kick_user', 'member']]);
  assert.deepEqual(server.state.auditLog.filter((entry) => entry.action === 'room_kick_user').map((entry) => [entry.category, entry.actor_name, entry.target_user_name, entry.target_channel_name, entry.metadata]),
    [['moderation', 'tanod', 'member', 'Mod', { reason: 'loud' }]]);
  server.pardonInRoom('mod1', MEMBER);
  const outsider = next(member, 'error-msg');
  member.emit('room-ban-user', { userId: TANOD, channelCode: 'mod1', reason: '' });
  assert.equal(await outsider, 'You do not have permission to ban in this room.');
});

test('coins: Add Currency takes 1 to 1,000,000, the balance editor a step either way; each answers with the balance or a refusal', async () => {
  const admin = await socketOf('admin');
  const member = await socketOf(MEMBER);
  const add = (socket, payload) => socket.emitWithAck('admin-add-wallet-currency', { userId: MEMBER, note: '', ...payload });
  assert.deepEqual(await add(admin, { amount: 1_000_001 }), { error: 'Invalid amount.' });
  assert.deepEqual(await add(admin, { amount: 0 }), { error: 'Invalid amount.' });
  assert.deepEqual(await add(admin, { amount: 2.5 }), { error: 'Invalid amount.' });
  assert.deepEqual(await add(admin, { amount: 300 }), { ok: true, qnBalance: 300 });
  assert.deepEqual(await add(admin, { amount: -1000, currency: 'coins' }), { ok: true, qnBalance: 0 });
  assert.deepEqual(await add(member, { amount: 5 }), { error: 'You cannot add currency.' });
});
