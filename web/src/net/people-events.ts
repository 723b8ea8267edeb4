// People: friends, blocks and ignores, profiles, user search and reports.
import { anything, fields, maybe, userId, type DecodedEvents } from './decode-rules';
import type { NoPayload, ServerRecord } from './payload-types';

/** The details of a user a friend request names, kept as they came. */
const person = { username: anything, display_name: anything, avatar: anything, role: anything };
/** An event that names one friend; without a user id it changes no entry, though the view still redraws. */
const aboutFriend = fields({ friendId: maybe(userId), ...person });
/** A block or an ignore takes effect for a user id only. */
const targetUser = fields({ targetUserId: userId });
/** Lifting one redraws the hidden messages even when it names nobody. */
const maybeTargetUser = fields({ targetUserId: maybe(userId) });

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
};

/** Server to client. */
export interface PeopleServerEvents extends DecodedEvents<typeof peopleDecoders> {
  'friends-list': ServerRecord<'friends'>;
  'global-online-users': ServerRecord<'userIds'>;
  'user-search-results': ServerRecord<'users'>;
  /** A profile record. */
  'user-profile': unknown;
  'user-profile-changed': unknown;
  'blocked-users-list': ServerRecord<'blocked'>;
  'ignored-users-list': ServerRecord<'ignored'>;
  'my-reports-list': ServerRecord<'reports'>;
}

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
