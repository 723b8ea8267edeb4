// What the signed-in user may see. These only show or hide controls; the server enforces every
// right. Every feature asks these questions here, so one rule answers them everywhere.
import type { User } from '../net/records';

type MaybeUser = Pick<User, 'isAdmin' | 'isDev' | 'permissions' | 'effectiveLevel' | 'canViewReports'> | null | undefined;

/** Every permission a role may hold, in the order of every permission grid. */
export const PERMISSIONS = [
  'edit_own_messages', 'delete_own_messages', 'delete_message', 'delete_lower_messages', 'pin_message',
  'archive_messages', 'kick_user', 'mute_user', 'ban_user', 'rename_channel', 'rename_sub_channel',
  'set_channel_topic', 'manage_sub_channels', 'create_channel', 'create_channel_x1', 'create_channel_x3',
  'create_channel_x5', 'create_channel_x10', 'create_temp_channel', 'upload_files', 'use_voice', 'use_tts',
  'manage_webhooks', 'mention_everyone', 'view_history', 'view_all_members', 'view_network_info',
  'manage_emojis', 'manage_soundboard', 'manage_services', 'manage_music_queue', 'promote_user',
  'transfer_admin', 'manage_roles', 'manage_server', 'delete_channel', 'edit_username', 'announcement',
  'custom_channel_code', 'change_login_username',
] as const;

/** Only an administrator may grant these. */
export const ADMIN_ONLY_PERMISSIONS: readonly string[] = ['transfer_admin', 'manage_roles', 'manage_server', 'delete_channel'];

/** Holding this passes every permission check. */
export const ALL_PERMISSIONS = '*';

/** "edit_own_messages" reads "Edit Own Messages". */
export function permissionLabel(name: string): string {
  return name.split('_').filter((word) => word !== '').map((word) => word[0]!.toUpperCase() + word.slice(1)).join(' ');
}

export const isAdmin = (user: MaybeUser): boolean => user?.isAdmin === true;

/** The names the user holds, as sent (entries may be names or objects with a name). */
export function permissionNames(user: MaybeUser): string[] {
  const list = Array.isArray(user?.permissions) ? user.permissions : [];
  return list
    .map((entry) => (typeof entry === 'string' ? entry : entry && typeof entry === 'object' ? entry.name : undefined))
    .filter((name): name is string => typeof name === 'string');
}

/** Administrators and holders of "*" pass every check. */
export function hasPermission(user: MaybeUser, name: string): boolean {
  if (!user) return false;
  if (isAdmin(user)) return true;
  return permissionNames(user).some((held) => held === name || held === ALL_PERMISSIONS);
}

/** Administrators, or any permission whose name starts with `prefix` ("*" does not count here). */
export function hasPermissionPrefix(user: MaybeUser, prefix: string): boolean {
  if (!user) return false;
  return isAdmin(user) || permissionNames(user).some((held) => held.startsWith(prefix));
}

/** `effectiveLevel` as sent; a missing one counts as 0 here. */
export function effectiveLevel(user: MaybeUser): number {
  const level = Number(user?.effectiveLevel);
  return Number.isFinite(level) ? level : 0;
}

export const isDeveloper = (user: MaybeUser): boolean => user?.isDev === true;

export const isModerator = (user: MaybeUser): boolean => !!user && (isAdmin(user) || effectiveLevel(user) >= 50);

export const canViewAllMembers = (user: MaybeUser): boolean =>
  !!user && (isAdmin(user) || effectiveLevel(user) >= 25 || hasPermission(user, 'view_all_members'));

export const isStaff = (user: MaybeUser): boolean => !!user && (isAdmin(user) || isDeveloper(user));

/** The emoji manager opens for staff and holders of "manage_emojis". */
export const canManageEmojis = (user: MaybeUser): boolean => isStaff(user) || hasPermission(user, 'manage_emojis');

/** The role manager opens for staff and holders of "manage_roles"; every "Manage Roles" button shows by the same rule. */
export const canManageRoles = (user: MaybeUser): boolean => isStaff(user) || hasPermission(user, 'manage_roles');

export function canViewReports(user: MaybeUser): boolean {
  if (!user) return false;
  if (typeof user.canViewReports === 'boolean') return user.canViewReports;
  return isStaff(user) || isModerator(user) || hasPermission(user, 'manage_reports');
}

export interface Caller {
  isAdmin?: unknown;
  /** Missing when the caller has no level. */
  effectiveLevel?: unknown;
}

export interface Target {
  isAdmin?: unknown;
  roles?: ReadonlyArray<{ level?: unknown } | null | undefined> | null;
}

/**
 * Whether the caller outranks a member: an administrator always, never over an administrator,
 * else a caller without a level, or one above the member's highest role level.
 */
export function canActOn(caller: Caller | null | undefined, target: Target | null | undefined): boolean {
  if (!caller || !target) return false;
  if (caller.isAdmin === true) return true;
  if (target.isAdmin === true) return false;
  if (caller.effectiveLevel === undefined || caller.effectiveLevel === null) return true;
  const level = Number(caller.effectiveLevel);
  if (!Number.isFinite(level)) return true;
  const levels = (Array.isArray(target.roles) ? target.roles : []).map((role) => Number(role?.level)).filter(Number.isFinite);
  return level > (levels.length ? Math.max(...levels) : 0);
}

export const LEVEL_MIN = 1;
export const LEVEL_MAX = 99;
/** The level of a new role, and of one typed as no number. */
export const DEFAULT_ROLE_LEVEL = 25;

/** A typed level held to `min..max`; `fallback` when it is no number. */
export function clampLevel(raw: unknown, max: number = LEVEL_MAX, fallback: number = DEFAULT_ROLE_LEVEL): number {
  const text = typeof raw === 'string' ? raw.trim() : raw;
  const n = text === '' || text === null || text === undefined ? Number.NaN : Math.trunc(Number(text));
  const top = Math.max(LEVEL_MIN, Math.min(LEVEL_MAX, max));
  if (!Number.isFinite(n)) return Math.min(Math.max(fallback, LEVEL_MIN), top);
  return Math.min(top, Math.max(LEVEL_MIN, n));
}

/** The highest level a caller may give: 99 for an administrator, else one below its own. */
export function maxGrantLevel(callerIsAdmin: boolean, callerLevel: unknown): number {
  if (callerIsAdmin) return LEVEL_MAX;
  const level = Number(callerLevel);
  return Number.isFinite(level) ? Math.min(LEVEL_MAX, Math.trunc(level) - 1) : 0;
}

/**
 * Whether a caller who is no administrator may tick a permission: never an admin-only one, and
 * only one it holds itself (or "*").
 */
export function canGrantPermission(callerIsAdmin: boolean, callerPerms: readonly string[], name: string): boolean {
  if (callerIsAdmin) return true;
  if (ADMIN_ONLY_PERMISSIONS.includes(name)) return false;
  return callerPerms.includes(ALL_PERMISSIONS) || callerPerms.includes(name);
}
