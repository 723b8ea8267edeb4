// Remote control of a member's screen: the request, its answer and the session's signalling.
import { anything, fields, key, maybe, objectOf, present, text, type DecodedEvents } from './decode-rules';
import type { AckAnswer } from './payload-types';

/** The member a remote-control event comes from. */
export interface RemotePeer {
  id?: unknown;
  username?: unknown;
}

const peer = maybe(objectOf<RemotePeer>());

/**
 * Server to client, decoded where they arrive. The signalling names its session by a key, as
 * the session was given, and carries its description or candidate as an object: one without
 * either matches no session.
 */
export const remoteControlDecoders = {
  /** A request names its id and who asks. */
  'remote-control-request': fields({ requestId: present, from: objectOf<RemotePeer>(), code: maybe(text), ttlMs: anything }),
  /** Every answer ends the pending request: what is missing reads as declined, or as not started. */
  'remote-control-response': fields({ from: peer, accepted: anything, timedOut: anything, sessionId: maybe(key) }),
  'remote-offer': fields({ sessionId: key, offer: objectOf<RTCSessionDescriptionInit>(), from: peer }),
  'remote-answer': fields({ sessionId: key, answer: objectOf<RTCSessionDescriptionInit>() }),
  'remote-ice-candidate': fields({ sessionId: key, candidate: objectOf<RTCIceCandidateInit>() }),
  'remote-control-end': fields({ sessionId: key }),
};

/** Server to client. */
export interface RemoteControlServerEvents extends DecodedEvents<typeof remoteControlDecoders> {}

/** Client to server. */
export interface RemoteControlClientEvents {
  'remote-control-request': { code: string; targetUserId: unknown };
  'remote-control-response': { requestId: unknown; accepted: boolean };
  'remote-offer': { sessionId: unknown; offer: unknown };
  'remote-answer': { sessionId: unknown; answer: unknown };
  'remote-ice-candidate': { sessionId: unknown; candidate: unknown };
  'remote-control-end': { sessionId: unknown };
}

/** The requests answered by acknowledgement. */
export interface RemoteControlAckAnswers {
  'remote-control-request': AckAnswer;
}
