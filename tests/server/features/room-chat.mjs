// Room chat: history and catch-up ("get-messages" for room codes), sending to the room's
// members, whispers (to the target and the sender only), edits (refusable), deletions,
// reactions, read marks, administrators' announcements and the banner upload. DM codes are
// left to the DM feature.
//
// A room with a `members` array (user ids) reaches those users' sockets; a room without one
// reaches every connected socket. Scripting through `state.roomChat`: `refuseEdits` (a text:
// every edit is refused with it), `historySize` (messages in a first history, default 100);
// `holdRoomAnswers()` keeps the answers to "get-messages" until the test releases them.
import { applyEdit, newMessage, removeMessage, toggleReaction } from './message-changes.mjs';
import { multipartParts } from './settings.mjs';

const DEFAULT_HISTORY = 100;
const MODERATOR_LEVEL = 50;
const BANNER_TYPES = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/webp': 'webp', 'image/gif': 'gif' };

export default function roomChat({ state, reply, userOf, bearer, shownNameOf }) {
  state.roomChat = { refuseEdits: null, historySize: DEFAULT_HISTORY, reads: new Map(), held: null };
  state.announcements = [];
  let nextAnnouncementId = 1;
  let nextBanner = 1;
  let io = null;

  const roomOf = (code) => (typeof code === 'string' ? state.rooms.find((room) => !room.is_dm && room.code === code) ?? null : null);
  const userById = (id) => state.users.find((u) => u.id === id) ?? null;
  const reaches = (room, userId) => !Array.isArray(room.members) || room.members.includes(userId);
  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const toRoom = (room, event, payload) => {
    for (const socket of sockets()) if (reaches(room, socket.data.user?.id)) socket.emit(event, payload);
  };
  const toUsers = (ids, event, payload) => {
    for (const socket of sockets()) if (ids.includes(socket.data.user?.id)) socket.emit(event, payload);
  };
  const messagesOf = (code) => {
    if (!state.messages.has(code)) state.messages.set(code, []);
    return state.messages.get(code);
  };
  const isModerator = (user) => user.isAdmin === true || Number(user.effectiveLevel ?? 0) >= MODERATOR_LEVEL;
  const mayAnnounce = (user) => user.isAdmin === true || (user.permissions ?? []).includes('announcement');
  /** A whisper is seen by its sender and its target only. */
  const sees = (message, userId) => !message.is_whisper || message.user_id === userId || message.whisper_to === userId;

  function addMessage(code, user, content, extra = {}) {
    const message = newMessage(state.nextMessageId++, user, shownNameOf(user), content, { role: user.role ?? null, subColor: user.subColor, highlightTier: user.highlightTier ?? null, ...extra });
    messagesOf(code).push(message);
    return message;
  }

  /** The room a socket's event names, when the sender may speak there. */
  const speakingRoom = (socket, code) => {
    const room = roomOf(code);
    return room && reaches(room, socket.data.user.id) ? room : null;
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;

    socket.on('get-messages', (payload) => {
      const room = speakingRoom(socket, payload?.code);
      if (!room || payload.before !== undefined) return;
      const visible = messagesOf(room.code).filter((m) => sees(m, me().id));
      const after = payload.after === undefined || payload.after === null ? null : Number(payload.after);
      const messages = after === null ? visible.slice(-state.roomChat.historySize) : visible.filter((m) => m.id > after);
      // A held answer holds what the room had when it was asked.
      const answer = () => socket.emit('message-history', { channelCode: room.code, messages, ...state.historyExtras?.(room) });
      if (state.roomChat.held) state.roomChat.held.push(answer);
      else answer();
    });

    socket.on('send-message', (payload) => {
      const room = speakingRoom(socket, payload?.code);
      if (!room || typeof payload.content !== 'string' || payload.content.trim() === '') return;
      const quoted = payload.replyTo === undefined ? null : messagesOf(room.code).find((m) => m.id === Number(payload.replyTo));
      const extra = quoted
        ? { replyContext: { id: quoted.id, user_id: quoted.user_id, username: quoted.username, content: quoted.content } }
        : {};
      toRoom(room, 'new-message', { channelCode: room.code, message: addMessage(room.code, me(), payload.content, extra) });
    });

    socket.on('whisper-message', (payload) => {
      const room = speakingRoom(socket, payload?.code);
      const target = userById(Number(payload?.targetUserId));
      if (!room || !target || typeof payload.content !== 'string' || payload.content.trim() === '') return;
      const message = addMessage(room.code, me(), payload.content, {
        is_whisper: true, whisper_to: target.id, whisper_to_username: target.username,
      });
      toUsers([me().id, target.id], 'whisper-message', { channelCode: room.code, message });
    });

    socket.on('edit-message', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => {};
      const room = speakingRoom(socket, payload?.code);
      if (!room) return;
      const message = messagesOf(room.code).find((m) => m.id === Number(payload.messageId));
      const refusal = !message ? 'Message not found.'
        : message.user_id !== me().id ? 'You can only edit your own messages.'
          : typeof payload.content !== 'string' || payload.content.trim() === '' ? 'Empty message.'
            : state.roomChat.refuseEdits;
      if (refusal) return answer({ success: false, error: refusal });
      toRoom(room, 'message-edited', applyEdit(room.code, message, payload.content));
      answer({ success: true });
    });

    socket.on('delete-message', (payload) => {
      const room = speakingRoom(socket, payload?.code);
      const removed = room ? removeMessage(messagesOf(room.code), payload.messageId, me(), isModerator(me())) : null;
      if (removed !== null) toRoom(room, 'message-deleted', { channelCode: room.code, messageId: removed });
    });

    socket.on('toggle-reaction', (payload) => {
      const room = speakingRoom(socket, payload?.code);
      const message = room ? toggleReaction(messagesOf(room.code), payload.messageId, payload.emoji, me()) : null;
      if (message) toRoom(room, 'reactions-updated', { channelCode: room.code, messageId: message.id, reactions: message.reactions });
    });

    socket.on('mark-read', (payload) => {
      const room = speakingRoom(socket, payload?.code);
      if (room) state.roomChat.reads.set(`${room.code}:${me().id}`, Number(payload.messageId));
    });

    socket.on('get-active-announcements', (_payload, ack) => {
      if (typeof ack === 'function') ack({ success: true, announcements: state.announcements });
    });

    socket.on('post-announcement', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => {};
      if (!mayAnnounce(me())) return answer({ success: false, error: 'Not allowed' });
      if (typeof payload?.message !== 'string' || payload.message.trim() === '') return answer({ success: false, error: 'Empty announcement' });
      const announcement = {
        id: nextAnnouncementId++,
        senderName: me().username,
        content: payload.message,
        createdAt: new Date().toISOString(),
        bannerUrl: typeof payload.bannerUrl === 'string' ? payload.bannerUrl : null,
      };
      state.announcements.push(announcement);
      io.emit('global-announcement', announcement);
      answer({ success: true });
    });

    socket.on('rescind-announcement', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => {};
      const index = state.announcements.findIndex((a) => a.id === payload?.id);
      if (!mayAnnounce(me()) || index < 0) return answer({ success: false, error: 'Not allowed' });
      state.announcements.splice(index, 1);
      io.emit('global-announcement-rescinded', { id: payload.id });
      answer({ success: true });
    });
  }

  const routes = {
    'POST /api/upload': async ({ headers, bytes }) => {
      if (!userOf(bearer(headers))) return reply(401, { error: 'Unauthorized' });
      const file = multipartParts(bytes, headers['content-type']).find((part) => part.name === 'image' && part.filename !== null);
      const ext = file ? BANNER_TYPES[file.type.toLowerCase()] : undefined;
      if (!ext) return reply(400, { error: 'Only images can be uploaded' });
      // Kept, so the banner shows where it is used.
      const url = `/uploads/banner-${nextBanner++}.${ext}`;
      state.uploads.set(url, { type: file.type, bytes: file.data });
      return reply(200, { url });
    },
  };

  const api = {
    /** Stores messages in a room without sending them, a minute apart, from the given users in turn. */
    seedRoomMessages(code, count, { userIds = [1], start = Date.now() - count * 60_000, text = (i) => `message ${i + 1}` } = {}) {
      return Array.from({ length: count }, (_, i) => addMessage(code, userById(userIds[i % userIds.length]), text(i),
        { created_at: new Date(start + i * 60_000).toISOString() }));
    },
    /** Sends a message (or a system line, with `extra`) into a room as the server would. */
    sendRoomMessageAs(code, userId, content, extra = {}) {
      const room = roomOf(code);
      const message = addMessage(code, userById(userId), content, extra);
      toRoom(room, 'new-message', { channelCode: code, message });
      return message;
    },
    roomMessages: (code) => messagesOf(code),
    /**
     * Holds the answers to "get-messages" from now on. `waiting` counts them; `release(order)`
     * sends them ("asked", or "reversed") and stops holding. An answer to a socket gone meanwhile is lost.
     */
    holdRoomAnswers() {
      const held = (state.roomChat.held = []);
      return {
        get waiting() { return held.length; },
        release(order = 'asked') {
          state.roomChat.held = null;
          const answers = held.splice(0);
          for (const answer of order === 'reversed' ? answers.reverse() : answers) answer();
        },
      };
    },
  };

  return { routes, connection, api };
}
