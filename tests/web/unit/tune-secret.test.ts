// What a Name That Tune game hides of the room's music, and which of its chat lines give the answer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { revealsTune, TUNE_HISTORY_MS, tuneGameInHistory } from '../../../web/src/games/ntt-rules.ts';
import { NO_TUNE_GAME, tuneSecrecy, type TuneGame, type TuneSecrecy } from '../../../web/src/music/tune-secret-rules.ts';

test('the playing song is secret from a game\'s start until its own round is revealed; songs to come and the player all game', () => {
  const playing = { title: 'Moonlight Ferry' };
  const next = { title: 'Moonlight Ferry' };
  const open: TuneSecrecy = { current: false, upcoming: false, player: false };
  const cases: Array<[string, TuneGame, unknown, TuneSecrecy]> = [
    ['no game', NO_TUNE_GAME, playing, open],
    ['no game, a revealed track left from the last', { active: false, revealed: playing }, playing, open],
    ['a round plays', { active: true, revealed: null }, playing, { current: true, upcoming: true, player: true }],
    ['its answer is out', { active: true, revealed: playing }, playing, { current: false, upcoming: true, player: true }],
    ['the next round, though its title is the same', { active: true, revealed: playing }, next, { current: true, upcoming: true, player: true }],
    ['nothing plays', { active: true, revealed: null }, null, { current: true, upcoming: true, player: true }],
    ['nothing plays after a reveal', { active: true, revealed: null }, undefined, { current: true, upcoming: true, player: true }],
  ];
  for (const [what, game, current, expected] of cases) assert.deepEqual(tuneSecrecy(game, current), expected, what);
});

test('the lines that name the song: a win, a time-up or skip, and the game\'s end; not its start or a hint', () => {
  const cases: Array<[unknown, boolean]> = [
    ['win', true], ['ended', true], ['gameover', true],
    ['started', false], ['hint', false], ['WIN', false], ['', false], [undefined, false], [null, false], [1, false],
  ];
  for (const [type, expected] of cases) assert.equal(revealsTune(type), expected, String(type));
});

test('a room\'s history says a game is on when its newest game line is recent and not the game\'s end', () => {
  const now = Date.parse('2026-12-16T12:00:00Z');
  const at = (ago: number) => new Date(now - ago).toISOString();
  const line = (type: string, ago: number) => ({ ntt_announcement: true, ntt_type: type, created_at: at(ago) });
  const chat = (ago: number) => ({ content: 'guess', created_at: at(ago) });
  const cases: Array<[string, object[], boolean]> = [
    ['no game line', [chat(1000)], false],
    ['a game started a minute ago, guesses since', [line('started', 60_000), chat(30_000), chat(1000)], true],
    ['a round won, the next playing', [line('started', 300_000), line('win', 20_000)], true],
    ['the game is over', [line('started', 300_000), line('gameover', 20_000), chat(1000)], false],
    ['the newest line is old: a game the server never ended', [line('hint', TUNE_HISTORY_MS + 1)], false],
    ['a line without a time', [{ ntt_announcement: true, ntt_type: 'started' }], false],
    ['an unreadable time', [{ ntt_announcement: true, ntt_type: 'started', created_at: 'soon' }], false],
  ];
  for (const [what, messages, expected] of cases) assert.equal(tuneGameInHistory(messages, now), expected, what);
});
