// Room cameras and screen shares: who has a camera on or shares a screen in each room (told to
// the room as they start and stop, and to each member joining voice), the stream-window
// signalling routed by socket id with the sending user's id, and the viewers of each stream,
// told to the member who streams.
//
// Tests read the state through `streamState(code)`, forge a signal from any user's socket with
// `forgeStreamSignal`, and ask a sharer to send a stream to a member again with `askResend`.

export default function streams({ state, record, publicUser }) {
  /** code -> { cams: Map(userId -> viewers Map(socketId -> userId)), screens: Map(userId -> { username, hasAudio, viewers }) } */
  state.streams = new Map();
  let io = null;

  const streamsOf = (code) => {
    if (!state.streams.has(code)) state.streams.set(code, { cams: new Map(), screens: new Map() });
    return state.streams.get(code);
  };
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const socketById = (id) => io?.of('/').sockets.get(id) ?? null;
  const socketsOfUser = (userId) => sockets().filter((s) => s.data.user?.id === userId);
  const voiceMember = (code, userId) => state.voice?.get(code)?.members.find((m) => m.userId === userId) ?? null;
  /** The socket a member joined voice from, else every socket of the user. */
  const voiceSockets = (code, userId) => {
    const own = socketById(voiceMember(code, userId)?.socketId);
    return own ? [own] : socketsOfUser(userId);
  };
  const toRoom = (code, event, payload) => {
    const ids = new Set([...(state.roomPresence?.get(code) ?? []), ...(state.voice?.get(code)?.members.map((m) => m.userId) ?? [])]);
    for (const id of ids) for (const s of socketsOfUser(id)) s.emit(event, payload);
  };
  const viewersOf = (viewers) => [...new Set(viewers.values())].map((id) => publicUser(userBy(id))).filter(Boolean);
  const tellCamViewers = (code, userId) => {
    const viewers = streamsOf(code).cams.get(userId);
    for (const s of socketsOfUser(userId)) s.emit('webcam-viewers-update', { channelCode: code, cameraUserId: userId, viewers: viewers ? viewersOf(viewers) : [] });
  };
  const tellScreenViewers = (code, userId) => {
    const screen = streamsOf(code).screens.get(userId);
    const payload = { channelCode: code, streams: [{ sharerId: userId, viewers: screen ? viewersOf(screen.viewers) : [] }] };
    for (const s of socketsOfUser(userId)) s.emit('stream-viewers-update', payload);
  };
  const stopCam = (code, userId) => {
    if (!streamsOf(code).cams.delete(userId)) return;
    toRoom(code, 'webcam-stopped', { code, channelCode: code, userId });
  };
  const stopScreen = (code, userId) => {
    if (!streamsOf(code).screens.delete(userId)) return;
    toRoom(code, 'screen-share-stopped', { code, channelCode: code, userId });
  };
  const codeOf = (payload) => (typeof payload?.code === 'string' ? payload.code : null);

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const inVoice = (code) => voiceMember(code, me().id)?.socketId === socket.id;

    socket.on('webcam-started', (payload) => {
      const code = codeOf(payload);
      if (!code || !inVoice(code)) return;
      streamsOf(code).cams.set(me().id, new Map());
      toRoom(code, 'webcam-started', { code, channelCode: code, userId: me().id });
    });
    socket.on('webcam-stopped', (payload) => {
      const code = codeOf(payload);
      if (code) stopCam(code, me().id);
    });
    socket.on('screen-share-started', (payload) => {
      const code = codeOf(payload);
      if (!code || !inVoice(code)) return;
      const username = me().displayName || me().username;
      streamsOf(code).screens.set(me().id, { username, hasAudio: payload?.hasAudio === true, viewers: new Map() });
      toRoom(code, 'screen-share-started', { code, channelCode: code, userId: me().id, username, hasAudio: payload?.hasAudio === true });
    });
    socket.on('screen-share-stopped', (payload) => {
      const code = codeOf(payload);
      if (code) stopScreen(code, me().id);
    });
    socket.on('voice-join', (payload) => {
      const code = codeOf(payload);
      if (!code) return;
      const s = streamsOf(code);
      socket.emit('active-webcam-users', { code, channelCode: code, users: [...s.cams.keys()].map((id) => ({ id })) });
      socket.emit('active-screen-sharers', { code, channelCode: code, sharers: [...s.screens].map(([id, v]) => ({ id, username: v.username })) });
    });
    socket.on('voice-leave', (payload) => {
      const code = codeOf(payload);
      if (!code) return;
      stopCam(code, me().id);
      stopScreen(code, me().id);
    });

    socket.on('stream-window-request', (payload) => {
      const code = codeOf(payload);
      const target = Number(payload?.targetUserId);
      const kind = payload?.kind;
      if (!code || !Number.isFinite(target) || (kind !== 'cam' && kind !== 'screen')) return;
      const s = streamsOf(code);
      if (!(kind === 'cam' ? s.cams : s.screens).has(target)) return socket.emit('stream-window-unavailable', { code });
      for (const t of voiceSockets(code, target)) t.emit('stream-window-request', { code, fromSocketId: socket.id, fromUserId: me().id, kind });
    });
    for (const event of ['stream-window-offer', 'stream-window-answer', 'stream-window-ice', 'stream-window-closed']) {
      socket.on(event, (payload) => {
        const code = codeOf(payload);
        const to = socketById(payload?.toSocketId);
        if (!code || !to) return;
        const { toSocketId: _to, ...rest } = payload;
        to.emit(event, { ...rest, code, fromSocketId: socket.id, fromUserId: me().id });
      });
    }
    const watch = (event, kind, field, on) => socket.on(event, (payload) => {
      const code = codeOf(payload);
      const streamer = Number(payload?.[field]);
      if (!code || !Number.isFinite(streamer)) return;
      const s = streamsOf(code);
      const viewers = kind === 'cam' ? s.cams.get(streamer) : s.screens.get(streamer)?.viewers;
      if (!viewers) return;
      if (on) viewers.set(socket.id, me().id);
      else viewers.delete(socket.id);
      if (kind === 'cam') tellCamViewers(code, streamer);
      else tellScreenViewers(code, streamer);
    });
    watch('webcam-view-start', 'cam', 'cameraUserId', true);
    watch('webcam-view-stop', 'cam', 'cameraUserId', false);
    watch('stream-watch', 'screen', 'sharerId', true);
    watch('stream-unwatch', 'screen', 'sharerId', false);

    socket.on('disconnect', () => {
      for (const [code, s] of state.streams) {
        for (const [userId, viewers] of s.cams) if (viewers.delete(socket.id)) tellCamViewers(code, userId);
        for (const [userId, screen] of s.screens) if (screen.viewers.delete(socket.id)) tellScreenViewers(code, userId);
        // The voice socket of a streamer went: so did its streams.
        if (!state.voice?.get(code)?.members.some((m) => m.userId === me().id)) {
          stopCam(code, me().id);
          stopScreen(code, me().id);
        }
      }
    });
  }

  const api = {
    /** A room's streams now: camera user ids, sharer ids, and the viewer ids of each. */
    streamState(code) {
      const s = streamsOf(code);
      const ids = (viewers) => [...new Set(viewers.values())];
      return {
        cams: [...s.cams.keys()],
        screens: [...s.screens.keys()],
        camViewers: Object.fromEntries([...s.cams].map(([id, v]) => [id, ids(v)])),
        screenViewers: Object.fromEntries([...s.screens].map(([id, v]) => [id, ids(v.viewers)])),
      };
    },
    /** The socket ids of a user's connections. */
    socketIdsOf: (userId) => socketsOfUser(userId).map((s) => s.id),
    /** Sends a stream-window signal to a socket as if `fromUserId`'s first socket had sent it. */
    forgeStreamSignal(toSocketId, fromUserId, event, payload) {
      record({ kind: 'forged-stream-signal', event, from: fromUserId, to: toSocketId });
      socketById(toSocketId)?.emit(event, { ...payload, fromSocketId: socketsOfUser(fromUserId)[0]?.id ?? 'forged', fromUserId });
    },
    /** Asks a sharer to send its camera ("renegotiate-webcam") or screen ("renegotiate-screen") to a member again. */
    askResend(code, event, sharerId, targetUserId) {
      record({ kind: 'resend', event, sharerId, targetUserId });
      for (const s of voiceSockets(code, sharerId)) s.emit(event, { code, targetUserId });
    },
  };

  return { connection, api };
}
