// The part of a Socket.IO client socket that the client uses, so tests can stand in for it.
import type { BareEvent, ClientEvents, PayloadEvent, RawServerHandler, ServerEvent } from './socket-events';

export type SocketHandler = (...args: any[]) => void;
/** Receives a request's acknowledgement. */
export type AckCallback = (answer: unknown) => void;

export interface SocketManager {
  on(event: string, handler: SocketHandler): unknown;
  off(event: string, handler?: SocketHandler): unknown;
}

interface SocketControl {
  /** The server's name for this connection, once connected. */
  readonly id?: string;
  readonly connected: boolean;
  auth: unknown;
  readonly io: SocketManager;
  connect(): unknown;
  disconnect(): unknown;
}

/** The library's socket as the transport sees it: any event name, including its own. */
export interface LibrarySocket extends SocketControl {
  on(event: string, handler: SocketHandler): unknown;
  off(event: string, handler?: SocketHandler): unknown;
  emit(event: string, ...args: unknown[]): unknown;
}

/** The same socket as the features see it: only the events of the socket-event map. */
export interface RealtimeSocket extends SocketControl {
  on<E extends ServerEvent>(event: E, handler: RawServerHandler<E>): unknown;
  off<E extends ServerEvent>(event: E, handler?: RawServerHandler<E>): unknown;
  emit<E extends PayloadEvent>(event: E, payload: ClientEvents[E], ack?: AckCallback): unknown;
  emit(event: BareEvent, ack?: AckCallback): unknown;
}

export interface SocketOptions {
  transports: string[];
  auth: { token: string; sessionId: string; isNative: true };
  reconnection: boolean;
  reconnectionAttempts: number;
  reconnectionDelay: number;
  reconnectionDelayMax: number;
  randomizationFactor: number;
  timeout: number;
}

/** The library's `io` function. */
export type SocketFactory = (url: string, options: SocketOptions) => LibrarySocket;
