// Karaoke searches: made-up songs for any words, a page at a time. Every fourth result is one
// whose uploader forbids embedding. Nothing is shared with the room.
//
// Scripting through `state.karaoke`: `pageSize` (default 5), `total` (results a query has in all,
// default 12), `delayMs` (query -> how long its answer waits, to answer searches out of order),
// `silent` (queries never answered).
import { createHash } from 'node:crypto';

/** Eleven characters of the video site's alphabet, the same for the same words. */
const videoIdOf = (text) => createHash('sha256').update(`karaoke:${text}`).digest('base64url').slice(0, 11);

export default function karaoke({ state }) {
  state.karaoke = { pageSize: 5, total: 12, delayMs: {}, silent: new Set() };

  function connection(socket) {
    socket.on('karaoke-search', (payload) => {
      const code = typeof payload?.code === 'string' && payload.code ? payload.code : null;
      const query = typeof payload?.query === 'string' ? payload.query.slice(0, 200) : '';
      const offset = Number.isInteger(payload?.offset) && payload.offset >= 0 ? payload.offset : 0;
      if (!socket.data.user || !code || !query.trim() || state.karaoke.silent?.has(query)) return;
      const { pageSize, total } = state.karaoke;
      const count = Math.max(0, Math.min(pageSize, total - offset));
      const results = Array.from({ length: count }, (_, i) => {
        const n = offset + i;
        return { videoId: videoIdOf(`${query}#${n}`), title: `${query} ${n + 1}`, channel: `Singer ${n + 1}`, thumbnail: '', embeddable: n % 4 !== 3 };
      }).filter((song) => song.embeddable || payload.includeBlocked === true);
      const answer = { code, results, query, offset, hasMore: offset + count < total, nextOffset: offset + count };
      const wait = Number(state.karaoke.delayMs[query]) || 0;
      if (wait > 0) setTimeout(() => socket.emit('karaoke-search-results', answer), wait).unref?.();
      else socket.emit('karaoke-search-results', answer);
    });
  }

  const api = { karaokeVideoId: (query, n) => videoIdOf(`${query}#${n}`) };
  return { connection, api };
}
