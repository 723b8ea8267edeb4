// The test server's emoji categories: only emoji managers change them, names are checked, a
// system category stays, a deleted one's emoji move to Others, and every change is announced.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { io as connect } from 'socket.io-client';
import { startTestServer } from './server.mjs';

let server;
let socket;
before(async () => {
  server = await startTestServer({ demo: true });
  socket = connect(server.url, { auth: { token: server.issueToken('demo') }, transports: ['websocket'] });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
});
after(async () => {
  socket.close();
  await server.close();
});
beforeEach(() => {
  const user = (name) => server.state.users.find((u) => u.username === name);
  user('admin').isAdmin = true;
  user('secure').permissions = ['manage_emojis'];
  user('demo').permissions = [];
  server.state.emoji.list = [{ name: 'snow_cat', url: '/e/s.gif', category: 'whities' }];
  server.state.emoji.categories = [
    { key: 'cuties', name: 'Cuties', icon: '', is_system: true, sort_order: 0 },
    { key: 'whities', name: 'Whities', icon: '', is_system: false, sort_order: 1 },
  ];
  server.state.emoji.answers = {};
});

async function send(who, method, path, body) {
  const res = await fetch(server.url + path, {
    method, headers: { Authorization: `Bearer ${server.issueToken(who)}`, 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}
const keys = () => server.state.emoji.categories.map((c) => [c.key, c.name, c.sort_order]);

test('members may not change categories; administrators and holders of the permission may', async () => {
  const cases = [
    ['demo', 'POST', '/api/emoji-categories', { name: 'Mine' }, 403],
    ['demo', 'PUT', '/api/emoji-categories/whities', { name: 'Mine' }, 403],
    ['demo', 'DELETE', '/api/emoji-categories/whities', undefined, 403],
    ['secure', 'PUT', '/api/emoji-categories/whities', { name: 'Snow' }, 200],
    ['admin', 'POST', '/api/emoji-categories', { name: 'Party Time' }, 200],
  ];
  for (const [who, method, path, body, status] of cases) assert.equal((await send(who, method, path, body)).status, status, `${who} ${method} ${path}`);
  assert.deepEqual(keys(), [['cuties', 'Cuties', 0], ['whities', 'Snow', 1], ['party_time', 'Party Time', 2]]);
});

test('names are checked, a key is added once, and a system category is never deleted', async () => {
  const cases = [
    [{ name: '   ' }, 400],
    [{ name: 'x'.repeat(31) }, 400],
    [{ name: 'whities' }, 409],
  ];
  for (const [body, status] of cases) {
    const answer = await send('admin', 'POST', '/api/emoji-categories', body);
    assert.equal(answer.status, status, JSON.stringify(body));
    assert.equal(typeof answer.body.error, 'string');
  }
  assert.equal((await send('admin', 'DELETE', '/api/emoji-categories/cuties')).status, 400);
  assert.equal((await send('admin', 'PUT', '/api/emoji-categories/nowhere', { name: 'X' })).status, 404);
  assert.deepEqual(keys(), [['cuties', 'Cuties', 0], ['whities', 'Whities', 1]]);
});

test('orders sort the list, a delete moves its emoji to Others, and every change is announced', async () => {
  let announced = 0;
  socket.on('emoji-categories-updated', () => { announced += 1; });
  await Promise.all([
    send('admin', 'PUT', '/api/emoji-categories/whities', { sort_order: 0 }),
    send('admin', 'PUT', '/api/emoji-categories/cuties', { sort_order: 1 }),
  ]);
  assert.deepEqual(keys(), [['whities', 'Whities', 0], ['cuties', 'Cuties', 1]]);
  assert.equal((await send('admin', 'DELETE', '/api/emoji-categories/whities')).status, 200);
  assert.equal(server.state.emoji.list[0].category, 'others');
  const listed = await (await fetch(`${server.url}/api/emoji-categories`, { headers: { Authorization: `Bearer ${server.issueToken('demo')}` } })).json();
  assert.deepEqual(listed.categories.map((c) => c.key), ['cuties']);
  await new Promise((resolve) => { const check = () => (announced === 3 ? resolve() : setTimeout(check, 10)); check(); });
});
