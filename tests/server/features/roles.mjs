// Roles: the server's role list ("get-roles", create, update, delete, reset), and the roles each
// user holds server-wide or in one room ("get-role-assignment-data", "assign-role",
// "revoke-role"). A user's `roles`, `effectiveLevel` and `permissions` follow from what it holds,
// and its windows hear them as "roles-updated". Assignments above the caller's own rank are
// refused. `state.roleSilence` holds event names that get no answer.

export const DEFAULT_ROLES = Object.freeze([
  { id: 1, name: 'Moderator', level: 50, color: '#2ecc71', auto_assign: false, permissions: ['kick_user', 'mute_user', 'ban_user', 'view_all_members', 'promote_user'] },
  { id: 2, name: 'Member', level: 5, color: '#3498db', auto_assign: true, permissions: ['edit_own_messages', 'upload_files'] },
]);

const ADMIN_ONLY = new Set(['transfer_admin', 'manage_roles', 'manage_server', 'delete_channel']);
const text = (value, max) => String(value ?? '').trim().slice(0, max);
const clampLevel = (value) => Math.min(99, Math.max(1, Math.trunc(Number(value)) || 25));

export const REFUSALS = Object.freeze({
  notAllowed: 'You do not have permission to manage roles.',
  aboveRank: 'You can only assign roles below your own level.',
  targetRank: 'You cannot change the roles of a user at or above your level.',
  adminOnly: 'Only the admin can grant that permission.',
});

export default function roles({ state }) {
  state.roles = DEFAULT_ROLES.map((role) => ({ ...role, permissions: [...role.permissions] }));
  /** Each held role: { userId, roleId, channelId (null: server-wide), level, permissions }. */
  state.roleAssignments = [];
  state.roleSilence = new Set();
  let nextRoleId = 100;
  let io = null;

  const held = (name, user) => user?.isAdmin === true || (user?.permissions ?? []).some((p) => p === name || p === '*');
  const levelOf = (user) => (Number.isFinite(Number(user?.effectiveLevel)) ? Number(user.effectiveLevel) : 0);
  const canManage = (user) => user?.isAdmin === true || user?.isDev === true || held('manage_roles', user);
  const canAssign = (user) => user?.isAdmin === true || held('promote_user', user) || held('manage_roles', user);
  const roleBy = (id) => state.roles.find((role) => role.id === Number(id)) ?? null;
  const userBy = (id) => state.users.find((user) => user.id === Number(id)) ?? null;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const sameChannel = (a, b) => (a ?? null) === (b ?? null);

  /** The user's record as its assignments make it; its windows are told. */
  function applyAssignments(user) {
    const mine = state.roleAssignments.filter((a) => a.userId === user.id);
    const serverWide = mine.filter((a) => a.channelId === null);
    user.roles = serverWide.map((a) => {
      const role = roleBy(a.roleId);
      return { id: a.roleId, name: role?.name ?? '', color: role?.color ?? '', level: a.level };
    });
    if (serverWide.length) user.effectiveLevel = Math.max(...serverWide.map((a) => a.level));
    else delete user.effectiveLevel;
    user.permissions = [...new Set(serverWide.flatMap((a) => a.permissions))];
    const update = { roles: user.roles, effectiveLevel: user.effectiveLevel ?? 0, permissions: user.permissions };
    for (const socket of socketsOf(user.id)) socket.emit('roles-updated', update);
  }

  function assignmentData(caller) {
    const admin = caller.isAdmin === true;
    const callerLevel = levelOf(caller);
    const users = state.users
      .filter((u) => u.id !== caller.id && (admin || (u.isAdmin !== true && levelOf(u) < callerLevel)))
      .map((u) => ({
        id: u.id, username: u.username, displayName: u.displayName, avatar: u.avatar ?? null, avatarShape: u.avatarShape ?? 'circle',
        serverLevel: levelOf(u),
        currentRoles: state.roleAssignments.filter((a) => a.userId === u.id).map((a) => {
          const role = roleBy(a.roleId);
          return { role_id: a.roleId, name: role?.name ?? '', color: role?.color ?? '', level: a.level, channel_id: a.channelId };
        }),
      }));
    const rooms = state.rooms.filter((room) => !room.is_dm);
    const userChannelMap = Object.fromEntries(state.users.map((u) => [u.id, rooms.filter((r) => (r.members ?? []).includes(u.id)).map((r) => r.id)]));
    return {
      users,
      channels: rooms.map((room) => ({ id: room.id, name: room.name, parentId: room.parentId ?? null })),
      roles: state.roles,
      userChannelMap,
      callerIsAdmin: admin,
      callerLevel,
      callerPerms: caller.permissions ?? [],
    };
  }

  /** The refusal of an assignment by `caller`, or null. */
  function assignRefusal(caller, target, role, level, permissions) {
    if (!canAssign(caller)) return REFUSALS.notAllowed;
    if (caller.isAdmin === true) return null;
    const callerLevel = levelOf(caller);
    if (target.isAdmin === true || levelOf(target) >= callerLevel) return REFUSALS.targetRank;
    if ((role && role.level >= callerLevel) || level >= callerLevel) return REFUSALS.aboveRank;
    if (permissions.some((p) => ADMIN_ONLY.has(p))) return REFUSALS.adminOnly;
    return null;
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const on = (event, handler) => socket.on(event, (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : typeof payload === 'function' ? payload : () => undefined;
      if (state.roleSilence.has(event)) return;
      answer(handler(payload && typeof payload === 'object' ? payload : {}));
    });
    const managed = (handler) => (payload) => (canManage(me()) ? handler(payload) : { error: REFUSALS.notAllowed });
    const fields = (p) => ({
      name: text(p.name, 30),
      level: clampLevel(p.level),
      color: /^#[0-9a-f]{3,8}$/i.test(String(p.color ?? '')) ? p.color : '#888888',
      auto_assign: p.autoAssign === true,
      permissions: Array.isArray(p.permissions) ? p.permissions.filter((x) => typeof x === 'string') : [],
    });

    on('get-roles', () => ({ roles: state.roles }));
    on('create-role', managed((p) => {
      const role = { id: nextRoleId++, ...fields(p) };
      if (!role.name) return { error: 'Name is required.' };
      state.roles.push(role);
      return { success: true, role };
    }));
    on('update-role', managed((p) => {
      const role = roleBy(p.roleId);
      if (!role) return { error: 'Role not found.' };
      Object.assign(role, fields(p));
      for (const user of state.users.filter((u) => state.roleAssignments.some((a) => a.userId === u.id && a.roleId === role.id))) applyAssignments(user);
      return { success: true };
    }));
    on('delete-role', managed((p) => {
      const role = roleBy(p.roleId);
      if (!role) return { error: 'Role not found.' };
      state.roles = state.roles.filter((r) => r !== role);
      const affected = state.users.filter((u) => state.roleAssignments.some((a) => a.userId === u.id && a.roleId === role.id));
      state.roleAssignments = state.roleAssignments.filter((a) => a.roleId !== role.id);
      for (const user of affected) applyAssignments(user);
      return { success: true };
    }));
    on('reset-roles-to-default', managed(() => {
      state.roles = DEFAULT_ROLES.map((role) => ({ ...role, permissions: [...role.permissions] }));
      return { success: true };
    }));
    on('get-role-assignment-data', () => assignmentData(me()));
    on('assign-role', (p) => {
      const target = userBy(p.userId);
      const role = roleBy(p.roleId);
      if (!target || !role) return { error: 'User or role not found.' };
      const channelId = p.channelId === null || p.channelId === undefined ? null : Number(p.channelId);
      const level = p.customLevel === null || p.customLevel === undefined ? role.level : clampLevel(p.customLevel);
      const permissions = Array.isArray(p.customPerms) ? p.customPerms.filter((x) => typeof x === 'string') : [...role.permissions];
      const refusal = assignRefusal(me(), target, role, level, permissions);
      if (refusal) return { error: refusal };
      state.roleAssignments = state.roleAssignments.filter((a) => !(a.userId === target.id && sameChannel(a.channelId, channelId)));
      state.roleAssignments.push({ userId: target.id, roleId: role.id, channelId, level, permissions });
      applyAssignments(target);
      return { success: true };
    });
    on('revoke-role', (p) => {
      const target = userBy(p.userId);
      if (!target) return { error: 'User not found.' };
      const refusal = assignRefusal(me(), target, null, 0, []);
      if (refusal) return { error: refusal };
      const channelId = p.channelId === null || p.channelId === undefined ? null : Number(p.channelId);
      state.roleAssignments = state.roleAssignments.filter((a) => !(a.userId === target.id && a.roleId === Number(p.roleId) && sameChannel(a.channelId, channelId)));
      applyAssignments(target);
      return { success: true };
    });
  }

  const api = {
    /** Gives a user a role server-wide, as an admin would. */
    grantRole(userId, roleId, overrides = {}) {
      const user = userBy(userId);
      const role = roleBy(roleId);
      state.roleAssignments.push({ userId: user.id, roleId: role.id, channelId: null, level: role.level, permissions: [...role.permissions], ...overrides });
      applyAssignments(user);
    },
  };

  return { connection, api };
}
