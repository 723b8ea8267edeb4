// The session's life in one window: entering the signed-in state, the hand-over between windows,
// logout, expiry, account deletion and the quit.
import type { FeatureSeams } from '../app/seams';
import { freshAccountState, type WindowState } from '../app/window-state';
import type { ApiResult, RequestOptions } from '../net/rest';
import { BUS } from '../shell/bus';
import type { RealtimeClient } from '../net/realtime';
import type { Bridge } from '../shell/bridge';
import type { NoticeCentre } from '../ui/notices';
import type { NativeDialogOptions } from '../ui/native-dialog';
import { delay, type Clock, type TimerHandle } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { isUserRecord, mergeRecord, sameId, type Channel, type User } from '../net/records';
import type { SessionStore } from './session-store';

export const SESSION_SYNC = BUS.sessionSync;
export const SESSION_REQUEST = BUS.sessionRequest;
export const APP_QUIT_CLEANUP = BUS.appQuitCleanup;
export const QUIT_REQUESTED = 'quit-requested';

export const SESSION_REQUEST_WAIT_MS = 1500;
export const QUIT_CLEANUP_CAP_MS = 2000;
export const GREETING_INTERVAL_MS = 60_000;
export const GIFT_WINDOW_DELAY_MS = 3000;
export const ROOM_LEAVE_ON_QUIT_MS = 1200;

export const MINIMIZE_TO_TRAY_KEY = 'jorvo_minimize_to_tray';

export const MSG_SESSION_EXPIRED = 'Session expired — please sign in again.';
export const MSG_MAINTENANCE = 'Server is under Maintenance, Please try again later.';
export const MSG_ACCOUNT_IN_USE = 'This account is already signed in in another Velmorin Native window.';

/** What the session shows and hides on the page. */
export interface SessionView {
  /** Hides the sign-in screen; shows the home screen in the main window. */
  showSignedIn(isMain: boolean): void;
  /** Hides the home screen and shows the sign-in form with an empty password. */
  showSignedOut(): void;
  setHomeVersion(text: string): void;
  setConnecting(): void;
}

export interface SessionDeps {
  state: WindowState;
  clock: Clock;
  bridge: Bridge;
  store: SessionStore;
  /** Local storage, for the minimize-to-tray switch. */
  local: Pick<Storage, 'getItem'> | null;
  realtime: RealtimeClient;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  /** POST /api/session-logout, which carries the token in its body. */
  sessionLogout(body: string): void;
  tabId(): string;
  notices: NoticeCentre;
  view: SessionView;
  seams: FeatureSeams;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  /** Reloads the page. */
  reload(): void;
}

interface SignInAnswer {
  token: string;
  user: User;
}

/** The channels of a GET /api/channels answer: a list, or an object holding `channels`. */
export function channelList(data: unknown): Channel[] {
  const list: unknown = Array.isArray(data) ? data : (data as { channels?: unknown } | null)?.channels;
  if (!Array.isArray(list)) return [];
  return list.filter((entry): entry is Channel => !!entry && typeof entry === 'object' && typeof (entry as Channel).code === 'string');
}

export class Session {
  private readonly listeners = new DisposableStore();
  private greetingTimer: TimerHandle | null = null;
  private friendsTabsReady = false;
  private pendingRequest: (() => void) | null = null;
  /** The quit clean-up ran for the signed-in session. */
  private cleanedUp = false;

  constructor(private readonly deps: SessionDeps) {}

  private get isMain(): boolean {
    return !this.deps.state.isPopout;
  }

  get currentUser(): User | null {
    return this.deps.state.account.currentUser;
  }

  /** Bus, shell and socket listeners of this window's session; the disposer removes them. */
  listen(): Disposer {
    const { bridge, realtime, state } = this.deps;
    this.listeners.add(bridge.listen(SESSION_SYNC, (payload) => this.applySessionSync(payload)));
    if (this.isMain) {
      this.listeners.add(bridge.listen(SESSION_REQUEST, () => this.answerSessionRequest()));
      this.listeners.add(bridge.listen(QUIT_REQUESTED, () => void this.exitApp()));
    }
    if (state.isPopout && state.windowKind === 'room') {
      this.listeners.add(bridge.listen(APP_QUIT_CLEANUP, () => this.leaveRoomForQuit()));
    }
    this.listeners.add(realtime.addSocketHandler('session-info', (update: unknown) => this.applySessionInfo(update)));
    return () => this.listeners.dispose();
  }

  /** After a sign-in: keeps the session, and hands it to the other windows. */
  async storeSession(answer: SignInAnswer, password?: string): Promise<void> {
    const { store, seams } = this.deps;
    if (password) {
      const secret = await seams.deriveWrapSecret(password).catch(() => null);
      if (secret) store.setWrapSecret(secret);
    }
    store.store(answer.token, answer.user);
    this.broadcastSession(answer.token, answer.user);
  }

  broadcastSession(token: string | null, user: unknown): void {
    this.deps.bridge.emit(SESSION_SYNC, token && user ? { token, user } : null);
  }

  /** Enters the signed-in state with this user. */
  enterHome(user: User): void {
    const { state, view, seams, clock } = this.deps;
    state.account.currentUser = user;
    view.showSignedIn(this.isMain);
    if (!this.friendsTabsReady) {
      this.friendsTabsReady = true;
      seams.setUpFriendsTabs();
    }
    seams.renderHome(user);
    this.stopGreeting();
    this.greetingTimer = clock.setInterval(() => {
      const current = this.currentUser;
      if (current) seams.renderHome(current);
    }, GREETING_INTERVAL_MS);
    seams.renderFriends();
    view.setConnecting();
    if (this.isMain) void seams.fitMainWindowToCard();
    view.setHomeVersion(`v${state.installedVersion}`);
    if (state.isToolWindow) this.renderToolWindow(state.windowKind ?? '');
    else if (this.isMain) clock.setTimeout(() => seams.planGiftWindow(), GIFT_WINDOW_DELAY_MS);
    void this.deps.realtime.connect();
  }

  private renderToolWindow(kind: string): void {
    const { state, seams } = this.deps;
    if (kind === 'rooms' || kind === 'connections') {
      // These views list rooms: the list comes first.
      void this.loadRooms().then(() => {
        seams.renderToolWindow(kind);
        state.popoutRendered = true;
      });
      return;
    }
    seams.renderToolWindow(kind);
    if (kind !== 'gift') state.popoutRendered = true;
  }

  /** The room list over REST; a 401 means the session is gone. */
  async loadRooms(): Promise<void> {
    const result = await this.deps.api('GET', '/api/channels');
    if (result.status === 401) {
      this.logout(true);
      return;
    }
    if (!result.ok) {
      this.deps.seams.roomsLoadFailed();
      return;
    }
    this.deps.state.account.channels = channelList(result.data);
    this.deps.seams.renderRooms(this.deps.state.account.channels);
  }

  /** At start: a stored session enters the signed-in state; a corrupt one ends as expired. */
  restore(): void {
    const stored = this.deps.store.user();
    if (stored.kind === 'user') this.enterHome(stored.user);
    else if (stored.kind === 'corrupt') this.logout(true);
  }

  /** "velmorin-session-sync" in every window. */
  applySessionSync(payload: unknown): void {
    const { store, realtime, state, seams } = this.deps;
    const { token, user } = (payload && typeof payload === 'object' ? payload : {}) as { token?: unknown; user?: unknown };
    if (typeof token === 'string' && token !== '' && isUserRecord(user)) {
      store.store(token, user);
      realtime.setToken(token);
      const current = state.account.currentUser;
      if (current && sameId(current.id, user.id)) {
        state.account.currentUser = mergeRecord(current, user);
        if (this.isMain) {
          seams.renderHome(state.account.currentUser);
          seams.renderFriends();
        }
      }
    } else {
      store.clearSession();
      // The session ended in another window, which released this instance's login lock and
      // closes the pop-outs: this window signs out with it rather than look signed in.
      if (state.account.currentUser) this.endSession({ tellServer: false, tellWindows: false, releaseLock: false, closePopouts: false });
    }
    const resolve = this.pendingRequest;
    this.pendingRequest = null;
    resolve?.();
  }

  private answerSessionRequest(): void {
    const session = this.deps.store.rawSession();
    if (session) this.broadcastSession(session.token, session.user);
  }

  /** A pop-out without a session of its own asks the main window, waiting at most 1.5 s. */
  requestSessionFromMain(): Promise<void> {
    const { bridge, store, clock } = this.deps;
    if (this.isMain || !bridge.hasBus() || store.token()) return Promise.resolve();
    return new Promise((resolve) => {
      let done = false;
      const finish = (): void => {
        if (done) return;
        done = true;
        clock.clearTimeout(timer);
        if (this.pendingRequest === finish) this.pendingRequest = null;
        resolve();
      };
      const timer = clock.setTimeout(finish, SESSION_REQUEST_WAIT_MS);
      this.pendingRequest = finish;
      bridge.emit(SESSION_REQUEST, {});
    });
  }

  /** "session-info": a partial user merged into the current one. */
  applySessionInfo(update: unknown): void {
    const { state, store, seams } = this.deps;
    const current = state.account.currentUser;
    if (!current || !update || typeof update !== 'object') return;
    state.account.currentUser = mergeRecord(current, update as Partial<User>);
    store.setUser(state.account.currentUser);
    seams.sessionInfoApplied(update as Partial<User>);
    seams.renderHome(state.account.currentUser);
    seams.renderFriends();
  }

  /** A new token from the server: kept, given to the socket and, unless told not to, to every window. */
  rotateToken(token: string, broadcast = true): void {
    const { store, realtime } = this.deps;
    store.setToken(token);
    realtime.setToken(token);
    if (broadcast) this.broadcastSession(token, this.currentUser);
  }

  /** Takes the account's login lock; only the shell's plain `false` refuses. */
  async acquireLoginLock(username: string): Promise<boolean> {
    const { bridge } = this.deps;
    if (!bridge.hasShell()) return true;
    try {
      return (await bridge.invoke('acquire_login_lock', { username })) !== false;
    } catch (err) {
      console.warn('[session] acquire_login_lock failed', err);
      return true;
    }
  }

  /** `logout`; `expired` says nothing to the server and tells the user why. */
  logout(expired: boolean): void {
    this.endSession({ tellServer: !expired, tellWindows: true, releaseLock: true, closePopouts: true });
    const conn = this.deps.state.connection;
    if (conn.maintenanceLogout) {
      conn.maintenanceLogout = false;
      this.deps.notices.post(MSG_MAINTENANCE, 'warning');
    } else if (expired) {
      this.deps.notices.post(MSG_SESSION_EXPIRED, 'warning');
    }
  }

  private endSession(opts: { tellServer: boolean; tellWindows: boolean; releaseLock: boolean; closePopouts: boolean }): void {
    const { state, store, realtime, seams, notices, bridge, view } = this.deps;
    const token = store.token();
    if (opts.tellServer && token) {
      this.deps.sessionLogout(JSON.stringify({ token, sessionId: this.deps.tabId() }));
      void this.deps.api('POST', '/api/auth/logout').catch(() => undefined);
    }
    realtime.close();
    this.stopGreeting();
    seams.dropConversations();
    state.account = freshAccountState();
    notices.clear();
    store.clearAll();
    if (opts.tellWindows) this.broadcastSession(null, null);
    if (opts.closePopouts) void this.closeAllPopouts();
    if (opts.releaseLock) bridge.fire('release_login_lock');
    view.showSignedOut();
  }

  private stopGreeting(): void {
    if (this.greetingTimer !== null) this.deps.clock.clearInterval(this.greetingTimer);
    this.greetingTimer = null;
  }

  /** Closes every window but the main one. */
  async closeAllPopouts(): Promise<void> {
    const windows = await this.deps.bridge.allWindows();
    for (const win of windows) {
      if (win.label === 'main') continue;
      try {
        await win.close();
      } catch (err) {
        console.warn('[popout] close failed', win.label, err);
      }
    }
  }

  /** The Log Out button. */
  async confirmLogout(): Promise<void> {
    const answer = await this.deps.dialog({
      title: 'Log Out',
      text: 'Are you sure you want to log out? Any open DM, room, and pop-out windows for this account will be closed.',
      okLabel: 'Log Out',
    });
    if (answer === true) this.logout(false);
  }

  /** Prepares the process for its end, in order, for at most 2 s. Session storage stays. */
  quitCleanup(): Promise<void> {
    if (!this.currentUser) return Promise.resolve();
    this.cleanedUp = true;
    const steps = this.quitSteps().catch((err) => console.warn('[session] quit clean-up failed', err));
    return Promise.race([steps, delay(this.deps.clock, QUIT_CLEANUP_CAP_MS)]);
  }

  private async quitSteps(): Promise<void> {
    const { state, realtime, bridge, store } = this.deps;
    const socket = realtime.socket;
    if (socket?.connected) {
      for (const code of state.account.rooms.keys()) socket.emit('leave-room-modal', { code });
    }
    bridge.emit(APP_QUIT_CLEANUP, {});
    if (store.token()) await this.deps.api('POST', '/api/auth/logout').catch(() => undefined);
    realtime.close();
    if (bridge.hasShell()) await bridge.invoke('release_login_lock').catch(() => undefined);
  }

  /** Clean-up, then `quit_app`; when the process does not end, the window hides signed out. */
  async exitApp(): Promise<void> {
    const { bridge } = this.deps;
    await this.quitCleanup();
    try {
      if (!bridge.hasShell()) throw new Error('no shell');
      await bridge.invoke('quit_app');
    } catch (err) {
      console.warn('[session] quit_app failed', err);
      this.signOutAfterCleanup();
      bridge.windowAction('hide');
    }
  }

  /**
   * The process did not end after the clean-up (a failed quit or update). The clean-up logged
   * out on the server and released the lock, so the session is gone: every window signs out
   * rather than look signed in with it.
   */
  signOutAfterCleanup(): void {
    if (!this.cleanedUp) return;
    this.cleanedUp = false;
    if (this.currentUser) this.endSession({ tellServer: false, tellWindows: true, releaseLock: false, closePopouts: true });
  }

  async confirmAndQuit(): Promise<void> {
    const { bridge } = this.deps;
    if (!bridge.hasShell()) return this.exitApp();
    let answer: unknown;
    try {
      answer = await bridge.invoke('confirm_quit');
    } catch {
      return this.exitApp();
    }
    if (answer === true) return this.exitApp();
  }

  /** The main window's close: to the tray, or the quit question. */
  closeRequest(): void {
    const { bridge, local } = this.deps;
    if (!bridge.hasCurrentWindow()) return;
    if (!this.currentUser) {
      void this.confirmAndQuit();
      return;
    }
    let minimizeToTray = true;
    try {
      minimizeToTray = local?.getItem(MINIMIZE_TO_TRAY_KEY) !== 'false';
    } catch {
      // Unreadable preference: the default.
    }
    if (minimizeToTray) bridge.windowAction('hide');
    else void this.confirmAndQuit();
  }

  /** A room pop-out leaves its room once when the app quits. */
  private leaveRoomForQuit(): void {
    const { state, realtime } = this.deps;
    if (state.account.quitLeaving || !state.windowCode) return;
    state.account.quitLeaving = true;
    void realtime.emitAck('leave-room-modal', { code: state.windowCode }, ROOM_LEAVE_ON_QUIT_MS);
  }

  /** The Delete My Account button. */
  async deleteAccount(): Promise<void> {
    const { notices, realtime, seams, store } = this.deps;
    const password = await this.deps.dialog({
      title: 'Delete My Account',
      text: 'Enter your password to permanently delete your account. This cannot be undone.',
      value: '',
      inputType: 'password',
      placeholder: 'Password',
      okLabel: 'Delete Account',
      danger: true,
    });
    if (password === null || password === true) return;
    if (password === '') {
      notices.post('Password is required.', 'error');
      return;
    }
    const answer = await realtime.emitAck('self-delete-account', { password, scrubMessages: false });
    if (answer.success !== true && answer.ok !== true) {
      notices.post(typeof answer.error === 'string' && answer.error ? answer.error : 'Failed to delete account.', 'error');
      return;
    }
    const user = this.currentUser;
    if (user) await seams.deleteKeyDatabase(user.id).catch(() => undefined);
    store.clearSession();
    this.deps.reload();
  }
}
