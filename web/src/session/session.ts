// The session's life in one window: entering the signed-in state, the hand-over between windows,
// logout, expiry and account deletion.
import { CurrentUserRecord } from './current-user';
import type { WindowEvents } from '../app/window-events';
import { freshAccountState, type WindowState } from '../app/window-state';
import type { ApiResult, RequestOptions } from '../net/rest';
import { BUS } from '../shell/bus';
import type { RealtimeClient } from '../net/realtime';
import type { Bridge } from '../shell/bridge';
import type { NoticeCentre } from '../ui/notices';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { isUserRecord, mergeRecord, sameId, type Channel, type User } from '../net/records';
import type { SessionStore } from './session-store';
import { MAIN_WINDOW_LABEL } from '../boot/window-kind';
import { markOnce } from '../util/marks';

export const SESSION_SYNC = BUS.sessionSync;
export const SESSION_REQUEST = BUS.sessionRequest;

export const SESSION_REQUEST_WAIT_MS = 1500;
export const GREETING_INTERVAL_MS = 60_000;
export const GIFT_WINDOW_DELAY_MS = 3000;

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
  /** The signed-in user's record; one made from the state, events and store when not given. */
  currentUser?: CurrentUserRecord;
  clock: Clock;
  bridge: Bridge;
  store: SessionStore;
  realtime: RealtimeClient;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  /** POST /api/session-logout, which carries the token in its body. */
  sessionLogout(body: string): void;
  tabId(): string;
  notices: NoticeCentre;
  view: SessionView;
  events: WindowEvents;
  /** The end-to-end wrap secret derived from a password, or null. */
  deriveWrapSecret(password: string): Promise<string | null>;
  /** Removes the account's end-to-end keys from this profile. */
  deleteKeyDatabase(user: User): Promise<void>;
  /** Fits the main window to the card on screen; always resolves. */
  fitMainWindow(): Promise<void>;
  /** The main window prepares the hidden gift window a while after sign-in. */
  planGiftWindow(): void;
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
  private pendingRequest: (() => void) | null = null;

  private readonly user: CurrentUserRecord;

  constructor(private readonly deps: SessionDeps) {
    this.user = deps.currentUser ?? new CurrentUserRecord({ state: deps.state, events: deps.events, save: (user) => deps.store.setUser(user) });
  }

  private get isMain(): boolean {
    return !this.deps.state.isPopout;
  }

  get currentUser(): User | null {
    return this.deps.state.account.currentUser;
  }

  /** Bus, shell and socket listeners of this window's session; the disposer removes them. */
  listen(): Disposer {
    const { bridge, realtime, state } = this.deps;
    this.listeners.add(bridge.listen(SESSION_SYNC, (payload, event) => this.applySessionSync(payload, event?.source)));
    if (this.isMain) {
      this.listeners.add(bridge.listen(SESSION_REQUEST, () => this.answerSessionRequest()));
    }
    this.listeners.add(realtime.addSocketHandler('session-info', (update) => this.applySessionInfo(update)));
    this.listeners.add(realtime.addSocketHandler('force-logout', (payload) => {
      if (payload.reason !== 'gatekeeper') return;
      state.connection.maintenanceLogout = true;
      this.logout(true);
    }));
    this.listeners.add(realtime.onUnreachable(() => void this.loadRooms()));
    return () => this.listeners.dispose();
  }

  /** After a sign-in: keeps the session, and hands it to the other windows. */
  async storeSession(answer: SignInAnswer, password?: string): Promise<void> {
    const { store } = this.deps;
    if (password) {
      const secret = await this.deps.deriveWrapSecret(password).catch(() => null); // none: the first DM asks for the password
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
    const { state, view, events, clock } = this.deps;
    this.user.enter(user);
    view.showSignedIn(this.isMain);
    this.stopGreeting();
    this.greetingTimer = clock.setInterval(() => {
      const current = this.currentUser;
      if (current) events.emit('currentUserChanged', current);
    }, GREETING_INTERVAL_MS);
    events.emit('friendsChanged');
    view.setConnecting();
    if (this.isMain) void this.deps.fitMainWindow();
    view.setHomeVersion(`v${state.installedVersion}`);
    if (state.isToolWindow) this.renderToolWindow(state.windowKind ?? '');
    else if (this.isMain) clock.setTimeout(() => this.deps.planGiftWindow(), GIFT_WINDOW_DELAY_MS);
    void this.deps.realtime.connect();
  }

  private renderToolWindow(kind: string): void {
    const { state, events } = this.deps;
    if (kind === 'rooms' || kind === 'connections') {
      // These views list rooms: the list comes first.
      void this.loadRooms().then(() => {
        markOnce('frame');
        events.emit('toolWindowShown', kind);
        state.popoutRendered = true;
      });
      return;
    }
    events.emit('toolWindowShown', kind);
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
      this.deps.events.emit('roomsLoadFailed');
      return;
    }
    this.deps.state.account.channels = channelList(result.data);
    this.deps.events.emit('roomsChanged', this.deps.state.account.channels);
  }

  /** At start: a stored session enters the signed-in state; a corrupt one ends as expired. */
  restore(): void {
    const stored = this.deps.store.user();
    if (stored.kind === 'user') this.enterHome(stored.user);
    else if (stored.kind === 'corrupt') this.logout(true);
  }

  /**
   * "velmorin-session-sync" in every window; `source` is the sender's label as the shell reports
   * it. A session is taken only from the main window, where sign-in happens; the end of one is
   * honoured from any window, since a pop-out's logout signs every window out.
   */
  applySessionSync(payload: unknown, source: string | undefined): void {
    const { store, realtime, state, events } = this.deps;
    const { token, user } = (payload && typeof payload === 'object' ? payload : {}) as { token?: unknown; user?: unknown };
    if (typeof token === 'string' && token !== '' && isUserRecord(user)) {
      if (source !== MAIN_WINDOW_LABEL) {
        console.warn('[session] ignoring a session from another window', source);
        return;
      }
      store.store(token, user);
      markOnce('session');
      realtime.setToken(token);
      const current = state.account.currentUser;
      if (current && sameId(current.id, user.id)) {
        // Stored above as it came; only the main window's views redraw for another window's change.
        this.user.update((record) => mergeRecord(record, user), { save: false, announce: this.isMain });
        if (this.isMain) events.emit('friendsChanged');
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
  applySessionInfo(update: Partial<User>): void {
    const { events } = this.deps;
    if (!this.user.update((current) => mergeRecord(current, update))) return;
    events.emit('sessionInfo', update);
    events.emit('friendsChanged');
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
    const { state, store, realtime, events, notices, bridge, view } = this.deps;
    const token = store.token();
    if (opts.tellServer && token) {
      this.deps.sessionLogout(JSON.stringify({ token, sessionId: this.deps.tabId() }));
      // The token is dropped here either way; an unended server session expires.
      void this.deps.api('POST', '/api/auth/logout').catch(() => undefined);
    }
    realtime.endSession();
    this.stopGreeting();
    events.emit('signedOut');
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

  /**
   * Closes every window but the main one. Closing its own window ends this page at once, so a
   * pop-out closes the others first and itself last.
   */
  async closeAllPopouts(): Promise<void> {
    const own = this.deps.bridge.currentLabel();
    const windows = (await this.deps.bridge.allWindows()).filter((win) => win.label !== MAIN_WINDOW_LABEL);
    const ordered = [...windows.filter((win) => win.label !== own), ...windows.filter((win) => win.label === own)];
    for (const win of ordered) {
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

  /**
   * The process did not end after the quit clean-up (a failed quit or update), which logged out
   * on the server and released the lock: every window signs out rather than look signed in.
   */
  endAfterCleanup(): void {
    if (this.currentUser) this.endSession({ tellServer: false, tellWindows: true, releaseLock: false, closePopouts: true });
  }

  /** The Delete My Account button. */
  async deleteAccount(): Promise<void> {
    const { notices, realtime } = this.deps;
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
    if (user) await this.deps.deleteKeyDatabase(user).catch((err) => console.warn('[session] key database not deleted', err));
    // The account is gone: every window signs out and the pop-outs close, as at a logout, with
    // nothing to end on the server. The button lives in the settings pop-out, which closes too.
    this.endSession({ tellServer: false, tellWindows: true, releaseLock: true, closePopouts: true });
    if (this.isMain) this.deps.reload();
  }
}
