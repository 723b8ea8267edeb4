// Remote control: "remote-control-request" (acknowledged; refused unless the setting
// `remote_control_enabled` is "true" and both users are in the room), sent to every socket of the
// target with a lifetime; the first "remote-control-response" from the target settles it (a later
// one is ignored) and reaches the requesting socket, with a new session id when accepted; at the
// end of the lifetime the requester hears `timedOut`. Within a session the offer goes from the
// controller's socket to the socket that accepted (with `from`), the answer back, candidates and
// "remote-control-end" each way; a socket that disconnects ends its sessions.
//
// Scripting through `state.remoteControl`: `ttlMs` (a request's lifetime), `requestAnswer` (an
// acknowledgement given instead of the checks, or 'silent' for none).

export default function remoteControl({ state, shownNameOf }) {
  state.remoteControl = { ttlMs: 30_000, requestAnswer: null };
  /** requestId -> { fromId, fromSocket, targetId, timer } */
  const requests = new Map();
  /** sessionId -> { controllerSocket, controlledSocket, controllerId } */
  const sessions = new Map();
  let nextId = 1;
  let io = null;

  const socketById = (id) => io?.of('/').sockets.get(id) ?? null;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()] : []).filter((s) => s.data.user?.id === userId);
  const userById = (id) => state.users.find((u) => u.id === id) ?? null;
  const person = (user) => ({ id: user.id, username: shownNameOf(user) });
  const inRoom = (code, userId) => state.roomPresence?.get(code)?.includes(userId) === true;

  function endSession(sessionId, bySocketId) {
    const session = sessions.get(sessionId);
    if (!session) return;
    sessions.delete(sessionId);
    const other = bySocketId === session.controllerSocket ? session.controlledSocket : session.controllerSocket;
    socketById(other)?.emit('remote-control-end', { sessionId });
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;

    socket.on('remote-control-request', (payload, ack) => {
      const answer = (value) => typeof ack === 'function' && ack(value);
      const scripted = state.remoteControl.requestAnswer;
      if (scripted === 'silent') return;
      if (scripted) return answer(scripted);
      if (state.settings.remote_control_enabled !== 'true') return answer({ ok: false, error: 'Remote control is disabled on this server' });
      const code = typeof payload?.code === 'string' ? payload.code : null;
      const target = userById(Number(payload?.targetUserId));
      if (!code || !target || target.id === me().id || !inRoom(code, me().id) || !inRoom(code, target.id)) {
        return answer({ ok: false, error: 'That user is not in this room' });
      }
      const requestId = `rq${nextId++}`;
      const ttlMs = state.remoteControl.ttlMs;
      const timer = setTimeout(() => {
        if (!requests.delete(requestId)) return;
        socket.emit('remote-control-response', { from: person(target), accepted: false, timedOut: true });
      }, ttlMs);
      timer.unref?.();
      requests.set(requestId, { fromId: me().id, fromSocket: socket.id, targetId: target.id, timer });
      answer({ ok: true });
      for (const s of socketsOf(target.id)) s.emit('remote-control-request', { requestId, from: person(me()), code, ttlMs });
    });

    socket.on('remote-control-response', (payload) => {
      const request = requests.get(payload?.requestId);
      if (!request || request.targetId !== me().id) return;
      requests.delete(payload.requestId);
      clearTimeout(request.timer);
      const accepted = payload.accepted === true;
      const reply = { from: person(me()), accepted, timedOut: false };
      if (accepted) {
        const sessionId = `rc${nextId++}`;
        sessions.set(sessionId, { controllerSocket: request.fromSocket, controlledSocket: socket.id, controllerId: request.fromId });
        reply.sessionId = sessionId;
      }
      socketById(request.fromSocket)?.emit('remote-control-response', reply);
    });

    socket.on('remote-offer', (payload) => {
      const session = sessions.get(payload?.sessionId);
      if (!session || session.controllerSocket !== socket.id) return;
      socketById(session.controlledSocket)?.emit('remote-offer', { sessionId: payload.sessionId, offer: payload.offer, from: { id: me().id } });
    });

    socket.on('remote-answer', (payload) => {
      const session = sessions.get(payload?.sessionId);
      if (!session || session.controlledSocket !== socket.id) return;
      socketById(session.controllerSocket)?.emit('remote-answer', { sessionId: payload.sessionId, answer: payload.answer });
    });

    socket.on('remote-ice-candidate', (payload) => {
      const session = sessions.get(payload?.sessionId);
      if (!session) return;
      const to = socket.id === session.controllerSocket ? session.controlledSocket : socket.id === session.controlledSocket ? session.controllerSocket : null;
      if (to) socketById(to)?.emit('remote-ice-candidate', { sessionId: payload.sessionId, candidate: payload.candidate });
    });

    socket.on('remote-control-end', (payload) => {
      const session = sessions.get(payload?.sessionId);
      if (session && (session.controllerSocket === socket.id || session.controlledSocket === socket.id)) endSession(payload.sessionId, socket.id);
    });

    socket.on('disconnect', () => {
      for (const [sessionId, session] of [...sessions]) {
        if (session.controllerSocket === socket.id || session.controlledSocket === socket.id) endSession(sessionId, socket.id);
      }
      for (const [requestId, request] of [...requests]) {
        if (request.fromSocket !== socket.id) continue;
        clearTimeout(request.timer);
        requests.delete(requestId);
      }
    });
  }

  const api = {
    /** The open sessions, for tests: [sessionId, { controllerSocket, controlledSocket }]. */
    remoteSessions: () => [...sessions],
    /** Requests still awaiting their answer. */
    pendingRemoteRequests: () => requests.size,
  };

  return { connection, api };
}
