// A server event's payload checked once, where it arrives: decoded to its type by the event's
// decoder, or dropped with one log line. Events without a decoder pass as they came.
import { PayloadError } from './decode-rules';
import { SERVER_EVENT_DECODERS, type ServerEvent, type ServerEvents } from './socket-events';

export const DROPPED: unique symbol = Symbol('dropped');

export function decodeServerEvent<E extends ServerEvent>(event: E, payload: unknown): ServerEvents[E] | typeof DROPPED {
  const decoder = (SERVER_EVENT_DECODERS as Partial<Record<ServerEvent, (value: unknown) => unknown>>)[event];
  if (!decoder) return payload as ServerEvents[E];
  try {
    return decoder(payload) as ServerEvents[E];
  } catch (err) {
    if (!(err instanceof PayloadError)) throw err;
    console.warn(`[socket] dropped "${event}": ${err.message}`);
    return DROPPED;
  }
}
