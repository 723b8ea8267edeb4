// The administrators' account tools: the ban list (bans and unbans are the members feature's),
// the deleted accounts log, accounts made directly, elite bots, and the import of rooms and
// messages from another chat service, by its export file or through a bot token of that
// service (a stand-in: tokens and their servers are scripted in `state.importService`).
import { multipartParts } from './settings.mjs';

const isStaff = (user) => user?.isAdmin === true || user?.isDev === true;
const MAX_BOTS = 20;

/** An export file's channels: { channels: [{ id, name, messages }] } or one { channel, messages }. */
function exportChannels(json) {
  const list = Array.isArray(json?.channels) ? json.channels : json?.channel ? [{ ...json.channel, messages: json.messages }] : [];
  return list
    .filter((c) => c && (typeof c.id === 'string' || typeof c.id === 'number') && typeof c.name === 'string')
    .map((c) => ({ discordId: String(c.id), name: c.name, messages: Array.isArray(c.messages) ? c.messages : [] }));
}

export default function adminBans({ state, reply, bearer, userOf, parseJson }) {
  /** { username, display_name, reason, deleted_at }, newest first. */
  state.deletedUsers = [];
  /** Elite bots: { id, username, displayName, online, roomCode }. */
  state.eliteBots = [];
  /** The other service's stand-in: token -> { user, guilds: [{ id, name }], channels: { guildId: [...] }, messages: { channelId: [...] } }. */
  state.importService = {};
  /** Parsed or fetched imports by id: { channels: [{ discordId, name, messages }] }. */
  state.imports = new Map();
  let nextBot = 1;
  let nextImport = 1;
  const audit = (user, action, extra = {}) => state.recordAudit?.({ action, actor_name: user.username, ...extra });
  const taken = (name) => state.users.some((u) => u.username.toLowerCase() === name.toLowerCase());
  const staff = (handler) => async (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    if (!isStaff(user)) return reply(403, { error: 'Staff only.' });
    return handler(request, user, parseJson(request.body) ?? {});
  };
  const newUser = (fields) => {
    const user = { id: Math.max(0, ...state.users.map((u) => u.id)) + 1, avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], ...fields };
    state.users.push(user);
    return user;
  };
  const service = (token) => (typeof token === 'string' ? state.importService[token] : undefined);

  function connection(socket) {
    const me = () => socket.data.user;
    const staffOnly = (handler) => (payload) => {
      if (!isStaff(me())) return socket.emit('admin-error', 'Staff only.');
      handler(payload);
    };
    socket.on('get-bans', staffOnly(() => socket.emit('ban-list', state.users.filter((u) => u.banned === true).map((u) => ({
      user_id: u.id, username: u.username, reason: u.banReason ?? '', created_at: u.bannedAt ?? '',
    })))));
    socket.on('get-deleted-users', staffOnly(() => socket.emit('deleted-users-list', state.deletedUsers)));
    socket.on('admin-check-username', staffOnly((payload) => {
      const username = String(payload?.username ?? '');
      socket.emit('admin-username-availability', { username, available: !taken(username.trim()) });
    }));
    socket.on('admin-create-account', (payload) => {
      if (!(me()?.isAdmin === true || me()?.isDev === true)) return socket.emit('admin-error', 'Admins only.');
      const username = String(payload?.username ?? '').trim();
      const password = String(payload?.password ?? '');
      if (state.createAccountSilent) return;
      if (!username || username.length > 50 || /[\u0000-\u001f\u007f]/.test(username)) return socket.emit('admin-error', 'Username is not valid.');
      if (taken(username)) return socket.emit('admin-error', 'Username is already taken.');
      if (password.length < 8 || password.length > 128) return socket.emit('admin-error', 'Password must be 8-128 characters.');
      const age = payload?.age === null ? null : Number(payload?.age);
      newUser({ username, displayName: username, password, email: String(payload?.email ?? ''), age });
      audit(me(), 'create_account', { category: 'user_mgmt', target_user_name: username });
      socket.emit('account-created');
    });
  }

  const botsOf = (ids) => (ids === 'all' ? state.eliteBots : state.eliteBots.filter((b) => Array.isArray(ids) && ids.includes(b.id)));
  const setOnline = (online) => staff((request, user, body) => {
    for (const bot of botsOf(body.botIds)) bot.online = online;
    audit(user, online ? 'elite_bots_login' : 'elite_bots_logout', { category: 'user_mgmt' });
    return reply(200, { success: true });
  });

  const routes = {
    'GET /api/admin/roles': staff(() => reply(200, { roles: (state.roles ?? []).map(({ id, name }) => ({ id, name })) })),
    'GET /api/admin/elite-bots': staff(() => reply(200, { bots: state.eliteBots, maxCount: MAX_BOTS })),
    'POST /api/admin/elite-bots/create': staff((request, user, body) => {
      const count = Number(body.count);
      if (!Number.isInteger(count) || count < 1 || count > MAX_BOTS) return reply(400, { error: 'Count must be 1-20.' });
      if (state.eliteBots.length + count > MAX_BOTS) return reply(400, { error: `At most ${MAX_BOTS} elite bots.` });
      const created = [];
      for (let i = 0; i < count; i += 1) {
        const n = nextBot++;
        const account = newUser({ username: `elite_bot_${n}`, displayName: `Elite Bot ${n}`, password: null, isBot: true, roleId: body.roleId ?? null });
        const bot = { id: account.id, username: account.username, displayName: account.displayName, online: false, roomCode: null };
        state.eliteBots.push(bot);
        created.push(bot);
      }
      audit(user, 'elite_bots_create', { category: 'user_mgmt', metadata: { count } });
      return reply(200, { created });
    }),
    'POST /api/admin/elite-bots/login': setOnline(true),
    'POST /api/admin/elite-bots/logout': setOnline(false),
    'POST /api/admin/elite-bots/assign-room': staff((request, user, body) => {
      const room = state.rooms.find((r) => r.code === body.roomCode && !r.is_dm);
      if (!room) return reply(400, { error: 'No such room.' });
      if (!Array.isArray(body.botIds) || !body.botIds.every(Number.isInteger)) return reply(400, { error: 'botIds must be a list of ids.' });
      for (const bot of botsOf(body.botIds)) bot.roomCode = room.code;
      audit(user, 'elite_bots_assign', { category: 'user_mgmt', target_channel_name: room.code });
      return reply(200, { success: true });
    }),
    'DELETE /api/admin/elite-bots/delete-all': staff((request, user) => {
      const ids = new Set(state.eliteBots.map((b) => b.id));
      state.eliteBots = [];
      state.users = state.users.filter((u) => !ids.has(u.id));
      audit(user, 'elite_bots_delete', { category: 'user_mgmt', severity: 'warning' });
      return reply(200, { success: true });
    }),
    'POST /api/import/discord/upload': staff((request) => {
      const file = multipartParts(request.bytes, request.headers['content-type']).find((p) => p.name === 'file' && p.filename !== null);
      if (!file) return reply(400, { error: 'No file uploaded.' });
      const channels = exportChannels(parseJson(file.data.toString('utf8')));
      if (!channels.length) return reply(400, { error: 'That file is not a chat export.' });
      return stored(channels);
    }),
    'POST /api/import/discord/connect': staff((request, user, body) => {
      const found = service(body.discordToken);
      if (!found) return reply(401, { error: 'That token was refused.' });
      return reply(200, { user: found.user, guilds: found.guilds });
    }),
    'POST /api/import/discord/guild-channels': staff((request, user, body) => {
      const found = service(body.discordToken);
      if (!found) return reply(401, { error: 'That token was refused.' });
      return reply(200, { channels: found.channels?.[body.guildId] ?? [], threads: found.threads?.[body.guildId] ?? [] });
    }),
    'POST /api/import/discord/fetch': staff((request, user, body) => {
      const found = service(body.discordToken);
      if (!found) return reply(401, { error: 'That token was refused.' });
      const chosen = Array.isArray(body.channels) ? body.channels : [];
      return stored(chosen.map((c) => ({ discordId: String(c.id), name: String(c.name), messages: found.messages?.[c.id] ?? [] })));
    }),
    'POST /api/import/discord/execute': staff((request, user, body) => {
      const job = state.imports.get(body.importId);
      if (!job) return reply(404, { error: 'That import has expired.' });
      const wanted = new Set(Array.isArray(body.selectedChannels) ? body.selectedChannels.map(String) : []);
      let messagesImported = 0;
      const made = [];
      for (const channel of job.channels.filter((c) => wanted.has(c.discordId))) {
        const code = `imported-${channel.name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || channel.discordId}`;
        const room = { id: Math.max(0, ...state.rooms.map((r) => r.id)) + 1, code, name: channel.name, topic: '', is_dm: false, is_private: false };
        state.rooms.push(room);
        state.messages.set(code, channel.messages.map((m) => ({
          id: state.nextMessageId++, user_id: user.id, username: String(m?.author?.name ?? m?.author ?? 'imported'),
          content: String(m?.content ?? ''), created_at: m?.timestamp ?? new Date().toISOString(),
        })));
        messagesImported += channel.messages.length;
        made.push(channel.name);
      }
      state.imports.delete(body.importId);
      audit(user, 'discord_import', { category: 'channels', metadata: { channels: made.join(', '), messages: messagesImported } });
      return reply(200, { channelsCreated: made.length, messagesImported });
    }),
  };

  function stored(channels) {
    const importId = `imp-${nextImport++}`;
    state.imports.set(importId, { channels });
    return reply(200, {
      importId,
      totalMessages: channels.reduce((sum, c) => sum + c.messages.length, 0),
      channels: channels.map((c) => ({ discordId: c.discordId, name: c.name, messageCount: c.messages.length })),
    });
  }

  function match(method, pathname) {
    const m = /^\/api\/admin\/elite-bots\/(\d+)$/.exec(pathname);
    if (!m || method !== 'DELETE') return null;
    return staff((request, user) => {
      const bot = state.eliteBots.find((b) => b.id === Number(m[1]));
      if (!bot) return reply(404, { error: 'No such bot.' });
      state.eliteBots = state.eliteBots.filter((b) => b !== bot);
      state.users = state.users.filter((u) => u.id !== bot.id);
      audit(user, 'elite_bot_delete', { category: 'user_mgmt', target_user_name: bot.username });
      return reply(200, { success: true });
    });
  }

  return { routes, match, connection };
}
