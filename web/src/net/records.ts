// The chat server's records as the client reads them. Every field may be missing, ids may arrive
// as text, and switches are numbers; the readers below give each field's default.

export interface RoleRef {
  id?: number;
  name?: string;
  level?: number;
  color?: string;
  text_effect?: string;
}

type PermissionEntry = string | { name?: string };

export interface User {
  id: number | string;
  username?: string;
  displayName?: string;
  display_name?: string;
  avatar?: string | null;
  avatarShape?: string;
  status?: string;
  statusText?: string;
  bio?: string;
  isAdmin?: boolean;
  isDev?: boolean;
  effectiveLevel?: number;
  roles?: RoleRef[];
  role?: RoleRef | null;
  permissions?: PermissionEntry[];
  canViewReports?: boolean;
  subTier?: string | null;
  subColor?: string;
  highlightTier?: string | null;
  badgeTiers?: string[];
  badgeDisplay?: string[];
  dmCallsOff?: boolean;
  dmFriendsOnly?: boolean;
  profilePrivate?: boolean;
  differentCountryLogin?: boolean;
  [field: string]: unknown;
}

export interface Channel {
  id: number | string;
  code: string;
  name?: string;
  topic?: string;
  avatar?: string | null;
  is_dm?: boolean;
  dm_target?: Partial<User> | null;
  is_private?: boolean;
  code_visibility?: string;
  is_member?: boolean;
  created_by?: number;
  unreadCount?: number;
  unread_count?: number;
  latestMessageId?: number;
  voice_enabled?: number;
  [field: string]: unknown;
}

export interface Message {
  id: number | string;
  user_id: number | string;
  username?: string;
  content?: string;
  created_at?: string;
  edited_at?: string | null;
  reactions?: Array<{ emoji: string; user_id: number | string; username?: string }>;
  link_preview?: { url?: string; title?: string; description?: string; image?: string; siteName?: string } | null;
  [field: string]: unknown;
}

/** Ids compared as numbers, since some events carry them as text. Missing ids never match. */
export function sameId(a: unknown, b: unknown): boolean {
  if (a === null || a === undefined || a === '' || b === null || b === undefined || b === '') return false;
  const x = Number(a);
  return Number.isFinite(x) && x === Number(b);
}

/** A channel switch: 0 means off; any other value, or none, means on. */
export function switchOn(value: unknown): boolean {
  return value !== 0 && value !== '0';
}

export function isPrivateRoom(channel: Pick<Channel, 'is_private' | 'code_visibility'>): boolean {
  return channel.is_private === true || channel.code_visibility === 'private' || channel.code_visibility === 'invite_only';
}

/** "99+" above 99; null (hidden) for zero or nothing. */
export function counterText(count: unknown): string | null {
  const n = Math.trunc(Number(count));
  if (!Number.isFinite(n) || n <= 0) return null;
  return n > 99 ? '99+' : String(n);
}

export function unreadOf(channel: Pick<Channel, 'unreadCount' | 'unread_count'>): number {
  const n = Number(channel.unreadCount ?? channel.unread_count ?? 0);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function nonEmpty(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The shown name: nickname, then display_name, then displayName, then username. */
export function shownName(user: { display_name?: unknown; displayName?: unknown; username?: unknown } | null | undefined, nickname?: string | null): string {
  return nonEmpty(nickname) ?? nonEmpty(user?.display_name) ?? nonEmpty(user?.displayName) ?? nonEmpty(user?.username) ?? '';
}

/** The role level of a user: `effectiveLevel`, else the highest level of its roles, else 0. */
export function levelOf(user: Pick<User, 'effectiveLevel' | 'roles'> | null | undefined): number {
  const level = Number(user?.effectiveLevel);
  if (Number.isFinite(level)) return level;
  const levels = (Array.isArray(user?.roles) ? user!.roles : []).map((role) => Number(role?.level)).filter(Number.isFinite);
  return levels.length ? Math.max(...levels) : 0;
}

/** A link preview shows a card only with a title. */
export function hasPreviewCard(message: Pick<Message, 'link_preview'>): boolean {
  const preview = message.link_preview;
  return !!preview && typeof preview === 'object' && typeof preview.title === 'string' && preview.title !== '';
}

/** Merges a partial update into a kept record: fields absent from the update stay as they are. */
export function mergeRecord<T extends object>(kept: T, update: Partial<T> | null | undefined): T {
  if (!update || typeof update !== 'object') return kept;
  const merged = { ...kept };
  for (const [key, value] of Object.entries(update)) {
    if (value !== undefined) (merged as Record<string, unknown>)[key] = value;
  }
  return merged;
}

/** A stored or handed-over user is usable when it is an object with an id. */
export function isUserRecord(value: unknown): value is User {
  return !!value && typeof value === 'object' && !Array.isArray(value)
    && (value as { id?: unknown }).id !== undefined && (value as { id?: unknown }).id !== null;
}
