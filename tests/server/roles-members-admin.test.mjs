// The test server's roles, member list, force updates and TURN settings: the browser tests of
// these windows trust what it answers.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { io as connect } from 'socket.io-client';
import { REFUSALS } from './features/roles.mjs';
import { startTestServer } from './server.mjs';

let server;
const sockets = [];
before(async () => {
  server = await startTestServer({ demo: true });
  server.state.users.push(
    { id: 40, username: 'mod', displayName: 'Mod', password: 'x', isAdmin: false, roles: [], permissions: [] },
    { id: 41, username: 'newbie', displayName: 'Newbie', password: 'x', isAdmin: false, roles: [], permissions: [] },
  );
});
after(async () => {
  for (const socket of sockets) socket.close();
  await server.close();
});
beforeEach(() => {
  server.state.roleAssignments = [];
  for (const user of server.state.users) Object.assign(user, { roles: [], permissions: [] }, user.isAdmin ? {} : { effectiveLevel: undefined });
});

async function socketOf(who, auth = {}) {
  const socket = connect(server.url, { auth: { token: server.issueToken(who), ...auth }, transports: ['websocket'] });
  sockets.push(socket);
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
  return socket;
}
const ask = (socket, event, payload) => socket.emitWithAck(event, payload);
const authed = (who) => ({ Authorization: `Bearer ${server.issueToken(who)}`, 'Content-Type': 'application/json' });
const post = async (who, path, body) => {
  const res = await fetch(server.url + path, { method: 'POST', headers: authed(who), body: JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
};
const get = async (who, path) => (await fetch(server.url + path, { headers: authed(who) })).json();

describe('roles', () => {
  test('an assignment gives the user its level and permissions, and its windows hear of it', async () => {
    const admin = await socketOf('admin');
    const demo = await socketOf('demo');
    const heard = new Promise((resolve) => demo.once('roles-updated', resolve));
    assert.deepEqual(await ask(admin, 'assign-role', { userId: 1, roleId: 1, channelId: null, customLevel: 60, customPerms: ['kick_user'] }), { success: true });
    const update = await heard;
    assert.equal(update.effectiveLevel, 60);
    assert.deepEqual(update.permissions, ['kick_user']);
    assert.equal(update.roles[0].name, 'Moderator');
  });

  test('a caller below the admin is held below its own rank', async () => {
    server.grantRole(40, 1);
    const mod = await socketOf('mod');
    const cases = [
      [{ userId: 41, roleId: 1, channelId: null }, REFUSALS.aboveRank],
      [{ userId: 41, roleId: 2, channelId: null, customLevel: 50 }, REFUSALS.aboveRank],
      [{ userId: 41, roleId: 2, channelId: null, customPerms: ['manage_roles'] }, REFUSALS.adminOnly],
      [{ userId: 2, roleId: 2, channelId: null }, REFUSALS.targetRank],
    ];
    for (const [payload, error] of cases) assert.deepEqual(await ask(mod, 'assign-role', payload), { error }, JSON.stringify(payload));
    assert.deepEqual(await ask(mod, 'assign-role', { userId: 41, roleId: 2, channelId: null, customLevel: 49 }), { success: true });
    assert.deepEqual(await ask(mod, 'create-role', { name: 'X', level: 1 }), { error: REFUSALS.notAllowed });
    const data = await ask(mod, 'get-role-assignment-data', { channelId: null });
    assert.deepEqual(data.users.map((u) => u.username).sort(), ['demo', 'newbie', 'secure']);
  });
});

describe('members', () => {
  test('network addresses go to administrators only', async () => {
    server.state.networkInfo.set(1, { ip: '203.0.113.9', mac: 'aa:bb', country: { name: 'Iceland', code: 'IS' } });
    server.grantRole(40, 1);
    const mine = (answer) => answer.members.find((m) => m.id === 1);
    const forAdmin = mine(await ask(await socketOf('admin'), 'get-all-members', {}));
    const forMod = mine(await ask(await socketOf('mod'), 'get-all-members', {}));
    assert.equal(forAdmin.ip, '203.0.113.9');
    assert.equal(forMod.ip, undefined);
    assert.equal(forMod.mac, undefined);
    assert.equal(forMod.country.name, 'Iceland');
    assert.match((await ask(await socketOf('demo'), 'get-all-members', {})).error, /permission/);
  });

  test('a password reset is for administrators and needs the sign-up minimum', async () => {
    assert.equal((await post('demo', '/api/admin-change-password', { userId: 3, newPassword: 'longenough' })).status, 403);
    assert.equal((await post('admin', '/api/admin-change-password', { userId: 3, newPassword: 'short' })).status, 400);
    assert.equal((await post('admin', '/api/admin-change-password', { userId: 3, newPassword: 'longenough' })).status, 200);
  });
});

describe('force updates and TURN', () => {
  test('versions are counted per connected client; the minimum stays at or below the server', async () => {
    await socketOf('demo', { clientVersion: '4.2.0' });
    const info = await get('admin', '/api/admin/version-info');
    assert.ok(info.byVersion.some((row) => row.version === '4.2.0' && row.count >= 1));
    assert.equal((await post('admin', '/api/admin/min-version', { minVersion: '9.0.0' })).status, 400);
    assert.equal((await post('admin', '/api/admin/min-version', { minVersion: '4.1.0' })).status, 200);
  });

  test('a force update reaches the named user only', async () => {
    const demo = await socketOf('demo');
    const secure = await socketOf('secure');
    let wrong = false;
    secure.once('force-update', () => { wrong = true; });
    const got = new Promise((resolve) => demo.once('force-update', resolve));
    const answer = await post('admin', '/api/admin/force-update', { updateType: 'mandatory', message: 'm', autoRefresh: true, countdownSecs: 4, targetUserId: 'DEMO' });
    assert.equal(answer.body.recipients, 1);
    assert.deepEqual(await got, { updateType: 'mandatory', message: 'm', autoRefresh: true, countdownSecs: 4 });
    assert.equal(wrong, false);
  });

  test('TURN values: environment, saved over it, cleared back to it; secrets never come back whole', async () => {
    server.state.turnEnv = { urls: 'turn:127.0.0.1:3478', username: 'envuser', password: 'envpass' };
    server.state.turnDb = {};
    await post('admin', '/api/admin/turn', { fields: { username: 'saved', secret: 'shh-secret' }, clear: [] });
    const turn = await get('admin', '/api/admin/turn');
    assert.deepEqual(turn.fields.urls, { value: 'turn:127.0.0.1:3478', source: 'env' });
    assert.deepEqual(turn.fields.username, { value: 'saved', source: 'db' });
    assert.equal(turn.fields.secret.configured, true);
    assert.ok(!JSON.stringify(turn).includes('shh-secret'));
    assert.equal(turn.mode, 'shared-secret');
    const test = await post('admin', '/api/admin/turn/test', { fields: { urls: '127.0.0.1:9', username: '', password: '', secret: '' } });
    assert.deepEqual(test.body.urls, ['turn:127.0.0.1:9']);
    assert.match(test.body.iceServers[0].username, /^\d+:velmorin$/);
    await post('admin', '/api/admin/turn', { fields: {}, clear: ['username', 'secret'] });
    assert.equal((await get('admin', '/api/admin/turn')).fields.username.source, 'env');
  });
});
