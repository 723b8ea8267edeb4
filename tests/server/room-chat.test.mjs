// The test server's room chat: what the room's members, a whisper's two ends and an
// administrator see, the refusals that client tests rely on, and the rooms' user counts.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { recordingClient } from './recording-client.mjs';
import { startTestServer } from './server.mjs';

let server;
const clients = [];

before(async () => { server = await startTestServer({ demo: true }); });
after(async () => {
  for (const c of clients) c.disconnect();
  await server.close();
});
beforeEach(async () => {
  // Each test starts with nobody connected, so that a user's last connection is the test's own.
  for (const c of clients.splice(0)) c.disconnect();
  while (server.io.of('/').sockets.size > 0) await new Promise((resolve) => setTimeout(resolve, 5));
  server.state.messages.clear();
  server.state.roomChat.refuseEdits = null;
  delete server.state.rooms.find((r) => r.code === 'music').members;
});

/** A connected client of a demo user that keeps every event it receives. */
async function client(who) {
  const socket = await recordingClient(server, who);
  clients.push(socket);
  return socket;
}

const ask = (socket, event, payload) => new Promise((resolve) => socket.emit(event, payload, resolve));
const events = (socket, name) => socket.got.filter(([event]) => event === name).map(([, payload]) => payload);
/** Waits until the socket has received `count` events of that name, however long the server takes. */
async function received(socket, name, count = 1) {
  while (events(socket, name).length < count) await new Promise((resolve) => setTimeout(resolve, 5));
}
/** A round trip on the socket's own connection: what the server sent it before has arrived. */
const settled = (socket) => new Promise((resolve) => socket.emit('ping-check', resolve));

test('messages reach the room\'s members only; a reply carries its context', async () => {
  const [demo, admin, secure] = await Promise.all([client('demo'), client('admin'), client('secure')]);
  server.state.rooms.find((r) => r.code === 'music').members = [1, 2];
  demo.emit('send-message', { code: 'music', content: 'hello' });
  await received(admin, 'new-message');
  const [first] = events(admin, 'new-message');
  assert.equal(first.channelCode, 'music');
  assert.equal(first.message.content, 'hello');
  // As the chat server does: the author's shown name at send time.
  assert.equal(first.message.username, 'Demo User');
  admin.emit('send-message', { code: 'music', content: 'hi back', replyTo: first.message.id });
  secure.emit('send-message', { code: 'music', content: 'not a member' });
  await received(demo, 'new-message', 2);
  await settled(secure);
  await settled(demo);
  assert.deepEqual(events(demo, 'new-message').map((p) => p.message.content), ['hello', 'hi back']);
  assert.deepEqual(events(demo, 'new-message')[1].message.replyContext, { id: first.message.id, user_id: 1, username: 'Demo User', content: 'hello' });
  assert.deepEqual(events(secure, 'new-message'), []);
});

test('a whisper reaches its target and its sender only, and only their histories hold it', async () => {
  const [demo, admin, secure] = await Promise.all([client('demo'), client('admin'), client('secure')]);
  demo.emit('whisper-message', { code: 'lobby', targetUserId: 2, content: 'psst' });
  await received(admin, 'whisper-message');
  await received(demo, 'whisper-message');
  await settled(secure);
  assert.equal(events(demo, 'whisper-message').length, 1);
  assert.deepEqual(events(admin, 'whisper-message').map((p) => [p.message.content, p.message.is_whisper, p.message.whisper_to]), [['psst', true, 2]]);
  assert.deepEqual(events(secure, 'whisper-message'), []);
  for (const [socket, count] of [[admin, 1], [secure, 0]]) {
    socket.emit('get-messages', { code: 'lobby' });
    await received(socket, 'message-history');
    assert.equal(events(socket, 'message-history').at(-1).messages.length, count);
  }
});

test('history and catch-up', async () => {
  const demo = await client('demo');
  const seeded = server.seedRoomMessages('lobby', 150, { userIds: [1, 2] });
  demo.emit('get-messages', { code: 'lobby' });
  demo.emit('get-messages', { code: 'lobby', after: seeded[144].id });
  await received(demo, 'message-history', 2);
  const [history, catchup] = events(demo, 'message-history');
  assert.equal(history.messages.length, 100);
  assert.equal(history.messages.at(-1).id, seeded[149].id);
  assert.deepEqual(catchup.messages.map((m) => m.id), seeded.slice(145).map((m) => m.id));
});

test('edits: the author\'s is broadcast; another user\'s or a scripted refusal is answered as refused', async () => {
  const [demo, admin] = await Promise.all([client('demo'), client('admin')]);
  const [message] = server.seedRoomMessages('lobby', 1);
  assert.deepEqual(await ask(admin, 'edit-message', { code: 'lobby', messageId: message.id, content: 'x' }),
    { success: false, error: 'You can only edit your own messages.' });
  server.state.roomChat.refuseEdits = 'Editing is off';
  assert.deepEqual(await ask(demo, 'edit-message', { code: 'lobby', messageId: message.id, content: 'x' }), { success: false, error: 'Editing is off' });
  server.state.roomChat.refuseEdits = null;
  assert.deepEqual(await ask(demo, 'edit-message', { code: 'lobby', messageId: message.id, content: 'fixed' }), { success: true });
  await received(admin, 'message-edited');
  assert.deepEqual(events(admin, 'message-edited'), [{ channelCode: 'lobby', messageId: message.id, content: 'fixed' }]);
});

test('deletions by the author or a moderator; reactions toggle', async () => {
  const [demo, admin, secure] = await Promise.all([client('demo'), client('admin'), client('secure')]);
  const [a, b] = server.seedRoomMessages('lobby', 2);
  secure.emit('delete-message', { code: 'lobby', messageId: a.id });
  admin.emit('delete-message', { code: 'lobby', messageId: b.id });
  demo.emit('toggle-reaction', { code: 'lobby', messageId: a.id, emoji: '🔥' });
  admin.emit('toggle-reaction', { code: 'lobby', messageId: a.id, emoji: '🔥' });
  demo.emit('toggle-reaction', { code: 'lobby', messageId: a.id, emoji: '🔥' });
  await received(secure, 'reactions-updated', 3);
  await settled(secure);
  assert.deepEqual(events(secure, 'message-deleted'), [{ channelCode: 'lobby', messageId: b.id }]);
  assert.deepEqual(events(secure, 'reactions-updated').at(-1).reactions.map((r) => r.user_id), [2]);
});

test('announcements: administrators only; rescinded for everyone; the banner upload takes images only', async () => {
  const [demo, admin] = await Promise.all([client('demo'), client('admin')]);
  assert.deepEqual(await ask(demo, 'post-announcement', { message: 'hi' }), { success: false, error: 'Not allowed' });
  assert.deepEqual(await ask(admin, 'post-announcement', { message: 'big news', bannerUrl: '/uploads/banner-1.png' }), { success: true });
  await received(demo, 'global-announcement');
  const [posted] = events(demo, 'global-announcement');
  assert.deepEqual([posted.senderName, posted.content, posted.bannerUrl], ['admin', 'big news', '/uploads/banner-1.png']);
  assert.deepEqual((await ask(demo, 'get-active-announcements', {})).announcements.map((a) => a.id), [posted.id]);
  assert.deepEqual(await ask(admin, 'rescind-announcement', { id: posted.id }), { success: true });
  await received(demo, 'global-announcement-rescinded');
  assert.deepEqual(events(demo, 'global-announcement-rescinded'), [{ id: posted.id }]);

  const upload = async (type, token = server.issueToken('admin')) => {
    const form = new FormData();
    form.append('image', new Blob(['x'], { type }), 'b.bin');
    const res = await fetch(`${server.url}/api/upload`, { method: 'POST', body: form, headers: { Authorization: `Bearer ${token}` } });
    return [res.status, await res.json()];
  };
  assert.deepEqual(await upload('image/png'), [200, { url: '/uploads/banner-1.png' }]);
  // The banner is handed out as it was sent.
  const banner = await fetch(`${server.url}/uploads/banner-1.png`);
  assert.equal(banner.headers.get('content-type'), 'image/png');
  assert.equal(await banner.text(), 'x');
  assert.deepEqual((await upload('application/pdf'))[0], 400);
  assert.deepEqual((await upload('image/png', 'nope'))[0], 401);
});

test('room counts follow the people inside: asked, pushed on every change and in the channel list; scripted counts win', async () => {
  const [demo, admin] = await Promise.all([client('demo'), client('admin')]);
  const latestCounts = async (socket) => {
    await settled(socket);
    return events(socket, 'channel-user-counts').at(-1);
  };
  admin.emit('get-welcome-room-counts');
  assert.deepEqual(await latestCounts(admin), { lobby: 0, music: 0 });

  demo.emit('request-online-users', { code: 'lobby' });
  await received(demo, 'room-modal-online-users');
  assert.deepEqual(await latestCounts(admin), { lobby: 1, music: 0 });
  admin.emit('request-online-users', { code: 'lobby' });
  await received(admin, 'room-modal-online-users');
  assert.deepEqual(await latestCounts(demo), { lobby: 2, music: 0 });
  admin.emit('get-channels');
  await received(admin, 'channels-list');
  assert.deepEqual(events(admin, 'channels-list')[0].map((c) => [c.code, c.online_user_count]), [['lobby', 2], ['music', 0]]);

  await ask(demo, 'leave-room-modal', { code: 'lobby' });
  assert.deepEqual(await latestCounts(admin), { lobby: 1, music: 0 });
  server.setUserCounts({ music: 5 });
  assert.deepEqual(await latestCounts(demo), { lobby: 1, music: 5 });
  admin.disconnect();
  while ((await latestCounts(demo)).lobby !== 0) await new Promise((resolve) => setTimeout(resolve, 5));
  assert.deepEqual(await latestCounts(demo), { lobby: 0, music: 5 });
  server.state.userCounts = {};
});
