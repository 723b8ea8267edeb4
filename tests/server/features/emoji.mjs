// Custom emoji: the list, the categories and each user's favourites, each answer scriptable (a
// Reply makes it fail). Tests add an emoji through the api, which tells every window.
export default function emoji({ state, reply, bearer, userOf, parseJson, scripted }) {
  state.emoji = {
    /** CustomEmoji records. */
    list: [],
    categories: [],
    /** Per user id: favourite names. */
    picks: new Map(),
    /** Scripted answers replacing the server's own: `list`, `categories`, `picks`. */
    answers: {},
  };
  let io = null;
  const signedIn = (request) => userOf(bearer(request.headers));
  const answer = (name, own) => async (request) => {
    if (!signedIn(request)) return reply(401, { error: 'Unauthorized' });
    const scriptedAnswer = state.emoji.answers[name];
    return scriptedAnswer !== undefined && scriptedAnswer !== null ? scripted(scriptedAnswer, request) : reply(200, own(request));
  };

  return {
    routes: {
      'GET /api/emojis': answer('list', () => ({ emojis: state.emoji.list })),
      'GET /api/emoji-categories': answer('categories', () => ({ categories: state.emoji.categories })),
      'GET /api/emoji-picks': answer('picks', (request) => ({ names: state.emoji.picks.get(signedIn(request).id) ?? [] })),
      'PUT /api/emoji-picks': async (request) => {
        const user = signedIn(request);
        if (!user) return reply(401, { error: 'Unauthorized' });
        const names = parseJson(request.body)?.names;
        if (!Array.isArray(names)) return reply(400, { error: 'names must be a list' });
        state.emoji.picks.set(user.id, names.filter((n) => typeof n === 'string'));
        return reply(200, { success: true });
      },
    },
    connection(socket, server) {
      io = server;
    },
    api: {
      /** Adds (or changes) a custom emoji and tells every window, as the server does. */
      addEmoji(record) {
        state.emoji.list = [...state.emoji.list.filter((e) => e.name !== record.name), record];
        io?.emit('emoji-updated', { name: record.name, size: record.size, code: record.code ?? '', added: [record.name] });
      },
    },
  };
}
