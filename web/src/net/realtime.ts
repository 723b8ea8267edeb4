// The window's one realtime connection: created on every connect, with its handlers registered
// once per socket; the disconnect grace, the reconnect experience and the health check.
import type { FeatureSeams } from '../app/seams';
import type { WindowState } from '../app/window-state';
import { switchOn } from './records';
import type { NoticeKind } from '../ui/notices';
import { TimerSlot, type Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { BANNER_TEXT, reconnectingText, type ConnectionView } from './connection-ui';
import { emitAck, type AckAnswer } from './emit-ack';
import { errorMsgNotice, toastNotice } from './server-notices';
import type { RealtimeSocket, SocketFactory, SocketOptions } from './socket-types';

export const DISCONNECT_GRACE_MS = 2500;
export const HEALTH_INTERVAL_MS = 20_000;
export const HEALTH_THROTTLE_MS = 1000;
export const PING_TIMEOUT_MS = 5000;
export const VOICE_REJOIN_AFTER_CONNECT_MS = 500;

const CLIENT_DISCONNECT = 'io client disconnect';
const UNABLE_TO_RECONNECT = 'Unable to reconnect. Please check your connection.';

export interface RealtimeDeps {
  state: WindowState;
  clock: Clock;
  view: ConnectionView;
  seams: FeatureSeams;
  loadLibrary(): Promise<SocketFactory | null>;
  /** The stored session token, or null. */
  token(): string | null;
  tabId(): string;
  notice(message: string, kind: NoticeKind): void;
  /** Logs the window out with the expired flag. */
  logoutExpired(): void;
  /** Loads the room list over REST. */
  loadRoomsOverRest(): void;
  /** Applies a server's dark-theme switch to the page's policy. */
  applyDarkThemeSetting(value: unknown): void;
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

type Emit = (event: string, payload?: unknown) => void;

/** The first-connect and reconnect requests of each tool window. */
export function toolWindowRequests(kind: string, ctx: {
  emit: Emit;
  first: boolean;
  ownId: unknown;
  code: string | null;
  seams: FeatureSeams;
}): void {
  const { emit, seams } = ctx;
  switch (kind) {
    case 'rooms':
      emit('get-channels');
      emit('get-welcome-room-counts');
      seams.loadServicesThenRenderDirectory();
      break;
    case 'connections':
      emit('get-channels');
      seams.reloadBlockedListIfShown();
      break;
    case 'addfriend':
      emit('get-friends');
      emit('get-blocked-users');
      emit('get-ignored-users');
      break;
    case 'leaderboard':
      seams.loadRankings();
      break;
    case 'services':
      emit('get-server-settings');
      emit('get-my-subscription');
      emit('get-wallet-balance');
      emit('get-channels');
      break;
    case 'wallet':
      emit('get-wallet-balance');
      emit('get-my-subscription');
      break;
    case 'settings':
      emit('get-server-settings');
      emit('get-my-subscription');
      break;
    case 'editprofile':
      emit('get-user-profile', { userId: ctx.ownId });
      break;
    case 'profile':
      emit('get-user-profile', { userId: Number(ctx.code) });
      break;
    case 'members':
      if (ctx.first) seams.renderMembersView();
      break;
    case 'subscriptions':
      if (ctx.first) seams.renderSubscriptionsView();
      else emit('admin-get-subscriptions');
      break;
    default:
      // gift, roominvite, dmcall, auditlogs: nothing on connect.
      break;
  }
}

export class RealtimeClient {
  private readonly grace: TimerSlot;
  private readonly socketListeners = new DisposableStore();
  private readonly handlers: Array<{ event: string; handler: (...args: any[]) => void }> = [];
  private connectSeq = 0;

  constructor(private readonly deps: RealtimeDeps) {
    this.grace = new TimerSlot(deps.clock);
  }

  private get conn() {
    return this.deps.state.connection;
  }

  get socket(): RealtimeSocket | null {
    return this.conn.liveSocket;
  }

  /** `emitAck` on this window's socket. */
  emitAck(event: string, payload?: unknown, timeoutMs?: number): Promise<AckAnswer> {
    return emitAck(this.conn.liveSocket, this.deps.clock, event, payload, timeoutMs);
  }

  private emit: Emit = (event, payload) => {
    const socket = this.conn.liveSocket;
    if (!socket) return;
    if (payload === undefined) socket.emit(event);
    else socket.emit(event, payload);
  };

  /** Opens this window's connection, dropping any earlier socket first. */
  async connect(): Promise<void> {
    const token = this.deps.token();
    if (!token) return;
    const seq = ++this.connectSeq;
    const io = await this.deps.loadLibrary();
    if (seq !== this.connectSeq) return;
    if (!io) {
      this.deps.view.setDot('offline', 'Realtime connection unavailable');
      this.deps.loadRoomsOverRest();
      this.deps.seams.renderFriends();
      return;
    }
    this.drop();
    const socket = io(this.deps.state.serverUrl, socketOptions(this.deps.token() ?? token, this.deps.tabId()));
    this.conn.liveSocket = socket;
    this.deps.seams.bindCallSocket(socket);
    this.register(socket);
    for (const { event, handler } of this.handlers) this.on(socket, event, handler);
  }

  /** A handler that every socket of this window gets, now and after each reconnect. */
  addSocketHandler(event: string, handler: (...args: any[]) => void): Disposer {
    const entry = { event, handler };
    this.handlers.push(entry);
    const socket = this.conn.liveSocket;
    if (socket) this.on(socket, event, handler);
    return () => {
      const index = this.handlers.indexOf(entry);
      if (index >= 0) this.handlers.splice(index, 1);
      this.conn.liveSocket?.off(event, handler);
    };
  }

  /** Disconnects and forgets the socket, stops the grace timer and clears the lost flag. */
  drop(): void {
    this.grace.stop();
    this.conn.connectionLost = false;
    this.socketListeners.dispose();
    const socket = this.conn.liveSocket;
    this.conn.liveSocket = null;
    if (!socket) return;
    try {
      socket.disconnect();
    } catch (err) {
      console.warn('[socket] disconnect failed', err);
    }
  }

  /** Ends the connection for good (logout, quit): no socket, no pending connect. */
  close(): void {
    this.connectSeq++;
    this.drop();
  }

  /** A rotated token: later reconnects present it. */
  setToken(token: string): void {
    const socket = this.conn.liveSocket;
    if (!socket) return;
    const auth = socket.auth && typeof socket.auth === 'object' ? socket.auth : {};
    socket.auth = { ...(auth as object), token };
  }

  private on(socket: RealtimeSocket, event: string, handler: (...args: any[]) => void): void {
    socket.on(event, handler);
    this.socketListeners.add(() => socket.off(event, handler));
  }

  private onManager(socket: RealtimeSocket, event: string, handler: (...args: any[]) => void): void {
    socket.io.on(event, handler);
    this.socketListeners.add(() => socket.io.off(event, handler));
  }

  private register(socket: RealtimeSocket): void {
    const { view, notice, seams } = this.deps;
    this.on(socket, 'connect', () => this.onConnect());
    this.on(socket, 'disconnect', (reason: unknown) => this.onDisconnect(reason));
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
    this.on(socket, 'force-logout', (payload: { reason?: unknown } | null) => {
      if (payload?.reason !== 'gatekeeper') return;
      this.conn.maintenanceLogout = true;
      this.deps.logoutExpired();
    });
    this.on(socket, 'server-settings', (settings: unknown) => {
      if (settings && typeof settings === 'object' && !Array.isArray(settings)) {
        this.conn.serverSettings = { ...(settings as Record<string, unknown>) };
      }
      seams.serverSettingsChanged(null);
      this.deps.applyDarkThemeSetting(this.conn.serverSettings.dark_theme_enabled);
    });
    this.on(socket, 'server-setting-changed', (payload: { key?: unknown; value?: unknown } | null) => {
      const key = payload?.key;
      if (typeof key !== 'string' || key === '') return;
      this.conn.serverSettings = { ...this.conn.serverSettings, [key]: payload!.value };
      seams.serverSettingsChanged(key);
      if (key === 'dark_theme_enabled') this.deps.applyDarkThemeSetting(payload!.value);
    });
    this.on(socket, 'error-msg', (payload: unknown) => {
      const entry = errorMsgNotice(payload);
      if (entry) notice(entry.message, entry.kind);
    });
    this.on(socket, 'toast', (payload: unknown) => {
      const entry = toastNotice(payload);
      if (entry) notice(entry.message, entry.kind as NoticeKind);
    });
  }

  private setBanners(kind: 'lost' | 'reconnecting' | 'restored', text?: string): void {
    this.conn.bannerState = this.deps.view.setBanners(kind, text);
  }

  private onConnect(): void {
    const { view, notice, state, seams } = this.deps;
    view.setDot('online', 'Connected — live');
    this.grace.stop();
    if (this.conn.wasConnected && this.conn.connectionLost) {
      this.setBanners('restored');
      notice('Back online — connection restored.', 'success');
    }
    const first = !this.conn.wasConnected;
    this.conn.connectionLost = false;
    this.conn.wasConnected = true;
    if (state.isToolWindow) {
      toolWindowRequests(state.windowKind ?? '', {
        emit: this.emit, first, ownId: state.account.currentUser?.id, code: state.windowCode, seams,
      });
      return;
    }
    this.sendInitialRequests();
    this.rejoinWaitingVoice();
    this.deps.clock.setTimeout(() => this.voiceRejoin(), VOICE_REJOIN_AFTER_CONNECT_MS);
  }

  private sendInitialRequests(): void {
    const { state, seams } = this.deps;
    const emit = this.emit;
    emit('get-friends');
    emit('get-blocked-users');
    emit('get-ignored-users');
    if (state.windowKind === 'dm' && state.isPopout) emit('dm-window-open', { code: state.windowCode });
    else for (const code of state.account.dms.keys()) emit('dm-window-open', { code });
    emit('get-channels');
    emit('get-welcome-room-counts');
    emit('get-server-settings');
    emit('get-my-subscription');
    emit('get-wallet-balance');
    emit('get-preferences');
    void this.emitAck('get-notifications', { limit: 50, includeRead: true }).then((answer) => {
      const list = Array.isArray(answer.notifications) ? answer.notifications : [];
      seams.showNotifications(list.filter((entry) => (entry as { type?: unknown } | null)?.type !== 'dm'));
    });
    seams.loadInitialData();
    this.historyCatchUp();
    const pending = state.account.pendingStatus;
    if (pending) {
      emit('set-status', pending);
      state.account.pendingStatus = null;
    }
  }

  /** Voice sessions that waited for the connection rejoin their rooms. */
  private rejoinWaitingVoice(): void {
    const { state, seams } = this.deps;
    for (const room of state.account.rooms.values()) {
      if (!room.voiceWaitingReconnect) continue;
      room.voiceWaitingReconnect = false;
      void seams.rejoinVoice(room.code).then((joined) => {
        if (joined) {
          seams.voiceRejoined(room.code);
          this.emit('request-voice-users', { code: room.code });
          this.emit('request-online-users', { code: room.code });
        } else {
          seams.leaveVoice(room.code, true);
        }
      }, () => seams.leaveVoice(room.code, true));
    }
  }

  /** Asks again for what a window may have missed while it was away. */
  historyCatchUp(): void {
    const { state } = this.deps;
    if (!this.conn.liveSocket?.connected) return;
    for (const room of state.account.rooms.values()) {
      this.emit('request-online-users', { code: room.code });
      if (room.newestMsgId !== null) {
        room.pendingCatchup = true;
        this.emit('get-messages', { code: room.code, after: room.newestMsgId });
      } else {
        room.pendingHistory = true;
        this.emit('get-messages', { code: room.code });
      }
    }
    for (const dm of state.account.dms.values()) {
      dm.awaitingMessages = true;
      this.emit('get-messages', { code: dm.code });
    }
  }

  /** Every room shown here that is not in voice joins it silently, unless voice is off there. */
  voiceRejoin(): void {
    const { state, seams } = this.deps;
    if (!this.conn.liveSocket?.connected || !state.account.currentUser) return;
    for (const room of state.account.rooms.values()) {
      if (room.inVoice) continue;
      const channel = state.account.channels.find((c) => c.code === room.code);
      if (channel && !switchOn(channel.voice_enabled)) continue;
      seams.joinVoiceSilently(room.code);
    }
  }

  private onDisconnect(reason: unknown): void {
    if (reason === CLIENT_DISCONNECT) return;
    this.grace.start(DISCONNECT_GRACE_MS, () => this.markLost());
  }

  private markLost(): void {
    const { view, notice, state, seams } = this.deps;
    this.conn.connectionLost = true;
    view.setDot(null, 'Reconnecting…');
    this.setBanners('lost', BANNER_TEXT.lost);
    notice('Connection lost — attempting to reconnect…', 'warning');
    for (const room of state.account.rooms.values()) {
      if (!room.inVoice) continue;
      seams.leaveVoice(room.code, true);
      seams.refreshVoicePanel(room.code);
    }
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
        this.deps.loadRoomsOverRest();
    }
  }

  /** `checkConnectionHealth`. */
  checkHealth(): void {
    const { clock } = this.deps;
    if (!this.deps.token()) return;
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
    if (this.conn.liveSocket !== socket) return;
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
      if (!this.conn.liveSocket?.connected) return;
      this.emit('get-channels');
      this.emit('get-welcome-room-counts');
      this.historyCatchUp();
      this.voiceRejoin();
    }, 600);
    clock.setTimeout(() => this.voiceRejoin(), 2500);
  }
}
