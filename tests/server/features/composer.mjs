// The composer's server side: the chat font list and the user's stored preferences, which reach
// every window of the user as "preferences".
export default function composer({ state, scripted }) {
  /** GET /api/fonts: `{ fonts }`, a Reply, or a function of the request. Empty: the client keeps its own. */
  state.fonts = { fonts: [] };
  /** Per user id: key → value, as "set-preference" stored it. */
  state.preferences = new Map();
  let io = null;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const prefsOf = (userId) => {
    if (!state.preferences.has(userId)) state.preferences.set(userId, {});
    return state.preferences.get(userId);
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('get-preferences', () => {
      if (me()) socket.emit('preferences', { ...prefsOf(me().id) });
    });
    socket.on('set-preference', (payload) => {
      if (!me() || typeof payload?.key !== 'string') return;
      prefsOf(me().id)[payload.key] = payload.value;
      // The user's other windows take the new value; the sender already has it.
      for (const other of socketsOf(me().id)) if (other !== socket) other.emit('preferences', { [payload.key]: payload.value });
    });
  }

  return {
    routes: { 'GET /api/fonts': async (request) => scripted(state.fonts, request) },
    connection,
    api: {
      /** Tells every window that the font list changed. */
      fontsUpdated: () => io?.emit('fonts-updated'),
    },
  };
}
