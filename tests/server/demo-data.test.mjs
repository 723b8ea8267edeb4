// The demo data lets every feature be tried without an administrator's set-up, and the figures
// a user sees of one account agree wherever they are shown: the balance of the wallet, of All
// Members and of the balance editor; the join date of the profile card and of All Members.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { io as connect } from 'socket.io-client';
import { startTestServer } from './server.mjs';

let server;
const sockets = [];
before(async () => { server = await startTestServer({ demo: true }); });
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
const authed = (who) => ({ Authorization: `Bearer ${server.issueToken(who)}` });

test('the demo seeds tiers for the shop and gifts, sales and remote control on, encrypted DMs for demo and admin, wallets and a sound that plays', async () => {
  const catalogue = await (await fetch(`${server.url}/api/services`, { headers: authed('demo') })).json();
  for (const kind of ['user', 'room', 'crown', 'badge']) assert.ok(catalogue[kind].some((t) => t.active === true), `an active ${kind} tier`);
  const settings = await socketOf('demo');
  const answer = next(settings, 'server-settings');
  settings.emit('get-server-settings');
  assert.deepEqual(
    (({ services_enabled, remote_control_enabled }) => ({ services_enabled, remote_control_enabled }))(await answer),
    { services_enabled: 'true', remote_control_enabled: 'true' },
  );
  for (const [username, password] of [['demo', 'demo1234'], ['admin', 'admin1234']]) {
    const res = await fetch(`${server.url}/api/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username, password }) });
    assert.equal((await res.json()).user.differentCountryLogin, true, `${username} sends encrypted DMs`);
  }
  const balance = next(settings, 'wallet-balance');
  settings.emit('get-wallet-balance');
  assert.ok((await balance).balance >= 10_000, 'demo can pay for a tier or a gift');

  const { sounds } = await (await fetch(`${server.url}/api/sounds`, { headers: authed('demo') })).json();
  assert.ok(sounds.length > 0);
  const sound = await fetch(server.url + sounds[0].url);
  assert.equal(sound.status, 200);
  assert.match(sound.headers.get('content-type'), /^audio\//);
  assert.equal(Buffer.from(await sound.arrayBuffer()).subarray(0, 4).toString('ascii'), 'RIFF');
});

test('All Members shows the wallet\'s whole coins, and the balance editor changes that same wallet', async () => {
  const admin = await socketOf('admin');
  const rowOf = async (id) => (await admin.emitWithAck('get-all-members', {})).members.find((m) => m.id === id);
  const cases = [
    // [wallet, shown] — the hundredths pool rounded down plus the coins pool
    [{ balance: 10_000, coins: 0 }, 100],
    [{ balance: 8_099, coins: 0 }, 80],
    [{ balance: 250, coins: 40 }, 42],
    [{ balance: 0, coins: 0 }, 0],
  ];
  for (const [wallet, shown] of cases) {
    server.setWallet('secure', wallet);
    assert.equal((await rowOf(3)).qnBalance, shown, JSON.stringify(wallet));
  }
  server.setWallet('secure', { balance: 500, coins: 2 });
  const edit = (amount) => admin.emitWithAck('admin-add-wallet-currency', { userId: 3, currency: 'coins', amount, note: '' });
  assert.deepEqual(await edit(10), { ok: true, qnBalance: 17 });
  assert.deepEqual(await edit(-15), { ok: true, qnBalance: 2 }, 'a removal takes the coins first, then the hundredths');
  assert.deepEqual(server.state.wallets.get(3), { balance: 200, coins: 0 });
  assert.equal((await rowOf(3)).qnBalance, 2);
  assert.deepEqual(await edit(-50), { ok: true, qnBalance: 0 }, 'never below nothing');
});

test('a member has one join date: the profile card and All Members read the same', async () => {
  const admin = await socketOf('admin');
  const members = (await admin.emitWithAck('get-all-members', {})).members;
  server.state.users.push({ id: 70, username: 'undated', displayName: 'Undated', password: 'x', isAdmin: false, roles: [], permissions: [] });
  const withUndated = (await admin.emitWithAck('get-all-members', {})).members;
  for (const member of [...members, withUndated.find((m) => m.id === 70)]) {
    const profile = next(admin, 'user-profile');
    admin.emit('get-user-profile', { userId: member.id });
    assert.equal((await profile).createdAt, member.createdAt, member.username);
  }
  const res = await fetch(`${server.url}/api/auth/register`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'newcomer', email: 'newcomer@example.com', password: 'newcomer1', age: 30 }),
  });
  assert.equal(res.status, 201);
  const newcomer = (await admin.emitWithAck('get-all-members', {})).members.find((m) => m.username === 'newcomer');
  assert.ok(Date.now() - Date.parse(newcomer.createdAt) < 60_000, 'a new account joined now');
});
