// Friends and presence: requests sent, answered, cancelled and removed, with each side told; the
// user search; who is online ("global-online-users" on connect, "friend:presence" to friends when
// a user's first connection comes or last one goes); "set-status" with "status-updated" to the
// user and "friend-status-changed" to friends; and blocks and ignores, from the user menu or a test.

export default function friends({ state, publicUser, record }) {
  let io = null;
  const userBy = (id) => state.users.find((u) => u.id === id || u.username === id) ?? null;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toUser = (userId, event, payload) => {
    for (const socket of socketsOf(userId)) socket.emit(event, payload);
  };
  const listOf = (userId) => state.friends.get(userId) ?? [];
  const setList = (userId, list) => state.friends.set(userId, list);
  const entryOf = (ownerId, otherId) => listOf(ownerId).find((f) => f.friend_id === otherId) ?? null;
  const person = (user) => ({ username: user.username, display_name: user.displayName ?? '', avatar: user.avatar ?? null, role: user.role ?? null });
  const friendEntry = (user, status, direction) => ({
    friend_id: user.id, ...person(user), status, ...(direction ? { direction } : {}),
    userStatus: user.status ?? 'online', statusText: user.statusText ?? '',
  });
  const drop = (a, b) => {
    setList(a, listOf(a).filter((f) => f.friend_id !== b));
    setList(b, listOf(b).filter((f) => f.friend_id !== a));
  };
  const acceptedFriends = (userId) => listOf(userId).filter((f) => f.status === 'accepted').map((f) => f.friend_id);
  const isOnline = (userId) => socketsOf(userId).length > 0;
  const onlineIds = () => state.users.filter((u) => isOnline(u.id) && u.status !== 'invisible').map((u) => u.id);

  function tellPresence(user, online) {
    if (user.status === 'invisible') return;
    for (const friendId of acceptedFriends(user.id)) {
      toUser(friendId, 'friend:presence', { userId: user.id, online, ...person(user) });
    }
  }

  function applyStatus(user, payload) {
    const status = ['online', 'away', 'dnd', 'invisible'].includes(payload?.status) ? payload.status : 'online';
    const statusText = typeof payload?.statusText === 'string' ? payload.statusText.slice(0, 128) : '';
    const wasInvisible = user.status === 'invisible';
    user.status = status;
    user.statusText = statusText;
    toUser(user.id, 'status-updated', { status, statusText });
    for (const friendId of acceptedFriends(user.id)) {
      toUser(friendId, 'friend-status-changed', { userId: user.id, status, statusText });
      setList(friendId, listOf(friendId).map((f) => (f.friend_id === user.id ? { ...f, userStatus: status, statusText } : f)));
    }
    if (status === 'invisible' && !wasInvisible) {
      for (const friendId of acceptedFriends(user.id)) toUser(friendId, 'friend:presence', { userId: user.id, online: false, ...person(user) });
    } else if (wasInvisible && status !== 'invisible') tellPresence(user, true);
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const first = socketsOf(me().id).length === 1;
    socket.emit('global-online-users', { userIds: onlineIds() });
    if (first) tellPresence(me(), true);
    socket.on('disconnect', () => {
      if (!isOnline(me().id)) tellPresence(me(), false);
    });

    socket.on('send-friend-request', (payload) => {
      const target = userBy(payload?.targetUserId);
      const user = me();
      if (!target || target.id === user.id) return socket.emit('error-msg', 'User not found.');
      if (entryOf(user.id, target.id)) return socket.emit('error-msg', 'A request or friendship already exists.');
      setList(user.id, [...listOf(user.id), friendEntry(target, 'pending', 'sent')]);
      setList(target.id, [...listOf(target.id), friendEntry(user, 'pending', 'received')]);
      toUser(user.id, 'friend-request-sent', { friendId: target.id, ...person(target) });
      toUser(target.id, 'friend-request-received', { requesterId: user.id, ...person(user) });
    });
    socket.on('friend-request-action', (payload) => {
      const requester = userBy(payload?.requesterId);
      const user = me();
      const entry = requester ? entryOf(user.id, requester.id) : null;
      if (!entry || entry.status !== 'pending' || entry.direction !== 'received') return socket.emit('error-msg', 'No such friend request.');
      if (payload.action === 'accept') {
        setList(user.id, listOf(user.id).map((f) => (f.friend_id === requester.id ? friendEntry(requester, 'accepted') : f)));
        setList(requester.id, listOf(requester.id).map((f) => (f.friend_id === user.id ? friendEntry(user, 'accepted') : f)));
        toUser(user.id, 'friend-request-accepted', { friendId: requester.id, ...person(requester) });
        toUser(requester.id, 'friend-request-accepted', { friendId: user.id, ...person(user) });
      } else {
        drop(user.id, requester.id);
        toUser(requester.id, 'friend-removed', { friendId: user.id });
      }
    });
    socket.on('cancel-friend-request', (payload) => {
      const target = userBy(payload?.targetUserId);
      if (!target) return;
      drop(me().id, target.id);
      toUser(target.id, 'friend-removed', { friendId: me().id });
    });
    socket.on('remove-friend', (payload) => {
      const other = userBy(payload?.friendId);
      if (!other || !entryOf(me().id, other.id)) return socket.emit('error-msg', 'Not your friend.');
      drop(me().id, other.id);
      toUser(me().id, 'friend-removed', { friendId: other.id });
      toUser(other.id, 'friend-removed', { friendId: me().id });
    });
    let searches = Promise.resolve();
    for (const [event, ignore] of [['block-user', false], ['ignore-user', true]]) {
      socket.on(event, (payload) => {
        const target = payload?.targetUserId;
        if (!Number.isInteger(target) || target === me().id || !userBy(target)) return socket.emit('error-msg', 'Invalid user.');
        api.block(me().id, target, { ignore });
      });
    }
    socket.on('search-users', (payload) => {
      const query = typeof payload?.query === 'string' ? payload.query.trim().toLowerCase() : '';
      const users = query.length < 2 ? [] : state.users
        .filter((u) => u.id !== me().id && (u.username.toLowerCase().includes(query) || (u.displayName ?? '').toLowerCase().includes(query)))
        .map((u) => ({ id: u.id, ...person(u), subColor: u.subColor ?? null }));
      const answer = () => {
        socket.emit('user-search-results', { users });
        record({ kind: 'search-answered', query });
      };
      // Answers go out in the order asked, a slow one holding back those after it, unless a test
      // lets each wait on its own (`searchUsersInOrder` false: answers out of order) or leaves a
      // query unanswered (`searchUserSilent`).
      if (state.searchUserSilent?.has(query)) return;
      const delay = state.searchUserDelays?.[query] ?? 0;
      if (state.searchUsersInOrder === false) setTimeout(answer, delay);
      else searches = searches.then(() => new Promise((resolve) => setTimeout(resolve, delay))).then(answer);
    });
    socket.on('set-status', (payload) => applyStatus(me(), payload));
  }

  const api = {
    /** Makes two users friends on both sides, without telling anyone. */
    befriend(a, b) {
      const [ua, ub] = [userBy(a), userBy(b)];
      drop(ua.id, ub.id);
      setList(ua.id, [...listOf(ua.id), friendEntry(ub, 'accepted')]);
      setList(ub.id, [...listOf(ub.id), friendEntry(ua, 'accepted')]);
    },
    /** A block (or ignore) as the user menu makes it: the list changes and the user is told. */
    block(who, targetId, { ignore = false } = {}) {
      const user = userBy(who);
      const map = ignore ? state.ignored : state.blocked;
      map.set(user.id, [...(map.get(user.id) ?? []).filter((id) => id !== targetId), targetId]);
      if (!ignore) drop(user.id, targetId);
      toUser(user.id, ignore ? 'user-ignored' : 'user-blocked', { targetUserId: targetId });
    },
    /** Lifts a block (or ignore) and tells the user, as "unblock-user" does. */
    unblock(who, targetId, { ignore = false } = {}) {
      const user = userBy(who);
      const map = ignore ? state.ignored : state.blocked;
      map.set(user.id, (map.get(user.id) ?? []).filter((id) => id !== targetId));
      toUser(user.id, ignore ? 'user-unignored' : 'user-unblocked', { targetUserId: targetId });
    },
    /** A status chosen on another device of the user. */
    setStatus: (who, status, statusText = '') => applyStatus(userBy(who), { status, statusText }),
    publicUserOf: (who) => publicUser(userBy(who)),
  };

  return { connection, api };
}
