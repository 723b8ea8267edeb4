// The one way features reach the server's socket: send, ask and wait for the acknowledgement,
// listen with a disposer. Every call works across reconnects, on whichever socket is live.
import type { Disposer } from '../util/disposable';
import type { AckAnswerOf, AckEvent, AddSocketHandler, ClientEvents, Emit } from './socket-events';

export interface RequestOptions {
  /** How long the answer is waited for; null waits however late it comes. Default 8 s. */
  timeoutMs?: number | null;
  /** The answer is always an object: any other (an empty acknowledgement too) is a failure. */
  strict?: boolean;
}

/** An acknowledged request; never rejects: silence and no connection answer as failures. */
export type SocketRequest = <E extends AckEvent>(event: E, payload: ClientEvents[E], options?: RequestOptions) => Promise<AckAnswerOf<E>>;

export interface SocketPort {
  /** Sends on the live socket; nothing when there is none. */
  readonly emit: Emit;
  readonly request: SocketRequest;
  /** A handler of a server event on this and every later socket, its payload decoded. */
  readonly on: AddSocketHandler;
  connected(): boolean;
}

/** When a feature asks the server again: on each connect, and after the network came back. */
export interface SocketCatchUp {
  /** Runs on every connect; `first` tells the window's first connect from a reconnect. */
  onConnect(listener: (first: boolean) => void): Disposer;
  /** Runs a moment after the network or the window came back, when the socket is connected. */
  onRegained(listener: () => void): Disposer;
}

/** The port with what a peer-to-peer session needs besides: the socket's id and its drops and returns. */
export interface SessionSocketPort extends SocketPort, SocketCatchUp {
  /** The live socket's id, which the server names it by to others; null without one. */
  id(): string | null;
  /** Whether a socket is there, connected or still connecting: what is sent now goes out once it connects. */
  open(): boolean;
  /** Runs as soon as a socket drops, before any grace. */
  onDisconnect(listener: () => void): Disposer;
}
