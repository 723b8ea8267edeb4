// A request that needs an answer: the Socket.IO acknowledgement, waited for at most 8 s. The
// promise never rejects, so every caller handles one shape.
import type { Clock } from '../util/clock';
import type { AckAnswer, AckAnswerOf, AckEvent, ClientEvents } from './socket-events';
import type { LibrarySocket, RealtimeSocket } from './socket-types';

const ACK_TIMEOUT_MS = 8000;
export const NOT_CONNECTED = 'Not connected to the server.';
export const NO_RESPONSE = 'No response from server';

/**
 * An object answer as it is; null is a failure without a text (callers show their own); any
 * other answer is a success.
 */
export function ackAnswer(answer: unknown): AckAnswer {
  if (answer === null) return { success: false };
  if (typeof answer === 'object') return answer as AckAnswer;
  return { success: true };
}

/** Only an object answer as it is; anything else (an empty acknowledgement too) is a failure. */
export function objectAnswer(answer: unknown): AckAnswer {
  return answer !== null && typeof answer === 'object' ? (answer as AckAnswer) : { success: false };
}

/**
 * Sends `event` and settles with its answer; an event without a payload takes `undefined`.
 * `strict` is for requests whose answer is always an object: any other answer fails.
 */
export function emitAck<E extends AckEvent>(
  socket: RealtimeSocket | null,
  clock: Clock,
  event: E,
  payload: ClientEvents[E],
  timeoutMs: number | null = ACK_TIMEOUT_MS,
  strict = false,
): Promise<AckAnswerOf<E>> {
  // Each request's answer type only names fields of an AckAnswer that the caller reads.
  return request(socket, clock, event, payload, timeoutMs, strict ? objectAnswer : ackAnswer) as Promise<AckAnswerOf<E>>;
}

/** `timeoutMs` null waits for the answer however late it comes. */
function request(socket: LibrarySocket | null, clock: Clock, event: string, payload: unknown, timeoutMs: number | null, shape: (answer: unknown) => AckAnswer): Promise<AckAnswer> {
  if (!socket || !socket.connected) return Promise.resolve({ success: false, error: NOT_CONNECTED });
  return new Promise((resolve) => {
    let settled = false;
    const timer = timeoutMs === null ? null : clock.setTimeout(() => {
      if (settled) return;
      settled = true;
      resolve({ success: false, error: NO_RESPONSE });
    }, timeoutMs);
    const onAnswer = (answer: unknown): void => {
      if (settled) return;
      settled = true;
      if (timer !== null) clock.clearTimeout(timer);
      resolve(shape(answer));
    };
    try {
      if (payload === undefined) socket.emit(event, onAnswer);
      else socket.emit(event, payload, onAnswer);
    } catch (err) {
      console.warn(`[socket] ${event} could not be sent`, err);
    }
  });
}
