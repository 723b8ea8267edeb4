// Voice rooms: who is in voice and speaks, the microphone, raised hands and the signalling.
import {
  entriesOr, fields, figure, filledText, maybe, nothing, objectOf, PayloadError, userId, type Decoded, type DecodedEvents, type Decoder, type FieldsOf, type Shape,
} from './decode-rules';
import type { AckAnswer, Code } from './payload-types';
import type { User } from './records';

/**
 * An event of one room's voice names the room by `code` or `channelCode`, as the room's socket
 * view matches it; one that names neither concerns no room.
 */
export function inRoom<S extends Shape>(shape: S): Decoder<FieldsOf<S> & { code?: string; channelCode?: string }> {
  const read = fields({ ...shape, code: maybe(filledText), channelCode: maybe(filledText) });
  return (value, at = 'payload') => {
    const out = read(value, at);
    if (out.code === undefined && out.channelCode === undefined) throw new PayloadError(`${at} names no room`);
    return out;
  };
}

/** A member in voice: a record whose `id` reads as a user id, as a number. */
const member = fields({ id: userId });
export type VoiceMember = User & Decoded<typeof member>;
const members = entriesOr(member) as Decoder<VoiceMember[]>;

/** A raised hand of the queue, its user id as a number; its other fields stay for the panel. */
const hand = fields({ userId });
export type RaisedHand = Decoded<typeof hand> & { [field: string]: unknown };
const hands = entriesOr(hand) as Decoder<RaisedHand[]>;

/** The microphone's owner: a user id, or null for a free microphone (or one named unreadably). */
const owner: Decoder<number | null> = (value) => maybe(userId)(value) ?? null;

/** A queue stamp: a finite number, else none. */
const stamp: Decoder<number | undefined> = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

/** A bitrate in kbit/s, 0 (no cap) when absent or unreadable. */
const kbps: Decoder<number> = (value) => figure(value) ?? 0;

/** Only `true` is true. */
const truth: Decoder<boolean> = (value) => value === true;

/** Speaking flags by user id: keys that are no user id are left out, and what is no object holds none. */
const speakingStates: Decoder<Map<number, boolean>> = (value) => {
  const states = new Map<number, boolean>();
  if (!value || typeof value !== 'object' || Array.isArray(value)) return states;
  const id = maybe(userId);
  for (const [key, speaking] of Object.entries(value)) {
    const n = id(key);
    if (n !== undefined) states.set(n, speaking === true);
  }
  return states;
};

/**
 * Server to client, decoded where they arrive. The room's voice events come on its socket view;
 * the roster events reach every window of the page and name their room by `channelCode`.
 */
export const voiceDecoders = {
  'voice-existing-users': inRoom({ users: members, micOwnerId: owner, voiceBitrate: kbps }),
  /** A join without a readable user still has the audio checked, as every join does. */
  'voice-user-joined': inRoom({ user: maybe(member) as Decoder<VoiceMember | undefined> }),
  'voice-user-left': inRoom({ user: member as Decoder<VoiceMember> }),
  'voice-speaking-update': inRoom({ userId, speaking: truth }),
  'voice-speaking-states': inRoom({ states: speakingStates }),
  'mic-owner-change': inRoom({ micOwnerId: owner }),
  'mic-owner-changed': inRoom({ newOwner: owner }),
  'mic-ownership-released': inRoom({}),
  'hand-raised': inRoom({ userId }),
  'hand-lowered': inRoom({ userId }),
  /** Room-scoped on the room's socket view, page-wide by `channelCode`; the page-wide one needs its stamp. */
  'raised-hands-update': inRoom({ queue: hands, timestamp: stamp }),
  'voice-bitrate-updated': inRoom({ bitrate: kbps }),
  'renegotiate-audio': inRoom({ targetUserId: userId }),
  /** A queue that is no list leaves the roster's queue as it was. */
  'voice-users-update': fields({
    channelCode: filledText, users: members, micOwnerId: owner, raisedHandQueue: (value: unknown) => (Array.isArray(value) ? hands(value) : undefined), timestamp: stamp,
  }),
  'mic-owner-update': fields({ channelCode: filledText, micOwnerId: owner }),
  /** A member's signalling: who sent it, and a description or candidate the connection checks. */
  'voice-offer': inRoom({ from: member as Decoder<VoiceMember>, offer: objectOf<RTCSessionDescriptionInit>() }),
  'voice-answer': inRoom({ from: member as Decoder<VoiceMember>, answer: objectOf<RTCSessionDescriptionInit>() }),
  'voice-ice-candidate': inRoom({ from: member as Decoder<VoiceMember>, candidate: objectOf<RTCIceCandidateInit>() }),
  /** Signals to redraw the voice panels; what came with them is not read. */
  'mic-locked': nothing,
  'mic-unlocked': nothing,
};

/** Server to client. */
export interface VoiceServerEvents extends DecodedEvents<typeof voiceDecoders> {
  'jump-state-updated': { channelCode?: unknown; code?: unknown; jumpUsers?: unknown[] } | null | undefined;
}

/** Client to server. */
export interface VoiceClientEvents {
  'request-voice-users': Code;
  'lower-hand': Code;
  'unraise-hand': { userId: number; code: string };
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

/** The requests answered by acknowledgement. */
export interface VoiceAckAnswers {
  'mic-claim-ownership': AckAnswer;
  'raise-hand': AckAnswer;
  'lower-hand': AckAnswer;
  jump_activate: AckAnswer;
  jump_deactivate: AckAnswer;
  jump_release_mic: AckAnswer;
}
