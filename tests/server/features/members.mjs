// The All Members list: "get-all-members" for staff (network addresses and coin balances only for
// administrators), the rooms each member is in now ("watch-member-rooms" and
// "member-rooms-changed"), and the actions on a member: ban, unban, delete, add to and remove
// from rooms, and the administrator's password reset. `state.membersSilent` leaves the list
// unanswered; `state.networkInfo` maps user ids to { ip, mac, country }.

import { joinedAt } from './profiles.mjs';

export const PASSWORD_MIN = 8;

/** The spendable coins the list shows: the wallet's hundredths rounded down plus its coins pool. */
export const walletTotalCoins = (wallet) => Math.floor((wallet?.balance ?? 0) / 100) + (wallet?.coins ?? 0);

const held = (user, name) => user?.isAdmin === true || (user?.permissions ?? []).some((p) => p === name || p === '*');
const levelOf = (user) => (Number.isFinite(Number(user?.effectiveLevel)) ? Number(user.effectiveLevel) : null);
const canView = (user) => user?.isAdmin === true || (levelOf(user) ?? 0) >= 25 || held(user, 'view_all_members');

/** The caller outranks the member (as the client's rule). */
function outranks(caller, target) {
  if (caller.isAdmin === true) return true;
  if (target.isAdmin === true) return false;
  const level = levelOf(caller);
  if (level === null) return true;
  return level > Math.max(0, ...(target.roles ?? []).map((r) => Number(r.level) || 0));
}

export default function members({ state, reply, bearer, userOf, parseJson }) {
  state.membersSilent = false;
  state.networkInfo = new Map();
  state.watchers = new Set();
  let io = null;

  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const online = (userId) => sockets().some((s) => s.data.user?.id === userId);
  const rooms = () => state.rooms.filter((room) => !room.is_dm);
  const currentRooms = (userId) => [...(state.roomPresence ?? new Map())]
    .filter(([, ids]) => ids.includes(userId))
    .map(([code]) => ({ name: rooms().find((r) => r.code === code)?.name ?? code }));

  function entryOf(user, admin) {
    const joined = rooms().filter((room) => (room.members ?? []).includes(user.id));
    const entry = {
      id: user.id, username: user.username, displayName: user.displayName, avatar: user.avatar ?? null,
      avatarShape: user.avatarShape ?? 'circle', online: online(user.id), banned: user.banned === true,
      createdAt: joinedAt(user),
      isAdmin: user.isAdmin === true, roles: user.roles ?? [], subColor: user.subColor, subLabel: user.subLabel,
      subTier: user.subTier, statusText: user.statusText ?? '',
      channels: joined.length, channelList: joined.map((r) => ({ id: r.id, name: r.name })),
      currentRooms: currentRooms(user.id),
    };
    if (admin) Object.assign(entry, state.networkInfo.get(user.id) ?? {}, { qnBalance: walletTotalCoins(state.wallets.get(user.id)) });
    else if (state.networkInfo.get(user.id)?.country) entry.country = state.networkInfo.get(user.id).country;
    return entry;
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const target = (id) => state.users.find((u) => u.id === Number(id)) ?? null;
    socket.on('get-all-members', (_payload, ack) => {
      if (typeof ack !== 'function' || state.membersSilent) return;
      const caller = me();
      if (!canView(caller)) return ack({ error: 'You do not have permission to view all members.' });
      const admin = caller.isAdmin === true;
      ack({
        members: state.users.map((u) => entryOf(u, admin)),
        callerPerms: {
          isAdmin: admin, canChangePassword: admin, canPromote: held(caller, 'promote_user') || held(caller, 'manage_roles'),
          canKick: held(caller, 'kick_user'), canBan: held(caller, 'ban_user'),
        },
        allChannels: rooms().map((r) => ({ id: r.id, name: r.name, parentId: r.parentId ?? null })),
        total: state.users.length,
      });
    });
    socket.on('watch-member-rooms', () => state.watchers.add(socket));
    socket.on('unwatch-member-rooms', () => state.watchers.delete(socket));
    socket.on('disconnect', () => state.watchers.delete(socket));

    const moderate = (right, handler) => (payload, ack) => {
      const user = target(payload?.userId ?? payload?.targetUserId);
      const caller = me();
      const refuse = (text) => (typeof ack === 'function' ? ack({ error: text }) : socket.emit('error-msg', text));
      if (!user || !held(caller, right) || !outranks(caller, user)) return refuse('You cannot do that to this member.');
      handler(user, payload);
      if (typeof ack === 'function') ack({ success: true });
    };
    socket.on('ban-user', moderate('ban_user', (user, p) => {
      user.banned = true;
      user.banReason = String(p?.reason ?? '');
      user.bannedAt = new Date().toISOString();
      state.recordAudit?.({ action: 'ban_user', category: 'moderation', severity: 'warning', actor_name: me().username, target_user_name: user.username });
      for (const s of sockets().filter((x) => x.data.user?.id === user.id)) s.emit('force-logout', { reason: 'banned' });
    }));
    socket.on('unban-user', moderate('ban_user', (user) => {
      user.banned = false;
      state.recordAudit?.({ action: 'unban_user', category: 'moderation', actor_name: me().username, target_user_name: user.username });
    }));
    socket.on('delete-user', (payload) => {
      const user = target(payload?.userId);
      if (me().isAdmin !== true || !user || user.isAdmin === true) return socket.emit('error-msg', 'Admins only.');
      state.users = state.users.filter((u) => u !== user);
      state.deletedUsers?.unshift({ username: user.username, display_name: user.displayName ?? null, reason: 'Removed by an admin', deleted_at: new Date().toISOString() });
    });
    const invite = (user, p) => {
      const room = rooms().find((r) => r.id === Number(p?.channelId));
      if (room && !(room.members ?? []).includes(user.id)) room.members = [...(room.members ?? []), user.id];
    };
    const staffInvite = moderate('kick_user', invite);
    // The creator of a room may invite to it (the user menu's private rooms); staff to any room.
    socket.on('invite-to-channel', (payload, ack) => {
      const room = rooms().find((r) => r.id === Number(payload?.channelId));
      const user = target(payload?.targetUserId);
      if (!room || !user || room.created_by !== me().id) return staffInvite(payload, ack);
      invite(user, payload);
      for (const s of sockets().filter((x) => x.data.user?.id === user.id)) {
        s.emit('room-invite-received', { channelCode: room.code, channelName: room.name, inviterUsername: me().displayName || me().username });
      }
      if (typeof ack === 'function') ack({ success: true });
    });
    socket.on('remove-from-channel', moderate('kick_user', (user, p) => {
      const room = rooms().find((r) => r.id === Number(p?.channelId));
      if (room) room.members = (room.members ?? []).filter((id) => id !== user.id);
    }));
  }

  const routes = {
    'POST /api/admin-change-password': async (request) => {
      const caller = userOf(bearer(request.headers));
      if (!caller) return reply(401, { error: 'Unauthorized' });
      if (caller.isAdmin !== true) return reply(403, { error: 'Admins only.' });
      const body = parseJson(request.body) ?? {};
      const user = state.users.find((u) => u.id === Number(body.userId));
      if (!user) return reply(404, { error: 'User not found.' });
      if (typeof body.newPassword !== 'string' || body.newPassword.length < PASSWORD_MIN) return reply(400, { error: `Password must contain at least ${PASSWORD_MIN} characters.` });
      user.password = body.newPassword;
      return reply(200, { success: true });
    },
  };

  const api = {
    /** Tells the watchers which rooms a member is in now. */
    memberRoomsChanged(userId) {
      for (const socket of state.watchers) socket.emit('member-rooms-changed', { userId, rooms: currentRooms(userId) });
    },
  };

  return { connection, routes, api };
}
