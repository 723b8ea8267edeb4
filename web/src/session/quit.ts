// The end of the app from a window: the main window's close (to the tray or the quit question),
// the quit clean-up before the process ends, and a room pop-out leaving its room on the way out.
import type { WindowState } from '../app/window-state';
import type { RealtimeClient } from '../net/realtime';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { Bridge } from '../shell/bridge';
import { BUS } from '../shell/bus';
import { delay, type Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { Session } from './session';
import type { SessionStore } from './session-store';

export const APP_QUIT_CLEANUP = BUS.appQuitCleanup;
export const QUIT_REQUESTED = 'quit-requested';
export const QUIT_CLEANUP_CAP_MS = 2000;
export const ROOM_LEAVE_ON_QUIT_MS = 1200;
export const MINIMIZE_TO_TRAY_KEY = 'jorvo_minimize_to_tray';

export interface QuitDeps {
  state: WindowState;
  clock: Clock;
  bridge: Bridge;
  store: SessionStore;
  /** Local storage, for the minimize-to-tray switch. */
  local: Pick<Storage, 'getItem'> | null;
  realtime: RealtimeClient;
  session: Pick<Session, 'currentUser' | 'endAfterCleanup'>;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
}

export class QuitFlow {
  private readonly listeners = new DisposableStore();
  /** The quit clean-up ran for the signed-in session. */
  private cleanedUp = false;

  constructor(private readonly deps: QuitDeps) {}

  /** The shell's quit request (main window) and the quit clean-up of a room pop-out. */
  listen(): Disposer {
    const { bridge, state } = this.deps;
    if (!state.isPopout) this.listeners.add(bridge.listen(QUIT_REQUESTED, () => void this.exitApp()));
    if (state.isPopout && state.windowKind === 'room') {
      this.listeners.add(bridge.listen(APP_QUIT_CLEANUP, () => this.leaveRoomForQuit()));
    }
    return () => this.listeners.dispose();
  }

  /** Prepares the process for its end, in order, for at most 2 s. Session storage stays. */
  quitCleanup(): Promise<void> {
    if (!this.deps.session.currentUser) return Promise.resolve();
    this.cleanedUp = true;
    this.deps.realtime.holdForQuit();
    const steps = this.quitSteps().catch((err) => console.warn('[session] quit clean-up failed', err));
    return Promise.race([steps, delay(this.deps.clock, QUIT_CLEANUP_CAP_MS)]);
  }

  private async quitSteps(): Promise<void> {
    const { state, realtime, bridge, store } = this.deps;
    if (realtime.port.connected()) {
      for (const code of state.account.rooms.keys()) realtime.port.emit('leave-room-modal', { code });
    }
    bridge.emit(APP_QUIT_CLEANUP, {});
    // Quitting anyway: an unended server session expires on its own.
    if (store.token()) await this.deps.api('POST', '/api/auth/logout').catch(() => undefined);
    realtime.close();
    if (bridge.hasShell()) await bridge.invoke('release_login_lock').catch((err) => console.warn('[session] release_login_lock failed', err));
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
    this.deps.session.endAfterCleanup();
  }

  async confirmAndQuit(): Promise<void> {
    const { bridge } = this.deps;
    if (!bridge.hasShell()) return this.exitApp();
    let answer: unknown;
    try {
      answer = await bridge.invoke('confirm_quit');
    } catch {
      // No dialog to ask with: quit as asked.
      return this.exitApp();
    }
    if (answer === true) return this.exitApp();
  }

  /** The main window's close: to the tray (where there is one), or the quit question. */
  closeRequest(): void {
    const { bridge, local } = this.deps;
    if (!bridge.hasCurrentWindow()) return;
    if (!this.deps.session.currentUser) {
      void this.confirmAndQuit();
      return;
    }
    let minimizeToTray = true;
    try {
      minimizeToTray = local?.getItem(MINIMIZE_TO_TRAY_KEY) !== 'false';
    } catch {
      // Unreadable preference: the default.
    }
    if (minimizeToTray) void this.hideToTray();
    else void this.confirmAndQuit();
  }

  /**
   * Hides the window to the tray. A desktop without a tray leaves nothing to bring it back
   * from, so the shell refuses and the window stays; the close then asks the quit question.
   */
  private async hideToTray(): Promise<void> {
    const hidden = await this.deps.bridge.windowQuery((win) => win.hide().then(() => true), false);
    if (!hidden) await this.confirmAndQuit();
  }

  /** A room pop-out leaves its room once when the app quits. */
  private leaveRoomForQuit(): void {
    const { state, realtime } = this.deps;
    if (state.account.quitLeaving || !state.windowCode) return;
    state.account.quitLeaving = true;
    void realtime.emitAck('leave-room-modal', { code: state.windowCode }, ROOM_LEAVE_ON_QUIT_MS);
  }
}
