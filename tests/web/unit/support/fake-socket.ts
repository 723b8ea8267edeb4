// A stand-in for a Socket.IO client socket: records what the client emits and lets a test fire
// the library's events.
import type { LibrarySocket, SocketHandler, SocketManager, SocketOptions } from '../../../../web/src/net/socket-types.ts';
import { emitAck } from '../../../../web/src/net/emit-ack.ts';
import { decodeServerEvent, DROPPED } from '../../../../web/src/net/server-event-decode.ts';
import type { SocketPort } from '../../../../web/src/net/socket-port.ts';
import type { Clock } from '../../../../web/src/util/clock.ts';

class Emitter {
  readonly handlers = new Map<string, Set<SocketHandler>>();

  on(event: string, handler: SocketHandler): this {
    if (!this.handlers.has(event)) this.handlers.set(event, new Set());
    this.handlers.get(event)!.add(handler);
    return this;
  }

  off(event: string, handler?: SocketHandler): this {
    if (handler) this.handlers.get(event)?.delete(handler);
    else this.handlers.delete(event);
    return this;
  }

  fire(event: string, ...args: unknown[]): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(...args);
  }

  count(): number {
    let n = 0;
    for (const set of this.handlers.values()) n += set.size;
    return n;
  }
}

export class FakeSocket extends Emitter implements LibrarySocket {
  connected = false;
  auth: unknown;
  readonly io: SocketManager & Emitter = new Emitter() as SocketManager & Emitter;
  /** What the client emitted, acknowledgement callbacks included. */
  readonly sent: unknown[][] = [];
  connectCalls = 0;
  disconnectCalls = 0;

  constructor(readonly url: string, readonly options: SocketOptions) {
    super();
    this.auth = options.auth;
  }

  emit(event: string, ...args: unknown[]): this {
    this.sent.push([event, ...args]);
    return this;
  }

  /** The events emitted, without their acknowledgements. */
  events(): string[] {
    return this.sent.map(([event]) => event as string);
  }

  /** The acknowledgement of the last emit of `event`. */
  ack(event: string): (answer?: unknown) => void {
    const entry = [...this.sent].reverse().find(([name]) => name === event);
    const callback = entry?.at(-1);
    if (typeof callback !== 'function') throw new Error(`no acknowledgement for ${event}`);
    return callback as (answer?: unknown) => void;
  }

  connect(): this {
    this.connectCalls++;
    return this;
  }

  disconnect(): this {
    this.disconnectCalls++;
    this.connected = false;
    return this;
  }

  /** The server accepted the connection. */
  up(): void {
    this.connected = true;
    this.fire('connect');
  }

  /** The connection dropped for `reason`. */
  down(reason = 'transport close'): void {
    this.connected = false;
    this.fire('disconnect', reason);
  }
}

/** A socket library that records every socket it makes. */
export function fakeLibrary() {
  const sockets: FakeSocket[] = [];
  const io = (url: string, options: SocketOptions) => {
    const socket = new FakeSocket(url, options);
    sockets.push(socket);
    return socket;
  };
  return { sockets, io };
}

/** A socket port straight over one fake socket, for parts tested without a realtime client. */
export function fakePort(socket: FakeSocket, clock: Clock): SocketPort {
  return {
    emit: ((event: string, payload?: unknown) => void (payload === undefined ? socket.emit(event) : socket.emit(event, payload))) as SocketPort['emit'],
    request: (event, payload, options) => emitAck(socket, clock, event, payload, options?.timeoutMs),
    on: (event, handler) => {
      socket.on(event, handler);
      return () => void socket.off(event, handler);
    },
    connected: () => socket.connected,
  };
}

/** A socket port over one fake socket that decodes each payload as the realtime client does, or drops it. */
export function fakeDecodingPort(socket: FakeSocket, clock: Clock): SocketPort {
  return {
    ...fakePort(socket, clock),
    on: (event, handler) => {
      const decoded: SocketHandler = (payload, ...rest) => {
        const value = decodeServerEvent(event, payload);
        if (value !== DROPPED) (handler as SocketHandler)(value, ...rest);
      };
      socket.on(event, decoded);
      return () => void socket.off(event, decoded);
    },
  };
}

/**
 * The `on` and `emit` of a socket port for a feature that takes only those: what it emits is
 * recorded, and a test fires an event through the one handler kept for it.
 */
export function recordingPort() {
  const sent: Array<[string, unknown]> = [];
  const handlers = new Map<string, (data: unknown) => void>();
  const port = {
    on: ((event: string, handler: (data: unknown) => void) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    }) as never,
    emit: ((event: string, data: unknown) => void sent.push([event, data])) as never,
  };
  return { port, sent, handlers };
}
