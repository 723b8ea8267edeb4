// A request that needs an answer: the Socket.IO acknowledgement, waited for at most 8 s. The
// promise never rejects, so every caller handles one shape.
import type { Clock } from '../util/clock';
import type { RealtimeSocket } from './socket-types';

const ACK_TIMEOUT_MS = 8000;
export const NOT_CONNECTED = 'Not connected to the server.';
export const NO_RESPONSE = 'No response from server';

export interface AckAnswer {
  success?: boolean;
  ok?: boolean;
  error?: string;
  [field: string]: unknown;
}

/**
 * An object answer as it is; null is a failure without a text (callers show their own); any
 * other answer is a success.
 */
export function ackAnswer(answer: unknown): AckAnswer {
  if (answer === null) return { success: false };
  if (typeof answer === 'object') return answer as AckAnswer;
  return { success: true };
}

export function emitAck(
  socket: RealtimeSocket | null,
  clock: Clock,
  event: string,
  payload?: unknown,
  timeoutMs: number = ACK_TIMEOUT_MS,
): Promise<AckAnswer> {
  if (!socket || !socket.connected) return Promise.resolve({ success: false, error: NOT_CONNECTED });
  return new Promise((resolve) => {
    let settled = false;
    const timer = clock.setTimeout(() => {
      if (settled) return;
      settled = true;
      resolve({ success: false, error: NO_RESPONSE });
    }, timeoutMs);
    const onAnswer = (answer: unknown): void => {
      if (settled) return;
      settled = true;
      clock.clearTimeout(timer);
      resolve(ackAnswer(answer));
    };
    try {
      if (payload === undefined) socket.emit(event, onAnswer);
      else socket.emit(event, payload, onAnswer);
    } catch (err) {
      console.warn(`[socket] ${event} could not be sent`, err);
    }
  });
}
