// A view of the window's socket for one room: its handlers see only events of that room.
import type { BareEvent, ClientEvents, PayloadEvent, RawServerHandler, ServerEvent } from './socket-events';
import type { AckCallback, LibrarySocket, RealtimeSocket, SocketHandler } from './socket-types';

/** Events that are never room-scoped and reach a room's handlers as they are. */
const UNSCOPED: ReadonlySet<string> = new Set(['error-msg', 'ping-check', 'disconnect']);

export class RoomSocket {
  readonly _wrappedHandlers: Array<{ event: string; wrapper: SocketHandler }> = [];
  private readonly raw: LibrarySocket;

  constructor(readonly socket: RealtimeSocket, readonly _channelCode: string) {
    this.raw = socket;
  }

  get connected(): boolean {
    return this.socket.connected;
  }

  on<E extends ServerEvent>(event: E, handler: RawServerHandler<E>): void {
    const wrapper: SocketHandler = UNSCOPED.has(event)
      ? handler
      : (payload: unknown, ...rest: unknown[]) => {
        if (!payload || typeof payload !== 'object') return;
        const { channelCode, code } = payload as { channelCode?: unknown; code?: unknown };
        if (channelCode === this._channelCode || code === this._channelCode) (handler as SocketHandler)(payload, ...rest);
      };
    this.raw.on(event, wrapper);
    this._wrappedHandlers.push({ event, wrapper });
  }

  emit<E extends PayloadEvent>(event: E, payload: ClientEvents[E], ack?: AckCallback): void;
  emit(event: BareEvent, ack?: AckCallback): void;
  emit(event: string, payload?: unknown, ack?: unknown): void {
    if (typeof payload === 'function') this.raw.emit(event, payload);
    else if (ack !== undefined) this.raw.emit(event, payload, ack);
    else this.raw.emit(event, payload);
  }

  cleanup(): void {
    for (const { event, wrapper } of this._wrappedHandlers.splice(0)) this.raw.off(event, wrapper);
  }
}
