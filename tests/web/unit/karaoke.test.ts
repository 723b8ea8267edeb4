// Karaoke's rules: the results as the server sends them, where "Load more" goes on, the queue
// and its Next button, the video id check, and the watch window (opened once, reused, never for
// an id that is no video id).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { answersSearch, KaraokeQueue, nextOffsetOf, readKaraokeResults, watchWindowSize, type Song } from '../../../web/src/karaoke/karaoke-rules.ts';
import { KaraokeWindow } from '../../../web/src/karaoke/karaoke-window.ts';
import { FakeClock } from './support/fake-clock.ts';
import { WatchWindows } from '../../../web/src/karaoke/watch-window.ts';
import { isVideoId } from '../../../web/src/music/music-rules.ts';
import type { BridgeWindow, WindowOptions } from '../../../web/src/shell/bridge-types.ts';

test('results: a title falls back to its position, only `embeddable: false` forbids embedding, entries without an id go', () => {
  const read = readKaraokeResults([
    { videoId: 'aaaaaaaaaaa', title: 'One', channel: 'C', thumbnail: 'https://t/1.jpg' },
    { videoId: 'bbbbbbbbbbb', embeddable: false },
    { videoId: 'ccccccccccc', title: '', embeddable: 0 },
    { title: 'no id' },
    null,
    'text',
  ], 5);
  assert.deepEqual(read.map((s) => [s.title, s.embeddable, s.channel, s.thumbnail]), [
    ['One', true, 'C', 'https://t/1.jpg'],
    ['Result 7', false, '', ''],
    ['Result 8', true, '', ''],
  ]);
  assert.deepEqual(readKaraokeResults({ results: [] }), []);
});

test('"Load more" goes on from the server\'s next offset, else past what came', () => {
  const cases: Array<[unknown, number, number, number]> = [
    [10, 5, 5, 10],
    [undefined, 5, 4, 9],
    ['10', 0, 5, 5],
    [Number.NaN, 0, 5, 5],
    [0, 20, 5, 0],
  ];
  for (const [next, offset, received, expected] of cases) assert.equal(nextOffsetOf(next, offset, received), expected, String(next));
});

const song = (title: string): Song => ({ videoId: `${title}xxxxxxxxxxx`.slice(0, 11), title, thumbnail: '', channel: '', embeddable: true });

test('the queue: add, remove, take at valid indexes only; Next shows while a song is loaded and one waits', () => {
  const queue = new KaraokeQueue();
  assert.deepEqual(queue.nextButton(), { shown: false, title: 'Play next: song' });
  queue.add(song('a'));
  queue.add(song('b'));
  queue.add(song(''));
  assert.equal(queue.nextButton().shown, false, 'nothing plays');
  queue.nowPlaying = { videoId: 'x', title: 'x' };
  assert.deepEqual(queue.nextButton(), { shown: true, title: 'Play next: a' });
  for (const bad of [-1, 3, 1.5, Number.NaN]) assert.equal(queue.take(bad), null);
  assert.equal(queue.take(1)?.title, 'b');
  queue.remove(7);
  queue.remove(0);
  assert.deepEqual(queue.songs.map((s) => s.title), ['']);
  assert.deepEqual(queue.nextButton(), { shown: true, title: 'Play next: song' });
  queue.remove(0);
  assert.equal(queue.nextButton().shown, false);
});

test('video ids: exactly 11 of letters, digits, "_" and "-"', () => {
  const cases: Array<[unknown, boolean]> = [
    ['dQw4w9WgXcQ', true], ['a_b-c_d-e_f', true], ['dQw4w9WgXc', false], ['dQw4w9WgXcQQ', false],
    ['dQw4w9WgXc"', false], ['dQw4w9WgXc/', false], ['../../etc/x', false], ['', false], [null, false], [12345678901, false],
  ];
  for (const [value, expected] of cases) assert.equal(isVideoId(value), expected, String(value));
});

test('the watch window\'s size: 1024 × 640 within the screen less 40, at least 480 × 320', () => {
  assert.deepEqual(watchWindowSize({ width: 1920, height: 1080 }), { width: 1024, height: 640 });
  assert.deepEqual(watchWindowSize({ width: 900, height: 500 }), { width: 860, height: 460 });
  assert.deepEqual(watchWindowSize({ width: 300, height: 200 }), { width: 480, height: 320 });
});

function watchHarness(hasShell = true) {
  const open = new Map<string, string[]>();
  const created: Array<[string, WindowOptions]> = [];
  const logs: string[] = [];
  let now = 1_700_000_000_000;
  const handle = (label: string): BridgeWindow => {
    const op = (name: string) => async () => {
      if (name === 'close') open.delete(label);
      else open.get(label)?.push(name);
    };
    return { label, close: op('close'), unminimize: op('unminimize'), show: op('show'), setFocus: op('setFocus') } as unknown as BridgeWindow;
  };
  const watch = new WatchWindows({
    hasShell: () => hasShell,
    now: () => now++,
    screen: () => ({ width: 1280, height: 800 }),
    create: (label, options) => {
      created.push([label, options]);
      open.set(label, []);
      return handle(label);
    },
    lookup: async (label) => (open.has(label) ? handle(label) : null),
    all: async () => [...open.keys()].map(handle),
    log: (message) => void logs.push(message),
  });
  return { watch, open, created, logs };
}

test('the watch window: one at a time, brought forward when reused, never for a bad id or without the shell', async () => {
  const h = watchHarness();
  await h.watch.open('R', 'dQw4w9WgXcQ', 'Song', false);
  const [[label, options]] = h.created;
  assert.match(label, /^ytwatch-R-[0-9a-z]+$/);
  assert.deepEqual([options.url, options.title, options.width, options.height, options.decorations, options.resizable, options.center, options.focus],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'YouTube — Song', 1024, 640, true, true, true, true]);
  await h.watch.open('R', 'dQw4w9WgXcQ', 'Song', true);
  assert.equal(h.created.length, 1);
  assert.deepEqual(h.open.get(label), ['unminimize', 'show', 'setFocus']);
  // A new song replaces it; without reuse the old one closes.
  await h.watch.open('R', 'aaaaaaaaaaa', '', false);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(h.created.length, 2);
  assert.equal(h.created[1]![1].title, 'YouTube — Karaoke');
  assert.deepEqual([...h.open.keys()], [h.created[1]![0]]);
  // Reuse of a window the user closed opens a new one.
  h.open.clear();
  await h.watch.open('R', 'aaaaaaaaaaa', 'x', true);
  assert.equal(h.created.length, 3);
  for (const bad of ['short', '"><img src=x>', 'aaaaaaaaaa/']) await h.watch.open('R', bad, 'x', false);
  assert.equal(h.created.length, 3);
  // Leaving: every watch window of the room goes, another room's stays.
  await h.watch.open('S', 'bbbbbbbbbbb', 'x', false);
  h.open.set(h.created[2]![0], []);
  await h.watch.closeRoom('R');
  assert.deepEqual([...h.open.keys()].map((l) => l.split('-')[1]), ['S']);

  const none = watchHarness(false);
  await none.watch.open('R', 'dQw4w9WgXcQ', 'Song', false);
  assert.equal(none.created.length, 0);
});

test('results answer the newest search only: its words and its page', () => {
  const last = { query: 'moon', offset: 5 };
  const cases: Array<[{ query: string; offset: number } | null, Record<string, unknown>, boolean]> = [
    [last, { query: 'moon', offset: 5 }, true],
    [last, { query: 'moon', offset: 0 }, false],
    [last, { query: 'sun', offset: 5 }, false],
    [last, { query: 'moon' }, false],
    [{ query: 'moon', offset: 0 }, { query: 'moon' }, true],
    [{ query: 'moon', offset: 0 }, { query: 'moon', offset: '0' }, false],
    [{ query: 'moon', offset: 0 }, { offset: 0 }, false],
    [null, { query: 'moon', offset: 0 }, false],
  ];
  for (const [search, payload, expected] of cases) assert.equal(answersSearch(search, payload), expected, JSON.stringify([search, payload]));
});

test('closing the karaoke window lets go of its listeners, and an answer after that draws nothing', async () => {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  const view = doc.createElement('div');
  doc.body.append(view);
  const clock = new FakeClock();
  const live = new Set<string>();
  const hold = (name: string) => {
    live.add(name);
    return () => void live.delete(name);
  };
  let closed = 0;
  const searches: unknown[] = [];
  const karaoke = new KaraokeWindow({
    doc, clock, view, code: 'R',
    serverUrl: () => 'http://127.0.0.1:1',
    socket: { emit: ((_event: string, payload: unknown) => void searches.push(payload)) as never },
    watch: { closeRoom: async () => undefined, close: () => undefined, open: async () => undefined } as never,
    toggleMaximize: () => undefined,
    isMaximized: async () => false,
    onResized: () => hold('resized'),
    wirePin: () => hold('pin'),
    closeWindow: () => void closed++,
    warn: () => undefined,
  });
  karaoke.start();
  await clock.advance(60);
  assert.deepEqual([...live].sort(), ['pin', 'resized']);
  assert.equal(searches.length, 1);
  karaoke.els.close.click();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(closed, 1);
  assert.deepEqual([...live], []);
  karaoke.els.input.value = 'again';
  karaoke.els.search.click();
  karaoke.renderResults({ code: 'R', query: 'popular karaoke songs', offset: 0, results: [{ videoId: 'aaaaaaaaaaa', title: 'Late' }] });
  assert.equal(searches.length, 1, 'its buttons do nothing');
  assert.equal(karaoke.els.results.querySelector('.room-karaoke-item'), null);
});
