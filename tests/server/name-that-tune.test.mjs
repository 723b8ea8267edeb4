// The test server's Name That Tune: who may steer and award a round, how guesses are judged, and
// an award that names its winner by id whatever name comes with it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { guessMatches } from './features/name-that-tune.mjs';
import { events, recordingClient, until } from './recording-client.mjs';
import { startTestServer } from './server.mjs';

let server;
const clients = [];
const CODE = 'nttroom';

before(async () => {
  server = await startTestServer({ demo: true });
  for (const [id, username] of [[90, 'gm'], [91, 'pat'], [92, 'sam']]) {
    server.state.users.push({ id, username, displayName: username, password: 'x', status: 'online', isAdmin: false, effectiveLevel: 10, roles: [], permissions: [] });
  }
  server.state.rooms.push({ id: 900, code: CODE, name: 'NTT', topic: '', is_dm: false, is_private: false, created_by: 90 });
});
after(async () => {
  for (const c of clients) c.disconnect();
  server.stopNtt();
  await server.close();
});
beforeEach(() => {
  for (const c of clients.splice(0)) c.disconnect();
  server.stopNtt();
});

async function client(who) {
  const socket = await recordingClient(server, who);
  clients.push(socket);
  return socket;
}

test('guesses: the title or the song after the artist, without case, brackets or punctuation', () => {
  const cases = [
    ['hello', 'Adele - Hello (Official Video)', true], ['ADELE - hello!', 'Adele - Hello (Official Video)', true],
    ['hell', 'Adele - Hello', false], ['', 'Hello', false], ['  ', '', false], ['blue', 'Blue [Live]', true],
  ];
  for (const [guess, title, expected] of cases) assert.equal(guessMatches(guess, title), expected, `${guess} / ${title}`);
});

test('only the game master steers and awards; an award credits the user its id names', async () => {
  const gm = await client('gm');
  const pat = await client('pat');
  const sam = await client('sam');
  pat.emit('ntt-start', { code: CODE, videoId: 'aaaaaaaaaaa', title: 'Blue', queue: [] });
  gm.emit('ntt-start', { code: CODE, videoId: 'bad', title: 'Blue', queue: [] });
  gm.emit('ntt-get-state', { code: CODE });
  await until(() => events(gm, 'ntt-state').length === 1);
  assert.equal(server.nttGame(CODE), undefined, 'a player and a bad video id start nothing');

  gm.emit('ntt-start', { code: CODE, videoId: 'aaaaaaaaaaa', title: 'Artist - Blue', channel: 'c', thumbnail: '', queue: [], winScore: 5000, continuous: false });
  await until(() => events(sam, 'ntt-active').length === 1);
  assert.deepEqual(events(sam, 'ntt-active')[0], { channelCode: CODE, active: true, gameMasterId: 90 });
  await until(() => events(gm, 'ntt-state').length === 2);
  assert.equal(events(gm, 'ntt-state')[1].winScore, 999);
  assert.equal(events(pat, 'ntt-state').length, 0, 'the answer goes to the steering only');

  // A player's award and a player's pause go nowhere.
  pat.emit('ntt-manual-approve', { code: CODE, userId: 91, username: 'pat' });
  pat.emit('ntt-pause', { code: CODE });
  // The game master's award names sam by id; the name sent along does not count.
  gm.emit('ntt-manual-approve', { code: CODE, userId: 92, username: 'pat' });
  await until(() => events(sam, 'ntt-round-win').length === 1);
  assert.deepEqual(events(sam, 'ntt-round-win')[0].scores, { 92: { username: 'sam', score: 1 } });
  assert.equal(server.nttGame(CODE).paused, false);
  gm.emit('ntt-manual-approve', { code: CODE, userId: '91', username: 'pat' });
  gm.emit('ntt-end', { code: CODE });
  await until(() => events(sam, 'ntt-active').length === 2);
  assert.equal(events(sam, 'ntt-round-win').length, 1, 'a text id names nobody');
  assert.deepEqual(events(sam, 'ntt-active')[1], { channelCode: CODE, active: false, gameMasterId: null });
});
