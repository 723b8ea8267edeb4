// People: friends, blocks and ignores, profiles, user search and reports.
import { anything, fields, figure, flag, key, listOf, listOr, maybe, objectsOr, PayloadError, text, userId, type DecodedEvents, type Decoder } from './decode-rules';
import type { NoPayload } from './payload-types';

/** A profile change made by a user, or by the server for them: only the keys it carries apply. */
export interface ProfileChange {
  userId: number;
  displayName?: string;
  username?: string;
  avatar?: string | null;
  avatarShape?: string;
  bio?: string;
  badgeDisplay?: unknown[];
}

const SHAPE = /^[\w-]+$/;

/** The keys of a change that are of their type; a bio that is not text empties it; one without a user id changes nobody. */
const profileChange: Decoder<ProfileChange> = (value, at = 'payload') => {
  const raw = (value !== null && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  const change: ProfileChange = { userId: userId(raw.userId, `${at}.userId`) };
  if (typeof raw.displayName === 'string') change.displayName = raw.displayName;
  if (typeof raw.username === 'string') change.username = raw.username;
  if ('avatar' in raw && (typeof raw.avatar === 'string' || raw.avatar === null)) change.avatar = raw.avatar;
  if (typeof raw.avatarShape === 'string' && SHAPE.test(raw.avatarShape)) change.avatarShape = raw.avatarShape;
  if ('bio' in raw) change.bio = typeof raw.bio === 'string' ? raw.bio : '';
  if (Array.isArray(raw.badgeDisplay)) change.badgeDisplay = raw.badgeDisplay;
  return change;
};

/** A block or ignore list entry. */
export interface BlockEntry {
  user_id?: unknown;
  username?: unknown;
  display_name?: unknown;
  avatar?: unknown;
}

/** A report the user made. */
export interface ReportEntry {
  status?: unknown;
  category?: unknown;
  reason?: unknown;
  target_channel_name?: unknown;
  created_at?: unknown;
  resolution_note?: unknown;
}

/** The details of a user a friend request names, kept as they came. */
const person = { username: anything, display_name: anything, avatar: anything, role: anything };
/** An event that names one friend; without a user id it changes no entry, though the view still redraws. */
const aboutFriend = fields({ friendId: maybe(userId), ...person });
/** A block or an ignore takes effect for a user id only. */
const targetUser = fields({ targetUserId: userId });
/** Lifting one redraws the hidden messages even when it names nobody. */
const maybeTargetUser = fields({ targetUserId: maybe(userId) });

const profileFields = fields({
  id: maybe(key),
  userId: maybe(key),
  username: maybe(text),
  displayName: maybe(text),
  avatar: maybe(text),
  avatarShape: maybe(text),
  status: maybe(text),
  online: maybe(flag),
  bio: maybe(text),
  roles: maybe(listOf<unknown>()),
  isPrivate: maybe(flag),
  createdAt: maybe(key),
  subTier: maybe(text),
  subColor: maybe(text),
  patronSpent: figure,
  patronReceived: figure,
  patronRankDeduction: figure,
});
/** A user's profile: one that names no user answers no request. */
const profile: Decoder<ReturnType<typeof profileFields>> = (value, at = 'payload') => {
  const record = profileFields(value, at);
  if (record.id === undefined && record.userId === undefined) throw new PayloadError(`${at} names no user`);
  return record;
};

/** Server to client, decoded where they arrive. */
export const peopleDecoders = {
  'friend:presence': fields({ userId, online: anything, ...person }),
  'friend-status-changed': fields({ userId, status: anything, statusText: anything }),
  'friend-request-received': fields({ requesterId: maybe(userId), ...person }),
  'friend-request-sent': aboutFriend,
  'friend-request-accepted': aboutFriend,
  'friend-removed': fields({ friendId: maybe(userId) }),
  'user-blocked': targetUser,
  'user-ignored': targetUser,
  'user-unblocked': maybeTargetUser,
  'user-unignored': maybeTargetUser,
  /** Lists whose entries their readers take by their own rules; what is not a list is empty. */
  'friends-list': fields({ friends: listOr<unknown>() }),
  /** Ids, as numbers or texts. */
  'global-online-users': fields({ userIds: listOr<unknown>() }),
  'user-search-results': fields({ users: listOr<unknown>() }),
  /** The rows of the lists: entries that are not records are left out. */
  'blocked-users-list': fields({ blocked: objectsOr<BlockEntry>() }),
  'ignored-users-list': fields({ ignored: objectsOr<BlockEntry>() }),
  'my-reports-list': fields({ reports: objectsOr<ReportEntry>() }),
  'user-profile-changed': profileChange,
  'user-profile': profile,
};

/** Server to client. */
export type PeopleServerEvents = DecodedEvents<typeof peopleDecoders>;

/** Client to server. */
export interface PeopleClientEvents {
  /** `silent`: an answer for a dialog, not for a profile card. */
  'get-user-profile': { userId: unknown; silent?: true };
  'get-friends': NoPayload;
  'get-blocked-users': NoPayload;
  'get-ignored-users': NoPayload;
  'get-my-reports': NoPayload;
  'unblock-user': { targetUserId: number };
  'unignore-user': { targetUserId: number };
  'block-user': { targetUserId: number };
  'ignore-user': { targetUserId: number };
  'send-friend-request': { targetUserId: unknown };
  'cancel-friend-request': { targetUserId: unknown };
  'friend-request-action': { requesterId: unknown; action: 'accept' | 'decline' };
  'remove-friend': { friendId: unknown };
  'search-users': { query: string };
  'submit-report': { type: 'user' | 'room' | 'issue'; category: string; reason: string; targetUserId?: unknown; channelCode?: string };
}
