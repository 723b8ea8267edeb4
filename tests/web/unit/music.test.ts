// The shared music player: video ids, what "/play" does with its text, where a sync lands, the
// echo guard, who may control a track, the bar's texts, volume, and one room's music following
// remote commands without reporting them back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import {
  canControlTrack, cutTitle, errorMessage, muteToggled, platformOf, projectedPosition, reportsChange, shareKind,
  storedVolume, upNextText, youtubeIdOf, type SyncState,
} from '../../../web/src/music/music-rules.ts';
import { MusicRoom } from '../../../web/src/music/music-room.ts';
import { roomShortcut } from '../../../web/src/music/room-shortcuts.ts';
import type { VideoPlayer } from '../../../web/src/music/dj-bridge.ts';
import { FakeClock } from './support/fake-clock.ts';

test('youtubeIdOf: watch, music, short-link and shorts URLs give the id; nothing else does', () => {
  const cases: Array<[string, string | null]> = [
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtube.com/watch?v=dQw4w9WgXcQ&t=42', 'dQw4w9WgXcQ'],
    ['https://music.youtube.com/watch?v=a_b-c_d-e_f', 'a_b-c_d-e_f'],
    ['https://youtu.be/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ?si=x', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/shorts/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/watch?v=short', null],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQQ', null],
    ['https://www.youtube.com/embed/dQw4w9WgXcQ', null],
    ['https://example.com/watch?v=dQw4w9WgXcQ', null],
    ['https://www.youtube.com.evil.test/watch?v=dQw4w9WgXcQ', null],
    ['dQw4w9WgXcQ', null],
  ];
  for (const [url, id] of cases) assert.equal(youtubeIdOf(url), id, url);
});

test('"/play" text: a known link is shared, other words searched, nothing for blank; the platform it plays on', () => {
  const cases: Array<[string, 'url' | 'search' | null, string | null]> = [
    ['', null, null],
    ['   ', null, null],
    ['never gonna give you up', 'search', null],
    ['https://youtu.be/dQw4w9WgXcQ', 'url', 'youtube'],
    ['https://soundcloud.com/artist/track', 'url', 'soundcloud'],
    ['https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC', 'url', null],
    ['https://open.spotify.com/intl-de/album/1A2B', 'url', null],
    ['https://open.spotify.com/artist/1A2B', 'search', null],
    ['https://example.com/song.mp3', 'search', null],
  ];
  for (const [text, kind, platform] of cases) {
    assert.equal(shareKind(text), kind, `kind of ${text}`);
    assert.equal(platformOf(text), platform, `platform of ${text}`);
  }
});

test('sync projection: a playing track moves on by the time since its stamp, capped at its length', () => {
  const now = 100_000;
  const cases: Array<[SyncState, number | null]> = [
    [{ isPlaying: true, positionSeconds: 30, durationSeconds: 200, updatedAt: now - 5000 }, 35],
    [{ isPlaying: true, positionSeconds: 30, durationSeconds: 32, updatedAt: now - 5000 }, 32],
    [{ isPlaying: false, positionSeconds: 30, durationSeconds: 200, updatedAt: now - 5000 }, 30],
    [{ isPlaying: true, positionSeconds: 30, updatedAt: now + 5000 }, 30],
    [{ isPlaying: true, positionSeconds: 30 }, 30],
    [{ positionSeconds: 12 }, 12],
    [{ isPlaying: true, updatedAt: now }, null],
    [{ isPlaying: true, positionSeconds: Number.NaN, updatedAt: now }, null],
  ];
  for (const [sync, expected] of cases) assert.equal(projectedPosition(sync, now), expected, JSON.stringify(sync));
});

test('echo guard: a player change is told only after the guard and when it changes what the room knows', () => {
  const cases: Array<[number, number, boolean, boolean, boolean]> = [
    // now, suppressUntil, room knows playing, player reports playing, told
    [1000, 2500, false, true, false],
    [2500, 2500, false, true, true],
    [5000, 2500, true, true, false],
    [5000, 2500, true, false, true],
    [5000, 2500, false, false, false],
  ];
  for (const [now, until, known, reported, told] of cases) assert.equal(reportsChange(now, until, known, reported), told, JSON.stringify([now, until, known, reported]));
});

test('control rights: an administrator, the sharer, or a holder of the queue right or "*"', () => {
  const cases: Array<[Record<string, unknown> | null, number | null, boolean]> = [
    [null, 5, false],
    [{ id: 5 }, 5, true],
    [{ id: '5' }, 5, true],
    [{ id: 6 }, 5, false],
    [{ id: 6 }, null, false],
    [{ id: 6, isAdmin: true }, 5, true],
    [{ id: 6, permissions: ['manage_music_queue'] }, 5, true],
    [{ id: 6, permissions: [{ name: 'manage_music_queue' }] }, 5, true],
    [{ id: 6, permissions: ['*'] }, 5, true],
    [{ id: 6, permissions: ['kick_user'] }, 5, false],
  ];
  for (const [user, requestor, allowed] of cases) assert.equal(canControlTrack(user as never, requestor), allowed, JSON.stringify([user, requestor]));
});

test('up-next line: titles over 54 characters keep 53 without trailing spaces, then "…"', () => {
  const cases: Array<[string | null, string]> = [
    [null, 'Up next: Nothing queued'],
    ['Short', 'Up next: Short'],
    ['x'.repeat(54), `Up next: ${'x'.repeat(54)}`],
    ['x'.repeat(55), `Up next: ${'x'.repeat(53)}…`],
    [`${'x'.repeat(50)}    tail`, `Up next: ${'x'.repeat(50)}…`],
  ];
  for (const [title, text] of cases) assert.equal(upNextText(title), text, String(title));
  assert.equal(cutTitle('y'.repeat(60)).length, 54);
});

test('error messages: the title in curly quotes or "this track", the code and a known meaning', () => {
  const cases: Array<[number, string | null, string]> = [
    [150, 'Song', 'Couldn’t play “Song” — YouTube error 150 (embedding disabled by owner)'],
    [100, null, 'Couldn’t play this track — YouTube error 100 (video removed or private)'],
    [153, 'A', 'Couldn’t play “A” — YouTube error 153 (missing referrer / player config)'],
    [7, 'B', 'Couldn’t play “B” — YouTube error 7'],
  ];
  for (const [code, title, message] of cases) assert.equal(errorMessage(code, title), message);
});

test('volume: the stored value, and mute then unmute restoring it (80 when it was never muted)', () => {
  const stored: Array<[string | null, number]> = [[null, 80], ['', 80], ['35', 35], ['150', 100], ['-3', 0], ['x', 80], ['42.6', 43]];
  for (const [raw, volume] of stored) assert.equal(storedVolume(raw), volume, String(raw));
  const muted = muteToggled(35, null);
  assert.deepEqual(muted, { volume: 0, prevVolume: 35 });
  assert.deepEqual(muteToggled(muted.volume, muted.prevVolume), { volume: 35, prevVolume: null });
  assert.deepEqual(muteToggled(0, null), { volume: 80, prevVolume: null });
});

class FakePlayer implements VideoPlayer {
  calls: string[] = [];
  at = 0;
  play(): void { this.calls.push('play'); }
  pause(): void { this.calls.push('pause'); }
  seekTo(seconds: number): void { this.at = seconds; this.calls.push(`seek ${seconds}`); }
  setVolume(volume: number): void { this.calls.push(`volume ${volume}`); }
  mute(): void { this.calls.push('mute'); }
  unMute(): void { this.calls.push('unmute'); }
  load(videoId: string): void { this.calls.push(`load ${videoId}`); }
  currentTime(): number { return this.at; }
  duration(): number { return 200; }
  destroy(): void { this.calls.push('destroy'); }
}

function room(audible = true) {
  const clock = new FakeClock();
  clock.time = 1_000_000;
  const emitted: unknown[][] = [];
  const doc = new Window().document as unknown as Document;
  const music = new MusicRoom({
    doc,
    clock,
    serverUrl: () => 'http://127.0.0.1:1',
    currentUser: () => ({ id: 1 }),
    audible: () => audible,
    emit: ((...args: unknown[]) => emitted.push(args)) as never,
    alternatives: async () => ({ success: true, results: [] }),
    notice: () => undefined,
    memberColor: () => null,
    warn: () => undefined,
  }, 'r1', 60);
  return { clock, emitted, music };
}

test('a sync that came before the player is applied when it is ready, projected to that moment', () => {
  const { clock, emitted, music } = room();
  music.start({ trackId: 't1', userId: 2, url: 'https://youtu.be/dQw4w9WgXcQ', syncState: { isPlaying: true, positionSeconds: 30, durationSeconds: 200, updatedAt: clock.time } });
  clock.time += 4000;
  const player = new FakePlayer();
  music.playerReady(player);
  assert.deepEqual(player.calls, ['volume 60', 'unmute', 'seek 34', 'play']);
  // Its "playing" comes in the guard, and the room already knew: nothing goes back.
  music.playerState(1);
  assert.deepEqual(emitted, []);
});

test('a player that reports a commanded play after the guard is not reported; the member\'s own pause is', () => {
  const { clock, emitted, music } = room(false);
  music.start({ trackId: 't1', userId: 2, url: 'https://youtu.be/dQw4w9WgXcQ', syncState: { isPlaying: false, positionSeconds: 10 } });
  const player = new FakePlayer();
  music.playerReady(player);
  assert.deepEqual(player.calls.slice(0, 2), ['volume 0', 'mute']);
  music.control('play', 'Bob', { isPlaying: true, positionSeconds: 10, updatedAt: clock.time });
  clock.time += 2500;
  music.playerState(1);
  assert.deepEqual(emitted, []);
  clock.time += 10_000;
  music.playerState(2);
  assert.deepEqual(emitted, [['music-control', { code: 'r1', action: 'pause', positionSeconds: 10, durationSeconds: 200 }]]);
  music.playerState(0);
  assert.deepEqual(emitted.at(-1), ['music-finished', { code: 'r1', trackId: 't1', positionSeconds: 10, durationSeconds: 200 }]);
});

test('room shortcuts: Ctrl or Cmd with L or H in either case, never with Alt', () => {
  const cases: Array<[Partial<KeyboardEvent>, 'lock' | 'hand' | null]> = [
    [{ key: 'l', ctrlKey: true }, 'lock'],
    [{ key: 'L', ctrlKey: true }, 'lock'],
    [{ key: 'h', metaKey: true }, 'hand'],
    [{ key: 'H', ctrlKey: true, metaKey: true }, 'hand'],
    [{ key: 'l', ctrlKey: true, altKey: true }, null],
    [{ key: 'l' }, null],
    [{ key: 'k', ctrlKey: true }, null],
  ];
  for (const [event, action] of cases) {
    assert.equal(roomShortcut({ ctrlKey: false, metaKey: false, altKey: false, key: '', ...event }), action, JSON.stringify(event));
  }
});
