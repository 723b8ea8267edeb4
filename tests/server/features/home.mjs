// Home: each user's channel list (with each room's count of the people in it), creating and
// managing rooms, the block and ignore lists, the reports filed against a user and the friends list.
const PERMISSION_DENIED = 'You do not have permission to manage this room.';

export default function home({ state, reply, bearer, userOf, scripted }) {
  /** Per user id: friends (FriendEntry list), blocked and ignored user ids, reports. */
  state.friends = new Map();
  state.blocked = new Map();
  state.ignored = new Map();
  state.reports = new Map();
  let io = null;

  const userBy = (who) => state.users.find((u) => u.id === who || u.username === who) ?? null;
  const idOf = (who) => {
    const user = userBy(who);
    if (!user) throw new Error(`no user ${who}`);
    return user.id;
  };
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toUser = (userId, event, payload) => {
    for (const socket of socketsOf(userId)) socket.emit(event, payload);
  };

  const isMember = (room, user) => (room.members ?? []).includes(user.id) || room.created_by === user.id;

  /** A channel as one user sees it; a DM names the other member. */
  function channelFor(room, user) {
    const { members: _members, ...rest } = room;
    const channel = { ...rest, is_member: isMember(room, user) };
    if (!room.is_dm) channel.online_user_count ??= state.roomPresence?.get(room.code)?.length ?? 0;
    if (room.is_dm && !room.dm_target) {
      const other = userBy((room.members ?? []).find((id) => id !== user.id));
      channel.dm_target = other ? { id: other.id, username: other.username, display_name: other.displayName, avatar: other.avatar ?? null } : null;
    }
    const last = room.is_dm ? state.messages.get(room.code)?.at(-1) : null;
    if (last) {
      channel.latestMessageId ??= last.id;
      channel.latestMessageAt ??= last.created_at;
    }
    return channel;
  }

  /** Rooms, and the DMs the user is part of. */
  const channelsOf = (user) => state.rooms.filter((room) => !room.is_dm || (room.members ?? []).includes(user.id)).map((room) => channelFor(room, user));

  const canCreate = (user) => user.isAdmin === true
    || (user.permissions ?? []).some((p) => String(typeof p === 'string' ? p : p?.name ?? '').startsWith('create_channel'));
  const canManage = (user, room) => user.isAdmin === true || Number(user.effectiveLevel) >= 50 || room.created_by === user.id;

  const entryOf = (userId) => {
    const user = userBy(userId);
    return user ? { user_id: user.id, username: user.username, display_name: user.displayName ?? '', avatar: user.avatar ?? null } : null;
  };
  const listOf = (map, userId) => map.get(userId) ?? [];

  function roomFor(socket, code) {
    const room = state.rooms.find((r) => r.code === code && !r.is_dm);
    if (!room) {
      socket.emit('error-msg', 'Room not found.');
      return null;
    }
    if (!canManage(socket.data.user, room)) {
      socket.emit('error-msg', PERMISSION_DENIED);
      return null;
    }
    return room;
  }

  let nextCode = 1;
  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('get-channels', () => socket.emit('channels-list', channelsOf(me())));
    // Each entry says whether that user is online now, as the chat server's list does.
    const online = (id) => socketsOf(id).length > 0 && userBy(id)?.status !== 'invisible';
    socket.on('get-friends', () => socket.emit('friends-list', { friends: listOf(state.friends, me().id).map((f) => ({ ...f, isOnline: online(f.friend_id) })) }));
    socket.on('create-channel', (payload) => {
      const user = me();
      const name = typeof payload?.name === 'string' ? payload.name.trim() : '';
      if (!canCreate(user)) return socket.emit('error-msg', 'You do not have permission to create rooms.');
      if (name === '' || name.length > 50) return socket.emit('error-msg', 'Room name must be 1 to 50 characters.');
      const room = {
        id: Math.max(0, ...state.rooms.map((r) => Number(r.id) || 0)) + 1,
        code: `new-${nextCode++}`,
        name,
        topic: '',
        is_dm: false,
        is_private: payload?.isPrivate === true,
        room_category: payload?.roomCategory === 'adult' ? 'adult' : 'general',
        created_by: user.id,
        members: [user.id],
      };
      state.rooms.push(room);
      toUser(user.id, 'channel-created', channelFor(room, user));
    });
    socket.on('rename-channel', (payload) => {
      const room = roomFor(socket, payload?.code);
      const name = typeof payload?.name === 'string' ? payload.name.trim() : '';
      if (!room) return;
      if (name === '' || name.length > 50) return socket.emit('error-msg', 'Room name must be 1 to 50 characters.');
      room.name = name;
      server.emit('channel-renamed', { code: room.code, name });
    });
    socket.on('toggle-channel-private', (payload) => {
      const room = roomFor(socket, payload?.code);
      if (room) room.is_private = room.is_private !== true;
    });
    socket.on('delete-channel', (payload) => {
      const room = roomFor(socket, payload?.code);
      if (!room) return;
      state.rooms.splice(state.rooms.indexOf(room), 1);
      state.messages.delete(room.code);
      server.emit('channel-deleted', { code: room.code });
    });
    socket.on('get-blocked-users', () => socket.emit('blocked-users-list', { blocked: listOf(state.blocked, me().id).map(entryOf).filter(Boolean) }));
    socket.on('get-ignored-users', () => socket.emit('ignored-users-list', { ignored: listOf(state.ignored, me().id).map(entryOf).filter(Boolean) }));
    const unlist = (map, event) => (payload) => {
      const target = payload?.targetUserId;
      if (!Number.isInteger(target)) return socket.emit('error-msg', 'Invalid user.');
      map.set(me().id, listOf(map, me().id).filter((id) => id !== target));
      toUser(me().id, event, { targetUserId: target });
    };
    socket.on('unblock-user', unlist(state.blocked, 'user-unblocked'));
    socket.on('unignore-user', unlist(state.ignored, 'user-unignored'));
    socket.on('get-my-reports', () => socket.emit('my-reports-list', { reports: listOf(state.reports, me().id) }));
  }

  const routes = {
    'GET /api/channels': async (request) => {
      const user = userOf(bearer(request.headers));
      if (!user) return reply(401, { error: 'Unauthorized' });
      return scripted(state.channels ?? { channels: channelsOf(user) }, request);
    },
  };

  /** Other features send a user its channel list after a change of membership. */
  state.channelsOf = channelsOf;

  const api = {
    /** Replaces a user's friends list and sends it to the user's connections. */
    setFriends(who, friends) {
      const id = idOf(who);
      state.friends.set(id, friends);
      toUser(id, 'friends-list', { friends });
    },
    setBlocked: (who, ids) => state.blocked.set(idOf(who), ids),
    setIgnored: (who, ids) => state.ignored.set(idOf(who), ids),
    setReports: (who, reports) => state.reports.set(idOf(who), reports),
    /** Sends every connected user its channel list, as after a change made elsewhere. */
    pushChannels() {
      for (const socket of io ? io.of('/').sockets.values() : []) socket.emit('channels-list', channelsOf(socket.data.user));
    },
  };

  return { routes, connection, api };
}
