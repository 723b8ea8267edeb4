// The role manager's and the assignment window's pure rules: roles as the server sends them, the
// form a role fills, what Save sends, and the pending assignment changes with their save plan.
import { NO_RESPONSE } from '../net/emit-ack';
import type { AckAnswer, RoleFields } from '../net/socket-events';
import { PERMISSIONS, canGrantPermission, clampLevel, DEFAULT_ROLE_LEVEL, maxGrantLevel } from '../session/permissions';
import { safeColor } from '../util/colors';

export interface Role {
  id: number;
  name: string;
  level: number;
  /** A colour that passed `safeColor`, else null. */
  color: string | null;
  autoAssign: boolean;
  permissions: string[];
}

export const NEW_ROLE_COLOR = '#7c9dff';
export const MISSING_ROLE_COLOR = '#888';

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((x): x is string => typeof x === 'string') : []);

export function readRole(raw: unknown): Role | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const id = Number(r.id);
  if (!Number.isFinite(id)) return null;
  const level = Number(r.level);
  return {
    id,
    name: typeof r.name === 'string' ? r.name : '',
    level: Number.isFinite(level) ? level : DEFAULT_ROLE_LEVEL,
    color: safeColor(r.color),
    autoAssign: r.auto_assign === true || r.auto_assign === 1,
    permissions: texts(r.permissions),
  };
}

export const readRoles = (value: unknown): Role[] => (Array.isArray(value) ? value.map(readRole).filter((r): r is Role => r !== null) : []);

export interface RoleForm {
  name: string;
  level: string;
  color: string;
  autoAssign: boolean;
  permissions: string[];
}

/** The form for a role, or for a new one. */
export function roleForm(role: Role | null): RoleForm {
  if (!role) return { name: 'New Role', level: String(DEFAULT_ROLE_LEVEL), color: NEW_ROLE_COLOR, autoAssign: false, permissions: [] };
  return { name: role.name, level: String(role.level), color: role.color ?? NEW_ROLE_COLOR, autoAssign: role.autoAssign, permissions: [...role.permissions] };
}

/** What Save sends, or the reason it refuses. The level is held to 1-99 before it is sent. */
export function roleSave(form: RoleForm): { fields: RoleFields } | { error: string } {
  const name = form.name.trim();
  if (!name) return { error: 'Name is required.' };
  return {
    fields: {
      name,
      level: clampLevel(form.level),
      color: safeColor(form.color) ?? NEW_ROLE_COLOR,
      autoAssign: form.autoAssign,
      permissions: PERMISSIONS.filter((p) => form.permissions.includes(p)),
    },
  };
}

/** A failed answer's text: the server's error, the missing answer named by what it was for, else the fallback. */
export function failureText(answer: AckAnswer | null | undefined, what: string, fallback: string): string | null {
  if (answer && answer.success !== false && answer.ok !== false && !answer.error) return null;
  const error = typeof answer?.error === 'string' && answer.error ? answer.error : '';
  if (error === NO_RESPONSE) return `${NO_RESPONSE} (${what}).`;
  return error || fallback;
}

// ---- Assignment window ----

export interface HeldRole {
  roleId: number;
  name: string;
  color: string | null;
  level: number;
  /** null: server-wide. */
  channelId: number | null;
}

export interface AssignUser {
  id: number;
  username: string;
  displayName: string;
  avatar: string | null;
  avatarShape: string;
  serverLevel: number;
  currentRoles: HeldRole[];
}

export interface AssignChannel {
  id: number;
  name: string;
  parentId: number | null;
}

export interface AssignData {
  users: AssignUser[];
  channels: AssignChannel[];
  roles: Role[];
  userChannelMap: Record<string, number[]>;
  callerIsAdmin: boolean;
  callerLevel: number;
  callerPerms: string[];
}

const num = (value: unknown, fallback = 0): number => (Number.isFinite(Number(value)) && value !== null && value !== '' ? Number(value) : fallback);
const str = (value: unknown): string => (typeof value === 'string' ? value : '');
const optionalId = (value: unknown): number | null => (value === null || value === undefined || value === '' ? null : num(value));

export function readAssignData(raw: AckAnswer): AssignData {
  const users = (Array.isArray(raw.users) ? raw.users : []).filter((u): u is Record<string, unknown> => !!u && typeof u === 'object').map((u) => ({
    id: num(u.id),
    username: str(u.username),
    displayName: str(u.displayName),
    avatar: str(u.avatar) || null,
    avatarShape: str(u.avatarShape),
    serverLevel: num(u.serverLevel),
    currentRoles: (Array.isArray(u.currentRoles) ? u.currentRoles : []).filter((r): r is Record<string, unknown> => !!r && typeof r === 'object').map((r) => ({
      roleId: num(r.role_id), name: str(r.name), color: safeColor(r.color), level: num(r.level), channelId: optionalId(r.channel_id),
    })),
  }));
  const channels = (Array.isArray(raw.channels) ? raw.channels : []).filter((c): c is Record<string, unknown> => !!c && typeof c === 'object')
    .map((c) => ({ id: num(c.id), name: str(c.name), parentId: optionalId(c.parentId) }));
  const map: Record<string, number[]> = {};
  if (raw.userChannelMap && typeof raw.userChannelMap === 'object') {
    for (const [key, ids] of Object.entries(raw.userChannelMap as Record<string, unknown>)) map[key] = Array.isArray(ids) ? ids.map((id) => num(id)) : [];
  }
  return {
    users, channels, roles: readRoles(raw.roles), userChannelMap: map,
    callerIsAdmin: raw.callerIsAdmin === true, callerLevel: num(raw.callerLevel), callerPerms: texts(raw.callerPerms),
  };
}

export type Scope = 'server' | number;

export type Pending =
  | { action: 'assign'; roleId: number; level: number; customPerms: string[]; applyToSubs: boolean }
  | { action: 'revoke'; revokeRoleIds: number[] };

export const scopeKey = (userId: number, scope: Scope): string => `${userId}:${scope}`;
const channelOfScope = (scope: Scope): number | null => (scope === 'server' ? null : scope);

export const rolesAt = (user: AssignUser, scope: Scope): HeldRole[] => user.currentRoles.filter((r) => r.channelId === channelOfScope(scope));

/** The roles a caller may give: every one for an admin, else those below its level. */
export const assignableRoles = (data: AssignData): Role[] => (data.callerIsAdmin ? data.roles : data.roles.filter((r) => r.level < data.callerLevel));

export const levelCap = (data: AssignData): number => maxGrantLevel(data.callerIsAdmin, data.callerLevel);

export const permissionEnabled = (data: AssignData, name: string): boolean => canGrantPermission(data.callerIsAdmin, data.callerPerms, name);

/** Choosing a role in the select: an assign of it, or (no role) a revoke of what is held, or nothing. */
export function chooseRole(data: AssignData, user: AssignUser, scope: Scope, roleId: number | null, earlier: Pending | undefined): Pending | undefined {
  if (roleId === null) {
    const held = rolesAt(user, scope).map((r) => r.roleId);
    return held.length ? { action: 'revoke', revokeRoleIds: held } : undefined;
  }
  const role = data.roles.find((r) => r.id === roleId);
  if (!role) return earlier;
  return { action: 'assign', roleId, level: role.level, customPerms: [...role.permissions], applyToSubs: earlier?.action === 'assign' && earlier.applyToSubs };
}

/** The pending assign, or one made from the current role when none is pending. */
export function assignOf(data: AssignData, user: AssignUser, scope: Scope, pending: Pending | undefined): Extract<Pending, { action: 'assign' }> | null {
  if (pending?.action === 'assign') return pending;
  if (pending?.action === 'revoke') return null;
  const current = rolesAt(user, scope)[0];
  const role = current ? data.roles.find((r) => r.id === current.roleId) : undefined;
  if (!current) return null;
  return { action: 'assign', roleId: current.roleId, level: current.level, customPerms: [...(role?.permissions ?? [])], applyToSubs: false };
}

export interface PlannedRequest {
  event: 'assign-role' | 'revoke-role';
  userId: number;
  roleId: number;
  channelId: number | null;
  customLevel?: number;
  customPerms?: string[];
}

/**
 * The requests of a Save: each pending entry, and for an assign marked for the sub-rooms a copy
 * for every sub-room that has no pending entry of its own.
 */
export function savePlan(pending: ReadonlyMap<string, Pending>, channels: readonly AssignChannel[]): PlannedRequest[] {
  const plan: PlannedRequest[] = [];
  const add = (userId: number, channelId: number | null, entry: Pending): void => {
    if (entry.action === 'revoke') {
      for (const roleId of entry.revokeRoleIds) plan.push({ event: 'revoke-role', userId, roleId, channelId });
    } else {
      plan.push({ event: 'assign-role', userId, roleId: entry.roleId, channelId, customLevel: entry.level, customPerms: entry.customPerms });
    }
  };
  for (const [key, entry] of pending) {
    const [userText, scopeText] = key.split(':');
    const userId = Number(userText);
    const channelId = scopeText === 'server' ? null : Number(scopeText);
    add(userId, channelId, entry);
    if (entry.action === 'assign' && entry.applyToSubs && channelId !== null) {
      for (const sub of channels.filter((c) => c.parentId === channelId)) {
        if (!pending.has(scopeKey(userId, sub.id))) add(userId, sub.id, { ...entry, applyToSubs: false });
      }
    }
  }
  return plan;
}

/** A user matches the search in the username, the display name or the local nickname. */
export function userMatches(user: AssignUser, query: string, nickname: string | null): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return [user.username, user.displayName, nickname ?? ''].some((t) => t.toLowerCase().includes(q));
}
