// A view of the window's socket for one room: its handlers see only events of that room.
import type { RealtimeSocket, SocketHandler } from './socket-types';

/** Events that are never room-scoped and reach a room's handlers as they are. */
const UNSCOPED = new Set(['error-msg', 'ping-check', 'disconnect']);

export class RoomSocket {
  readonly _wrappedHandlers: Array<{ event: string; wrapper: SocketHandler }> = [];

  constructor(readonly socket: RealtimeSocket, readonly _channelCode: string) {}

  get connected(): boolean {
    return this.socket.connected;
  }

  on(event: string, handler: SocketHandler): void {
    const wrapper: SocketHandler = UNSCOPED.has(event)
      ? handler
      : (payload: unknown, ...rest: unknown[]) => {
        if (!payload || typeof payload !== 'object') return;
        const { channelCode, code } = payload as { channelCode?: unknown; code?: unknown };
        if (channelCode === this._channelCode || code === this._channelCode) handler(payload, ...rest);
      };
    this.socket.on(event, wrapper);
    this._wrappedHandlers.push({ event, wrapper });
  }

  emit(event: string, payload?: unknown, ack?: unknown): void {
    if (typeof payload === 'function') this.socket.emit(event, payload);
    else if (ack !== undefined) this.socket.emit(event, payload, ack);
    else this.socket.emit(event, payload);
  }

  cleanup(): void {
    for (const { event, wrapper } of this._wrappedHandlers.splice(0)) this.socket.off(event, wrapper);
  }
}
