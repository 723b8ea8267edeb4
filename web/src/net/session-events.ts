// The session's events: errors and notices, the signed-in user's own account, the server's settings
// and content lists, preferences and notifications.
import { anything, fields, figure, filledText, flag, listOf, maybe, nothing, objectOf, objectsOr, PayloadError, text, textsOr, type DecodedEvents, type Decoder } from './decode-rules';
import type { AckAnswer, NoPayload } from './payload-types';
import type { User } from './records';

/** A notification as the server sends it; the list reads each field. */
export interface NotificationRecord {
  id?: unknown;
  type?: unknown;
  title?: unknown;
  message?: unknown;
  createdAt?: unknown;
  readAt?: unknown;
  data?: unknown;
}

/** A notification's id as the list keeps it: a text or a number. */
const notificationId: Decoder<string | number> = (value, at = 'payload') => {
  if (typeof value === 'string' || typeof value === 'number') return value;
  throw new PayloadError(`${at} is ${value === null ? 'null' : typeof value}, not a notification id`);
};

/** A field as the notification list shows it: a number written out, nothing as empty. */
const shownText: Decoder<string> = (value) => (value === null || value === undefined ? '' : typeof value === 'object' ? '' : String(value));

/** A new notification: the list keeps one with an id; the clock reads the time of any. */
const notification = fields({
  id: maybe(notificationId),
  type: shownText,
  title: shownText,
  message: shownText,
  createdAt: (value: unknown): string | number => (typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value)) ? value : ''),
  readAt: (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null),
  data: (value: unknown): { reportId?: unknown; myReportId?: unknown; channelId?: unknown } | undefined =>
    (value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : undefined),
});

/** An item that is not a record is no notification. */
const newNotification: Decoder<ReturnType<typeof notification>> = (value, at = 'payload') => notification(objectOf<object>()(value, at), at);

/** An error the server sends: a text, or a record naming the request it refuses (its message empty when it has none). */
export type ServerError = string | { message: string; event: string | undefined };
const serverError: Decoder<ServerError> = (value, at = 'payload') => {
  if (typeof value === 'string') return value;
  if (value === null || typeof value !== 'object') throw new PayloadError(`${at} is ${value === null ? 'null' : typeof value}, not a text or an object`);
  const { message, event } = value as { message?: unknown; event?: unknown };
  return { message: typeof message === 'string' ? message : '', event: typeof event === 'string' ? event : undefined };
};

const isText = (value: unknown): boolean => typeof value === 'string';
const isTextOrNull = (value: unknown): boolean => value === null || typeof value === 'string';
const isFlag = (value: unknown): boolean => typeof value === 'boolean';
const isList = (value: unknown): boolean => Array.isArray(value);

/** The type each known field of the user's record must have to be applied. */
const USER_FIELDS: Readonly<Record<string, (value: unknown) => boolean>> = {
  id: (value) => typeof value === 'number' || (typeof value === 'string' && value !== ''),
  username: isText, displayName: isText, display_name: isText, avatar: isTextOrNull, avatarShape: isText, status: isText, statusText: isText, bio: isText,
  isAdmin: isFlag, isDev: isFlag, canViewReports: isFlag, dmCallsOff: isFlag, dmFriendsOnly: isFlag, profilePrivate: isFlag, differentCountryLogin: isFlag,
  effectiveLevel: (value) => typeof value === 'number' || typeof value === 'string',
  roles: isList, permissions: isList, badgeTiers: isList, badgeDisplay: isList,
  role: (value) => value === null || (typeof value === 'object' && !Array.isArray(value)),
  subTier: isTextOrNull, subColor: isText, highlightTier: isTextOrNull,
};
/** Keys that would reach an object's prototype when merged. */
const UNSAFE_KEYS: ReadonlySet<string> = new Set(['__proto__', 'constructor', 'prototype']);

/** A partial user: a known field of another type is not applied, nor a key that reaches the prototype; other fields pass as they came. */
const userUpdate: Decoder<Partial<User>> = (value, at = 'payload') => {
  const raw = objectOf<Record<string, unknown>>()(value, at);
  const update: Record<string, unknown> = {};
  for (const [name, field] of Object.entries(raw)) {
    if (UNSAFE_KEYS.has(name)) continue;
    const fits = Object.hasOwn(USER_FIELDS, name) ? USER_FIELDS[name] : undefined;
    if (!fits || fits(field)) update[name] = field;
  }
  return update as Partial<User>;
};

/** An emoji size its classes name, "xxs" to "xxl"; any other value reads as none. */
const emojiSize: Decoder<string | undefined> = (value) => (typeof value === 'string' && /^(?:xxs|xs|s|m|l|xl|xxl)$/.test(value) ? value : undefined);

/** An emoji's code: none sent leaves its title alone; one that is no text reads as empty, which titles it by its name. */
const emojiCode: Decoder<string | undefined> = (value) => (value === undefined ? undefined : typeof value === 'string' ? value : '');

/** The server's settings, whole: what is no map is none, and the window keeps what it had. */
const settingsMap: Decoder<Record<string, unknown> | null> = (value) =>
  (value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null);

/** The notice for a "toast": a text is info; an object gives its message and type. */
export function toastNotice(payload: unknown): { message: string; kind: string } | null {
  if (typeof payload === 'string') return payload === '' ? null : { message: payload, kind: 'info' };
  if (!payload || typeof payload !== 'object') return null;
  const { message, type } = payload as { message?: unknown; type?: unknown };
  if (typeof message !== 'string' || message === '') return null;
  return { message, kind: typeof type === 'string' && type !== '' ? type : 'info' };
}

/** A toast as its notice: one with nothing to show is dropped. */
const toast: Decoder<{ message: string; kind: string }> = (value, at = 'payload') => {
  const entry = toastNotice(value);
  if (!entry) throw new PayloadError(`${at} has no message to show`);
  return entry;
};

/** Server to client, decoded where they arrive. */
export const sessionDecoders = {
  'notification:new': newNotification,
  /** Entries that are not records are left out; what is not a list adds none. */
  'notification:bulk': objectsOr<NotificationRecord>(),
  /** Another window of the user read it; the id names no item when it is neither. */
  'notification:read': notificationId,
  /** A privacy switch the server confirmed: a state that is not a true or false confirms nothing. */
  'user-privacy-setting-updated': fields({ key: text, value: flag }),
  /** Only the reason "gatekeeper" ends the session. */
  'force-logout': fields({ reason: maybe(text) }),
  /** Each field present replaces the user's own; a role or permission list that is no list is not applied, and the level is read where it is used. */
  'roles-updated': fields({
    roles: maybe(listOf<NonNullable<User['roles']>[number]>()),
    effectiveLevel: anything,
    permissions: maybe(listOf<NonNullable<User['permissions']>[number]>()),
  }),
  'server-settings': settingsMap,
  /** A change that names no setting changes none. */
  'server-setting-changed': fields({ key: filledText, value: anything }),
  /** The stored default text format is a JSON text; without one the composers keep theirs. */
  preferences: fields({ default_room_settings: maybe(text) }),
  /** The list is read again or marked read; what came with the signal is not. */
  'notification:clear': nothing,
  'notification:count': nothing,
  /** The user's own status; one the picker does not know reads as online there, and a note that is no text as none. */
  'status-updated': fields({ status: maybe(text), statusText: maybe(text) }),
  /** A new name comes with a new session token; without a name the user's own is shown. */
  renamed: fields({ token: maybe(filledText), user: fields({ displayName: maybe(filledText) }) }),
  /** Only the new session token counts, so one without it is dropped. */
  'admin-renamed-you': fields({ token: filledText }),
  'admin-username-changed-you': fields({ token: filledText }),
  toast,
  /** An administrator's update notice or forced reload: what cannot be read takes its default. */
  'force-update': fields({ updateType: maybe(text), message: maybe(text), autoRefresh: maybe(flag), countdownSecs: figure }),
  /** Each reloads the emoji lists, so none is dropped; the fields say what to change in the shown messages at once. */
  'emoji-updated': fields({ name: maybe(text), size: emojiSize, code: emojiCode, added: textsOr }),
  'emoji-categories-updated': nothing,
  /** Staff changed the chat fonts or the mic gifts: the lists reload, whatever came with the signal. */
  'fonts-updated': nothing,
  'gifts-updated': nothing,
  /** The favourites, whole: entries that are no names are left out, and what is no list empties them. */
  'emoji-picks-updated': fields({ names: textsOr }),
  /** Shown as a notice only when a text; a record answers the request it names. */
  'error-msg': serverError,
  /** Merged into the user's own record. */
  'session-info': userUpdate,
};

/** Server to client. */
export type SessionServerEvents = DecodedEvents<typeof sessionDecoders>;

/** Client to server. */
export interface SessionClientEvents {
  /** Acknowledged while the connection is healthy. */
  'ping-check': NoPayload;
  'get-server-settings': NoPayload;
  'update-server-setting': { key: string; value: string };
  'get-preferences': NoPayload;
  'get-notifications': { limit: number; includeRead: boolean };
  'set-status': { status: string; statusText: string };
  'set-preference': { key: string; value: unknown };
  'mark-notification-read': { id: unknown };
  'mark-all-notifications-read': NoPayload;
  'clear-all-notifications': NoPayload;
  'delete-notification': { id: unknown };
  'self-delete-account': { password: string; scrubMessages: boolean };
  'rename-user': { username: string };
  'set-bio': { bio: string };
  'remove-display-name': NoPayload;
  'set-avatar': { url: string };
  'set-avatar-shape': { shape: string };
  'update-user-privacy-setting': { key: string; value: unknown };
}

/** The requests answered by acknowledgement. */
export interface SessionAckAnswers {
  'ping-check': AckAnswer;
  'get-notifications': AckAnswer;
  'self-delete-account': AckAnswer;
  'update-server-setting': AckAnswer;
}
