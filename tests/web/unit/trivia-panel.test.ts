// Trivia in a window without the app shell: the toolbar button toggles the overlay, the panel
// follows the server's states with its countdown and scoreboard, and its requests carry numbers
// within bounds.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CODE, setUpGamesPage as setUp } from './support/games-page.ts';

const question = (questionIndex: number, hint = '') => ({ category: 'math', questionIndex, totalQuestions: 4, question: `Q${questionIndex}`, hint });

test('without the shell the toolbar button opens and closes the overlay over the room window', () => {
  const { $, sent, doc } = setUp();
  $('room-float-tb-trivia').click();
  const overlay = $('room-trivia-overlay');
  assert.ok(overlay);
  assert.equal(overlay.style.zIndex, '305', 'above the room window');
  assert.equal(overlay.style.width, '460px');
  assert.ok($('room-float-tb-trivia').classList.contains('active'));
  assert.deepEqual(sent, [['trivia-get-state', { code: CODE }]]);
  assert.equal($('room-trivia-status').textContent, 'Idle');
  assert.equal(doc.querySelectorAll('.trivia-cat-chip.on').length, 13);
  $('room-float-tb-trivia').click();
  assert.equal($('room-trivia-overlay'), null);
  assert.equal($('room-float-tb-trivia').classList.contains('active'), false);
});

test('the start request carries clamped numbers and the chosen categories; a failed load gives Start back', () => {
  const { $, sent, fire } = setUp();
  $('room-float-tb-trivia').click();
  ($('room-trivia-cats').querySelector('[data-cat="math"]') as HTMLElement).click();
  ($('room-trivia-cats').querySelector('[data-cat="science"]') as HTMLElement).click();
  $<HTMLInputElement>('room-trivia-count').value = '1000';
  $<HTMLInputElement>('room-trivia-winscore').value = '-3';
  $('room-trivia-start-btn').click();
  assert.deepEqual(sent.at(-1), ['trivia-start', { code: CODE, categories: ['science', 'math'], questionCount: 200, winScore: 0 }]);
  assert.equal($<HTMLButtonElement>('room-trivia-start-btn').disabled, true);
  assert.equal($('room-trivia-start-btn').textContent, 'Loading questions…');
  fire('trivia-load-error', {});
  assert.equal($<HTMLButtonElement>('room-trivia-start-btn').disabled, false);
  assert.equal($('room-trivia-start-btn').textContent, 'Start Trivia');
});

test('a running state: question, hint row, progress, scoreboard, and a countdown that turns urgent and stops at 0s', async () => {
  const { $, fire, clock } = setUp();
  $('room-float-tb-trivia').click();
  clock.time = 50_000;
  fire('trivia-state', { active: true, paused: false, roundEnd: 62_000, currentQuestion: question(1), scores: { 1: { username: 'bo', score: 1 }, 2: { username: 'ann', score: 3 } } });
  assert.equal($('room-trivia-game-panel').style.display, '');
  assert.equal($('room-trivia-setup-panel').style.display, 'none');
  assert.equal($('room-trivia-status').textContent, 'Active');
  assert.equal($('room-trivia-qmeta').textContent, 'math · 2 / 4');
  assert.equal($('room-trivia-progress').style.width, '25%');
  assert.equal($('room-trivia-hint-row').style.display, 'none');
  assert.deepEqual([...$('room-trivia-score-list').children].map((row) => row.textContent), ['🥇ann3 pts', '🥈bo1 pt']);
  assert.equal($('room-trivia-timer').textContent, '12s');
  assert.equal($('room-trivia-timer').classList.contains('trivia-timer-urgent'), false);
  await clock.advance(2000);
  assert.equal($('room-trivia-timer').textContent, '10s');
  assert.ok($('room-trivia-timer').classList.contains('trivia-timer-urgent'));
  await clock.advance(10_000);
  assert.equal($('room-trivia-timer').textContent, '0s');
  assert.equal(clock.pending, 0, 'the countdown stopped');

  fire('trivia-state', { active: true, paused: true, roundEnd: 90_000, currentQuestion: question(2, 'Even'), scores: {} });
  assert.equal($('room-trivia-timer').textContent, '—');
  assert.equal($('room-trivia-hint').textContent, 'Even');
  assert.equal($('room-trivia-hint-row').style.display, '');
  assert.equal($('room-trivia-resume-btn').style.display, '');
  assert.equal($('room-trivia-pause-btn').style.display, 'none');
  assert.equal($('room-trivia-status').textContent, 'Paused');
  assert.equal($('room-trivia-score-list').textContent, 'No scores yet');

  fire('trivia-state', { active: false });
  assert.equal($('room-trivia-setup-panel').style.display, '');
  assert.equal($('room-trivia-status').textContent, 'Idle');
  assert.equal(clock.pending, 0);
});

test('a game starting elsewhere: a manager asks for the state, a player does not; End asks first', async () => {
  for (const [user, asks] of [[{ id: 5, username: 'ann' }, true], [{ id: 6, username: 'bo' }, false]] as const) {
    const { $, fire, sent, dialogs } = setUp({ user: user as User });
    $('room-float-tb-trivia').click();
    fire('trivia-active', { active: true });
    assert.ok($('room-float-tb-trivia').classList.contains('trivia-game-on'));
    assert.equal(sent.filter(([event]) => event === 'trivia-get-state').length, asks ? 2 : 1, user.username);
    assert.equal(!!$('room-trivia-manage-btn'), asks);
    $('room-trivia-end-btn').click();
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(dialogs, [{ title: 'End Trivia', text: 'End the current trivia game?', okLabel: 'End', danger: true }]);
    assert.deepEqual(sent.at(-1), ['trivia-end', { code: CODE }]);
  }
});
