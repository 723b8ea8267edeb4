// Trivia's rules, as tables: the numbers a start carries, the category chips, the state record,
// the scoreboard, the countdown, the batch texts, the announcement pieces and who may manage.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { announcementPieces } from '../../../web/src/games/announcement-pieces.ts';
import { canManageTrivia } from '../../../web/src/games/trivia-rights.ts';
import {
  ALL_CATEGORIES, batchMeta, clampWhole, questionView, QUESTION_COUNT, readTriviaState, scoreRows, timerView, toggleCategory, uploadSummary,
  WIN_SCORE,
} from '../../../web/src/games/trivia-rules.ts';
import type { Channel, User } from '../../../web/src/net/records.ts';

test('the question count and win score are whole numbers within their fields\' bounds', () => {
  const cases: Array<[unknown, number, number]> = [
    // [typed, question count, win score]
    ['10', 10, 10],
    ['', 10, 0],
    ['abc', 10, 0],
    [undefined, 10, 0],
    ['2', 3, 2],
    ['-5', 3, 0],
    ['999', 200, 50],
    ['1e9', 200, 50],
    ['12.9', 12, 12],
    [' 7 ', 7, 7],
    ['Infinity', 10, 0],
    [51, 51, 50],
  ];
  for (const [typed, count, win] of cases) {
    assert.equal(clampWhole(typed, QUESTION_COUNT), count, `count ${String(typed)}`);
    assert.equal(clampWhole(typed, WIN_SCORE), win, `win ${String(typed)}`);
  }
});

test('category chips: from all, a click keeps only that one; the last one off turns all on again', () => {
  const all = new Set(ALL_CATEGORIES);
  const cases: Array<[Set<string>, string, string[]]> = [
    [all, 'science', ['science']],
    [new Set(['science']), 'math', ['science', 'math']],
    [new Set(['science', 'math']), 'science', ['math']],
    [new Set(['math']), 'math', [...ALL_CATEGORIES]],
  ];
  for (const [selected, clicked, expected] of cases) {
    assert.deepEqual([...toggleCategory(selected, clicked)].sort(), [...expected].sort(), `${[...selected].length} on, ${clicked}`);
  }
  assert.equal(ALL_CATEGORIES.length, 13);
  assert.equal(ALL_CATEGORIES.at(-1), 'custom');
});

test('a state record is read field by field; wrong types read as empty', () => {
  assert.deepEqual(readTriviaState(null), { active: false, paused: false, currentQuestion: null, scores: [], roundEnd: null });
  const state = readTriviaState({
    active: true, paused: 'yes', roundEnd: '1000',
    currentQuestion: { category: 'math', questionIndex: 2, totalQuestions: 10, question: 'What?', hint: 7 },
    scores: { 1: { username: 'ann', score: 2 }, 2: null, 3: { username: 'bo', score: 'x' } },
  });
  assert.equal(state.active, true);
  assert.equal(state.paused, false, 'only true pauses');
  assert.equal(state.roundEnd, 1000);
  assert.deepEqual(state.currentQuestion, { category: 'math', questionIndex: 2, totalQuestions: 10, question: 'What?', hint: '7' });
  assert.deepEqual(state.scores, [{ username: 'ann', score: 2 }, { username: 'bo', score: 0 }]);
});

test('the question line, the hint rule and the progress bar', () => {
  const q = (questionIndex: number, totalQuestions: number, hint: string) => ({ category: 'science', questionIndex, totalQuestions, question: 'Q', hint });
  const cases: Array<[ReturnType<typeof q>, string, string | null, number]> = [
    [q(0, 10, ''), 'science · 1 / 10', null, 0],
    [q(4, 10, 'H…'), 'science · 5 / 10', 'H…', 40],
    [q(9, 10, 'x'), 'science · 10 / 10', 'x', 90],
    [q(0, 0, ''), 'science · 1 / 0', null, 0],
  ];
  for (const [question, meta, hint, progress] of cases) {
    assert.deepEqual(questionView(question), { meta, question: 'Q', hint, progress });
  }
});

test('the scoreboard: highest first, medals for three, then ranks; one point is singular', () => {
  const rows = scoreRows([
    { username: 'cy', score: 0 }, { username: 'ann', score: 5 }, { username: 'bo', score: 1 }, { username: 'di', score: 2 },
  ]);
  assert.deepEqual(rows.map((r) => [r.rank, r.name, r.points, r.first]), [
    ['🥇', 'ann', '5 pts', true],
    ['🥈', 'di', '2 pts', false],
    ['🥉', 'bo', '1 pt', false],
    ['#4', 'cy', '0 pts', false],
  ]);
  assert.deepEqual(scoreRows([]), []);
});

test('the countdown: whole seconds up, urgent from 10 s, done at 0; a dash while paused or without an end', () => {
  const end = 100_000;
  const cases: Array<[boolean, number | null, number, string, boolean, boolean]> = [
    [false, end, end - 30_000, '30s', false, false],
    [false, end, end - 10_001, '11s', false, false],
    [false, end, end - 10_000, '10s', true, false],
    [false, end, end - 400, '1s', true, false],
    [false, end, end, '0s', true, true],
    [false, end, end + 5_000, '0s', true, true],
    [true, end, end - 5_000, '—', false, true],
    [false, null, 0, '—', false, true],
  ];
  for (const [paused, roundEnd, now, text, urgent, done] of cases) {
    assert.deepEqual(timerView(paused, roundEnd, now), { text, urgent, done }, `${paused} ${roundEnd} ${now}`);
  }
});

test('the upload result and the batch rows count with singular nouns for exactly one', () => {
  const cases: Array<[unknown, unknown, string]> = [
    [12, [1, 2, 3], 'Uploaded 12 questions (3 rows skipped)'],
    [1, [{}], 'Uploaded 1 question (1 row skipped)'],
    [4, [], 'Uploaded 4 questions'],
    [0, undefined, 'Uploaded 0 questions'],
    ['x', 'not a list', 'Uploaded 0 questions'],
  ];
  for (const [inserted, errors, text] of cases) assert.equal(uploadSummary(inserted, errors), text);
  const date = () => '3/4/2025';
  assert.equal(batchMeta({ id: '1', name: 'a', questionCount: 1, createdAt: null }, date), '1 question');
  assert.equal(batchMeta({ id: '1', name: 'a', questionCount: 7, createdAt: '2025-03-04T00:00:00Z' }, date), '7 questions · 3/4/2025');
  assert.equal(batchMeta({ id: '1', name: 'a', questionCount: 2, createdAt: 'not a date' }, date), '2 questions');
});

test('announcement pieces: bold spans, names coloured from text, longer names first, bad colours ignored', () => {
  const show = (text: string, colors: Record<string, unknown>) =>
    announcementPieces(text, colors).map((p) => `${p.bold ? '*' : ''}${p.color ? `[${p.color}]` : ''}${p.text}`);
  const cases: Array<[string, Record<string, unknown>, string[]]> = [
    ['plain', {}, ['plain']],
    ['**ann** got it', { ann: '#f00' }, ['*[#f00]ann', ' got it']],
    // Names that the escaping or the markup would produce are found only in the text.
    ['amp & span <b>', { amp: '#0f0', span: '#00f' }, ['[#0f0]amp', ' & ', '[#00f]span', ' <b>']],
    ['annie and ann', { ann: '#111', annie: '#222' }, ['[#222]annie', ' and ', '[#111]ann']],
    ['bo bo', { bo: 'red;background:url(x)' }, ['bo bo']],
    ['x **y', { x: '#abc' }, ['[#abc]x', ' **y']],
    ['<img src=x onerror=1>', { img: '#abc' }, ['<', '[#abc]img', ' src=x onerror=1>']],
  ];
  for (const [text, colors, expected] of cases) assert.deepEqual(show(text, colors), expected, text);
});

test('who manages Trivia: administrators, level 50 and up, and the room\'s creator', () => {
  const room = { code: 'r', created_by: 5 } as Channel;
  const user = (extra: Partial<User>) => ({ id: 9, username: 'u', ...extra }) as User;
  const cases: Array<[User | null, Channel | null, boolean]> = [
    [null, room, false],
    [user({}), room, false],
    [user({ isAdmin: true }), room, true],
    [user({ effectiveLevel: 50 }), room, true],
    [user({ effectiveLevel: 49 }), room, false],
    [user({ roles: [{ level: 60 }] } as Partial<User>), room, true],
    [user({ id: 5 }), room, true],
    [user({ id: 5 }), null, false],
    [user({ id: 5 }), { code: 'r' } as Channel, false],
  ];
  for (const [who, channel, expected] of cases) assert.equal(canManageTrivia(who, channel), expected, JSON.stringify([who, channel]));
});
