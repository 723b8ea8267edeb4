// Rooms: the channel list, joining and leaving, who is in a room, room moderation, settings and
// invitations.
import {
  anything, fields, figure, filledText, flag, key, listOr, maybe, nothing, objectOf, objectsOr, text, type DecodedEvents, type Decoder,
} from './decode-rules';
import type { AckAnswer, Code, NoPayload, ServerRecord } from './payload-types';
import type { Channel } from './records';

/** A channel record: one without a text code names no room. */
const channel: Decoder<Channel> = (value, at = 'payload') => {
  const record = objectOf<Channel>()(value, at);
  text(record.code, `${at}.code`);
  return record;
};

/** The channel list: entries without a text code are left out, and what is no list is empty. */
const channelsOr: Decoder<Channel[]> = (value) =>
  objectsOr<Channel>()(value).filter((entry) => typeof entry.code === 'string');

/** A text, or empty when it is none. */
const textOr: Decoder<string> = (value) => (typeof value === 'string' ? value : '');

/** A record of fields read by their reader (room switches, a greeter): what is no object is none. */
const recordOr: Decoder<Record<string, unknown> | undefined> = (value) =>
  (value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : undefined);

/** A list as it came, or none when it is no list: a payload without one leaves what is shown. */
const listIfAny: Decoder<unknown[] | undefined> = (value) => (Array.isArray(value) ? (value as unknown[]) : undefined);

/** The room limit refusal: the rooms the user is in, those without a record left out. */
const limitRefusal = fields({
  channelCode: filledText,
  channelName: textOr,
  subTier: (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null),
  roomLimit: anything,
  currentRooms: (value: unknown): Array<{ code: string; name: string }> =>
    objectsOr<{ code?: unknown; name?: unknown }>()(value).map((room) => ({ code: textOr(room.code), name: textOr(room.name) })),
});
export type LimitRefusal = ReturnType<typeof limitRefusal>;

/** A user id that may be left out (null counts as left out); one of another type names no one, so it is dropped. */
const optionalId: Decoder<string | number | undefined> = (value, at = 'payload') => (value === undefined || value === null ? undefined : key(value, at));

/** A user removed from a room: without a user id it is the one who receives it. */
const removal = fields({ channelCode: filledText, userId: optionalId, reason: anything });

/** A user disabled or enabled in a room, with the room's new list when the server sends it. */
const restriction = fields({ channelCode: filledText, userId: maybe(key), disabledList: listIfAny });

/** Users online by room code: counts that are no numbers are left out, and what is no object holds none. */
const roomCounts: Decoder<Map<string, number>> = (value) => {
  const counts = new Map<string, number>();
  if (!value || typeof value !== 'object' || Array.isArray(value)) return counts;
  for (const [code, count] of Object.entries(value)) {
    const n = Number(count);
    if (count !== null && count !== '' && Number.isFinite(n)) counts.set(code, n);
  }
  return counts;
};

/** Server to client, decoded where they arrive: each names its room, and one that names none concerns no room. */
export const roomDecoders = {
  'channel-avatar-changed': fields({ code: filledText, avatar: anything }),
  'online-users': fields({ channelCode: filledText, users: anything }),
  'room:sub_updated': fields({
    channelCode: filledText, owner_sub_color: anything, owner_sub_tier: anything, owner_crown_color: anything, owner_crown_tier: anything,
  }),
  'room:enforcer-updated': fields({ channelCode: filledText, enforcers: anything, seniorEnforcers: anything }),
  'room:user-restriction-updated': fields({ channelCode: filledText, userId: anything, type: anything, disabled: anything }),
  'user-typing': fields({ channelCode: filledText, username: anything }),
  /** The user is a member of the new room. */
  'channel-created': channel,
  'channel-user-counts': roomCounts,
  /** The channel list changed: a fresh list is asked for, whatever came with the signal. */
  'temp-channel-created': nothing,
  'channel-code-rotated': nothing,
  'channels-list': channelsOr,
  /** The list refreshes on any rename or new topic, so none is dropped; a window takes one that names its room. */
  'channel-renamed': fields({ code: maybe(filledText), name: maybe(text) }),
  'channel-topic-changed': fields({ code: maybe(filledText), topic: textOr }),
  /** A mark on no room marks none. */
  'room-favorited': fields({ channelId: key }),
  'room-unfavorited': fields({ channelId: key }),
  /** The answers that end an entry wait, matched by their room. */
  'channel-joined': fields({ code: filledText }),
  'room-modal-online-users': fields({ channelCode: filledText, users: listOr<unknown>() }),
  'room-join-limit-reached': limitRefusal,
  'room:user_banned': removal,
  'room:user_kicked': removal,
  'room:invisible-blocked': fields({ channelCode: filledText, self: maybe(flag) }),
  /** Switches that are no record change nothing. */
  'room:settings_updated': fields({ channelCode: filledText, settings: objectOf<Record<string, unknown>>() }),
  'room:user_disabled': restriction,
  'room:user_enabled': restriction,
  /** Room Options: each list or the switches only when sent, so an update leaves the others shown. */
  'room-options-data': fields({ channelCode: filledText, settings: recordOr, disabled: listIfAny, bans: listIfAny, kicks: listIfAny }),
  'room-logs-data': fields({ channelCode: text, logs: listOr<unknown>(), offset: figure, hasMore: maybe(flag) }),
  /** A greeter for no room is dropped; a config that is no record is none. */
  'channel-greeter-settings-updated': fields({ channelId: key, greeter_enabled: maybe(flag), greeter_config: recordOr }),
  /** An invitation is opened only with its id, a ping only with its room. */
  'room-invitation': fields({ id: key, channelId: maybe(key), channelName: maybe(text), inviterUsername: maybe(text) }),
  'room-invite-received': fields({ channelCode: filledText, channelName: maybe(text), inviterUsername: maybe(text) }),
  /** Always told: who and which room default when unreadable. */
  'room-invitation-response': fields({ invitedUsername: maybe(text), accepted: maybe(flag), channelName: maybe(text) }),
};

/** Server to client. */
export interface RoomServerEvents extends DecodedEvents<typeof roomDecoders> {
  /** The code itself, or an object naming it. */
  'channel-deleted': string | ServerRecord<'code' | 'channelCode'>;
}

/** Client to server. */
export interface RoomClientEvents {
  'get-channels': NoPayload;
  'get-welcome-room-counts': NoPayload;
  'create-channel': { name: string; isPrivate: boolean; roomCategory: string };
  'rename-channel': { code: string; name: string };
  'toggle-channel-private': Code;
  'delete-channel': Code;
  'favorite-room': { channelId: unknown };
  'unfavorite-room': { channelId: unknown };
  'join-channel': Code;
  'request-online-users': Code;
  'leave-room-modal': Code;
  typing: Code;
  'room-set-user-restriction': { userId: number; channelCode: string; type: 'voice' | 'text' | 'camera'; disabled: boolean };
  'room-kick-user': { userId: number; channelCode: string; reason: string };
  'room-ban-user': { userId: number; channelCode: string; reason: string };
  /** Removing sends only `remove`. */
  'room-set-enforcer': { userId: number; channelCode: string; isSenior: boolean; remove: boolean } | { userId: number; channelCode: string; remove: true };
  'create-private-room': { name: string; targetUserId: unknown };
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
}

/** The requests answered by acknowledgement. */
export interface RoomAckAnswers {
  'leave-room-modal': AckAnswer;
  'update-channel-greeter-settings': AckAnswer;
}
