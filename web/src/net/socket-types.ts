// The part of a Socket.IO client socket that the client uses, so tests can stand in for it.

export type SocketHandler = (...args: any[]) => void;

export interface SocketManager {
  on(event: string, handler: SocketHandler): unknown;
  off(event: string, handler?: SocketHandler): unknown;
}

export interface RealtimeSocket {
  readonly connected: boolean;
  auth: unknown;
  readonly io: SocketManager;
  on(event: string, handler: SocketHandler): unknown;
  off(event: string, handler?: SocketHandler): unknown;
  emit(event: string, ...args: unknown[]): unknown;
  connect(): unknown;
  disconnect(): unknown;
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
export type SocketFactory = (url: string, options: SocketOptions) => RealtimeSocket;
