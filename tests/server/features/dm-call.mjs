// DM video calls: the invite (acknowledged, then rung on every socket of the partner as a "ring"
// signal), the relay of "dm-call-signal" with the sender's fields added (to one socket when
// `toSocketId` names one of the partner's, else to all of them; the sender's own other sockets hear
// an "accept" or "decline" with `fromSelf`), "dm-call-gone" to the partner when a socket that took
// part disconnects, "dm-call-auto-declined" to a callee whose calls are off, and the privacy
// setting "dm_calls_off".
//
// Scripting through `state.dmCall`: `inviteAnswer` (an acknowledgement given instead of ringing, or
// 'silent' for none), `confirmPrivacy` (false: setting changes are stored but never confirmed),
// `confirmDelayMs` (each change confirmed that much later, with the value it stored).
// Tests forge signals through the api.

export default function dmCall({ state, shownNameOf }) {
  state.dmCall = { inviteAnswer: null, confirmPrivacy: true, confirmDelayMs: 0 };
  /** callId -> { code, sockets: Set<socket id> } */
  const calls = new Map();
  let io = null;

  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const socketsOf = (userId) => sockets().filter((s) => s.data.user?.id === userId);
  const userById = (id) => state.users.find((u) => u.id === id) ?? null;
  const dmOf = (code) => state.rooms.find((room) => room.is_dm && room.code === code) ?? null;
  const partnerOf = (room, userId) => room.members.find((id) => id !== userId) ?? null;

  const taking = (callId, code, socketId) => {
    if (typeof callId !== 'string' || !callId) return;
    if (!calls.has(callId)) calls.set(callId, { code, sockets: new Set() });
    calls.get(callId).sockets.add(socketId);
  };

  const from = (socket, code) => {
    const user = socket.data.user;
    return { channelCode: code, fromSocketId: socket.id, fromUserId: user.id, fromUsername: shownNameOf(user), fromAvatar: user.avatar ?? null };
  };

  /** Sends a signal from `socket` to the partner's sockets (one when addressed) and, for answers, to the sender's other sockets. */
  function relay(socket, code, payload) {
    const room = dmOf(code);
    const me = socket.data.user;
    if (!room || !room.members.includes(me.id)) return;
    const partner = partnerOf(room, me.id);
    const out = { ...payload, ...from(socket, code), fromSelf: false };
    delete out.code;
    for (const s of socketsOf(partner)) {
      if (!payload.toSocketId || payload.toSocketId === s.id) s.emit('dm-call-signal', out);
    }
    if (payload.kind === 'accept' || payload.kind === 'decline') {
      for (const s of socketsOf(me.id)) if (s.id !== socket.id) s.emit('dm-call-signal', { ...out, toSocketId: null, fromSelf: true });
    }
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;

    socket.on('dm-call-invite', (payload, ack) => {
      const answer = (value) => typeof ack === 'function' && ack(value);
      const code = typeof payload?.code === 'string' ? payload.code : null;
      const room = code ? dmOf(code) : null;
      if (!room || !room.members.includes(me().id)) return answer({ ok: false, error: 'Conversation not found' });
      if (state.dmCall.inviteAnswer === 'silent') return;
      if (state.dmCall.inviteAnswer) return answer(state.dmCall.inviteAnswer);
      const callee = userById(partnerOf(room, me().id));
      if (callee?.dmCallsOff) {
        for (const s of socketsOf(callee.id)) s.emit('dm-call-auto-declined', { channelCode: code, fromUsername: shownNameOf(me()) });
        return answer({ ok: false, error: `${shownNameOf(callee)} is not accepting video calls` });
      }
      taking(payload.callId, code, socket.id);
      answer({ ok: true });
      relay(socket, code, { code, kind: 'ring', callId: payload.callId, toSocketId: null });
    });

    socket.on('dm-call-signal', (payload) => {
      const code = typeof payload?.code === 'string' ? payload.code : null;
      if (!code) return;
      if (payload.kind !== 'query') taking(payload.callId, code, socket.id);
      relay(socket, code, payload);
    });

    socket.on('update-user-privacy-setting', (payload) => {
      if (payload?.key !== 'dm_calls_off') return;
      const user = userById(me().id);
      user.dmCallsOff = payload.value === true;
      if (state.dmCall.confirmPrivacy === false) return;
      const value = user.dmCallsOff;
      const confirm = () => {
        for (const s of socketsOf(user.id)) s.emit('user-privacy-setting-updated', { key: 'dm_calls_off', value });
      };
      if (state.dmCall.confirmDelayMs > 0) setTimeout(confirm, state.dmCall.confirmDelayMs);
      else confirm();
    });

    socket.on('disconnect', () => {
      for (const [callId, call] of calls) {
        if (!call.sockets.delete(socket.id)) continue;
        const room = dmOf(call.code);
        const partner = room ? partnerOf(room, me().id) : null;
        for (const s of partner ? socketsOf(partner) : []) s.emit('dm-call-gone', { channelCode: call.code, fromSocketId: socket.id });
        if (!call.sockets.size) calls.delete(callId);
      }
    });
  }

  const api = {
    /** A signal as the server would relay it from a user's socket (the first one, or a made-up id) to `toUserId`'s sockets. */
    forgeCallSignal(fromUserId, toUserId, payload) {
      const sender = userById(fromUserId);
      const socketId = socketsOf(fromUserId)[0]?.id ?? `forged-${fromUserId}`;
      for (const s of socketsOf(toUserId)) {
        s.emit('dm-call-signal', { fromSocketId: socketId, fromUserId, fromUsername: shownNameOf(sender), fromAvatar: null, fromSelf: false, toSocketId: null, ...payload });
      }
    },
    /** The sockets of a user that take part in a call. */
    callSocketsOf: (userId) => socketsOf(userId).filter((s) => [...calls.values()].some((c) => c.sockets.has(s.id))).map((s) => s.id),
    /** Cuts one socket's connection as a network failure does. */
    dropSocket(socketId) {
      const socket = io?.of('/').sockets.get(socketId);
      socket?.conn?.close();
    },
  };

  return { connection, api };
}
