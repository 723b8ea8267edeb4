// Direct messages: DM channels in `state.rooms` (`is_dm`, `members: [id, id]`, the partner as
// `dm_target` for each viewer), starting one (announced to both members), history with paging,
// sending (echoed to every socket of both members), edits, deletions, reactions, read receipts,
// buzz, uploads and link previews. Room codes are left to the room features.
//
// Scripting through `state.dm`: `refuseEdits` (a text: every edit is refused with it), `buzzAnswer`
// (the acknowledgement of every buzz, instead of delivering it), `previews` (false: no link previews),
// `rewrite` (a function: the text the server stores and sends instead of what was sent),
// `answerPages` (false: a page of older messages is never answered, as on a connection that drops),
// `heldHistories` (a list: each answer to a first page is pushed there as a function, for the test
// to call when the answer should come).
// The echo of a sent message carries the sender's `clientMsgId` back.
import { applyEdit, newMessage, removeMessage, toggleReaction } from './message-changes.mjs';

const URL_IN_TEXT = /https?:\/\/[^\s<>"]+/;
const FIRST_PAGE = 100;

export default function dms({ state, reply, userOf, bearer, publicUser, shownNameOf }) {
  state.dm = { refuseEdits: null, buzzAnswer: null, previews: true, rewrite: null, answerPages: true, heldHistories: null };
  /** Per DM code: user id -> the newest message id that user has read. */
  const readUpTo = new Map();
  let io = null;

  const dmOf = (code) => state.rooms.find((room) => room.is_dm && room.code === code) ?? null;
  const isMember = (room, userId) => !!room && room.members.includes(userId);
  const userById = (id) => state.users.find((u) => u.id === id) ?? null;
  const partnerId = (room, viewerId) => room.members.find((id) => id !== viewerId) ?? viewerId;
  /** The channel as one member sees it. */
  const viewOf = (room, viewerId) => {
    const { members: _members, ...rest } = room;
    return { ...rest, is_dm: true, dm_target: publicUser(userById(partnerId(room, viewerId))) };
  };
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toMembers = (room, event, payloadFor) => {
    for (const member of room.members) {
      for (const socket of socketsOf(member)) socket.emit(event, typeof payloadFor === 'function' ? payloadFor(member) : payloadFor);
    }
  };
  const messagesOf = (code) => {
    if (!state.messages.has(code)) state.messages.set(code, []);
    return state.messages.get(code);
  };
  const readsOf = (code) => {
    if (!readUpTo.has(code)) readUpTo.set(code, new Map());
    return readUpTo.get(code);
  };

  function createDm(a, b, { code } = {}) {
    // A given code makes a conversation of its own, so that tests get fresh ones.
    const existing = code !== undefined
      ? state.rooms.find((room) => room.is_dm && room.code === code)
      : state.rooms.find((room) => room.is_dm && room.members.includes(a) && room.members.includes(b));
    if (existing) return existing;
    const id = Math.max(0, ...state.rooms.map((room) => Number(room.id) || 0)) + 1;
    const room = { id, code: code ?? `dm-${a}-${b}-${id}`, name: 'Direct Message', is_dm: true, is_private: true, members: [a, b] };
    state.rooms.push(room);
    return room;
  }

  function addMessage(room, user, content, extra = {}) {
    const message = newMessage(state.nextMessageId++, user, shownNameOf(user), content, extra);
    messagesOf(room.code).push(message);
    return message;
  }

  const deliver = (room, message, extra = {}) => toMembers(room, 'new-message', (viewer) => ({
    channelCode: room.code,
    message: { ...message, ...extra, dm_target: publicUser(userById(partnerId(room, viewer))) },
  }));

  function schedulePreview(room, message) {
    const url = URL_IN_TEXT.exec(message.content ?? '')?.[0];
    if (!url || state.dm.previews === false) return;
    setTimeout(() => {
      message.link_preview = { url, title: `Preview of ${new URL(url).hostname}`, description: 'A page on the web', siteName: new URL(url).hostname };
      toMembers(room, 'link-preview-ready', { messageId: message.id, preview: message.link_preview });
    }, 30);
  }

  /** The DM room a socket event names, when the sender is one of its members. */
  const memberRoom = (socket, code) => {
    const room = typeof code === 'string' ? dmOf(code) : null;
    return room && isMember(room, socket.data.user.id) ? room : null;
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('start-dm', (payload) => {
      const target = userById(Number(payload?.targetUserId));
      if (!target) return socket.emit('error-msg', { message: 'User not found' });
      const known = state.rooms.length;
      const room = createDm(me().id, target.id);
      for (const s of socketsOf(me().id)) s.emit('dm-opened', { ...viewOf(room, me().id), silent: false });
      // The partner learns of a new conversation quietly: its first message is what pops it out.
      if (state.rooms.length > known && target.id !== me().id) {
        for (const s of socketsOf(target.id)) s.emit('dm-opened', { ...viewOf(room, target.id), silent: true });
      }
    });
    socket.on('get-messages', (payload) => {
      const room = memberRoom(socket, payload?.code);
      if (!room) return;
      const all = messagesOf(room.code);
      let page;
      if (payload.before !== undefined && payload.before !== null) {
        if (state.dm.answerPages === false) return;
        const older = all.filter((m) => m.id < Number(payload.before));
        page = older.slice(-Math.max(1, Number(payload.limit) || 50));
      } else if (payload.after !== undefined && payload.after !== null) {
        page = all.filter((m) => m.id > Number(payload.after));
      } else {
        page = all.slice(-FIRST_PAGE);
      }
      const other = partnerId(room, me().id);
      const answer = () => socket.emit('message-history', {
        channelCode: room.code,
        messages: page,
        dmReadReceipts: { otherReadUpTo: readsOf(room.code).get(other) ?? 0 },
      });
      const first = payload.before === undefined && payload.after === undefined;
      if (first && Array.isArray(state.dm.heldHistories)) state.dm.heldHistories.push(answer);
      else answer();
    });
    socket.on('send-message', (payload) => {
      const room = memberRoom(socket, payload?.code);
      if (!room || typeof payload.content !== 'string' || payload.content.trim() === '') return;
      const content = typeof state.dm.rewrite === 'function' ? state.dm.rewrite(payload.content) : payload.content;
      const message = addMessage(room, me(), content);
      deliver(room, message, typeof payload.clientMsgId === 'string' ? { clientMsgId: payload.clientMsgId } : {});
      schedulePreview(room, message);
    });
    socket.on('edit-message', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => {};
      // Room edits are the room chat's to answer.
      if (!dmOf(payload?.code)) return;
      const room = memberRoom(socket, payload?.code);
      const message = room ? messagesOf(room.code).find((m) => m.id === Number(payload.messageId)) : null;
      if (!message || message.user_id !== me().id) return answer({ ok: false, error: 'Message not found' });
      if (state.dm.refuseEdits) return answer({ ok: false, error: state.dm.refuseEdits });
      toMembers(room, 'message-edited', applyEdit(room.code, message, String(payload.content ?? '')));
      answer({ ok: true });
    });
    socket.on('delete-message', (payload) => {
      const room = memberRoom(socket, payload?.code);
      const removed = room ? removeMessage(messagesOf(room.code), payload.messageId, me(), me().isAdmin) : null;
      if (removed !== null) toMembers(room, 'message-deleted', { channelCode: room.code, messageId: removed });
    });
    socket.on('toggle-reaction', (payload) => {
      const room = memberRoom(socket, payload?.code);
      const message = room ? toggleReaction(messagesOf(room.code), payload.messageId, payload.emoji, me()) : null;
      if (message) toMembers(room, 'reactions-updated', { channelCode: room.code, messageId: message.id, reactions: message.reactions });
    });
    socket.on('mark-read', (payload) => {
      const room = memberRoom(socket, payload?.code);
      const id = Number(payload?.messageId);
      if (!room || !Number.isInteger(id)) return;
      const reads = readsOf(room.code);
      if (id <= (reads.get(me().id) ?? 0)) return;
      reads.set(me().id, id);
      for (const s of socketsOf(partnerId(room, me().id))) s.emit('dm-message-read', { channelCode: room.code, messageId: id });
    });
    socket.on('dm-buzz', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => {};
      const room = memberRoom(socket, payload?.code);
      if (!room) return answer({ ok: false, error: 'Not a conversation of yours' });
      if (state.dm.buzzAnswer !== null && state.dm.buzzAnswer !== undefined) {
        if (state.dm.buzzAnswer !== 'silent') answer(state.dm.buzzAnswer);
        return;
      }
      for (const s of socketsOf(partnerId(room, me().id))) {
        s.emit('dm-buzz', { channelCode: room.code, fromUserId: me().id, fromUsername: me().username });
      }
      answer({ ok: true });
    });
    socket.on('delete-dm', (payload) => {
      const room = memberRoom(socket, payload?.code);
      if (!room) return;
      toMembers(room, 'channel-deleted', { code: room.code });
      state.rooms.splice(state.rooms.indexOf(room), 1);
      state.messages.delete(room.code);
    });
  }

  let nextUpload = 1;
  const routes = {
    'POST /api/upload-file': async ({ headers, body, bytes }) => {
      if (!userOf(bearer(headers))) return reply(401, { error: 'Unauthorized' });
      if (state.dm.refuseUploads) return reply(413, { error: state.dm.refuseUploads });
      const head = /filename="([^"]*)"\r?\nContent-Type: ([^\r\n]+)/i.exec(body);
      if (!head) return reply(400, { error: 'No file' });
      const [, originalName, type] = head;
      const start = body.indexOf('\r\n\r\n', head.index) + 4;
      const end = body.lastIndexOf('\r\n--');
      const safeName = originalName.replace(/[^\w.-]/g, '_');
      const url = `/uploads/${nextUpload++}-${safeName}`;
      // The file is served back byte for byte, so that a client can fetch what it uploaded.
      const fileStart = bytes.indexOf('\r\n\r\n', bytes.indexOf('filename=')) + 4;
      state.uploads.set(url, { type, bytes: bytes.subarray(fileStart, bytes.lastIndexOf('\r\n--')) });
      return reply(200, {
        url,
        isImage: type.startsWith('image/'),
        originalName,
        fileSize: Buffer.byteLength(body.slice(start, end)),
      });
    },
  };

  const api = {
    /** A DM between two users (ids), with an optional code of its own. */
    createDm,
    /** Stores messages in a DM without sending them: `count` alternating between the members, a minute apart. */
    seedDmMessages(code, count, { start = Date.now() - count * 60_000, text = (i) => `message ${i + 1}` } = {}) {
      const room = dmOf(code);
      return Array.from({ length: count }, (_, i) => {
        const user = userById(room.members[i % 2]);
        return addMessage(room, user, text(i), { created_at: new Date(start + i * 60_000).toISOString() });
      });
    },
    /** Sends a message into a DM as the server would for a member's socket. */
    sendDmAs(code, userId, content) {
      const room = dmOf(code);
      const message = addMessage(room, userById(userId), content);
      deliver(room, message);
      schedulePreview(room, message);
      return message;
    },
    dmMessages: (code) => messagesOf(code),
  };

  return { routes, connection, api };
}
