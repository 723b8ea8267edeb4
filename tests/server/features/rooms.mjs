// Rooms: joining ("join-channel" and its refusals), who is in each room ("request-online-users",
// answered with the member list or the room limit refusal), leaving, the rooms' user counts (the
// people in each room, sent to everyone whenever they change), and moderators' kicks, bans, topic
// and name changes that tests force through the api.
//
// Scripting through `state.roomAccess`: `limit` (rooms a user may be in at once; null: no limit),
// `subTier` (the tier the limit refusal names), `silent` (codes whose "join-channel" and
// "request-online-users" get no answer). A room's `banned` and `kicked` arrays hold user ids
// refused with `banReason` / `kickReason`.

const PRIVATE_VISIBILITY = new Set(['private', 'invite_only']);

export default function rooms({ state, publicUser }) {
  state.roomAccess = { limit: null, subTier: null, silent: new Set() };
  /** code -> user ids in the room now, in the order they came. */
  state.roomPresence = new Map();
  /** Counts a test scripts: they replace the counted ones of their rooms. */
  state.userCounts = {};
  let io = null;
  let joinCounter = 0;
  const joinOrder = new Map();

  const roomOf = (code) => (typeof code === 'string' ? state.rooms.find((room) => !room.is_dm && room.code === code) ?? null : null);
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const socketsOf = (userId) => sockets().filter((socket) => socket.data.user?.id === userId);
  const presentIn = (code) => {
    if (!state.roomPresence.has(code)) state.roomPresence.set(code, []);
    return state.roomPresence.get(code);
  };
  const isPrivate = (room) => room.is_private === true || PRIVATE_VISIBILITY.has(room.code_visibility);
  const isMember = (room, userId) => (room.members ?? []).includes(userId) || room.created_by === userId;
  const isInvisible = (user) => user.status === 'invisible' && user.isAdmin !== true;
  const roomsOfUser = (userId) => [...state.roomPresence].filter(([, ids]) => ids.includes(userId)).map(([code]) => roomOf(code)).filter(Boolean);

  const memberOf = (userId) => {
    const user = userBy(userId);
    if (!user) return null;
    const { displayName, ...rest } = publicUser(user);
    return { ...rest, display_name: displayName ?? '', online: true, joinOrder: joinOrder.get(userId) ?? 0 };
  };
  const membersOf = (code) => presentIn(code).map(memberOf).filter(Boolean);

  /** "channel-user-counts": room code -> the people in it. */
  function userCounts() {
    const counts = {};
    for (const room of state.rooms) if (!room.is_dm) counts[room.code] = state.roomPresence.get(room.code)?.length ?? 0;
    return { ...counts, ...state.userCounts };
  }
  const sendCounts = () => io?.emit('channel-user-counts', userCounts());

  /** Everyone in the room hears the new list; `except` gets it by its own answer. */
  function announce(code, except = null) {
    const users = membersOf(code);
    for (const userId of presentIn(code)) {
      if (userId === except) continue;
      for (const socket of socketsOf(userId)) socket.emit('online-users', { channelCode: code, users });
    }
  }

  function removeFrom(code, userId) {
    const present = presentIn(code);
    const at = present.indexOf(userId);
    if (at < 0) return false;
    present.splice(at, 1);
    announce(code);
    sendCounts();
    return true;
  }

  /** A moderator's decision about a user: they leave the room and hear why. */
  function remove(kind, code, userId, reason) {
    const room = roomOf(code);
    if (!room) throw new Error(`no room ${code}`);
    const list = kind === 'ban' ? (room.banned ??= []) : (room.kicked ??= []);
    if (!list.includes(userId)) list.push(userId);
    if (kind === 'ban') room.banReason = reason ?? null;
    else room.kickReason = reason ?? null;
    removeFrom(code, userId);
    const payload = reason ? { channelCode: code, reason } : { channelCode: code };
    for (const socket of socketsOf(userId)) socket.emit(kind === 'ban' ? 'room:user_banned' : 'room:user_kicked', payload);
  }

  /** The refusal event of a user the room does not let in, or null. */
  function refusal(room, user) {
    if (room.banned?.includes(user.id)) return ['room:user_banned', { channelCode: room.code, userId: user.id, ...(room.banReason ? { reason: room.banReason } : {}) }];
    if (room.kicked?.includes(user.id)) return ['room:user_kicked', { channelCode: room.code, userId: user.id, ...(room.kickReason ? { reason: room.kickReason } : {}) }];
    if (isInvisible(user)) return ['room:invisible-blocked', { channelCode: room.code, self: false }];
    return null;
  }

  /** The user menu's kicks and bans go through the same removal. */
  state.removeFromRoom = remove;

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;

    socket.on('join-channel', (payload) => {
      const room = roomOf(payload?.code);
      if (!room || state.roomAccess.silent.has(room.code)) return;
      if (isPrivate(room) && !isMember(room, me().id)) return;
      const refused = refusal(room, me());
      if (refused) return socket.emit(...refused);
      room.members ??= [];
      if (!room.members.includes(me().id)) room.members.push(me().id);
      socket.emit('channel-joined', { code: room.code, id: room.id, name: room.name });
      // The joiner's room list follows, now with this room as theirs.
      socket.emit('channels-list', state.channelsOf(me()));
    });

    socket.on('request-online-users', (payload) => {
      const room = roomOf(payload?.code);
      if (!room || state.roomAccess.silent.has(room.code)) return;
      const userId = me().id;
      if (Array.isArray(room.members) && !isMember(room, userId)) return;
      // A member kicked or banned since is refused here as at the join.
      const refused = refusal(room, me());
      if (refused) return socket.emit(...refused);
      const present = presentIn(room.code);
      if (!present.includes(userId)) {
        const others = roomsOfUser(userId);
        const { limit } = state.roomAccess;
        if (limit !== null && others.length >= limit) {
          return socket.emit('room-join-limit-reached', {
            channelCode: room.code,
            channelName: room.name ?? '',
            subTier: state.roomAccess.subTier,
            roomLimit: limit,
            currentRooms: others.map((other) => ({ code: other.code, name: other.name ?? '' })),
          });
        }
        present.push(userId);
        joinOrder.set(userId, ++joinCounter);
        announce(room.code, userId);
        sendCounts();
      }
      socket.emit('room-modal-online-users', { channelCode: room.code, users: membersOf(room.code) });
    });

    socket.on('get-welcome-room-counts', () => socket.emit('channel-user-counts', userCounts()));

    socket.on('leave-room-modal', (payload, ack) => {
      const code = payload?.code;
      if (typeof code === 'string') removeFrom(code, me().id);
      if (typeof ack === 'function') ack({ success: true });
    });

    socket.on('disconnect', () => {
      const userId = me()?.id;
      if (userId === undefined || socketsOf(userId).some((other) => other !== socket)) return;
      for (const [code, ids] of state.roomPresence) if (ids.includes(userId)) removeFrom(code, userId);
    });
  }

  const api = {
    /** The ids of the users in a room now. */
    roomPresence: (code) => [...presentIn(code)],
    /** Scripts the counts of some rooms and sends the counts to everyone. */
    setUserCounts(counts) {
      state.userCounts = { ...counts };
      sendCounts();
    },
    kickFromRoom: (code, userId, reason) => remove('kick', code, userId, reason),
    banFromRoom: (code, userId, reason) => remove('ban', code, userId, reason),
    /** Lets a kicked or banned user in again. */
    pardonInRoom(code, userId) {
      const room = roomOf(code);
      if (!room) return;
      room.banned = (room.banned ?? []).filter((id) => id !== userId);
      room.kicked = (room.kicked ?? []).filter((id) => id !== userId);
    },
    setRoomTopic(code, topic) {
      const room = roomOf(code);
      if (room) room.topic = topic;
      for (const socket of sockets()) socket.emit('channel-topic-changed', { code, topic });
    },
    renameRoom(code, name) {
      const room = roomOf(code);
      if (room) room.name = name;
      for (const socket of sockets()) socket.emit('channel-renamed', { code, name });
    },
  };

  return { connection, api };
}
