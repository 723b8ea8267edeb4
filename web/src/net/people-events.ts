// People: friends, blocks and ignores, profiles, user search and reports.
import type { NoPayload, ServerRecord } from './payload-types';

/** Server to client. */
export interface PeopleServerEvents {
  'friends-list': ServerRecord<'friends'>;
  'global-online-users': ServerRecord<'userIds'>;
  'friend:presence': ServerRecord<'userId' | 'online' | 'username' | 'display_name' | 'avatar'>;
  'friend-status-changed': ServerRecord<'userId' | 'status' | 'statusText'>;
  'friend-request-received': ServerRecord<'requesterId' | 'username' | 'display_name' | 'avatar' | 'role'>;
  'friend-request-sent': ServerRecord<'friendId' | 'username' | 'display_name' | 'avatar' | 'role'>;
  'friend-request-accepted': ServerRecord<'friendId' | 'username' | 'display_name' | 'avatar' | 'role'>;
  'friend-removed': ServerRecord<'friendId'>;
  'user-blocked': ServerRecord<'targetUserId'>;
  'user-ignored': ServerRecord<'targetUserId'>;
  'user-unblocked': ServerRecord<'targetUserId'>;
  'user-unignored': ServerRecord<'targetUserId'>;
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
