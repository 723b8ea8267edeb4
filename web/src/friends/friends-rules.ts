// The friends list as events change it, who of it is online, and the panel's groups and counters.
// Every id from the server is turned into a number here, where it enters, so that no comparison
// later depends on whether the server sent "7" or 7.
import { maybe, userId } from '../net/decode-rules';

export interface FriendEntry {
  friend_id: number;
  username?: unknown;
  display_name?: unknown;
  avatar?: unknown;
  role?: unknown;
  subColor?: unknown;
  status?: unknown;
  direction?: unknown;
  userStatus?: unknown;
  statusText?: unknown;
  isOnline?: unknown;
  [field: string]: unknown;
}

const anyUserId = maybe(userId);

/** A user id as a positive whole number, or null for anything that is not one. */
export function toId(value: unknown): number | null {
  return anyUserId(value) ?? null;
}

/** A server friend entry with its id as a number and its presence fields under one spelling. */
export function friendEntryFrom(raw: unknown): FriendEntry | null {
  if (!raw || typeof raw !== 'object') return null;
  const entry = raw as Record<string, unknown>;
  const id = toId(entry.friend_id);
  if (id === null) return null;
  const { userstatus, statustext, ...rest } = entry;
  return { ...rest, friend_id: id, userStatus: entry.userStatus ?? userstatus, statusText: entry.statusText ?? statustext };
}

export function friendsFrom(list: readonly unknown[]): FriendEntry[] {
  return list.flatMap((raw) => friendEntryFrom(raw) ?? []);
}

/** The ids of a list: { user_id } entries, or the ids themselves. */
export function idsFrom(list: readonly unknown[]): Set<number> {
  const ids = new Set<number>();
  for (const entry of list) {
    const id = toId((entry as { user_id?: unknown } | null)?.user_id ?? entry);
    if (id !== null) ids.add(id);
  }
  return ids;
}

const textOr = (value: unknown, fallback: string): string => (typeof value === 'string' && value !== '' ? value : fallback);

export function friendName(friend: { display_name?: unknown; username?: unknown } | null | undefined, fallback = '?'): string {
  return textOr(friend?.display_name, textOr(friend?.username, fallback));
}

/** Presence carried by a payload (`isOnline` or `online`), or null when it carries none. */
export function presenceOf(payload: unknown): boolean | null {
  if (!payload || typeof payload !== 'object') return null;
  const { isOnline, online } = payload as { isOnline?: unknown; online?: unknown };
  if (typeof isOnline === 'boolean') return isOnline;
  return typeof online === 'boolean' ? online : null;
}

/** In the online set when there is one, else by the entry's own flag; invisible is always offline. */
export function isFriendOnline(friend: FriendEntry, onlineIds: ReadonlySet<number>): boolean {
  if (friend.userStatus === 'invisible') return false;
  return onlineIds.size > 0 ? onlineIds.has(friend.friend_id) : friend.isOnline === true;
}

/** The dot of a friend: the presence status while online, else "offline". */
export function friendDot(friend: FriendEntry, online: boolean): string {
  if (!online) return 'offline';
  return ['away', 'dnd'].includes(String(friend.userStatus)) ? String(friend.userStatus) : 'online';
}

export interface PanelModel {
  online: FriendEntry[];
  offline: FriendEntry[];
  incoming: FriendEntry[];
  outgoing: FriendEntry[];
  accepted: number;
}

export function panelModel(friends: readonly FriendEntry[], onlineIds: ReadonlySet<number>): PanelModel {
  const accepted = friends.filter((f) => f.status === 'accepted');
  const pending = friends.filter((f) => f.status === 'pending');
  return {
    online: accepted.filter((f) => isFriendOnline(f, onlineIds)),
    offline: accepted.filter((f) => !isFriendOnline(f, onlineIds)),
    incoming: pending.filter((f) => f.direction === 'received'),
    outgoing: pending.filter((f) => f.direction === 'sent'),
    accepted: accepted.length,
  };
}

/** Incoming requests drawn in the panel; the others are counted under them. */
export const INCOMING_SHOWN = 50;

/** The line under the drawn incoming requests: "+ 1950 more requests". */
export function moreRequestsText(hidden: number): string {
  return `+ ${hidden} more ${hidden === 1 ? 'request' : 'requests'}`;
}

/** "· 3 friends". */
export function friendCountText(count: number): string {
  return `· ${count} ${count === 1 ? 'friend' : 'friends'}`;
}

export function unreadBadgeText(count: unknown): string {
  const n = Number(count);
  if (!Number.isFinite(n) || n <= 0) return '';
  return n > 99 ? '99+' : String(Math.floor(n));
}

interface PersonPayload {
  username?: unknown;
  display_name?: unknown;
  avatar?: unknown;
  role?: unknown;
}

function personFields(payload: PersonPayload): Partial<FriendEntry> {
  return { username: payload.username, display_name: textOr(payload.display_name, textOr(payload.username, '')), avatar: payload.avatar ?? null, role: payload.role };
}

/** "friend-request-received" or "friend-request-sent": a pending entry unless one exists. */
export function withRequest(friends: FriendEntry[], id: number | null, payload: PersonPayload, direction: 'sent' | 'received'): FriendEntry[] {
  if (id === null || friends.some((f) => f.friend_id === id)) return friends;
  return [...friends, { ...personFields(payload), friend_id: id, status: 'pending', direction }];
}

/** "friend-request-accepted": the entry becomes accepted with whatever new details came. */
export function withAccepted(friends: FriendEntry[], id: number | null, payload: PersonPayload): FriendEntry[] {
  if (id === null) return friends;
  const existing = friends.find((f) => f.friend_id === id);
  if (!existing) return [...friends, { ...personFields(payload), friend_id: id, status: 'accepted', direction: 'sent' }];
  return friends.map((f) => (f.friend_id !== id ? f : {
    ...f,
    status: 'accepted',
    display_name: textOr(payload.display_name, textOr(payload.username, typeof f.display_name === 'string' ? f.display_name : '')),
    avatar: payload.avatar ?? f.avatar,
    role: payload.role ?? f.role,
  }));
}

export function without(friends: FriendEntry[], id: number | null): FriendEntry[] {
  return id === null ? friends : friends.filter((f) => f.friend_id !== id);
}

/** A request declined or cancelled: only a pending entry goes, never a friendship. */
export function withoutRequest(friends: FriendEntry[], id: number | null): FriendEntry[] {
  return id === null ? friends : friends.filter((f) => f.friend_id !== id || f.status !== 'pending');
}

/** "friend-status-changed". */
export function withStatus(friends: FriendEntry[], id: number | null, status: unknown, statusText: unknown): FriendEntry[] {
  return friends.map((f) => (f.friend_id === id ? { ...f, userStatus: status, statusText } : f));
}

/**
 * Whether a "user-search-results" can answer a search: the answer names no query, so it is known
 * by its users, each of whom has the searched text in the user name or the display name.
 */
export function answersQuery(users: readonly unknown[], query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return users.every((raw) => {
    const user = (raw && typeof raw === 'object' ? raw : {}) as { username?: unknown; display_name?: unknown };
    return [user.username, user.display_name].some((name) => typeof name === 'string' && name.toLowerCase().includes(wanted));
  });
}
