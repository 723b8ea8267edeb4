// Music playlists: each user's named lists of songs, kept at most 500 tracks each. A new or
// replacing list past the limit is cut; an append reports how many it dropped as `skipped`.
// `state.musicPlaylistCreate` scripts the answer to a create (a test of a body-less answer);
// `state.musicPlaylistAnswerDelayMs` answers a change that late, after it has been made.
const LIMIT = 500;

export default function musicPlaylists({ state, reply, userOf, bearer, parseJson, scripted }) {
  /** userId -> playlists { id, name, tracks, updatedAt } */
  state.musicPlaylists = new Map();
  state.musicPlaylistCreate = null;
  state.musicPlaylistAnswerDelayMs = 0;
  let nextId = 1;

  const listOf = (user) => {
    if (!state.musicPlaylists.has(user.id)) state.musicPlaylists.set(user.id, []);
    return state.musicPlaylists.get(user.id);
  };
  // Tracks are kept as sent: one without a web link (an uploaded file, say) is a track too.
  const tracksOf = (value) => (Array.isArray(value) ? value : [])
    .filter((t) => t && typeof t === 'object' && !Array.isArray(t))
    .map((t) => ({
      ...(typeof t.url === 'string' ? { url: t.url } : {}),
      title: typeof t.title === 'string' && t.title.trim() ? t.title : 'Untitled track', artist: typeof t.artist === 'string' ? t.artist : '',
    }));
  const nameOf = (value) => (typeof value === 'string' ? value.trim().slice(0, 80) : '');
  const full = ({ id, name, tracks }) => ({ id, name, tracks });
  const summary = ({ id, name, tracks, updatedAt }) => ({ id, name, count: tracks.length, covers: tracks.slice(0, 4).map((t) => t.url), updatedAt });

  const authed = (run) => async (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    return run(user, parseJson(request.body) ?? {}, request);
  };

  const routes = {
    GET: (id) => authed((user) => {
      if (id === null) return reply(200, { playlists: listOf(user).map(summary) });
      const found = listOf(user).find((p) => p.id === id);
      return found ? reply(200, { playlist: full(found) }) : reply(404, { error: 'Playlist not found' });
    }),
    POST: () => authed((user, body, request) => {
      const name = nameOf(body.name);
      if (!name) return reply(400, { error: 'A playlist needs a name' });
      const playlist = { id: nextId++, name, tracks: tracksOf(body.tracks).slice(0, LIMIT), updatedAt: Date.now() };
      listOf(user).push(playlist);
      if (state.musicPlaylistCreate !== null) return scripted(state.musicPlaylistCreate, request);
      return reply(200, { playlist: full(playlist) });
    }),
    PUT: (id) => authed((user, body) => {
      const playlist = listOf(user).find((p) => p.id === id);
      if (!playlist) return reply(404, { error: 'Playlist not found' });
      let skipped = 0;
      if (body.name !== undefined) {
        const name = nameOf(body.name);
        if (!name) return reply(400, { error: 'A playlist needs a name' });
        playlist.name = name;
      } else if (body.tracks !== undefined) {
        playlist.tracks = tracksOf(body.tracks).slice(0, LIMIT);
      } else if (body.append !== undefined) {
        const added = tracksOf(body.append);
        const room = Math.max(0, LIMIT - playlist.tracks.length);
        playlist.tracks.push(...added.slice(0, room));
        skipped = Math.max(0, added.length - room);
      } else {
        return reply(400, { error: 'Nothing to change' });
      }
      playlist.updatedAt = Date.now();
      return reply(200, skipped ? { playlist: full(playlist), skipped } : { playlist: full(playlist) }, { delayMs: state.musicPlaylistAnswerDelayMs });
    }),
    DELETE: (id) => authed((user) => {
      const list = listOf(user);
      const at = list.findIndex((p) => p.id === id);
      if (at < 0) return reply(404, { error: 'Playlist not found' });
      list.splice(at, 1);
      return reply(200, { success: true });
    }),
  };

  function match(method, pathname) {
    const found = /^\/api\/music\/playlists(?:\/(\d+))?$/.exec(pathname);
    if (!found || !routes[method]) return null;
    const id = found[1] === undefined ? null : Number(found[1]);
    if (method === 'POST' ? id !== null : method !== 'GET' && id === null) return null;
    return routes[method](id);
  }

  const api = {
    /** The user's playlists as kept. */
    musicPlaylistsOf: (userId) => state.musicPlaylists.get(userId) ?? [],
  };

  return { match, api };
}
