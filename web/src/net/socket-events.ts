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
  'status-updated': ServerRecord<'status' | 'statusText'>;
  'renamed': ServerRecord<'token' | 'user'>;
  'admin-renamed-you': ServerRecord<'token'>;
  'admin-username-changed-you': ServerRecord<'token'>;
  /** A profile record. */
  'user-profile': unknown;
  'user-profile-changed': unknown;
  /** Subscription records, or null. */
  'my-subscription': unknown;
  'my-room-subscription': unknown;
  'my-crown-subscription': unknown;
  'my-room-crown-subscription': unknown;
  'my-highlight-subscription': unknown;
  /** Lists of subscription records. */
  'my-badge-subscriptions': unknown;
  'my-id-subscriptions': unknown;
  'service-catalog-updated': unknown;
  'rankings-updated': unknown;
  'user-highlight-updated': ServerRecord<'userId' | 'tier'>;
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
  'dm-call-signal': unknown;
  'dm-call-gone': ServerRecord<'channelCode' | 'fromSocketId'>;
  'dm-call-auto-declined': ServerRecord<'channelCode' | 'fromUsername'>;
  'user-privacy-setting-updated': ServerRecord<'key' | 'value'>;
  'badge-display-updated': ServerRecord<'badges'>;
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
  'room:user_disabled': ServerRecord<'channelCode' | 'userId' | 'disabledList'>;
  'room:user_enabled': ServerRecord<'channelCode' | 'userId' | 'disabledList'>;
  'room:user-restriction-updated': ServerRecord<'channelCode' | 'userId' | 'type' | 'disabled'>;
  'user-typing': ServerRecord<'channelCode' | 'username'>;
  'room-options-data': ServerRecord<'channelCode' | 'settings' | 'disabled' | 'bans' | 'kicks'>;
  'room-logs-data': ServerRecord<'channelCode' | 'logs' | 'offset' | 'hasMore'>;
  'channel-greeter-settings-updated': ServerRecord<'channelId' | 'greeter_enabled' | 'greeter_config'>;
  'room-invitation': ServerRecord<'id' | 'channelId' | 'channelName' | 'inviterUsername'>;
  'room-invite-received': ServerRecord<'channelCode' | 'channelName' | 'inviterUsername'>;
  'room-invitation-response': ServerRecord<'invitedUsername' | 'accepted' | 'channelName'>;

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
  'renegotiate-webcam': ServerRecord<'code' | 'targetUserId'>;
  'renegotiate-screen': ServerRecord<'code' | 'targetUserId'>;
  'voice-users-update': ServerRecord<'channelCode' | 'users' | 'micOwnerId' | 'raisedHandQueue' | 'timestamp'>;
  'mic-owner-update': ServerRecord<'channelCode' | 'micOwnerId'>;
  'mic-locked': unknown;
  'mic-unlocked': unknown;

  'webcam-started': ServerRecord<'code' | 'channelCode' | 'userId'>;
  'webcam-stopped': ServerRecord<'code' | 'channelCode' | 'userId'>;
  'active-webcam-users': ServerRecord<'code' | 'channelCode' | 'users'>;
  'screen-share-started': ServerRecord<'code' | 'channelCode' | 'userId' | 'username' | 'hasAudio'>;
  'screen-share-stopped': ServerRecord<'code' | 'channelCode' | 'userId'>;
  'active-screen-sharers': ServerRecord<'code' | 'channelCode' | 'sharers'>;
  /** Stream-window signalling, routed by socket id; the server names the sending user. */
  'stream-window-request': ServerRecord<'code' | 'fromSocketId' | 'fromUserId' | 'kind'>;
  'stream-window-offer': ServerRecord<'code' | 'fromSocketId' | 'fromUserId' | 'offer'>;
  'stream-window-answer': ServerRecord<'code' | 'fromSocketId' | 'answer'>;
  'stream-window-ice': ServerRecord<'code' | 'fromSocketId' | 'candidate'>;
  'stream-window-closed': ServerRecord<'code' | 'fromSocketId' | 'fromUserId'>;
  'stream-window-unavailable': ServerRecord<'code'>;
  'webcam-viewers-update': ServerRecord<'channelCode' | 'cameraUserId' | 'viewers'>;
  'stream-viewers-update': ServerRecord<'channelCode' | 'streams'>;
  /** A track record with its room. */
  'music-shared': ServerRecord<'channelCode' | 'trackId' | 'userId' | 'username' | 'url' | 'title' | 'syncState'>;
  'music-queue-update': ServerRecord<'channelCode' | 'queue' | 'upNext'>;
  'music-stopped': ServerRecord<'channelCode'>;
  'music-control': ServerRecord<'channelCode' | 'action' | 'username' | 'syncState'>;
  'music-seek': ServerRecord<'channelCode' | 'syncState' | 'positionSeconds' | 'position' | 'username'>;
  'music-search-results': ServerRecord<'code' | 'results' | 'query' | 'offset'>;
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
  /** A gift to a room arrived, was refused for its price, or reached the room's owner. */
  'gift-room-color-sent': ServerRecord<'roomCode' | 'tier'>;
  'gift-room-crown-sent': ServerRecord<'roomCode' | 'tier'>;
  'gift-room-color-insufficient': ServerRecord<'tier' | 'need'>;
  'gift-room-crown-insufficient': ServerRecord<'tier' | 'need'>;
  /** A received gift, read field by field. */
  'gift-color-received': unknown;
  'gift-badge-received': unknown;
  'gift-crown-received': unknown;
  'gift-highlight-received': unknown;
  'gift-room-color-received': unknown;
  'gift-room-crown-received': unknown;
  'gift-color-insufficient': ServerRecord<'need' | 'have'>;
  'gift-badge-insufficient': ServerRecord<'need' | 'have'>;
  'gift-crown-insufficient': ServerRecord<'need' | 'have'>;
  'gift-highlight-insufficient': ServerRecord<'need' | 'have'>;
  /** A mic gift to play over a room, read field by field. */
  'mic-gift-fx': unknown;

  /** The key backup; one without both fields means there is none. */
  'encrypted-key-result': ServerRecord<'encryptedKey' | 'salt'>;
  'encrypted-key-stored': unknown;
  'public-key-published': unknown;
  'public-key-conflict': ServerRecord<'existing'>;
  'public-key-result': ServerRecord<'userId' | 'jwk'>;
  /** The key backup was replaced from another device. */
  'e2e-key-sync': unknown;

  /** Lists of { username }. */
  'whitelist-list': unknown;
  'gatekeeper-list': unknown;
  'gatekeeper-user-search-results': ServerRecord<'query' | 'users'>;

  /** Lists of subscription, payment and wallet records for staff. */
  'admin-subscriptions': unknown;
  'admin-gcash-payments': unknown;
  'admin-wallet-richlist': unknown;
  'admin-gcash-payment-submitted': unknown;
  'admin-gcash-payments-refresh': unknown;
  'trivia-loading': ServerRecord<'channelCode'>;
  'trivia-load-error': ServerRecord<'channelCode'>;
  /** The game's state record, read field by field. */
  'trivia-state': unknown;
  'trivia-active': ServerRecord<'channelCode' | 'active'>;
  'room-trivia-batches-updated': ServerRecord<'channelCode'>;
  'karaoke-search-results': ServerRecord<'code' | 'results' | 'query' | 'offset' | 'hasMore' | 'nextOffset'>;
  /** Name That Tune's state record, read field by field. */
  'ntt-state': unknown;
  'ntt-active': ServerRecord<'channelCode' | 'active' | 'gameMasterId'>;
  'ntt-round-win': ServerRecord<'channelCode' | 'scores' | 'continuous'>;
  /** The signed-in user's own roles, level and permissions, each field replacing its own. */
  'roles-updated': ServerRecord<'roles' | 'effectiveLevel' | 'permissions'>;
  'member-rooms-changed': ServerRecord<'userId' | 'rooms'>;
  /** An administrator's update notice or forced reload. */
  'force-update': ServerRecord<'updateType' | 'message' | 'autoRefresh' | 'countdownSecs'>;
  /** The user's stored preferences; `default_room_settings` is a JSON text. */
  preferences: ServerRecord<'default_room_settings'>;
  'fonts-updated': unknown;
  'gifts-updated': unknown;
  'emoji-categories-updated': unknown;
  'emoji-picks-updated': ServerRecord<'names'>;
  'emoji-updated': ServerRecord<'name' | 'size' | 'code' | 'added'>;
  'webhooks-list': ServerRecord<'webhooks'>;
  /** A list of bans. */
  'ban-list': unknown;
  /** A list of deleted accounts. */
  'deleted-users-list': unknown;
  'admin-username-availability': ServerRecord<'username' | 'available'>;
  'account-created': unknown;
  /** A text. */
  'admin-success': unknown;
  /** A text. */
  'admin-error': unknown;
  /** A notification item. */
  'notification:new': unknown;
  /** A list of notification items. */
  'notification:bulk': unknown;
  'notification:read': unknown;
  'notification:clear': unknown;
  'notification:count': unknown;

  'remote-control-request': ServerRecord<'requestId' | 'from' | 'code' | 'ttlMs'>;
  'remote-control-response': ServerRecord<'from' | 'accepted' | 'timedOut' | 'sessionId'>;
  'remote-offer': ServerRecord<'sessionId' | 'offer' | 'from'>;
  'remote-answer': ServerRecord<'sessionId' | 'answer'>;
  'remote-ice-candidate': ServerRecord<'sessionId' | 'candidate'>;
  'remote-control-end': ServerRecord<'sessionId'>;
}

type Code = { code: string };
/** A Name That Tune song as a request carries it. */
type NttSong = { videoId: string; title: string; channel: string; thumbnail: string };
/** A subscription gift to a user; the duration is "w1", "w2" or months. */
type UserGift = { targetUserId: number; tier: string; duration: string | number; channelCode: string | null; requestId: string };
type NoPayload = undefined;

/** Client to server; `undefined` for an event sent without a payload. */
export interface ClientEvents {
  /** Acknowledged while the connection is healthy. */
  'ping-check': NoPayload;
  'get-server-settings': NoPayload;
  'get-my-subscription': NoPayload;
  /** Paid sends carry the client's `requestId`: one per user action, the same on its retries. */
  'wallet-buy-subscription': { tier: string; subType: string; months: number; roomCode: string | null; requestId: string };
  'gift-room-color': { roomCode: string; tier: string; duration: number; channelCode: string | null; requestId: string };
  'gift-room-crown': { roomCode: string; tier: string; duration: number; channelCode: string | null; requestId: string };
  'set-badge-display': { badges: string[] };
  'gift-user-color': UserGift;
  'gift-user-badge': UserGift;
  'gift-user-crown': UserGift;
  'gift-user-highlight': UserGift;
  'mic-gift-send': { code: string; giftId: string; targetUserId: number; requestId: string };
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
  /** `silent`: an answer for a dialog, not for a profile card. */
  'get-user-profile': { userId: unknown; silent?: true };
  'admin-get-subscriptions': NoPayload;
  'admin-revoke-subscription': { userId: number; subType: string };
  'get-webhooks': NoPayload;
  'create-webhook': { name: string; channel_id: number };
  'toggle-webhook': { id: number };
  'delete-webhook': { id: number };
  'get-bans': NoPayload;
  'get-deleted-users': NoPayload;
  'admin-check-username': { username: string };
  'admin-create-account': { username: string; password: string; email: string; age: number | null };
  'admin-get-gcash-payments': NoPayload;
  'admin-approve-gcash-payment': { refCode: string };
  'admin-reject-gcash-payment': { refCode: string; notes: string };
  'admin-get-wallet-richlist': NoPayload;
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
  'block-user': { targetUserId: number };
  'ignore-user': { targetUserId: number };
  'send-friend-request': { targetUserId: unknown };
  'cancel-friend-request': { targetUserId: unknown };
  'friend-request-action': { requesterId: unknown; action: 'accept' | 'decline' };
  'remove-friend': { friendId: unknown };
  'search-users': { query: string };
  'rename-user': { username: string };
  'set-bio': { bio: string };
  'remove-display-name': NoPayload;
  'set-avatar': { url: string };
  'set-avatar-shape': { shape: string };

  'get-encrypted-key': NoPayload;
  'store-encrypted-key': { encryptedKey: string; salt: string };
  'publish-public-key': { jwk: JsonWebKey; force: boolean };
  'get-public-key': { userId: unknown };

  'get-messages': { code: string; after?: number; before?: unknown; limit?: number };
  /** `clientMsgId`: the local id of the pending bubble, which a server may return on its echo. */
  'send-message': { code: string; content: string; replyTo?: unknown; clientMsgId?: string; encrypted?: true };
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
  /** A call signal; the fields beyond these depend on its kind. */
  'dm-call-signal': { code: string; kind: string; callId: string | null; toSocketId: string | null; [field: string]: unknown };
  'dm-call-invite': { code: string; callId: string };
  'update-user-privacy-setting': { key: string; value: unknown };

  'join-channel': Code;
  'request-online-users': Code;
  'request-voice-users': Code;
  'leave-room-modal': Code;
  typing: Code;
  'lower-hand': Code;
  'room-set-user-restriction': { userId: number; channelCode: string; type: 'voice' | 'text' | 'camera'; disabled: boolean };
  'unraise-hand': { userId: number; code: string };
  'room-kick-user': { userId: number; channelCode: string; reason: string };
  'room-ban-user': { userId: number; channelCode: string; reason: string };
  /** Removing sends only `remove`. */
  'room-set-enforcer': { userId: number; channelCode: string; isSenior: boolean; remove: boolean } | { userId: number; channelCode: string; remove: true };
  'create-private-room': { name: string; targetUserId: unknown };
  'admin-rename-user': { userId: unknown; displayName: string };
  'admin-rename-username': { userId: unknown; newUsername: string; password: string };
  /** `currency` only from the balance editor. */
  'admin-add-wallet-currency': { userId: unknown; amount: number; note: string; currency?: 'coins' };
  'transfer-admin': { userId: unknown; password: string };
  'submit-report': { type: 'user' | 'room' | 'issue'; category: string; reason: string; targetUserId?: unknown; channelCode?: string };
  'get-room-options-data': { channelCode: string };
  'get-room-logs': { channelCode: string; offset?: number };
  'room-save-settings': Record<string, string | number>;
  'room-unban-user': { userId: number; channelCode: string };
  'unkick-user': { userId: number; channelCode: string };
  'room-disable-user': { userId: number; channelCode: string; remove: true } | { userId: number; channelCode: string; reason: string };
  'set-channel-topic': { code: string; topic: string };
  'update-channel-greeter-settings': { channelId: unknown; greeter_enabled: boolean; greeter_config: { segments: unknown[]; image_url: string | null } };
  'room-invite-friend': { targetUserId: number; channelCode: string };
  'respond-room-invitation': { invitationId: number; accept: boolean };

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
  'webcam-started': Code;
  'webcam-stopped': Code;
  'screen-share-started': { code: string; hasAudio: boolean };
  'screen-share-stopped': Code;
  'stream-window-request': { code: string; targetUserId: number; kind: 'cam' | 'screen' };
  'stream-window-offer': { code: string; toSocketId: string; offer: RTCSessionDescriptionInit };
  'stream-window-answer': { code: string; toSocketId: string; answer: RTCSessionDescriptionInit };
  'stream-window-ice': { code: string; toSocketId: string; candidate: RTCIceCandidateInit };
  'stream-window-closed': { code: string; toSocketId: string };
  'stream-watch': { code: string; sharerId: number };
  'stream-unwatch': { code: string; sharerId: number };
  'webcam-view-start': { code: string; cameraUserId: number };
  'webcam-view-stop': { code: string; cameraUserId: number };
  performance_update: {
    channelCode: string;
    userId: unknown;
    metrics: { ping: number; jitter: number; packetLoss: number; fps: number; lastUpdated: number };
  };

  'music-share': { code: string; url: string; title?: string };
  'music-search': { code: string; query: string; offset: number };
  'music-control': { code: string; action: 'play' | 'pause'; positionSeconds: number; durationSeconds: number } | { code: string; action: 'next' };
  'music-finished': { code: string; trackId: string; positionSeconds: number; durationSeconds: number; isSkip?: true };
  'music-stop': Code;
  'music-share-tracks': { code: string; tracks: Array<{ url: string; title: string }>; name: string };
  'dj-alternatives': { title: string; artist: string; exclude: string };

  'trivia-start': { code: string; categories: string[]; questionCount: number; winScore: number };
  'trivia-pause': Code;
  'trivia-resume': Code;
  'trivia-skip': Code;
  'trivia-end': Code;
  'trivia-get-state': Code;
  'karaoke-search': { query: string; offset: number; code: string; includeBlocked: true };
  'ntt-start': NttSong & { code: string; continuous: boolean; timeLimitEnabled: boolean; winScore: number; queue: NttSong[]; genres: string[] };
  'ntt-pause': Code;
  'ntt-resume': Code;
  'ntt-skip': Code;
  'ntt-end': Code;
  'ntt-reset-scores': Code;
  'ntt-get-state': Code;
  'ntt-set-win-score': { code: string; winScore: number };
  'ntt-toggle-continuous': { code: string; continuous: boolean };
  'ntt-toggle-time-limit': { code: string; timeLimitEnabled: boolean };
  'ntt-play-song': NttSong & { code: string };
  'ntt-queue-song': NttSong & { code: string };
  'ntt-dequeue-song': { code: string; index: number };
  'ntt-manual-approve': { code: string; userId: number; username: string };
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
  'remote-control-request': { code: string; targetUserId: unknown };
  'remote-control-response': { requestId: unknown; accepted: boolean };
  'remote-offer': { sessionId: unknown; offer: unknown };
  'remote-answer': { sessionId: unknown; answer: unknown };
  'remote-ice-candidate': { sessionId: unknown; candidate: unknown };
  'remote-control-end': { sessionId: unknown };
}

/** A role as the role manager saves it. */
export interface RoleFields {
  name: string;
  level: number;
  color: string;
  autoAssign: boolean;
  permissions: string[];
}

/** The requests the server answers by acknowledgement, with the answer where fields of it are read. */
export interface AckAnswers {
  'mic-gift-send': AckAnswer;
  'ping-check': AckAnswer;
  'get-notifications': AckAnswer;
  'self-delete-account': AckAnswer;
  'edit-message': AckAnswer;
  'get-active-announcements': AckAnswer & { announcements?: unknown };
  'post-announcement': AckAnswer;
  'rescind-announcement': AckAnswer;
  'dm-buzz': AckAnswer;
  'dm-call-invite': AckAnswer;
  'leave-room-modal': AckAnswer;
  'mic-claim-ownership': AckAnswer;
  'raise-hand': AckAnswer;
  'lower-hand': AckAnswer;
  jump_activate: AckAnswer;
  jump_deactivate: AckAnswer;
  jump_release_mic: AckAnswer;
  'update-server-setting': AckAnswer;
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
  'update-channel-greeter-settings': AckAnswer;
  'dj-alternatives': AckAnswer & { results?: unknown };
  'remote-control-request': AckAnswer;
  'admin-rename-username': AckAnswer & { username?: unknown; displayName?: unknown };
  'admin-add-wallet-currency': AckAnswer & { qnBalance?: unknown };
  'transfer-admin': AckAnswer;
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
