// The music panel and playlists: checked video ids and what is built from them, playlist tracks,
// the 500-track rule through the playlists client, the DJ booth's queue moves, ages and names,
// who may open the panel, and the panel's room actions keeping the bar's rights.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import {
  capTracks, djEnqueue, djNext, djPlayTracks, djPrevious, isVideoId, leftOutText, playlistAge, shuffledCopy, thumbnailUrl,
  storedLabel, toTrack, uniqueName, videoIdOf, watchUrl, type DjQueue, type DjTrack,
} from '../../../web/src/music/panel-rules.ts';
import { PlaylistApi, playlistOf } from '../../../web/src/music/playlists-api.ts';
import { PanelRoom, shareableTracks } from '../../../web/src/music/panel-room.ts';
import { MusicRoom } from '../../../web/src/music/music-room.ts';
import { mayOpenMusicPanel } from '../../../web/src/music/music.ts';
import type { User } from '../../../web/src/net/records.ts';
import { FakeClock } from './support/fake-clock.ts';

test('video ids: exactly eleven characters of the id alphabet, and links and pictures only from those', () => {
  const cases: Array<[unknown, boolean]> = [
    ['dQw4w9WgXcQ', true], ['a_b-c_d-e_f', true], ['dQw4w9WgXc', false], ['dQw4w9WgXcQQ', false],
    ['dQw4w9WgX"Q', false], ['"><img src=x', false], ['../../x/abc', false], [12345678901, false], [null, false],
  ];
  for (const [id, ok] of cases) {
    assert.equal(isVideoId(id), ok, String(id));
    assert.equal(watchUrl(id), ok ? `https://www.youtube.com/watch?v=${id}` : null, String(id));
    assert.equal(thumbnailUrl({ videoId: id }), ok ? `https://i.ytimg.com/vi/${id}/mqdefault.jpg` : '', String(id));
  }
});

test('videoIdOf: a valid videoId first, else the first id in the link by host, key or path', () => {
  const cases: Array<[unknown, string]> = [
    [{ videoId: 'dQw4w9WgXcQ', url: 'https://youtu.be/AAAAAAAAAAA' }, 'dQw4w9WgXcQ'],
    [{ videoId: 'abc', url: 'https://youtu.be/AAAAAAAAAAA' }, 'AAAAAAAAAAA'],
    [{ url: 'https://www.youtube.com/watch?list=x&v=BBBBBBBBBBB' }, 'BBBBBBBBBBB'],
    [{ url: 'https://music.youtube.com/watch?v=CCCCCCCCCCC' }, 'CCCCCCCCCCC'],
    [{ url: 'https://www.youtube.com/embed/DDDDDDDDDDD?x=1' }, 'DDDDDDDDDDD'],
    [{ url: 'https://www.youtube.com/shorts/EEEEEEEEEEE' }, 'EEEEEEEEEEE'],
    [{ url: 'https://www.youtube.com/live/FFFFFFFFFFF' }, 'FFFFFFFFFFF'],
    [{ url: 'https://www.youtube.com/watch?v=GGGGGGGGGGGG' }, ''],
    [{ url: 'https://soundcloud.com/a/b' }, ''],
    [{ url: 'https://a.test/?v=dQw4w9"WgXcQ' }, ''],
    [null, ''],
  ];
  for (const [track, id] of cases) assert.equal(videoIdOf(track), id, JSON.stringify(track));
});

test('toTrack: a web link (or the watch link of a valid id), a title never empty, the artist or channel', () => {
  const cases: Array<[unknown, unknown]> = [
    [{ videoId: 'abc' }, null],
    [{ videoId: 'dQw4w9WgXcQ', title: '  Song ', channel: ' Chan ' }, { url: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ', title: 'Song', artist: 'Chan' }],
    [{ url: 'HTTPS://a.test/s', title: '', artist: ' Art ', channel: 'Chan' }, { url: 'HTTPS://a.test/s', title: 'Untitled track', artist: 'Art' }],
    [{ url: 'javascript:alert(1)', title: 'x' }, null],
    [{ url: 'a.test/s' }, null],
    [{ videoId: '"><img src=x onerror=1>' }, null],
    [0, null],
  ];
  for (const [record, track] of cases) assert.deepEqual(toTrack(record), track, JSON.stringify(record));
});

test('the 500-track rule: new and replacing lists keep 500 and say how many were left out; appends take the server\'s count', async () => {
  assert.deepEqual(capTracks([1, 2, 3]), { tracks: [1, 2, 3], leftOut: 0 });
  const big = capTracks(Array.from({ length: 620 }, (_, i) => i));
  assert.equal(big.tracks.length, 500);
  assert.equal(big.leftOut, 120);
  assert.equal(leftOutText(120), '120 tracks skipped — a playlist holds up to 500');
  assert.equal(leftOutText(1), '1 track skipped — a playlist holds up to 500');

  const sent: Array<{ method: string; url: string; body: unknown; auth: string | null }> = [];
  const answers: Array<() => Response> = [];
  const api = new PlaylistApi({
    serverUrl: () => 'https://chat.test',
    token: () => 'tok',
    fetch: (async (url: string, init: RequestInit) => {
      sent.push({ method: String(init.method), url, body: init.body ? JSON.parse(String(init.body)) : null, auth: new Headers(init.headers).get('Authorization') });
      return answers.shift()!();
    }) as typeof fetch,
  });
  const json = (status: number, body: unknown) => () => new Response(JSON.stringify(body), { status });
  const tracks = Array.from({ length: 620 }, (_, i) => ({ url: `https://a.test/${i}`, title: `T${i}`, artist: '' }));
  const echo = (n: number) => ({ playlist: { id: 4, name: 'Mix', tracks: tracks.slice(0, n) } });

  answers.push(json(200, echo(500)));
  const made = await api.create('Mix', tracks);
  assert.equal(sent[0]!.method, 'POST');
  assert.equal(sent[0]!.url, 'https://chat.test/api/music/playlists');
  assert.equal(sent[0]!.auth, 'Bearer tok');
  assert.equal((sent[0]!.body as { tracks: unknown[] }).tracks.length, 500);
  assert.equal(made.leftOut, 120);

  answers.push(json(200, echo(500)));
  assert.equal((await api.update(4, { tracks })).leftOut, 120);
  assert.equal((sent[1]!.body as { tracks: unknown[] }).tracks.length, 500);

  answers.push(json(200, { ...echo(500), skipped: 520 }));
  assert.equal((await api.update(4, { append: tracks })).leftOut, 520);
  assert.equal((sent[2]!.body as { append: unknown[] }).append.length, 620, 'appends send everything');
});

test('the playlists client: answers without a usable playlist fail, and failures carry the server\'s text or the status', async () => {
  const answers: Array<Response> = [];
  const api = new PlaylistApi({ serverUrl: () => 'https://chat.test', token: () => null, fetch: (async () => answers.shift()!) as typeof fetch });
  const cases: Array<[Response, string]> = [
    [new Response('ok', { status: 200 }), 'The server answered without the playlist'],
    [new Response('{}', { status: 200 }), 'The server answered without the playlist'],
    [new Response(JSON.stringify({ playlist: { id: '7', name: 'x' } }), { status: 200 }), 'The server answered without the playlist'],
    [new Response(JSON.stringify({ error: 'A playlist needs a name' }), { status: 400 }), 'A playlist needs a name'],
    [new Response('<html>', { status: 502 }), 'Request failed (502)'],
  ];
  for (const [answer, message] of cases) {
    answers.push(answer);
    await assert.rejects(api.create('Mix', []), { message });
  }
  answers.push(new Response(JSON.stringify({ playlists: [{ id: 1, name: 'A', count: 2, covers: [], updatedAt: 0 }, { id: 'x' }, null] }), { status: 200 }));
  assert.deepEqual((await api.list()).map((p) => p.id), [1]);
  answers.push(new Response('not json', { status: 200 }));
  assert.deepEqual(await api.list(), []);
  answers.push(new Response(JSON.stringify({ playlist: { id: 2, name: '', tracks: [{ url: 'javascript:x', title: 'a' }, { url: 'https://a.test/1', title: 'b' }] } }), { status: 200 }));
  const got = await api.get(2);
  assert.deepEqual([got.id, got.name, got.tracks], [2, 'Untitled playlist', [{ url: 'https://a.test/1', title: 'b', artist: '' }]]);
  assert.equal(got.stored.length, 2, 'the script link is kept as the server holds it, and does not play');
});

const track = (n: number): DjTrack => ({ videoId: `vid${String(n).padStart(8, '0')}`, title: `T${n}`, channel: '' });
const booth = (): DjQueue => ({ queue: [], history: [], current: null });
const ids = (list: DjTrack[]): string[] => list.map((t) => t.title);

test('the DJ queue: add, next, previous, playlists in play and queue mode, and a history of the newest 50', () => {
  const dj = booth();
  assert.equal(djEnqueue(dj, track(1)), true, 'the first starts at once');
  assert.equal(djEnqueue(dj, track(2)), false, 'the second waits');
  assert.deepEqual(ids(dj.queue), ['T2']);
  assert.equal(djPrevious(dj), null, 'no history: the current one restarts');
  assert.equal(djNext(dj)?.title, 'T2');
  assert.deepEqual(ids(dj.history), ['T1']);
  assert.equal(djPrevious(dj)?.title, 'T1');
  assert.deepEqual(ids(dj.queue), ['T2']);
  assert.equal(djNext(dj)?.title, 'T2');
  assert.equal(djNext(dj), null, 'the queue ran out');
  assert.equal(dj.current, null);

  for (let n = 3; n <= 53; n += 1) {
    djEnqueue(dj, track(n));
    djNext(dj);
  }
  assert.equal(dj.history.length, 50);
  assert.equal(dj.history[0]!.title, 'T4');
  assert.equal(dj.history.at(-1)!.title, 'T53');

  const records = [{ url: 'https://soundcloud.com/a/b', title: 'no id' }, { url: 'https://youtu.be/AAAAAAAAAAA', title: 'A', artist: 'Art' }, { videoId: 'BBBBBBBBBBB', title: 'B' }];
  assert.deepEqual(djPlayTracks(booth(), [records[0]], 'play'), { count: 0, start: false });
  const playing = booth();
  djEnqueue(playing, track(1));
  assert.deepEqual(djPlayTracks(playing, records, 'queue'), { count: 2, start: false });
  assert.deepEqual(ids(playing.queue), ['A', 'B']);
  assert.equal(playing.queue[0]!.channel, 'Art');
  assert.deepEqual(djPlayTracks(playing, records, 'play'), { count: 2, start: true });
  assert.equal(playing.current?.title, 'A');
  assert.deepEqual(ids(playing.queue), ['B']);
  assert.deepEqual(ids(playing.history), ['T1']);
});

test('playlist ages, unique names and the shuffle', () => {
  const now = Date.UTC(2026, 5, 1, 12);
  const cases: Array<[unknown, string | null]> = [
    [now - 20_000, 'just now'], [now - 29 * 60_000, '29m ago'], [now - 89 * 60_000, '1h ago'], [now - 30 * 3_600_000, '1d ago'],
    [new Date(now - 3 * 86_400_000).toISOString(), '3d ago'], [now + 60_000, null], ['soon', null], [null, null],
  ];
  for (const [at, age] of cases) assert.equal(playlistAge(at, now), age, String(at));
  assert.equal(playlistAge(now - 40 * 86_400_000, now), new Date(now - 40 * 86_400_000).toLocaleDateString());

  assert.equal(uniqueName('Chill', ['chill']), 'Chill 2');
  assert.equal(uniqueName('Chill', ['Rock']), 'Chill');
  assert.equal(uniqueName('Mix', ['mix', 'MIX 2', 'Mix 3']), 'Mix 4');
  assert.equal(uniqueName('Mix', ['Mix', ...Array.from({ length: 997 }, (_, i) => `Mix ${i + 2}`)]), 'Mix');

  const items = [1, 2, 3, 4, 5];
  const shuffled = shuffledCopy(items, () => 0);
  assert.deepEqual(shuffled, [2, 3, 4, 5, 1]);
  assert.deepEqual(items, [1, 2, 3, 4, 5], 'the original stays');
});

test('who may open the music panel: an administrator, level 30 and up, or a tier with the feature', () => {
  const user = (extra: Partial<User>): User => ({ id: 1, username: 'u', ...extra }) as User;
  const cases: Array<[User | null, boolean, boolean]> = [
    [user({ effectiveLevel: 29 }), false, false],
    [user({ effectiveLevel: 29 }), true, true],
    [user({ effectiveLevel: 30 }), false, true],
    [user({ isAdmin: true }), false, true],
    [null, true, false],
  ];
  for (const [who, tier, ok] of cases) assert.equal(mayOpenMusicPanel(who, tier), ok, JSON.stringify([who, tier]));
});

function roomWithPanel(current: Partial<User>) {
  const emitted: unknown[][] = [];
  const doc = new Window().document as unknown as Document;
  const clock = new FakeClock();
  const emit = ((...args: unknown[]) => emitted.push(args)) as never;
  const music = new MusicRoom({
    doc, clock, emit, serverUrl: () => '', currentUser: () => ({ id: 1, username: 'me', ...current }) as User, audible: () => true,
    alternatives: async () => ({}), notice: () => undefined, memberColor: () => null, warn: () => undefined,
  }, 'r1', 80);
  music.start({ trackId: 't1', userId: 2, username: 'other', url: 'https://soundcloud.com/a/b', title: 'Song' });
  const published: unknown[] = [];
  const panel = new PanelRoom({
    players: { musicStateOf: () => music, toggleMusicMute: () => undefined, searchPurpose: new Map() },
    socket: { emit, connected: () => true },
    showsVisibleRoom: (code) => code === 'r1',
    listenActions: () => () => undefined,
    publish: (state) => published.push(state),
    queueButton: () => null,
  });
  return { emitted, panel, published };
}

test('the panel\'s skip and stop keep the music bar\'s rights; adds take only real ids and web links', () => {
  const cases: Array<[Partial<User>, boolean]> = [
    [{}, false],
    [{ permissions: ['manage_music_queue'] }, true],
    [{ isAdmin: true }, true],
    [{ id: 2 }, true],
  ];
  for (const [who, allowed] of cases) {
    const { emitted, panel } = roomWithPanel(who);
    panel.handle('r1', 'skip', undefined);
    panel.handle('r1', 'stop', undefined);
    // A single audio-site track has no next in its widget, so the skip moves the room's queue on.
    assert.deepEqual(emitted.map((e) => e[0]), allowed ? ['music-finished', 'music-stop'] : [], JSON.stringify(who));
  }

  const { emitted, panel, published } = roomWithPanel({});
  panel.handle('r2', 'add', { videoId: 'dQw4w9WgXcQ' });
  panel.handle('r1', 'add', { videoId: '"><img src=x>12' });
  panel.handle('r1', 'add', { videoId: 'short' });
  assert.deepEqual(emitted, []);
  panel.handle('r1', 'add', { videoId: 'dQw4w9WgXcQ', title: '<b>x</b>' });
  assert.deepEqual(emitted, [['music-share', { code: 'r1', url: 'https://music.youtube.com/watch?v=dQw4w9WgXcQ', title: '<b>x</b>' }]]);
  assert.deepEqual(published, [], 'nothing is published before the panel says hello');
  panel.handle('r1', 'hello', undefined);
  assert.equal(published.length, 1);
  assert.deepEqual(shareableTracks([{ url: 'javascript:x', title: 'a' }, { url: 'https://a.test/1' }, 'x', null]), [{ url: 'https://a.test/1', title: '' }]);
});

test('reordering by the grip: under 3 px nothing is sent; a real move sends the new order of track indexes', async () => {
  const { enableTrackDrag } = await import('../../../web/src/music/playlist-drag.ts');
  const win = new Window();
  const doc = win.document as unknown as Document;
  const list = doc.createElement('div');
  const rows = [0, 1, 2].map((index) => {
    const row = doc.createElement('div');
    row.className = 'mpl-track';
    row.dataset.index = String(index);
    const grip = doc.createElement('span');
    grip.className = 'mpl-grip';
    row.append(grip);
    // Rows 20 px high, one under another, wherever they are in the list.
    row.getBoundingClientRect = () => {
      const at = [...list.children].indexOf(row);
      return { top: at * 20, height: 20, bottom: at * 20 + 20, left: 0, right: 100, width: 100, x: 0, y: at * 20, toJSON: () => ({}) } as DOMRect;
    };
    list.append(row);
    return row;
  });
  doc.body.append(list);
  const orders: number[][] = [];
  enableTrackDrag(list, (order) => orders.push(order));
  const pointer = (target: Element, type: string, clientY: number): void => {
    target.dispatchEvent(new win.PointerEvent(type, { bubbles: true, button: 0, clientY, pointerId: 1 }) as unknown as Event);
  };
  const grip0 = rows[0]!.querySelector('.mpl-grip')!;
  pointer(grip0, 'pointerdown', 10);
  pointer(grip0, 'pointermove', 12);
  pointer(grip0, 'pointerup', 12);
  assert.deepEqual(orders, [], 'a 2 px drag is no drag');
  pointer(grip0, 'pointerdown', 10);
  pointer(grip0, 'pointermove', 55);
  pointer(grip0, 'pointerup', 55);
  assert.deepEqual(orders, [[1, 2, 0]]);
  const grip2 = rows[2]!.querySelector('.mpl-grip')!;
  pointer(grip2, 'pointerdown', 5);
  pointer(grip2, 'pointermove', 5.5);
  pointer(grip2, 'pointerup', 5.5);
  assert.equal(orders.length, 1);
});

test('a loaded playlist keeps every track the server holds, as it came; only those with a web link play', () => {
  const memo = { title: ' Voice memo ', artist: '', channel: 'Alice', extra: 7 };
  const script = { url: 'javascript:alert(1)', title: '' };
  const song = { url: 'https://www.youtube.com/watch?v=aaaaaaaaaaa', title: 'First' };
  const playlist = playlistOf({ id: 3, name: 'Mixed', tracks: [song, memo, null, 'text', [1], script] })!;
  assert.deepEqual(playlist.stored.map((s) => s.record), [song, memo, script], 'records kept as the server sent them');
  assert.deepEqual(playlist.stored.map((s) => s.track?.title ?? null), ['First', null, null]);
  assert.deepEqual(playlist.tracks.map((t) => t.url), [song.url]);
  assert.deepEqual([storedLabel(memo), storedLabel(script)], [{ title: 'Voice memo', artist: 'Alice' }, { title: 'Untitled track', artist: '' }]);
});
