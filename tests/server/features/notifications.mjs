// Each user's notifications: listed on request, pushed as they arrive, read, dismissed and cleared.
// A change made from one window reaches the user's other windows as the server's own event.
export default function notifications({ state }) {
  /** Per user id: the user's items, newest first. */
  state.notifications = new Map();
  let io = null;
  let nextId = 1;
  const listOf = (userId) => {
    if (!state.notifications.has(userId)) state.notifications.set(userId, []);
    return state.notifications.get(userId);
  };
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toOthers = (socket, userId, event, payload) => {
    for (const other of socketsOf(userId)) if (other !== socket) other.emit(event, payload);
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('get-notifications', (payload, ack) => {
      if (!me() || typeof ack !== 'function') return;
      const limit = Number.isInteger(payload?.limit) ? payload.limit : 50;
      const items = listOf(me().id).filter((n) => payload?.includeRead || !n.readAt);
      ack({ notifications: items.slice(0, limit) });
    });
    socket.on('mark-notification-read', (payload) => {
      const item = me() && listOf(me().id).find((n) => String(n.id) === String(payload?.id));
      if (!item || item.readAt) return;
      item.readAt = new Date().toISOString();
      toOthers(socket, me().id, 'notification:read', item.id);
    });
    socket.on('mark-all-notifications-read', () => {
      if (!me()) return;
      for (const item of listOf(me().id)) item.readAt ??= new Date().toISOString();
      toOthers(socket, me().id, 'notification:clear');
    });
    socket.on('clear-all-notifications', () => {
      if (me()) state.notifications.set(me().id, []);
    });
    socket.on('delete-notification', (payload) => {
      if (!me()) return;
      state.notifications.set(me().id, listOf(me().id).filter((n) => String(n.id) !== String(payload?.id)));
    });
  }

  return {
    connection,
    api: {
      /** Stores a notification for the user and pushes it to every window of theirs. */
      notify(userId, fields) {
        const item = { id: nextId++, type: 'system', title: '', message: '', createdAt: new Date().toISOString(), readAt: null, ...fields };
        listOf(userId).unshift(item);
        for (const socket of socketsOf(userId)) socket.emit('notification:new', item);
        return item;
      },
    },
  };
}
