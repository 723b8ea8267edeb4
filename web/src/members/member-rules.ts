// The All Members window's pure rules: members as the server sends them, the counters, the
// search and filters, a row's pieces, and the actions a caller may take on a member.
import { sameId } from '../net/records';
import { canActOn, hasPermission, type Caller } from '../session/permissions';
import { PASSWORD_MIN_LENGTH, PASSWORD_TOO_SHORT } from '../session/password-rules';
import { safeColor } from '../util/colors';

export const NEW_MEMBER_MS = 604_800_000;
export const ADMIN_ACCENT = '#e74c3c';
export const MUTED_BADGE = '#888';

export interface MemberRole {
  name: string;
  /** Passed `safeColor`, else null. */
  color: string | null;
  level: number | null;
}

export interface Member {
  id: number | string;
  username: string;
  displayName: string;
  avatar: string | null;
  avatarShape: string;
  online: boolean;
  banned: boolean;
  createdAt: number | null;
  isAdmin: boolean;
  roles: MemberRole[];
  subColor: string | null;
  subLabel: string;
  subTier: string;
  statusText: string;
  ip: string;
  mac: string;
  country: { name: string; code: string; city: string; flag: string } | null;
  channels: number;
  channelList: Array<{ id: number | string; name: string }>;
  currentRooms: string[];
  qnBalance: number | null;
}

export interface CallerPerms {
  isAdmin: boolean;
  canChangePassword: boolean;
  canPromote: boolean;
  canKick: boolean;
  canBan: boolean;
}

const str = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const obj = (value: unknown): Record<string, unknown> => (value && typeof value === 'object' ? (value as Record<string, unknown>) : {});
const list = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.filter((x) => x && typeof x === 'object') : []);
const id = (value: unknown): number | string => (typeof value === 'number' || typeof value === 'string' ? value : '');

export function readMember(raw: unknown): Member {
  const m = obj(raw);
  const created = m.createdAt === undefined || m.createdAt === null ? Number.NaN : new Date(m.createdAt as string | number).getTime();
  const country = m.country && typeof m.country === 'object' ? obj(m.country) : null;
  const balance = Number(m.qnBalance);
  return {
    id: id(m.id),
    username: str(m.username),
    displayName: str(m.displayName),
    avatar: str(m.avatar) || null,
    avatarShape: str(m.avatarShape),
    online: m.online === true,
    banned: m.banned === true,
    createdAt: Number.isFinite(created) ? created : null,
    isAdmin: m.isAdmin === true,
    roles: list(m.roles).map((r) => ({ name: str(r.name), color: safeColor(r.color), level: Number.isFinite(Number(r.level)) ? Number(r.level) : null })),
    subColor: safeColor(m.subColor),
    subLabel: str(m.subLabel),
    subTier: str(m.subTier),
    statusText: str(m.statusText),
    ip: str(m.ip),
    mac: str(m.mac),
    country: country ? { name: str(country.name), code: str(country.code), city: str(country.city), flag: str(country.flag) } : null,
    channels: Math.max(0, Math.trunc(Number(m.channels) || 0)),
    channelList: list(m.channelList).map((c) => ({ id: id(c.id), name: str(c.name) })),
    currentRooms: list(m.currentRooms).map((r) => str(r.name)),
    qnBalance: m.qnBalance === undefined || !Number.isFinite(balance) ? null : balance,
  };
}

export function readCallerPerms(raw: unknown): CallerPerms {
  const p = obj(raw);
  return { isAdmin: p.isAdmin === true, canChangePassword: p.canChangePassword === true, canPromote: p.canPromote === true, canKick: p.canKick === true, canBan: p.canBan === true };
}

/** Rooms now, from a "member-rooms-changed" list. */
export const roomNames = (rooms: unknown): string[] => list(rooms).map((r) => str(r.name));

export const isNewMember = (member: Member, now: number): boolean => member.createdAt !== null && now - member.createdAt < NEW_MEMBER_MS;
const shownOnline = (member: Member): boolean => member.online && !member.banned;

export type MemberFilter = 'all' | 'online' | 'offline' | 'new' | 'banned';

export function memberStats(members: readonly Member[], now: number): Record<Exclude<MemberFilter, 'all'>, number> {
  return {
    online: members.filter(shownOnline).length,
    offline: members.filter((m) => !m.online && !m.banned).length,
    new: members.filter((m) => isNewMember(m, now)).length,
    banned: members.filter((m) => m.banned).length,
  };
}

export function inFilter(member: Member, filter: MemberFilter, now: number): boolean {
  switch (filter) {
    case 'online': return shownOnline(member);
    case 'offline': return !member.online && !member.banned;
    case 'new': return isNewMember(member, now);
    case 'banned': return member.banned;
    default: return true;
  }
}

export function joinedText(member: Member, locale?: string): string {
  return member.createdAt === null ? '' : new Date(member.createdAt).toLocaleDateString(locale);
}

/** Everything a search looks in, lower-cased. */
export function memberSearchText(member: Member, nickname: string | null, locale?: string): string {
  return [
    member.username, member.displayName, nickname ?? '', member.ip, member.mac,
    member.country?.name ?? '', member.country?.code ?? '', member.country?.city ?? '',
    member.subLabel, member.subTier, member.isAdmin ? 'admin' : '', member.banned ? 'banned' : '',
    member.online ? 'online' : 'offline', member.statusText, joinedText(member, locale),
    ...member.roles.map((r) => r.name), ...member.channelList.map((c) => c.name),
  ].join(' ').toLowerCase();
}

export function filterMembers(members: readonly Member[], filter: MemberFilter, query: string, now: number, nickname: (id: unknown) => string | null): Member[] {
  const q = query.trim().toLowerCase();
  return members.filter((m) => inFilter(m, filter, now) && (!q || memberSearchText(m, nickname(m.id)).includes(q)));
}

/** Shown and total in the locale's grouping, " / " between. */
export const countText = (shown: number, total: number, locale?: string): string => `${shown.toLocaleString(locale)} / ${total.toLocaleString(locale)}`;

/** The row's accent: the subscription colour, else red for administrators, else the first role's colour. */
export function accentOf(member: Member): string | null {
  return member.subColor ?? (member.isAdmin ? ADMIN_ACCENT : member.roles[0]?.color ?? null);
}

export const roomsToggleText = (n: number): string => (n === 1 ? 'In 1 room' : `In ${n} rooms`);
export const channelsText = (n: number): string => `${n} ${n === 1 ? 'channel' : 'channels'}`;

/** The name line: the shown name, then "@username" when it differs and the display name when a nickname replaced it. */
export function nameParts(member: Member, nickname: string | null): { name: string; handle: string | null; original: string | null } {
  const name = nickname || member.displayName || member.username;
  return {
    name,
    handle: member.username && member.username !== member.displayName ? `@${member.username}` : null,
    original: nickname ? `(${member.displayName || member.username})` : null,
  };
}

export type MemberAction =
  | 'dm' | 'editUsername' | 'editBalance' | 'password' | 'nickname' | 'assignRole' | 'addChannel' | 'removeChannel' | 'ban' | 'unban' | 'delete';

export const ACTION_TITLES: Record<MemberAction, string> = {
  dm: 'Direct Message', editUsername: 'Edit Username', editBalance: 'Edit QN Balance', password: 'Change Password', nickname: 'Set Nickname',
  assignRole: 'Assign Role', addChannel: 'Add to Channel', removeChannel: 'Remove from Channel', ban: 'Ban', unban: 'Unban', delete: 'Delete from Server',
};

/** The actions on a member's row, in order; none on the caller's own row. */
export function memberActions(member: Member, perms: CallerPerms, caller: (Caller & { id?: unknown; permissions?: unknown }) | null): MemberAction[] {
  if (!caller || sameId(caller.id, member.id)) return [];
  const outranks = canActOn({ isAdmin: perms.isAdmin || caller.isAdmin === true, effectiveLevel: caller.effectiveLevel }, member);
  const actions: Array<[MemberAction, boolean]> = [
    ['dm', true],
    ['editUsername', perms.isAdmin || (hasPermission(caller as never, 'change_login_username') && outranks)],
    ['editBalance', perms.isAdmin],
    ['password', perms.canChangePassword],
    ['nickname', true],
    ['assignRole', perms.canPromote && !member.banned && outranks],
    ['addChannel', perms.canKick && !member.banned],
    ['removeChannel', perms.canKick && !member.banned && outranks],
    ['ban', perms.canBan && !member.banned && outranks],
    ['unban', perms.canBan && member.banned],
    ['delete', perms.isAdmin && !member.isAdmin],
  ];
  return actions.filter(([, shown]) => shown).map(([action]) => action);
}

/** The password reset's refusal, or null: typed twice, at least the sign-up minimum. */
export function passwordRefusal(first: string, second: string): string | null {
  if (first.length < PASSWORD_MIN_LENGTH) return PASSWORD_TOO_SHORT;
  if (first !== second) return 'The passwords do not match.';
  return null;
}

/** The rooms the channel picker offers. */
export function pickerRooms(mode: 'add' | 'remove', member: Member, all: ReadonlyArray<{ id: number | string; name: string; parentId: unknown }>): Array<{ id: number | string; name: string }> {
  if (mode === 'remove') return member.channelList;
  const joined = new Set(member.channelList.map((c) => String(c.id)));
  return all.filter((c) => (c.parentId === null || c.parentId === undefined) && !joined.has(String(c.id))).map((c) => ({ id: c.id, name: c.name }));
}
