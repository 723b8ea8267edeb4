// What a Name That Tune game hides of the room's music, and which of its chat lines give the answer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { revealsTune } from '../../../web/src/games/ntt-rules.ts';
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
