// Staff tools: access lists, bans, webhooks, roles, members, accounts and reports.
import { anything, fields, filledText, flag, key, listOr, maybe, nothing, objectsOr, text, type DecodedEvents } from './decode-rules';
import type { AckAnswer, NoPayload } from './payload-types';

/** A role as the role manager saves it. */
export interface RoleFields {
  name: string;
  level: number;
  color: string;
  autoAssign: boolean;
  permissions: string[];
}

/** A user a gatekeeper search found. */
export interface GatekeeperMatch {
  username?: unknown;
  invited?: unknown;
}

/** A whitelisted or invited user. */
export interface AccessEntry {
  username?: unknown;
}

/** A webhook bot as the list names it. */
export interface WebhookRecord {
  id?: unknown;
  name?: unknown;
  is_active?: unknown;
  channel_name?: unknown;
}

/** Server to client, decoded where they arrive: answers that count only for the text asked about. */
export const adminDecoders = {
  'gatekeeper-user-search-results': fields({ query: text, users: listOr<GatekeeperMatch>() }),
  'admin-username-availability': fields({ username: text, available: anything }),
  /** A confirmation to show; an empty one shows nothing. */
  'admin-success': filledText,
  'admin-error': filledText,
  /** Lists a staff view draws; what is not a list draws as empty. */
  'whitelist-list': objectsOr<AccessEntry>(),
  'gatekeeper-list': objectsOr<AccessEntry>(),
  'webhooks-list': fields({ webhooks: objectsOr<WebhookRecord>() }),
  /** Each entry is read by its row's rule. */
  'ban-list': listOr<unknown>(),
  'deleted-users-list': listOr<unknown>(),
  /** The reports badge: `allowed` counts only as a true or false; the badge's rule reads the count. */
  'reports-count': fields({ allowed: maybe(flag), count: anything }),
  /** The account form closes, whatever came with the signal. */
  'account-created': nothing,
  /** A member's rooms, for the member list: an update for no one is still heard, as it may find the list hidden. */
  'member-rooms-changed': fields({ userId: maybe(key), rooms: objectsOr<{ name?: unknown }>() }),
};

/** Server to client: every one decoded where it arrives. */
export interface AdminServerEvents extends DecodedEvents<typeof adminDecoders> {}

/** Client to server. */
export interface AdminClientEvents {
  'get-whitelist': NoPayload;
  'get-gatekeeper': NoPayload;
  'whitelist-add': { username: string };
  'whitelist-remove': { username: string };
  'gatekeeper-invite-add': { username: string };
  'gatekeeper-invite-remove': { username: string };
  'gatekeeper-user-search': { query: string };
  'generate-server-code': NoPayload;
  'clear-server-code': NoPayload;
  'run-cleanup-now': NoPayload;
  'get-webhooks': NoPayload;
  'create-webhook': { name: string; channel_id: number };
  'toggle-webhook': { id: number };
  'delete-webhook': { id: number };
  'get-bans': NoPayload;
  'get-deleted-users': NoPayload;
  'admin-check-username': { username: string };
  'admin-create-account': { username: string; password: string; email: string; age: number | null };
  'admin-rename-user': { userId: unknown; displayName: string };
  'admin-rename-username': { userId: unknown; newUsername: string; password: string };
  'transfer-admin': { userId: unknown; password: string };
  'get-roles': Record<string, never>;
  'create-role': RoleFields;
  'update-role': RoleFields & { roleId: unknown };
  'delete-role': { roleId: unknown };
  'reset-roles-to-default': Record<string, never>;
  'get-role-assignment-data': { channelId: null };
  'assign-role': { userId: unknown; roleId: unknown; channelId: unknown; customLevel: number; customPerms: string[] | null };
  'revoke-role': { userId: unknown; roleId: unknown; channelId: unknown };
  'get-reports-count': NoPayload;
  'get-all-members': Record<string, never>;
  'watch-member-rooms': NoPayload;
  'unwatch-member-rooms': NoPayload;
  'unban-user': { userId: unknown };
  'ban-user': { userId: unknown; reason: string; scrubMessages: boolean };
  'delete-user': { userId: unknown; reason: string; scrubMessages: boolean };
  'invite-to-channel': { targetUserId: unknown; channelId: unknown };
  'remove-from-channel': { userId: unknown; channelId: unknown };
}

/** The requests answered by acknowledgement. */
export interface AdminAckAnswers {
  'run-cleanup-now': AckAnswer;
  'get-roles': AckAnswer & { roles?: unknown };
  'create-role': AckAnswer;
  'update-role': AckAnswer;
  'delete-role': AckAnswer;
  'reset-roles-to-default': AckAnswer;
  'get-role-assignment-data': AckAnswer;
  'assign-role': AckAnswer;
  'revoke-role': AckAnswer;
  'get-all-members': AckAnswer & { members?: unknown; callerPerms?: unknown; allChannels?: unknown; total?: unknown };
  'remove-from-channel': AckAnswer;
  'admin-rename-username': AckAnswer & { username?: unknown; displayName?: unknown };
  'transfer-admin': AckAnswer;
}
