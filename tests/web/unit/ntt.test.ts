// Name That Tune: which songs are offered, the scoreboard and hint rules, who may steer and award
// a round (the server's game role, never a held record), late search results, and the approve
// buttons that name the winner by id.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  approvalOf, canApproveNtt, canControlNtt, durationSeconds, hintParts, isCurrentSearch, isUnsuitableTune, nttScoreRows,
  PRE_QUEUE_MAX, readNttState, withQueued, type GameRole, type NttSong,
} from '../../../web/src/games/ntt-rules.ts';
import type { User } from '../../../web/src/net/records.ts';
import { CODE, setUpGamesPage } from './support/games-page.ts';

test('songs offered: no remixes, playlists, mash-ups or non-stop mixes as whole words, nothing over 8 minutes', () => {
  const cases: Array<[string, string | undefined, boolean]> = [
    ['Song (Remix)', undefined, true], ['Remixes vol. 2', undefined, true], ['REMIXED', undefined, true], ['Remixology', undefined, false],
    ['Best playlist 2020', undefined, true], ['Mashup', undefined, true], ['mash-up', undefined, true], ['Mash Up', undefined, true],
    ['Nonstop hits', undefined, true], ['non-stop', undefined, true], ['Non Stop', undefined, true], ['Nonstopping', undefined, false],
    ['Ballad', '9:01', true], ['Ballad', '8:00', false], ['Ballad', '1:00:00', true], ['Ballad', 'soon', false],
  ];
  for (const [title, duration, expected] of cases) {
    assert.equal(isUnsuitableTune({ title, seconds: durationSeconds(duration) }), expected, `${title} ${String(duration)}`);
  }
  assert.deepEqual(['3:45', '1:02:03', '0:7', '12', '', '3:4:5:6'].map(durationSeconds), [225, 3723, 7, null, null, null]);
});

test('hints: the label before the first ": " and the clue after it, else one text', () => {
  const cases: Array<[string, { label: string | null; text: string }]> = [
    ['💡 Hint: starts with "S"', { label: '💡 Hint', text: 'starts with "S"' }],
    ['Hint: a: b', { label: 'Hint', text: 'a: b' }],
    ['Hint:no blank', { label: null, text: 'Hint:no blank' }],
    ['plain', { label: null, text: 'plain' }],
  ];
  for (const [line, expected] of cases) assert.deepEqual(hintParts(line), expected, line);
});

test('scores: highest first, medals and their classes for three, "pt" singular only for 1', () => {
  const state = readNttState({ active: true, scores: { 1: { username: 'a', score: 1 }, 2: { username: 'b', score: 4 }, 3: { username: 'c', score: 2 }, 4: { username: 'd', score: 0 }, 5: 'junk' } });
  assert.deepEqual(nttScoreRows(state.scores).map((r) => [r.rank, r.medal, r.name, r.points, r.userId]), [
    ['🥇', 'gold', 'b', '4 pts', '2'], ['🥈', 'silver', 'c', '2 pts', '3'], ['🥉', 'bronze', 'a', '1 pt', '1'], ['#4', null, 'd', '0 pts', '4'],
  ]);
});

test('rights come from the server\'s game role: managers, and the game master while the game runs', () => {
  const player = { id: 7, username: 'p' } as User;
  const admin = { id: 9, username: 'x', isAdmin: true } as User;
  const running = (gameMasterId: unknown): GameRole => ({ active: true, gameMasterId });
  const idle: GameRole = { active: false, gameMasterId: 7 };
  const cases: Array<[string, User | null, boolean, GameRole, boolean, boolean]> = [
    ['a player', player, false, running(3), false, false],
    ['the game master', player, false, running(7), true, true],
    ['the game master by a text id', player, false, running('7'), true, true],
    ['a game master of no running game', player, false, idle, false, false],
    ['a manager before a game', player, true, { active: false, gameMasterId: null }, true, false],
    ['a manager during a game', player, true, running(3), true, true],
    ['an administrator during a game', admin, false, running(3), false, true],
    ['nobody signed in', null, true, running(7), false, false],
  ];
  for (const [what, user, manager, role, control, approve] of cases) {
    assert.equal(canControlNtt(user, manager, role), control, `${what} controls`);
    assert.equal(canApproveNtt(user, manager, role), approve, `${what} approves`);
  }
});

test('the approved user goes by id, a number; rows without a usable id give no request', () => {
  assert.deepEqual(approvalOf('R', '42', 'bob'), { code: 'R', userId: 42, username: 'bob' });
  assert.deepEqual(approvalOf('R', 42, ''), { code: 'R', userId: 42, username: '' });
  for (const bad of ['', '0', 'bob', '4e2', '-3', '1.5', undefined, null]) assert.equal(approvalOf('R', bad, 'x'), null, String(bad));
});

test('late results of an older search are not the newest\'s; the pre-game queue holds 50', () => {
  assert.equal(isCurrentSearch({ query: 'b', offset: 0 }, { query: 'b' }), true);
  assert.equal(isCurrentSearch({ query: 'b', offset: 0 }, { query: 'a', offset: 0 }), false);
  assert.equal(isCurrentSearch({ query: 'b', offset: 5 }, { query: 'b', offset: 0 }), false);
  assert.equal(isCurrentSearch(null, { query: 'b', offset: 0 }), false);
  const song = (n: number): NttSong => ({ videoId: `v${n}`, title: `t${n}`, channel: '', thumbnail: '' });
  let queue: NttSong[] = [];
  for (let n = 0; n < PRE_QUEUE_MAX; n++) queue = withQueued(queue, song(n))!;
  assert.equal(withQueued(queue, song(99)), null);
});

const results = (query: string, titles: string[], offset = 0) => ({
  code: CODE, query, offset, results: titles.map((title, i) => ({ videoId: `${query}${i}`.padEnd(11, 'x'), title, channel: 'ch', thumbnail: '' })),
});
const shownTitles = (doc: Document) => [...doc.querySelectorAll(`#room-ntt-search-results-${CODE} .room-karaoke-item-title`)].map((el) => el.textContent);

test('the overlay panel: only the newest search\'s results land, unsuitable songs are dropped', () => {
  const page = setUpGamesPage({ user: { id: 5, username: 'ann' } as User });
  page.$('room-float-tb-ntt').click();
  const input = page.$<HTMLInputElement>('room-ntt-search-input');
  for (const query of ['old', 'new']) {
    input.value = query;
    page.$('room-ntt-search-btn').click();
  }
  assert.deepEqual(page.sent.filter(([e]) => e === 'music-search').map(([, d]) => d), [{ code: CODE, query: 'old', offset: 0 }, { code: CODE, query: 'new', offset: 0 }]);
  assert.equal(page.searches.route(CODE, results('old', ['Old song'])), true, 'the panel\'s, not the picker\'s');
  assert.deepEqual(shownTitles(page.doc), []);
  page.searches.route(CODE, results('new', ['Fine', 'Fine (Remix)', 'Also fine', 'x', 'y']));
  assert.deepEqual(shownTitles(page.doc), ['Fine', 'Also fine', 'x', 'y']);
  assert.equal(page.$('room-ntt-search-footer').style.display, '', 'five results offer more');
  page.games.dispose();
});

test('approve buttons for the game master the server named, not for a player holding a state', async () => {
  const page = setUpGamesPage({ user: { id: 5, username: 'ann' } as User });
  // Another room's creator: ann manages nothing here.
  page.state.account.channels = [{ code: CODE, name: 'Quiz', created_by: 1 }];
  const list = page.$('room-float-messages');
  list.innerHTML = `<div data-msg-id="1" data-user-id="8"><span class="message-author">bob</span> guess</div>
    <div data-msg-id="2" data-user-id="0">bot</div><div class="system-message" data-msg-id="3" data-user-id="8">joined</div>`;
  page.fire('ntt-state', { active: true, scores: {}, currentSong: { title: 'Secret' } });
  page.fire('ntt-active', { active: true, gameMasterId: 1 });
  await page.clock.advance(80);
  assert.equal(list.querySelectorAll('.ntt-approve-btn').length, 0, 'a held record gives no right');
  assert.equal(page.$<HTMLButtonElement>('room-float-tb-ntt').disabled, true);
  assert.match(page.$('room-float-tb-ntt').title, /^NTT game in progress/);

  page.fire('ntt-active', { active: true, gameMasterId: 5 });
  await page.clock.advance(79);
  assert.equal(list.querySelectorAll('.ntt-approve-btn').length, 0, 'after the short wait');
  await page.clock.advance(1);
  assert.equal(list.classList.contains('ntt-gm-active'), true);
  const buttons = [...list.querySelectorAll<HTMLElement>('.ntt-approve-btn')];
  assert.deepEqual(buttons.map((b) => b.closest<HTMLElement>('[data-msg-id]')!.dataset.msgId), ['1']);
  assert.equal(page.$<HTMLButtonElement>('room-float-tb-ntt').disabled, false);
  buttons[0]!.click();
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(page.dialogs.at(-1), {
    title: 'Award Point',
    text: 'Award a point to bob?\n\nThis will mark their message as the correct NTT answer for the current round.',
    okLabel: 'Award',
  });
  assert.deepEqual(page.sent.filter(([e]) => e === 'ntt-manual-approve').map(([, d]) => d), [{ code: CODE, userId: 8, username: 'bob' }]);

  page.fire('ntt-active', { active: false });
  await page.clock.advance(80);
  assert.equal(list.querySelectorAll('.ntt-approve-btn').length, 0);
  assert.equal(list.classList.contains('ntt-gm-active'), false);
  page.games.dispose();
});

test('a closed room takes its games along: buttons unlocked, flags and records gone, the music told the game is over', async () => {
  const page = setUpGamesPage({ user: { id: 5, username: 'ann' } as User });
  page.state.account.channels = [{ code: CODE, name: 'Quiz', created_by: 1 }];
  const nttButton = page.$<HTMLButtonElement>('room-float-tb-ntt');
  const musicButton = page.$<HTMLButtonElement>('room-float-tb-ytmusic');
  page.fire('ntt-active', { active: true, gameMasterId: 1 });
  page.fire('ntt-round-win', { scores: {}, continuous: true });
  page.fire('trivia-active', { active: true });
  assert.deepEqual([nttButton.disabled, musicButton.disabled], [true, true]);
  assert.equal(page.$('room-float-tb-trivia').classList.contains('trivia-game-on'), true);
  assert.deepEqual(page.tune, [['game', CODE, true], ['reveal', CODE]]);

  // The game ends while the window is closed: the server tells this window no more.
  page.games.roomClosed(CODE);
  assert.deepEqual([nttButton.disabled, nttButton.title, musicButton.disabled], [false, '', false]);
  assert.equal(page.$('room-float-tb-trivia').classList.contains('trivia-game-on'), false);
  assert.deepEqual(page.tune.at(-1), ['game', CODE, false]);
  // Reopened, the game's button opens its panel: no game is thought to run.
  nttButton.click();
  assert.ok(page.doc.getElementById(`room-ntt-search-panel-${CODE}`), 'the panel opens');
  await page.clock.advance(80);
  assert.equal(page.$('room-float-messages').classList.contains('ntt-gm-active'), false);
  page.games.dispose();
});

test('game lines that give the answer reveal the song to the room\'s music; a start or a hint does not', () => {
  const page = setUpGamesPage();
  const line = (type: string | undefined) => page.games.gameLine('name-that-tune', CODE, { id: 1, content: 'x', ntt_announcement: true, ntt_type: type } as never, () => null);
  for (const type of ['started', 'hint', 'win', 'ended', undefined, 'gameover']) line(type);
  page.games.gameLine('trivia', CODE, { id: 2, content: 'y', trivia_type: 'win' } as never, () => null);
  assert.deepEqual(page.tune, [['reveal', CODE], ['reveal', CODE], ['reveal', CODE], ['reveal', CODE]]);
  page.games.dispose();
});
