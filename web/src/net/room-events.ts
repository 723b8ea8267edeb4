// Rooms: the channel list, joining and leaving, who is in a room, room moderation, settings and
// invitations.
import { anything, fields, filledText, nothing, objectOf, text, type DecodedEvents, type Decoder } from './decode-rules';
import type { AckAnswer, Code, NoPayload, ServerRecord } from './payload-types';
import type { Channel } from './records';

/** A channel record: one without a text code names no room. */
const channel: Decoder<Channel> = (value, at = 'payload') => {
  const record = objectOf<Channel>()(value, at);
  text(record.code, `${at}.code`);
  return record;
};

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
};

/** Server to client. */
export interface RoomServerEvents extends DecodedEvents<typeof roomDecoders> {
  /** An array of channels; anything else counts as empty. */
  'channels-list': unknown;
  'channel-renamed': ServerRecord<'code' | 'name'>;
  /** The code itself, or an object naming it. */
  'channel-deleted': string | ServerRecord<'code' | 'channelCode'>;
  'channel-topic-changed': ServerRecord<'code' | 'topic'>;
  'room-favorited': ServerRecord<'channelId'>;
  'room-unfavorited': ServerRecord<'channelId'>;
  'channel-joined': ServerRecord<'code' | 'id' | 'name'>;
  'room-modal-online-users': ServerRecord<'channelCode' | 'users'>;
  'room-join-limit-reached': ServerRecord<'channelCode' | 'channelName' | 'subTier' | 'roomLimit' | 'currentRooms'>;
  'room:user_banned': ServerRecord<'channelCode' | 'userId' | 'reason'>;
  'room:user_kicked': ServerRecord<'channelCode' | 'userId' | 'reason'>;
  'room:invisible-blocked': ServerRecord<'channelCode' | 'self'>;
  'room:settings_updated': ServerRecord<'channelCode' | 'settings'>;
  'room:user_disabled': ServerRecord<'channelCode' | 'userId' | 'disabledList'>;
  'room:user_enabled': ServerRecord<'channelCode' | 'userId' | 'disabledList'>;
  'room-options-data': ServerRecord<'channelCode' | 'settings' | 'disabled' | 'bans' | 'kicks'>;
  'room-logs-data': ServerRecord<'channelCode' | 'logs' | 'offset' | 'hasMore'>;
  'channel-greeter-settings-updated': ServerRecord<'channelId' | 'greeter_enabled' | 'greeter_config'>;
  'room-invitation': ServerRecord<'id' | 'channelId' | 'channelName' | 'inviterUsername'>;
  'room-invite-received': ServerRecord<'channelCode' | 'channelName' | 'inviterUsername'>;
  'room-invitation-response': ServerRecord<'invitedUsername' | 'accepted' | 'channelName'>;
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
