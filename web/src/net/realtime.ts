// The window's one realtime connection: created on every connect, with its handlers registered
// once per socket; the disconnect grace, the reconnect experience, the health check and
// acknowledgements. What is asked for on connect belongs to the features, which register for it.
import { TimerSlot, type Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { NoticeKind } from '../ui/notices';
import type { ConnectionState } from './connection-state';
import { BANNER_TEXT, bannerStateAfter, reconnectingText, type BannerKind, type ConnectionView } from './connection-ui';
import { emitAck } from './emit-ack';
import type { SessionSocketPort } from './socket-port';
import type {
  AckAnswerOf, AckEvent, ClientEvent, ClientEvents, EmitArgs, OutgoingEvent, ServerEvent, ServerHandler,
} from './socket-events';
import type { LibrarySocket, RealtimeSocket, SocketFactory, SocketHandler, SocketOptions } from './socket-types';
import { decodeServerEvent, DROPPED } from './server-event-decode';
import { markOnce } from '../util/marks';

export const DISCONNECT_GRACE_MS = 2500;
export const HEALTH_INTERVAL_MS = 20_000;
export const HEALTH_THROTTLE_MS = 1000;
export const PING_TIMEOUT_MS = 5000;
/** After the network came back, the catch-up waits this long for the socket to settle. */
export const REGAINED_CATCH_UP_MS = 600;

const CLIENT_DISCONNECT = 'io client disconnect';
const UNABLE_TO_RECONNECT = 'Unable to reconnect. Please check your connection.';

export interface RealtimeDeps {
  connection: ConnectionState;
  serverUrl(): string;
  clock: Clock;
  view: ConnectionView;
  loadLibrary(): Promise<SocketFactory | null>;
  /** The session token of a signed-in window, or null. */
  token(): string | null;
  tabId(): string;
  notice(message: string, kind: NoticeKind): void;
  /** The server refused the session (expired, or closed for maintenance when the state says so). */
  logoutExpired(): void;
}

export function socketOptions(token: string, sessionId: string): SocketOptions {
  return {
    transports: ['websocket'],
    auth: { token, sessionId, isNative: true },
    reconnection: true,
    reconnectionAttempts: Infinity,
    reconnectionDelay: 1500,
    reconnectionDelayMax: 10_000,
    randomizationFactor: 0.4,
    timeout: 30_000,
  };
}

/** What a refused connection means for the session. */
export function connectErrorOutcome(message: unknown): 'maintenance' | 'expired' | 'retry' {
  const text = String(message ?? '').toLowerCase();
  if (text.includes('access_restricted')) return 'maintenance';
  if (text.includes('invalid token') || text.includes('authentication required')) return 'expired';
  return 'retry';
}

function send(socket: LibrarySocket | null, event: string, payload?: unknown): boolean {
  if (!socket) return false;
  if (payload === undefined) socket.emit(event);
  else socket.emit(event, payload);
  return true;
}

/** Sends on `socket`, without a payload argument when there is none; false when there is no socket. */
export const sendOn: (socket: RealtimeSocket | null, ...event: OutgoingEvent) => boolean = send;

class HookList<T> {
  private readonly listeners = new Set<(value: T) => void>();

  add(listener: (value: T) => void): Disposer {
    const entry = (value: T): void => listener(value);
    this.listeners.add(entry);
    return () => void this.listeners.delete(entry);
  }

  run(value: T): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(value);
      } catch (err) {
        console.error('[socket] connection listener failed', err);
      }
    }
  }
}

export class RealtimeClient {
  private readonly grace: TimerSlot;
  private readonly socketListeners = new DisposableStore();
  /** The window's handlers by event; each socket gets one listener per event, which fans out. */
  private readonly handlers = new Map<ServerEvent, Array<{ handler: SocketHandler }>>();
  private readonly dispatchers = new Map<ServerEvent, SocketHandler>();
  private readonly connectedHooks = new HookList<boolean>();
  private readonly lostHooks = new HookList<void>();
  private readonly regainedHooks = new HookList<void>();
  private readonly unreachableHooks = new HookList<void>();
  private readonly disconnectHooks = new HookList<void>();
  private readonly bannerHooks = new HookList<{ kind: BannerKind; text: string }>();
  private connectSeq = 0;
  /** The quit clean-up logs the token out: nothing connects again until the session ends here. */
  private quitting = false;

  /** What features send, ask and listen through. */
  readonly port: SessionSocketPort = {
    emit: (...event: OutgoingEvent) => this.emit(...event),
    request: (event, payload, options) => this.emitAck(event, payload, options?.timeoutMs, options?.strict),
    on: (event, handler) => this.addSocketHandler(event, handler),
    connected: () => this.connected,
    id: () => this.conn.liveSocket?.id ?? null,
    open: () => this.conn.liveSocket !== null,
    onConnect: (listener) => this.onConnect(listener),
    onRegained: (listener) => this.onRegained(listener),
    onDisconnect: (listener) => this.disconnectHooks.add(listener),
  };

  constructor(private readonly deps: RealtimeDeps) {
    this.grace = new TimerSlot(deps.clock);
  }

  private get conn(): ConnectionState {
    return this.deps.connection;
  }

  get socket(): RealtimeSocket | null {
    return this.conn.liveSocket;
  }

  get connected(): boolean {
    return this.conn.liveSocket?.connected === true;
  }

  /** `emitAck` on this window's socket. */
  emitAck<E extends AckEvent>(event: E, payload: ClientEvents[E], timeoutMs?: number | null, strict = false): Promise<AckAnswerOf<E>> {
    return emitAck(this.conn.liveSocket, this.deps.clock, event, payload, timeoutMs, strict);
  }

  /** Sends on the live socket; nothing when there is none. */
  emit<E extends ClientEvent>(event: E, ...payload: EmitArgs<E>): void;
  emit(...event: OutgoingEvent): void;
  emit(event: ClientEvent, payload?: unknown): void {
    send(this.conn.liveSocket, event, payload);
  }

  /** Runs on every connect; `first` tells the window's first one from a reconnect. */
  onConnect(listener: (first: boolean) => void): Disposer {
    return this.connectedHooks.add(listener);
  }

  /** Runs when a loss outlasts the grace. */
  onLost(listener: () => void): Disposer {
    return this.lostHooks.add(listener);
  }

  /** Runs a moment after the network or the window came back, when the socket is connected. */
  onRegained(listener: () => void): Disposer {
    return this.regainedHooks.add(listener);
  }

  /** Runs with each change of the room windows' connection banner: its kind and text. */
  onBanner(listener: (kind: BannerKind, text: string) => void): Disposer {
    return this.bannerHooks.add(({ kind, text }) => listener(kind, text));
  }

  /** Runs when no realtime connection can be had (no library, or a refusal that is not the session's). */
  onUnreachable(listener: () => void): Disposer {
    return this.unreachableHooks.add(listener);
  }

  /** Opens this window's connection, dropping any earlier socket first. */
  async connect(): Promise<void> {
    const token = this.deps.token();
    if (!token || this.quitting) return;
    const seq = ++this.connectSeq;
    const io = await this.deps.loadLibrary();
    if (seq !== this.connectSeq) return;
    if (!io) {
      this.deps.view.setDot('offline', 'Realtime connection unavailable');
      this.unreachableHooks.run();
      return;
    }
    this.drop();
    const socket = io(this.deps.serverUrl(), socketOptions(this.deps.token() ?? token, this.deps.tabId()));
    this.conn.liveSocket = socket;
    this.register(socket);
    for (const event of this.handlers.keys()) this.on(socket, event, this.dispatcherOf(event));
  }

  /**
   * A handler that every socket of this window gets, now and after each reconnect. Its payload
   * is decoded once for all the event's handlers; one that does not decode reaches none.
   */
  addSocketHandler<E extends ServerEvent>(event: E, handler: ServerHandler<E>): Disposer {
    const entry = { handler: handler as SocketHandler };
    let entries = this.handlers.get(event);
    if (!entries) {
      entries = [];
      this.handlers.set(event, entries);
      const socket = this.conn.liveSocket;
      if (socket) this.on(socket, event, this.dispatcherOf(event));
    }
    entries.push(entry);
    return () => {
      const list = this.handlers.get(event);
      const index = list ? list.indexOf(entry) : -1;
      if (!list || index < 0) return;
      list.splice(index, 1);
      if (list.length > 0) return;
      this.handlers.delete(event);
      this.conn.liveSocket?.off(event, this.dispatcherOf(event));
    };
  }

  private dispatcherOf(event: ServerEvent): SocketHandler {
    let dispatcher = this.dispatchers.get(event);
    if (!dispatcher) {
      dispatcher = (payload: unknown, ...rest: unknown[]) => {
        const entries = this.handlers.get(event);
        if (!entries?.length) return;
        const decoded = decodeServerEvent(event, payload);
        if (decoded === DROPPED) return;
        // As the socket's own listener list: the handlers present when the event came.
        for (const { handler } of [...entries]) handler(decoded, ...rest);
      };
      this.dispatchers.set(event, dispatcher);
    }
    return dispatcher;
  }

  /** Disconnects and forgets the socket, stops the grace timer and clears the lost flag. */
  drop(): void {
    this.grace.stop();
    this.conn.connectionLost = false;
    this.socketListeners.dispose();
    const socket = this.conn.liveSocket;
    this.conn.liveSocket = null;
    if (!socket) return;
    // Its own listeners are gone: those told of a drop hear of this one here.
    const wasUp = socket.connected;
    try {
      socket.disconnect();
    } catch (err) {
      console.warn('[socket] disconnect failed', err);
    }
    if (wasUp) this.disconnectHooks.run();
  }

  /** Ends the connection for good (logout, quit): no socket, no pending connect. */
  close(): void {
    this.connectSeq++;
    this.drop();
  }

  /**
   * The quit clean-up began: the stored token is being logged out, so neither the health check
   * nor anything else opens or revives a connection with it until `endSession`.
   */
  holdForQuit(): void {
    this.quitting = true;
    this.connectSeq++;
  }

  /** The session ended in this window: no connection, and the next sign-in connects again. */
  endSession(): void {
    this.quitting = false;
    this.close();
  }

  /** A rotated token: later reconnects present it. */
  setToken(token: string): void {
    const socket = this.conn.liveSocket;
    if (!socket) return;
    const auth = socket.auth && typeof socket.auth === 'object' ? socket.auth : {};
    socket.auth = { ...(auth as object), token };
  }

  private on(socket: LibrarySocket, event: string, handler: SocketHandler): void {
    socket.on(event, handler);
    this.socketListeners.add(() => socket.off(event, handler));
  }

  private onManager(socket: LibrarySocket, event: string, handler: SocketHandler): void {
    socket.io.on(event, handler);
    this.socketListeners.add(() => socket.io.off(event, handler));
  }

  private register(socket: LibrarySocket): void {
    const { view, notice } = this.deps;
    this.on(socket, 'connect', () => {
      markOnce('connected');
      this.onConnected();
    });
    this.on(socket, 'disconnect', (reason: unknown) => {
      this.disconnectHooks.run();
      this.onDisconnect(reason);
    });
    this.on(socket, 'connect_error', (err: { message?: unknown } | null) => this.onConnectError(err?.message));
    this.onManager(socket, 'reconnect_attempt', (attempt: unknown) => {
      if (!this.conn.connectionLost) return;
      view.setDot(null, 'Reconnecting…');
      this.setBanners('reconnecting', reconnectingText(attempt));
    });
    this.onManager(socket, 'reconnect_failed', () => {
      this.grace.stop();
      view.setDot('offline', 'Unable to reconnect');
      this.setBanners('lost', UNABLE_TO_RECONNECT);
      notice(UNABLE_TO_RECONNECT, 'error');
    });
  }

  private setBanners(kind: BannerKind, text: string = BANNER_TEXT[kind]): void {
    this.conn.bannerState = bannerStateAfter(kind);
    this.bannerHooks.run({ kind, text });
  }

  private onConnected(): void {
    const { view, notice } = this.deps;
    view.setDot('online', 'Connected — live');
    this.grace.stop();
    if (this.conn.wasConnected && this.conn.connectionLost) {
      this.setBanners('restored');
      notice('Back online — connection restored.', 'success');
    }
    const first = !this.conn.wasConnected;
    this.conn.connectionLost = false;
    this.conn.wasConnected = true;
    this.connectedHooks.run(first);
  }

  private onDisconnect(reason: unknown): void {
    if (reason === CLIENT_DISCONNECT) return;
    this.grace.start(DISCONNECT_GRACE_MS, () => this.markLost());
  }

  private markLost(): void {
    const { view, notice } = this.deps;
    this.conn.connectionLost = true;
    view.setDot(null, 'Reconnecting…');
    this.setBanners('lost', BANNER_TEXT.lost);
    notice('Connection lost — attempting to reconnect…', 'warning');
    this.lostHooks.run();
  }

  private onConnectError(message: unknown): void {
    this.deps.view.setDot('offline', 'Realtime connection failed');
    switch (connectErrorOutcome(message)) {
      case 'maintenance':
        this.conn.maintenanceLogout = true;
        this.deps.logoutExpired();
        break;
      case 'expired':
        this.deps.logoutExpired();
        break;
      default:
        this.unreachableHooks.run();
    }
  }

  /** `checkConnectionHealth`. */
  checkHealth(): void {
    const { clock } = this.deps;
    if (!this.deps.token() || this.quitting) return;
    const now = clock.now();
    if (now - this.conn.lastHealthCheckAt < HEALTH_THROTTLE_MS) return;
    this.conn.lastHealthCheckAt = now;
    const socket = this.conn.liveSocket;
    if (!socket) {
      void this.connect();
      return;
    }
    if (!socket.connected) {
      socket.connect();
      return;
    }
    let answered = false;
    const timer = clock.setTimeout(() => {
      if (answered) return;
      answered = true;
      this.forceReconnect(socket);
    }, PING_TIMEOUT_MS);
    socket.emit('ping-check', () => {
      if (answered) return;
      answered = true;
      clock.clearTimeout(timer);
    });
  }

  private forceReconnect(socket: RealtimeSocket): void {
    // A socket replaced meanwhile is already fresh.
    if (this.conn.liveSocket !== socket || this.quitting) return;
    try {
      socket.disconnect();
      socket.connect();
    } catch (err) {
      console.warn('[socket] forced reconnect failed', err);
    }
  }

  /** The health check every 20 s; the disposer stops it. */
  startHealthTimer(): Disposer {
    const { clock } = this.deps;
    const handle = clock.setInterval(() => this.checkHealth(), HEALTH_INTERVAL_MS);
    return () => clock.clearInterval(handle);
  }

  /** After the network or the window came back: checks soon and repeatedly, then catches up. */
  networkRegained(): void {
    const { clock } = this.deps;
    this.checkHealth();
    clock.setTimeout(() => this.checkHealth(), 1500);
    clock.setTimeout(() => this.checkHealth(), 4000);
    clock.setTimeout(() => {
      if (this.connected) this.regainedHooks.run();
    }, REGAINED_CATCH_UP_MS);
  }
}
