// The test server's Trivia: who may steer a game, how answers are judged and scored, when the
// hint and the next question come, and how batch files are read.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { normalizeAnswer, parseBatch } from './features/trivia.mjs';
import { events, recordingClient, until } from './recording-client.mjs';
import { startTestServer } from './server.mjs';

let server;
const clients = [];

before(async () => { server = await startTestServer({ demo: true }); });
after(async () => {
  for (const c of clients) c.disconnect();
  server.stopTrivia();
  await server.close();
});
beforeEach(() => {
  for (const c of clients.splice(0)) c.disconnect();
  server.stopTrivia();
  server.state.messages.clear();
  Object.assign(server.state.trivia, { roundMs: 120_000, hintAfterMs: 60_000 });
  server.state.trivia.bank = {
    general: [{ question: 'Q1', answers: ['Paris', 'City of Light'], hint: 'P…' }, { question: 'Q2', answers: ['two'], hint: '' }],
  };
});

async function client(who) {
  const socket = await recordingClient(server, who);
  clients.push(socket);
  return socket;
}

const lastState = (socket) => events(socket, 'trivia-state').at(-1);

test('answers are judged without case, extra spaces or a trailing full stop', () => {
  const cases = [['Paris', 'paris', true], ['  PARIS. ', 'Paris', true], ['city  of light', 'City of Light', true], ['Pari', 'Paris', false], ['Paris!?', 'paris', true]];
  for (const [typed, answer, same] of cases) assert.equal(normalizeAnswer(typed) === normalizeAnswer(answer), same, typed);
});

test('batch files: the header is skipped, answers split at ";", rows without a question or answer are counted', () => {
  const { questions, errors } = parseBatch('question,answers,hint,category\n"A, b?","x; y ",h,\nno answer,,,\n,x,,\n"Say ""hi""",hi,,math\n');
  assert.deepEqual(questions, [
    { question: 'A, b?', answers: ['x', 'y'], hint: 'h', category: 'custom' },
    { question: 'Say "hi"', answers: ['hi'], hint: '', category: 'math' },
  ]);
  assert.deepEqual(errors.map((e) => e.row), [3, 4]);
});

test('only managers start; a right answer scores and moves on; the hint and the next question follow the clock', async () => {
  const admin = await client('admin');
  const demo = await client('demo');
  demo.emit('trivia-start', { code: 'lobby', categories: ['general'], questionCount: 10, winScore: 0 });
  admin.emit('trivia-get-state', { code: 'lobby' });
  await until(() => events(admin, 'trivia-state').length === 1);
  assert.equal(lastState(admin).active, false, 'a member without rights starts nothing');

  Object.assign(server.state.trivia, { roundMs: 400, hintAfterMs: 150 });
  admin.emit('trivia-start', { code: 'lobby', categories: ['general'], questionCount: 10, winScore: 0 });
  await until(() => lastState(demo)?.active === true);
  assert.deepEqual(events(demo, 'trivia-active'), [{ channelCode: 'lobby', active: true }]);
  // The first state of the game, not the latest: on a busy machine the hint may be out already.
  const first = events(demo, 'trivia-state').find((st) => st.active === true);
  assert.equal(first.currentQuestion.hint, '', 'no hint at first');
  await until(() => lastState(demo).currentQuestion.hint === 'P…');
  await until(() => lastState(demo).currentQuestion.question === 'Q2');
  assert.ok(server.roomMessages('lobby').some((m) => m.trivia_announcement && m.content.includes('**Paris**')), 'time up names the answer');

  demo.emit('send-message', { code: 'lobby', content: 'wrong' });
  demo.emit('send-message', { code: 'lobby', content: ' TWO ' });
  await until(() => lastState(demo).active === false);
  const win = server.roomMessages('lobby').find((m) => m.trivia_type === 'win');
  assert.equal(win.trivia_winner_id, 1);
  assert.equal(server.roomMessages('lobby').at(-1).trivia_type, 'gameover');
  assert.deepEqual(events(demo, 'trivia-active').at(-1), { channelCode: 'lobby', active: false });
});
