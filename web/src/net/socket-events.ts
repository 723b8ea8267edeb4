// The socket events, by name: what the server sends and what the client sends, with their
// payloads. Handlers and emits take only these names, so a misspelt event does not compile. The
// transport's own events (connect, disconnect, reconnects) are the realtime client's alone.
import type { Disposer } from '../util/disposable';
import type { User } from './records';

/**
 * A server object as it arrives: each field may be missing or of any type, and the payload
 * itself may be missing; handlers check what they use.
 */
export type ServerRecord<Field extends string> = { [F in Field]?: unknown } | null | undefined;

/** An acknowledgement as the client reads it; a request's own answer type adds fields to it. */
export interface AckAnswer {
  success?: boolean;
  ok?: boolean;
  error?: string;
  [field: string]: unknown;
}

type MessageRef = 'channelCode' | 'messageId';

/** Server to client. `unknown` where the handler checks the whole payload itself. */
export interface ServerEvents {
  /** A text: an error, or one of the confirmations sent on the error channel. */
  'error-msg': unknown;
  /** A text, or an object with `message` and `type`. */
  toast: unknown;
  /** A partial user, merged into the current one. */
  'session-info': unknown;
  'force-logout': ServerRecord<'reason'>;
  /** The settings object, whole. */
  'server-settings': unknown;
  'server-setting-changed': ServerRecord<'key' | 'value'>;

  /** An array of channels; anything else counts as empty. */
  'channels-list': unknown;
  /** The new channel. */
  'channel-created': unknown;
  /** An object from room code to users online. */
  'channel-user-counts': unknown;
  'channel-renamed': ServerRecord<'code' | 'name'>;
  /** The code itself, or an object naming it. */
  'channel-deleted': string | ServerRecord<'code' | 'channelCode'>;
  'channel-topic-changed': ServerRecord<'code' | 'topic'>;
  'channel-avatar-changed': ServerRecord<'code' | 'avatar'>;
  'temp-channel-created': unknown;
  'channel-code-rotated': unknown;
  'room-favorited': ServerRecord<'channelId'>;
  'room-unfavorited': ServerRecord<'channelId'>;
  'reports-count': ServerRecord<'allowed' | 'count'>;
  'friends-list': ServerRecord<'friends'>;
  'blocked-users-list': ServerRecord<'blocked'>;
  'ignored-users-list': ServerRecord<'ignored'>;
  'my-reports-list': ServerRecord<'reports'>;

  'new-message': ServerRecord<'channelCode' | 'message'>;
  'whisper-message': ServerRecord<'channelCode' | 'message'>;
  'message-history': ServerRecord<'channelCode' | 'messages' | 'dmReadReceipts' | 'enforcers' | 'seniorEnforcers' | 'settings' | 'restrictions'>;
  'message-edited': ServerRecord<MessageRef | 'content'>;
  'message-deleted': ServerRecord<MessageRef>;
  'reactions-updated': ServerRecord<MessageRef | 'reactions'>;
  'message-pinned': ServerRecord<MessageRef>;
  'message-unpinned': ServerRecord<MessageRef>;
  'message-archived': ServerRecord<MessageRef>;
  'message-unarchived': ServerRecord<MessageRef>;
  'link-preview-ready': ServerRecord<'messageId' | 'preview'>;
  /** The announcement, shown in every room. */
  'global-announcement': unknown;
  'global-announcement-rescinded': ServerRecord<'id'>;

  'dm-message-read': ServerRecord<MessageRef>;
  'dm-buzz': ServerRecord<'channelCode' | 'fromUserId' | 'fromUsername'>;
  'dm-opened': { code?: unknown; id?: unknown; name?: unknown; is_dm?: unknown; dm_target?: Partial<User> | null; silent?: unknown } | null | undefined;
  'offline-dms': ServerRecord<'threads'>;

  'channel-joined': ServerRecord<'code' | 'id' | 'name'>;
  'room-modal-online-users': ServerRecord<'channelCode' | 'users'>;
  'online-users': ServerRecord<'channelCode' | 'users'>;
  'room-join-limit-reached': ServerRecord<'channelCode' | 'channelName' | 'subTier' | 'roomLimit' | 'currentRooms'>;
  'room:user_banned': ServerRecord<'channelCode' | 'userId' | 'reason'>;
  'room:user_kicked': ServerRecord<'channelCode' | 'userId' | 'reason'>;
  'room:invisible-blocked': ServerRecord<'channelCode' | 'self'>;
  'room:settings_updated': ServerRecord<'channelCode' | 'settings'>;
  'room:sub_updated': ServerRecord<'channelCode' | 'owner_sub_color' | 'owner_sub_tier' | 'owner_crown_color' | 'owner_crown_tier'>;
  'room:enforcer-updated': ServerRecord<'channelCode' | 'enforcers' | 'seniorEnforcers'>;
  'room:user_disabled': ServerRecord<'channelCode' | 'userId'>;
  'room:user_enabled': ServerRecord<'channelCode' | 'userId'>;
  'room:user-restriction-updated': ServerRecord<'channelCode' | 'userId' | 'type' | 'disabled'>;
  'user-typing': ServerRecord<'channelCode' | 'username'>;

  'voice-existing-users': ServerRecord<'code' | 'users' | 'micOwnerId' | 'voiceBitrate'>;
  'voice-user-joined': ServerRecord<'code' | 'user'>;
  'voice-user-left': ServerRecord<'code' | 'user'>;
  'voice-speaking-update': ServerRecord<'code' | 'userId' | 'speaking'>;
  'voice-speaking-states': ServerRecord<'code' | 'states'>;
  'mic-owner-change': ServerRecord<'code' | 'micOwnerId'>;
  'mic-owner-changed': ServerRecord<'code' | 'newOwner'>;
  'mic-ownership-released': ServerRecord<'code'>;
  'jump-state-updated': { channelCode?: unknown; code?: unknown; jumpUsers?: unknown[] } | null | undefined;
  'hand-raised': ServerRecord<'code' | 'userId'>;
  'hand-lowered': ServerRecord<'code' | 'userId'>;
  /** Room-scoped on the room's socket, page-wide on the window's. */
  'raised-hands-update': { channelCode?: unknown; code?: unknown; queue?: unknown; timestamp?: unknown } | null | undefined;
  'voice-bitrate-updated': ServerRecord<'code' | 'bitrate'>;
  'voice-offer': ServerRecord<'code' | 'from' | 'offer'>;
  'voice-answer': ServerRecord<'code' | 'from' | 'answer'>;
  'voice-ice-candidate': ServerRecord<'code' | 'from' | 'candidate'>;
  'renegotiate-audio': ServerRecord<'code' | 'targetUserId'>;
  'voice-users-update': ServerRecord<'channelCode' | 'users' | 'micOwnerId' | 'raisedHandQueue' | 'timestamp'>;
  'mic-owner-update': ServerRecord<'channelCode' | 'micOwnerId'>;
  'mic-locked': unknown;
  'mic-unlocked': unknown;
  'wallet-balance': ServerRecord<'balance' | 'coins' | 'conversionRate'>;
  'wallet-credited': ServerRecord<'balance' | 'amount'>;
  'wallet-coins-credited': ServerRecord<'coins' | 'amount'>;
  'wallet-coins-updated': ServerRecord<'coins'>;
  /** A purchase receipt. */
  'wallet-purchase-success': unknown;
  'wallet-insufficient': ServerRecord<'costQN' | 'cost'>;
  /** A list of transactions. */
  'wallet-history': unknown;
  'gcash-payment-rejected': unknown;

  /** Lists of { username }. */
  'whitelist-list': unknown;
  'gatekeeper-list': unknown;
  'gatekeeper-user-search-results': ServerRecord<'query' | 'users'>;

  /** The user's stored preferences; `default_room_settings` is a JSON text. */
  preferences: ServerRecord<'default_room_settings'>;
  'fonts-updated': unknown;
  'emoji-categories-updated': unknown;
  'emoji-picks-updated': ServerRecord<'names'>;
  'emoji-updated': ServerRecord<'name' | 'size' | 'code' | 'added'>;
  /** A notification item. */
  'notification:new': unknown;
  /** A list of notification items. */
  'notification:bulk': unknown;
  'notification:read': unknown;
  'notification:clear': unknown;
  'notification:count': unknown;
}

type Code = { code: string };
type NoPayload = undefined;

/** Client to server; `undefined` for an event sent without a payload. */
export interface ClientEvents {
  /** Acknowledged while the connection is healthy. */
  'ping-check': NoPayload;
  'get-server-settings': NoPayload;
  'get-my-subscription': NoPayload;
  'get-wallet-balance': NoPayload;
  'get-wallet-history': NoPayload;
  'update-server-setting': { key: string; value: string };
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
  'get-preferences': NoPayload;
  'get-notifications': { limit: number; includeRead: boolean };
  'set-status': { status: string; statusText: string };
  'set-preference': { key: string; value: unknown };
  'mark-notification-read': { id: unknown };
  'mark-all-notifications-read': NoPayload;
  'clear-all-notifications': NoPayload;
  'delete-notification': { id: unknown };
  'get-user-profile': { userId: unknown };
  'admin-get-subscriptions': NoPayload;
  'self-delete-account': { password: string; scrubMessages: boolean };

  'get-channels': NoPayload;
  'get-welcome-room-counts': NoPayload;
  'create-channel': { name: string; isPrivate: boolean; roomCategory: string };
  'rename-channel': { code: string; name: string };
  'toggle-channel-private': Code;
  'delete-channel': Code;
  'favorite-room': { channelId: unknown };
  'unfavorite-room': { channelId: unknown };
  'get-friends': NoPayload;
  'get-blocked-users': NoPayload;
  'get-ignored-users': NoPayload;
  'get-my-reports': NoPayload;
  'unblock-user': { targetUserId: number };
  'unignore-user': { targetUserId: number };
  'send-friend-request': { targetUserId: unknown };
  'cancel-friend-request': { targetUserId: unknown };
  'friend-request-action': { requesterId: unknown; action: 'accept' | 'decline' };

  'get-messages': { code: string; after?: number; before?: unknown; limit?: number };
  /** `clientMsgId`: the local id of the pending bubble, which a server may return on its echo. */
  'send-message': { code: string; content: string; replyTo?: unknown; clientMsgId?: string };
  'whisper-message': { code: string; targetUserId: unknown; content: string };
  'edit-message': { code: string; messageId: number; content: string };
  'delete-message': { code: string; messageId: unknown };
  'toggle-reaction': { code: string; messageId: unknown; emoji: string };
  'mark-read': { code: string; messageId: unknown };
  'get-active-announcements': Record<string, never>;
  'post-announcement': { message: string; bannerUrl?: string };
  'rescind-announcement': { id: unknown };

  'start-dm': { targetUserId: unknown };
  'dm-window-open': Code;
  'dm-window-close': Code;
  'delete-dm': Code;
  'dm-buzz': Code;

  'join-channel': Code;
  'request-online-users': Code;
  'request-voice-users': Code;
  'leave-room-modal': Code;
  typing: Code;
  'lower-hand': Code;
  'room-set-user-restriction': { userId: number; channelCode: string; type: 'camera'; disabled: boolean };

  'voice-join': Code;
  'voice-leave': { code: string; keepHand: boolean };
  'voice-peer-ready': { code: string; targetUserId: unknown };
  'voice-speaking': { code: string; speaking: boolean };
  'mic-claim-ownership': Code;
  'mic-release-ownership': Code;
  'raise-hand': Code;
  jump_activate: { channelCode: string };
  jump_deactivate: { channelCode: string };
  jump_release_mic: { channelCode: string };
  'voice-offer': { code: string; targetUserId: unknown; offer: RTCSessionDescriptionInit };
  'voice-answer': { code: string; targetUserId: unknown; answer: RTCSessionDescriptionInit };
  'voice-ice-candidate': { code: string; targetUserId: unknown; candidate: RTCIceCandidateInit };
  performance_update: {
    channelCode: string;
    userId: unknown;
    metrics: { ping: number; jitter: number; packetLoss: number; fps: number; lastUpdated: number };
  };
}

/** The requests the server answers by acknowledgement, with the answer where fields of it are read. */
export interface AckAnswers {
  'ping-check': AckAnswer;
  'get-notifications': AckAnswer;
  'self-delete-account': AckAnswer;
  'edit-message': AckAnswer;
  'get-active-announcements': AckAnswer & { announcements?: unknown };
  'post-announcement': AckAnswer;
  'rescind-announcement': AckAnswer;
  'dm-buzz': AckAnswer;
  'leave-room-modal': AckAnswer;
  'mic-claim-ownership': AckAnswer;
  'raise-hand': AckAnswer;
  'lower-hand': AckAnswer;
  jump_activate: AckAnswer;
  jump_deactivate: AckAnswer;
  jump_release_mic: AckAnswer;
  'update-server-setting': AckAnswer;
  'run-cleanup-now': AckAnswer;
}

export type ServerEvent = keyof ServerEvents;
export type ClientEvent = keyof ClientEvents;
export type AckEvent = keyof AckAnswers & ClientEvent;
/** The events sent without a payload. */
export type BareEvent = { [E in ClientEvent]: ClientEvents[E] extends NoPayload ? E : never }[ClientEvent];
/** The events sent with a payload. */
export type PayloadEvent = Exclude<ClientEvent, BareEvent>;

export type ServerHandler<E extends ServerEvent> = (payload: ServerEvents[E]) => void;
/** The payload part of a send: nothing for an event without a payload. */
export type EmitArgs<E extends ClientEvent> = ClientEvents[E] extends NoPayload ? [] : [payload: ClientEvents[E]];
/** One event to send, with its payload. */
export type OutgoingEvent = { [E in ClientEvent]: [event: E, ...payload: EmitArgs<E>] }[ClientEvent];
export type AckAnswerOf<E extends AckEvent> = AckAnswers[E];

/** Registers a handler on every socket of the window; the disposer removes it. */
export type AddSocketHandler = <E extends ServerEvent>(event: E, handler: ServerHandler<E>) => Disposer;

/** Sends one event. */
export interface Emit {
  <E extends ClientEvent>(event: E, ...payload: EmitArgs<E>): void;
  (...event: OutgoingEvent): void;
}

/** Sends one event that has a payload. */
export type EmitPayload = <E extends PayloadEvent>(event: E, payload: ClientEvents[E]) => void;

/** Sends a request and waits for its acknowledgement. */
export type EmitAck = <E extends AckEvent>(event: E, payload: ClientEvents[E], timeoutMs?: number) => Promise<AckAnswerOf<E>>;
