// Cameras and screen shares in a room's voice, the stream windows that show them, and who watches.
import { entriesOr, fields, filledText, maybe, objectOf, oneOf, text, userId, type Decoded, type DecodedEvents } from './decode-rules';
import type { Code } from './payload-types';
import { inRoom } from './voice-events';

/** A member who streams or watches: a record whose `id` reads as a user id, as a number. */
const person = fields({ id: userId });
export type StreamPerson = Decoded<typeof person> & { username?: unknown; [field: string]: unknown };
const people = entriesOr(person);

/** A screen sharer, with the name its controls show when it has one. */
const sharer = fields({ id: userId, username: maybe(filledText) });

/** The viewers of one member's screen. */
const screenViewers = fields({ sharerId: userId, viewers: people });

/**
 * Server to client, decoded where they arrive. The room's events name their room and the member
 * they concern; the stream-window signalling names the socket it comes from, and the server
 * names the sending user, which the window checks itself.
 */
export const streamDecoders = {
  'webcam-started': inRoom({ userId }),
  'webcam-stopped': inRoom({ userId }),
  'active-webcam-users': inRoom({ users: people }),
  'screen-share-started': inRoom({ userId, username: maybe(filledText) }),
  'screen-share-stopped': inRoom({ userId }),
  'active-screen-sharers': inRoom({ sharers: entriesOr(sharer) }),
  'renegotiate-webcam': inRoom({ targetUserId: userId }),
  'renegotiate-screen': inRoom({ targetUserId: userId }),
  'stream-window-request': inRoom({ fromSocketId: filledText, kind: oneOf('cam', 'screen') }),
  'stream-window-offer': inRoom({ fromSocketId: filledText, fromUserId: maybe(userId), offer: objectOf<RTCSessionDescriptionInit>() }),
  'stream-window-answer': inRoom({ fromSocketId: filledText, answer: objectOf<RTCSessionDescriptionInit>() }),
  'stream-window-ice': inRoom({ fromSocketId: filledText, candidate: objectOf<RTCIceCandidateInit>() }),
  /** Before its offer a window knows the sharer by user, after it by socket: either may be there. */
  'stream-window-closed': inRoom({ fromSocketId: maybe(filledText), fromUserId: maybe(userId) }),
  'stream-window-unavailable': inRoom({}),
  /** Told to the member whose camera it is; a room given as no text leaves the camera's room to find. */
  'webcam-viewers-update': fields({ channelCode: maybe(text), cameraUserId: userId, viewers: people }),
  'stream-viewers-update': fields({ channelCode: filledText, streams: entriesOr(screenViewers) }),
};

/** Server to client. */
export interface StreamServerEvents extends DecodedEvents<typeof streamDecoders> {}

/** Client to server. */
export interface StreamClientEvents {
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
}
