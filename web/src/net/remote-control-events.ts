// Remote control of a member's screen: the request, its answer and the session's signalling.
import type { AckAnswer, ServerRecord } from './payload-types';

/** Server to client. */
export interface RemoteControlServerEvents {
  'remote-control-request': ServerRecord<'requestId' | 'from' | 'code' | 'ttlMs'>;
  'remote-control-response': ServerRecord<'from' | 'accepted' | 'timedOut' | 'sessionId'>;
  'remote-offer': ServerRecord<'sessionId' | 'offer' | 'from'>;
  'remote-answer': ServerRecord<'sessionId' | 'answer'>;
  'remote-ice-candidate': ServerRecord<'sessionId' | 'candidate'>;
  'remote-control-end': ServerRecord<'sessionId'>;
}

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
