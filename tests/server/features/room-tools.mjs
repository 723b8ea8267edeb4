// The room staff's tools: Room Options (its data, the lists of disabled, banned and kicked users
// with their undo, the moderation log in pages, saving the switches, the avatar upload and
// removal), the topic, the greeter (kept, and posted to the room when someone enters) and
// invitations to private rooms.
//
// Scripting through the api: `setRoomLists(code, { bans, kicks, disabled })` with entries as the
// client reads them, `setRoomLogs(code, entries)`, and `avatarUploads` (what was uploaded);
// through the state: `greeterUpdateDelayMs` (the greeter's update goes out late) and
// `greeterUpdateSilent` (it is kept but never goes out).
import { multipartParts } from './settings.mjs';

const LOG_PAGE = 20;
const SWITCHES = [
  'voice_enabled', 'mic_enabled', 'cameras_enabled', 'streams_enabled', 'games_enabled', 'queue_enabled', 'text_enabled',
  'music_enabled', 'media_enabled', 'youtube_enabled', 'ytmusic_enabled', 'ntt_enabled', 'trivia_enabled',
];
const IMAGE_TYPES = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/webp': 'webp' };

export default function roomTools({ state, reply, bearer, userOf, shownNameOf }) {
  /** code -> { bans, kicks, disabled } */
  const lists = new Map();
  /** code -> log entries, newest first */
  const logs = new Map();
  const invitations = new Map();
  const greeted = new Set();
  const avatarUploads = [];
  let nextInvitation = 1;
  let nextAvatar = 1;
  let io = null;
  /** Kicks and bans from the user menu are listed here too, and logged. */
  state.roomListsOf = (code) => listsOf(code);
  state.logRoomAction = (room, actor, action, target) => log(room, actor, action, target);

  const roomOf = (code) => (typeof code === 'string' ? state.rooms.find((room) => !room.is_dm && room.code === code) ?? null : null);
  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const toUser = (userId, event, payload) => {
    for (const socket of sockets()) if (socket.data.user?.id === userId) socket.emit(event, payload);
  };
  const listsOf = (code) => {
    if (!lists.has(code)) lists.set(code, { bans: [], kicks: [], disabled: [] });
    return lists.get(code);
  };
  const level = (user) => Number(user?.effectiveLevel ?? 0);
  const isCreator = (room, user) => !!user && room.created_by === user.id;
  const isSenior = (room, user) => (room.seniorEnforcers ?? []).includes(user?.id);
  const isTanod = (room, user) => (room.enforcers ?? []).includes(user?.id);
  const manages = (room, user) => !!room && !!user && (user.isAdmin === true || isCreator(room, user) || isSenior(room, user) || level(user) >= 50);
  const holds = (user, name) => (user?.permissions ?? []).some((p) => p === name || p === '*');
  const mayGreet = (room, user) => !!room && !!user && (user.isAdmin === true || isCreator(room, user) || holds(user, 'create_channel'));
  const maySetTopic = (room, user) => !!room && !!user && (user.isAdmin === true || isCreator(room, user) || isTanod(room, user) || holds(user, 'set_channel_topic'));
  const settingsOf = (room) => (room.settings ??= Object.fromEntries([...SWITCHES.map((key) => [key, 1]), ['room_category', room.room_category ?? 'general']]));
  const optionsData = (room) => ({ channelCode: room.code, settings: settingsOf(room), ...listsOf(room.code) });
  const log = (room, actor, action, target) => {
    if (!logs.has(room.code)) logs.set(room.code, []);
    logs.get(room.code).unshift({ actor_name: shownNameOf(actor), action, target_user_name: target ?? null, created_at: new Date().toISOString(), metadata: null });
  };

  /** The greeter line for a user who entered, as the server posts it. */
  function greet(room, user) {
    let config = null;
    try {
      config = typeof room.greeter_config === 'string' ? JSON.parse(room.greeter_config) : room.greeter_config;
    } catch {
      config = null;
    }
    if (!room.greeter_enabled || !config) return;
    const name = shownNameOf(user);
    const segments = (config.segments ?? []).map((segment) => ({ ...segment, text: String(segment.text ?? '').replaceAll('{{username}}', name) }));
    const message = {
      id: state.nextMessageId++, user_id: 0, username: 'System', content: segments.map((s) => s.text).join(''), system: true,
      greeter_segments: segments, greeter_image: config.image_url ?? null, created_at: new Date().toISOString(), reactions: [],
    };
    if (!state.messages.has(room.code)) state.messages.set(room.code, []);
    state.messages.get(room.code).push(message);
    const present = state.roomPresence?.get(room.code) ?? [];
    for (const socket of sockets()) if (present.includes(socket.data.user?.id)) socket.emit('new-message', { channelCode: room.code, message });
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const managed = (handler) => (payload) => {
      const room = roomOf(payload?.channelCode);
      if (manages(room, me())) handler(room, payload);
    };

    socket.on('get-room-options-data', managed((room) => socket.emit('room-options-data', optionsData(room))));
    socket.on('get-room-logs', (payload) => {
      const room = roomOf(payload?.channelCode);
      if (!room || !(me().isAdmin === true || isCreator(room, me()))) return;
      const offset = Number.isInteger(payload.offset) && payload.offset > 0 ? payload.offset : 0;
      const all = logs.get(room.code) ?? [];
      socket.emit('room-logs-data', { channelCode: room.code, logs: all.slice(offset, offset + LOG_PAGE), offset, hasMore: offset + LOG_PAGE < all.length });
    });
    socket.on('room-save-settings', managed((room, payload) => {
      const settings = settingsOf(room);
      for (const key of SWITCHES) if (payload[key] === 0 || payload[key] === 1) settings[key] = payload[key];
      if (payload.room_category === 'general' || payload.room_category === 'adult') settings.room_category = payload.room_category;
      room.room_category = settings.room_category;
      io.emit('room:settings_updated', { channelCode: room.code, settings: { ...settings } });
    }));
    const undo = (field, action, after) => managed((room, payload) => {
      const entries = listsOf(room.code)[field];
      const at = entries.findIndex((entry) => entry.user_id === payload.userId);
      if (at < 0) return;
      const [entry] = entries.splice(at, 1);
      after?.(room, payload.userId);
      log(room, me(), action, entry.username);
      socket.emit('room-options-data', optionsData(room));
    });
    const pardon = (room, userId) => {
      room.banned = (room.banned ?? []).filter((id) => id !== userId);
      room.kicked = (room.kicked ?? []).filter((id) => id !== userId);
    };
    socket.on('room-unban-user', undo('bans', 'room_unban_user', pardon));
    socket.on('unkick-user', undo('kicks', 'unkick_user', pardon));
    socket.on('room-disable-user', (payload) => {
      if (payload?.remove === true) {
        return undo('disabled', 'room_enable_user', (room, userId) => io.emit('room:user_enabled', { channelCode: room.code, userId, disabledList: listsOf(room.code).disabled }))(payload);
      }
      const room = roomOf(payload?.channelCode);
      const target = state.users.find((user) => user.id === payload?.userId);
      if (!room || !target || typeof payload.reason !== 'string') return;
      if (!state.mayModerate?.(room.code, me()) || target.id === me().id) return socket.emit('error-msg', 'You cannot disable this user.');
      const entries = listsOf(room.code).disabled;
      if (!entries.some((entry) => entry.user_id === target.id)) entries.push({ user_id: target.id, username: shownNameOf(target), reason: payload.reason.trim() });
      log(room, me(), 'room_disable_user', shownNameOf(target));
      io.emit('room:user_disabled', { channelCode: room.code, userId: target.id, disabledList: entries });
    });

    socket.on('set-channel-topic', (payload) => {
      const room = roomOf(payload?.code);
      if (!maySetTopic(room, me()) || typeof payload.topic !== 'string') return;
      room.topic = payload.topic.trim();
      io.emit('channel-topic-changed', { code: room.code, topic: room.topic });
    });

    // No answer to the save, taken or not: the room's new greeter going out to everyone is all.
    socket.on('update-channel-greeter-settings', (payload) => {
      const room = state.rooms.find((entry) => entry.id === payload?.channelId) ?? null;
      if (!mayGreet(room, me())) return;
      const config = payload.greeter_config ?? null;
      room.greeter_enabled = payload.greeter_enabled === true;
      room.greeter_config = config ? JSON.stringify(config) : null;
      if (state.greeterUpdateDelayMs) setTimeout(() => io.emit('channel-greeter-settings-updated', { channelId: room.id, greeter_enabled: room.greeter_enabled, greeter_config: config }), state.greeterUpdateDelayMs);
      else if (!state.greeterUpdateSilent) io.emit('channel-greeter-settings-updated', { channelId: room.id, greeter_enabled: room.greeter_enabled, greeter_config: config });
    });
    // After the rooms feature has counted the user in: a user who just came in is greeted once.
    socket.on('request-online-users', (payload) => {
      const room = roomOf(payload?.code);
      const key = `${payload?.code}\u0000${me().id}`;
      if (!room || greeted.has(key) || !(state.roomPresence?.get(room.code) ?? []).includes(me().id)) return;
      greeted.add(key);
      greet(room, me());
    });
    socket.on('leave-room-modal', (payload) => greeted.delete(`${payload?.code}\u0000${me().id}`));

    socket.on('room-invite-friend', (payload) => {
      const room = roomOf(payload?.channelCode);
      const target = state.users.find((user) => user.id === payload?.targetUserId);
      if (!room || !target || !(isCreator(room, me()) || (room.members ?? []).includes(me().id))) return;
      const id = nextInvitation++;
      invitations.set(id, { id, room, inviter: me(), invited: target });
      toUser(target.id, 'room-invitation', { id, channelId: room.id, channelName: room.name, inviterUsername: shownNameOf(me()) });
    });
    socket.on('respond-room-invitation', (payload) => {
      const invitation = invitations.get(payload?.invitationId);
      if (!invitation || invitation.invited.id !== me().id || typeof payload.accept !== 'boolean') return;
      invitations.delete(invitation.id);
      const { room } = invitation;
      if (payload.accept) {
        room.members ??= [];
        if (!room.members.includes(me().id)) room.members.push(me().id);
        toUser(me().id, 'channels-list', state.channelsOf(me()));
      }
      toUser(invitation.inviter.id, 'room-invitation-response', { invitedUsername: shownNameOf(me()), accepted: payload.accept, channelName: room.name });
    });
  }

  const routes = {
    'POST /api/upload-room-avatar': async (request) => {
      const user = userOf(bearer(request.headers));
      if (!user) return reply(401, { error: 'Unauthorized' });
      const room = roomOf(request.query.channelCode);
      if (!manages(room, user)) return reply(403, { error: 'You cannot change this room.' });
      const file = multipartParts(request.bytes, request.headers['content-type']).find((part) => part.name === 'avatar');
      const ext = file ? IMAGE_TYPES[file.type] : undefined;
      if (!ext) return reply(400, { error: 'Only JPEG, PNG, GIF or WebP images' });
      const url = `/uploads/room-avatar-${nextAvatar++}.${ext}`;
      state.uploads.set(url, { type: file.type, bytes: file.data });
      avatarUploads.push({ code: room.code, filename: file.filename, type: file.type });
      room.avatar = url;
      io?.emit('channel-avatar-changed', { code: room.code, avatar: url });
      return reply(200, { url });
    },
    'POST /api/remove-room-avatar': async (request) => {
      const user = userOf(bearer(request.headers));
      if (!user) return reply(401, { error: 'Unauthorized' });
      let code = null;
      try {
        code = JSON.parse(request.body)?.channelCode;
      } catch {
        code = null;
      }
      const room = roomOf(code);
      if (!manages(room, user)) return reply(403, { error: 'You cannot change this room.' });
      room.avatar = null;
      io?.emit('channel-avatar-changed', { code: room.code, avatar: null });
      return reply(200, { success: true });
    },
  };

  const api = {
    setRoomLists(code, given) {
      lists.set(code, { bans: [], kicks: [], disabled: [], ...given });
    },
    setRoomLogs(code, entries) {
      logs.set(code, [...entries]);
    },
    avatarUploads,
  };

  return { connection, routes, api };
}
