// A view of the window's socket port for one room: its handlers see only events of that room.
import type { AckAnswerOf, AckEvent, ClientEvents, EmitArgs, PayloadEvent, ServerEvent, ServerHandler } from './socket-events';
import type { SocketPort } from './socket-port';

/** Events that are never room-scoped and reach a room's handlers as they are. */
const UNSCOPED: ReadonlySet<string> = new Set(['error-msg', 'ping-check']);

export class RoomSocket {
  /** What this view registered, each with its disposer. */
  readonly _wrappedHandlers: Array<{ event: ServerEvent; stop: () => void }> = [];

  constructor(private readonly port: SocketPort, readonly _channelCode: string) {}

  get connected(): boolean {
    return this.port.connected();
  }

  on<E extends ServerEvent>(event: E, handler: ServerHandler<E>): void {
    const scoped: ServerHandler<E> = UNSCOPED.has(event)
      ? handler
      : (payload) => {
        if (!payload || typeof payload !== 'object') return;
        const { channelCode, code } = payload as { channelCode?: unknown; code?: unknown };
        if (channelCode === this._channelCode || code === this._channelCode) handler(payload);
      };
    this._wrappedHandlers.push({ event, stop: this.port.on(event, scoped) });
  }

  emit<E extends PayloadEvent>(event: E, payload: ClientEvents[E]): void {
    (this.port.emit as (event: E, ...payload: EmitArgs<E>) => void)(event, ...([payload] as EmitArgs<E>));
  }

  /** An acknowledged request; `timeoutMs` null waits for the answer however late it comes. */
  request<E extends AckEvent>(event: E, payload: ClientEvents[E], timeoutMs?: number | null): Promise<AckAnswerOf<E>> {
    return this.port.request(event, payload, { timeoutMs });
  }

  /** Removes every handler this view registered. */
  cleanup(): void {
    for (const { stop } of this._wrappedHandlers.splice(0)) stop();
  }
}
