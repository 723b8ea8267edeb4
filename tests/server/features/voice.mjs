// Room voice: who is in each room's voice (with the socket they joined from), the mic owner, the
// hand queue and the snatch set with their timestamps, the acknowledgements and refusals of each
// request, the relay of WebRTC signalling by user id (adding `from` and the room's `code`), and
// GET /api/ice-servers.
//
// The microphone passes as the service's server passes it, through "mic-owner-changed": a free
// microphone goes to the earliest armed snatcher, else to the head of the hand queue; an armed
// snatch takes a held microphone `snatchAfterMs` after it was armed.
//
// Scripting through `state.voiceScript`: `refuse` (request names answered { ok: false }),
// `unanswered` (request names never acknowledged), `answerAfterMs` (request name -> delay of its
// acknowledgement), `snatchAfterMs`, `iceServers` (the answer of GET /api/ice-servers: a value, a
// Reply or a function). Tests also force events through the api: dropping a client mid-call, a
// forged signal, a bitrate, a hand-over, a forged owner event.

const SNATCH_AFTER_MS = 2000;

export default function voice({ state, record, userOf, publicUser, bearer, reply, scripted }) {
  state.voiceScript = { refuse: new Set(), unanswered: new Set(), answerAfterMs: new Map(), snatchAfterMs: SNATCH_AFTER_MS, iceServers: { iceServers: [] } };
  /** `${code} ${userId}` -> the timer of an armed snatch. */
  const snatchTimers = new Map();
  /** code -> { members: [{ userId, socketId, joinedAt }], owner, queue: [{ userId, username, at }], jump: Map(userId -> at), bitrate } */
  state.voice = new Map();
  let io = null;
  let stamp = 0;
  /** Queue stamps: the time, and always newer than the last one. */
  const nextStamp = () => (stamp = Math.max(Date.now(), stamp + 1));

  const voiceOf = (code) => {
    if (!state.voice.has(code)) state.voice.set(code, { members: [], owner: null, queue: [], jump: new Map(), bitrate: 0 });
    return state.voice.get(code);
  };
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const socketById = (id) => io?.of('/').sockets.get(id) ?? null;
  const socketsOfUser = (userId) => sockets().filter((s) => s.data.user?.id === userId);
  const memberOf = (code, userId) => voiceOf(code).members.find((m) => m.userId === userId) ?? null;
  /** The socket a member joined voice from, else every socket of the user. */
  const voiceSockets = (code, userId) => {
    const member = memberOf(code, userId);
    const own = member ? socketById(member.socketId) : null;
    return own ? [own] : socketsOfUser(userId);
  };
  const toVoice = (code, event, payload, except = null) => {
    for (const m of voiceOf(code).members) {
      if (m.userId === except) continue;
      for (const s of voiceSockets(code, m.userId)) s.emit(event, payload);
    }
  };
  const usersOf = (code) => voiceOf(code).members.map((m) => publicUser(userBy(m.userId))).filter(Boolean);
  /** Page-wide: every socket of everybody in the room or its voice. */
  const toRoom = (code, event, payload) => {
    const ids = new Set([...(state.roomPresence?.get(code) ?? []), ...voiceOf(code).members.map((m) => m.userId)]);
    for (const id of ids) for (const s of socketsOfUser(id)) s.emit(event, payload);
  };
  const usersUpdate = (code) => {
    const v = voiceOf(code);
    return { channelCode: code, users: usersOf(code), micOwnerId: v.owner, raisedHandQueue: v.queue.map((e) => ({ ...e })), timestamp: nextStamp() };
  };
  const announce = (code) => toRoom(code, 'voice-users-update', usersUpdate(code));
  const jumpState = (code) => toVoice(code, 'jump-state-updated', { channelCode: code, jumpUsers: [...voiceOf(code).jump.keys()] });
  const handsUpdate = (code) => {
    const payload = { code, channelCode: code, queue: voiceOf(code).queue.map((e) => ({ ...e })), timestamp: nextStamp() };
    toRoom(code, 'raised-hands-update', payload);
  };

  function removeMember(code, userId, { keepHand = false } = {}) {
    const v = voiceOf(code);
    const at = v.members.findIndex((m) => m.userId === userId);
    if (at < 0) return;
    v.members.splice(at, 1);
    toVoice(code, 'voice-user-left', { code, user: publicUser(userBy(userId)) });
    v.jump.delete(userId);
    if (!keepHand) v.queue = v.queue.filter((e) => e.userId !== userId);
    disarm(code, userId);
    if (v.owner === userId) {
      v.owner = null;
      toRoom(code, 'mic-owner-update', { channelCode: code, micOwnerId: null });
      if (passFreeMic(code)) return;
    }
    announce(code);
  }

  function handOver(code, userId) {
    const v = voiceOf(code);
    v.owner = userId;
    disarm(code, userId);
    const hadHand = v.queue.some((e) => e.userId === userId);
    v.queue = v.queue.filter((e) => e.userId !== userId);
    toVoice(code, 'mic-owner-changed', { code, newOwner: userId });
    toRoom(code, 'mic-owner-update', { channelCode: code, micOwnerId: userId });
    jumpState(code);
    if (hadHand) handsUpdate(code);
    announce(code);
  }

  function disarm(code, userId) {
    voiceOf(code).jump.delete(userId);
    clearTimeout(snatchTimers.get(`${code} ${userId}`));
    snatchTimers.delete(`${code} ${userId}`);
  }

  /** A free microphone goes to the earliest armed snatcher, else to the first raised hand in voice. */
  function passFreeMic(code) {
    const v = voiceOf(code);
    if (v.owner !== null) return false;
    const armed = [...v.jump.entries()].filter(([id]) => memberOf(code, id)).sort((a, b) => a[1] - b[1])[0]?.[0];
    const next = armed ?? v.queue.find((e) => memberOf(code, e.userId))?.userId;
    if (next === undefined) return false;
    handOver(code, next);
    return true;
  }

  /** An armed snatch takes the microphone once the server allows it. */
  function armSnatch(code, userId) {
    clearTimeout(snatchTimers.get(`${code} ${userId}`));
    snatchTimers.set(`${code} ${userId}`, setTimeout(() => {
      snatchTimers.delete(`${code} ${userId}`);
      const v = voiceOf(code);
      if (!v.jump.has(userId) || !memberOf(code, userId) || v.owner === userId) return;
      handOver(code, userId);
    }, state.voiceScript.snatchAfterMs));
  }

  /** The microphone was freed by its owner: the next in line gets it, or everybody hears it is free. */
  function freed(code) {
    toVoice(code, 'mic-ownership-released', { code });
    toRoom(code, 'mic-owner-update', { channelCode: code, micOwnerId: null });
    if (!passFreeMic(code)) announce(code);
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const codeOf = (payload) => (typeof payload?.code === 'string' ? payload.code : typeof payload?.channelCode === 'string' ? payload.channelCode : null);
    const inVoice = (code) => Boolean(memberOf(code, me().id));

    /** An acknowledged request: scripted refusals and silences first, then the rule's own answer. */
    const request = (event, handler) => socket.on(event, (payload, ack) => {
      const answer = (value) => typeof ack === 'function' && ack(value);
      if (state.voiceScript.unanswered.has(event)) return;
      if (state.voiceScript.refuse.has(event)) return answer({ ok: false, error: `${event} refused` });
      const code = codeOf(payload);
      if (!code) return answer({ ok: false, error: 'No room' });
      const result = handler(code, payload) ?? { ok: true };
      const wait = state.voiceScript.answerAfterMs.get(event);
      if (wait === undefined) return answer(result);
      record({ kind: 'late-answer', event, userId: me().id, afterMs: wait });
      setTimeout(() => answer(result), wait);
    });

    socket.on('voice-join', (payload) => {
      const code = codeOf(payload);
      if (!code) return;
      const v = voiceOf(code);
      const existing = memberOf(code, me().id);
      if (existing) existing.socketId = socket.id;
      else v.members.push({ userId: me().id, socketId: socket.id, joinedAt: Date.now() });
      const others = v.members.filter((m) => m.userId !== me().id).map((m) => publicUser(userBy(m.userId)));
      socket.emit('voice-existing-users', { code, users: others, micOwnerId: v.owner, voiceBitrate: v.bitrate });
      if (!existing) toVoice(code, 'voice-user-joined', { code, user: publicUser(me()) }, me().id);
      announce(code);
    });
    socket.on('voice-leave', (payload) => {
      const code = codeOf(payload);
      if (code && memberOf(code, me().id)?.socketId === socket.id) removeMember(code, me().id, { keepHand: payload?.keepHand === true });
    });
    socket.on('request-voice-users', (payload) => {
      const code = codeOf(payload);
      if (code) socket.emit('voice-users-update', usersUpdate(code));
    });

    request('mic-claim-ownership', (code) => {
      const v = voiceOf(code);
      if (!inVoice(code)) return { ok: false, error: 'You are not in voice' };
      if (v.owner !== null && v.owner !== me().id) return { ok: false, error: 'Mic is already in use' };
      v.owner = me().id;
      v.queue = v.queue.filter((e) => e.userId !== me().id);
      toVoice(code, 'mic-owner-change', { code, micOwnerId: me().id });
      toRoom(code, 'mic-owner-update', { channelCode: code, micOwnerId: me().id });
      announce(code);
      return { ok: true };
    });
    socket.on('mic-release-ownership', (payload) => {
      const code = codeOf(payload);
      const v = code ? voiceOf(code) : null;
      if (!v || v.owner !== me().id) return;
      v.owner = null;
      freed(code);
    });
    request('raise-hand', (code) => {
      const v = voiceOf(code);
      if (!inVoice(code)) return { ok: false, error: 'You are not in voice' };
      if (v.owner === me().id) return { ok: false, error: 'You hold the mic' };
      if (!v.queue.some((e) => e.userId === me().id)) v.queue.push({ userId: me().id, username: me().username, at: Date.now() });
      toVoice(code, 'hand-raised', { code, userId: me().id });
      handsUpdate(code);
      setTimeout(() => passFreeMic(code));
      return { ok: true };
    });
    request('lower-hand', (code) => {
      const v = voiceOf(code);
      v.queue = v.queue.filter((e) => e.userId !== me().id);
      toVoice(code, 'hand-lowered', { code, userId: me().id });
      handsUpdate(code);
      return { ok: true };
    });
    // A moderator lowers someone else's hand (the user menu's "Unraise Hand").
    socket.on('unraise-hand', (payload) => {
      const code = payload?.code;
      if (typeof code !== 'string' || !state.mayModerate?.(code, me())) return socket.emit('error-msg', 'You cannot lower hands in this room.');
      const v = voiceOf(code);
      v.queue = v.queue.filter((e) => e.userId !== payload.userId);
      toVoice(code, 'hand-lowered', { code, userId: payload.userId });
      handsUpdate(code);
    });
    request('jump_activate', (code) => {
      if (!inVoice(code)) return { ok: false, error: 'Not in voice' };
      const v = voiceOf(code);
      if (v.owner === me().id) return { ok: false, error: 'You hold the mic' };
      if (!v.jump.has(me().id)) v.jump.set(me().id, Date.now());
      jumpState(code);
      if (v.owner === null) setTimeout(() => passFreeMic(code));
      else armSnatch(code, me().id);
      return { ok: true };
    });
    request('jump_deactivate', (code) => {
      disarm(code, me().id);
      jumpState(code);
      return { ok: true };
    });
    request('jump_release_mic', (code) => {
      const v = voiceOf(code);
      if (v.owner !== me().id) return { ok: false, error: 'You do not hold the mic' };
      v.owner = null;
      setTimeout(() => freed(code));
      return { ok: true };
    });
    // Signalling: forwarded by user id to the target's voice socket, with the sender and the room.
    for (const event of ['voice-offer', 'voice-answer', 'voice-ice-candidate']) {
      socket.on(event, (payload) => {
        const code = codeOf(payload);
        const target = Number(payload?.targetUserId);
        if (!code || !Number.isFinite(target)) return;
        const { targetUserId: _t, ...rest } = payload;
        for (const s of voiceSockets(code, target)) s.emit(event, { ...rest, code, from: publicUser(me()) });
      });
    }
    socket.on('voice-peer-ready', (payload) => {
      const code = codeOf(payload);
      const owner = code ? voiceOf(code).owner : null;
      if (owner === null || owner !== Number(payload?.targetUserId)) return;
      for (const s of voiceSockets(code, owner)) s.emit('renegotiate-audio', { code, targetUserId: me().id });
    });
    socket.on('voice-speaking', (payload) => {
      const code = codeOf(payload);
      if (code) toVoice(code, 'voice-speaking-update', { code, userId: me().id, speaking: payload?.speaking === true }, me().id);
    });

    socket.on('disconnect', () => {
      for (const [code, v] of state.voice) {
        const member = v.members.find((m) => m.socketId === socket.id);
        if (member) removeMember(code, member.userId);
      }
    });
  }

  const routes = {
    'GET /api/ice-servers': async (request) => {
      if (!userOf(bearer(request.headers))) return reply(401, { error: 'Unauthorized' });
      // The relay credential is not to be kept in any cache.
      const answer = await scripted(state.voiceScript.iceServers, request);
      return reply(answer.status, answer.body, { delayMs: answer.delayMs, raw: answer.raw, headers: { ...answer.headers, 'Cache-Control': 'no-store' } });
    },
  };

  const api = {
    /** A room's voice now: member ids in join order, the owner, the queue's ids and the snatch set. */
    voiceState(code) {
      const v = voiceOf(code);
      return { members: v.members.map((m) => m.userId), owner: v.owner, queue: v.queue.map((e) => e.userId), jump: [...v.jump.keys()] };
    },
    /** Cuts one user's connections as a network failure would; they reconnect by themselves. */
    dropClient(userId) {
      for (const s of socketsOfUser(userId)) s.conn.close();
    },
    /** Sends a signalling event to a user as if `fromUserId` had sent it. */
    forgeSignal(code, fromUserId, toUserId, event, payload) {
      record({ kind: 'forged-signal', event, from: fromUserId, to: toUserId });
      for (const s of socketsOfUser(toUserId)) s.emit(event, { ...payload, code, from: publicUser(userBy(fromUserId)) });
    },
    setVoiceBitrate(code, kbps) {
      voiceOf(code).bitrate = kbps;
      toVoice(code, 'voice-bitrate-updated', { code, bitrate: kbps });
    },
    /** Seats a user in a room's voice without any media and hands them the microphone. */
    seatOnMic(code, userId) {
      const v = voiceOf(code);
      if (!memberOf(code, userId)) v.members.push({ userId, socketId: null, joinedAt: Date.now() });
      handOver(code, userId);
    },
    /** Hands the microphone to a user, as a snatch does. */
    handMicTo: (code, userId) => handOver(code, userId),
    /** A forged owner event: tells the room's voice that `userId` holds the microphone, changing nothing. */
    forgeOwnerChanged(code, userId) {
      record({ kind: 'forged-owner', code, userId });
      toVoice(code, 'mic-owner-changed', { code, newOwner: userId });
    },
  };

  return { connection, routes, api };
}
