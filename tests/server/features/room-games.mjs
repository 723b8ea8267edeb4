// What the server's room games share: the room by its code, who it reaches, its managers, sending
// to its members, and the game bot's announcements as chat lines.

export const MANAGER_LEVEL = 50;

/** A timer that does not keep the test process alive. */
export function later(fn, ms) {
  const timer = setTimeout(fn, ms);
  timer.unref?.();
  return timer;
}

export function clampWhole(value, { min, max, fallback }) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(max, Math.max(min, Math.trunc(n))) : fallback;
}

/** An administrator, a user of level 50 or more, or the room's creator. */
export const mayManage = (user, room) => !!user && (user.isAdmin === true || Number(user.effectiveLevel ?? 0) >= MANAGER_LEVEL || room.created_by === user.id);

/** `io()` gives the socket server once a connection has brought it. */
export function roomGameKit(state, io) {
  const roomOf = (code) => (typeof code === 'string' ? state.rooms.find((room) => !room.is_dm && room.code === code) ?? null : null);
  const reaches = (room, userId) => !Array.isArray(room.members) || room.members.includes(userId) || room.created_by === userId;
  const sockets = () => (io() ? [...io().of('/').sockets.values()] : []);
  /** To every member's socket, or to those `only` lets through. */
  const toRoom = (room, event, payload, only = () => true) => {
    for (const socket of sockets()) {
      const user = socket.data.user;
      if (user && reaches(room, user.id) && only(user)) socket.emit(event, payload);
    }
  };
  const messagesOf = (code) => {
    if (!state.messages.has(code)) state.messages.set(code, []);
    return state.messages.get(code);
  };
  /** A chat line of the game's bot; `extra` carries the game's marks. */
  const announce = (room, bot, content, extra) => {
    const message = {
      id: state.nextMessageId++, user_id: bot.id, username: bot.username, content, created_at: new Date().toISOString(),
      edited_at: null, reactions: [], ...extra,
    };
    messagesOf(room.code).push(message);
    toRoom(room, 'new-message', { channelCode: room.code, message });
  };
  return { roomOf, reaches, toRoom, announce };
}
