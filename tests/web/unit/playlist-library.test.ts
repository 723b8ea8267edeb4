// Changes to a playlist go to the server one at a time, in the order made: the next waits for the
// answer to the one before, a refused one does not hold it, and a silent server holds it only so long.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CHANGE_WAIT_MS, PlaylistLibrary } from '../../../web/src/music/playlist-library.ts';
import type { PlaylistApi, PlaylistChange } from '../../../web/src/music/playlists-api.ts';
import type { PlaylistFlash } from '../../../web/src/music/playlist-flash.ts';
import { FakeClock, settle } from './support/fake-clock.ts';

/** An api whose every change waits for the test to answer it. */
function scriptedApi() {
  const sent: Array<{ change: PlaylistChange; answer: (ok: boolean) => void }> = [];
  const api = {
    update: (id: number, change: PlaylistChange) => new Promise((resolve, reject) => {
      sent.push({
        change,
        answer: (ok) => (ok ? resolve({ playlist: { id, name: 'Mix', tracks: [], stored: [] }, leftOut: 0 }) : reject(new Error('refused'))),
      });
    }),
  } as unknown as PlaylistApi;
  return { api, sent };
}

function library() {
  const clock = new FakeClock();
  const { api, sent } = scriptedApi();
  const flash = { show: () => {}, failed: () => false } as unknown as PlaylistFlash;
  const views = { taken: () => {}, rerender: () => {}, showList: () => {}, showDetail: () => {} };
  const lib = new PlaylistLibrary(api, flash, views, clock as unknown as Pick<Window, 'setTimeout'>);
  const changes = () => sent.map((s) => s.change);
  return { lib, sent, changes, clock };
}

const first: PlaylistChange = { tracks: [{ title: 'B' }, { title: 'A' }] };
const second: PlaylistChange = { tracks: [{ title: 'B' }] };

test('a second change is sent once the first is answered, whether taken or refused', async (t) => {
  for (const ok of [true, false]) {
    await t.test(ok ? 'taken' : 'refused', async () => {
      const { lib, sent, changes } = library();
      void lib.update(1, first);
      void lib.update(1, second);
      await settle();
      assert.deepEqual(changes(), [first]);
      sent[0]!.answer(ok);
      await settle();
      assert.deepEqual(changes(), [first, second]);
    });
  }
});

test('a first change the server never answers holds the next one back for its wait only', async () => {
  const { lib, changes, clock } = library();
  void lib.update(1, first);
  void lib.update(1, second);
  await clock.advance(CHANGE_WAIT_MS - 1);
  assert.deepEqual(changes(), [first]);
  await clock.advance(1);
  assert.deepEqual(changes(), [first, second]);
});
