// What every feature of a window is wired from: the window's state and the services the
// application script has started. Each feature's wiring module takes only this.
import type { WindowEvents } from '../../app/window-events';
import type { WindowState } from '../../app/window-state';
import type { WindowChrome } from '../../chrome/chrome';
import type { PageE2E } from '../../e2e/page-e2e';
import type { RealtimeClient } from '../../net/realtime';
import type { ApiResult, RequestOptions, RestContext } from '../../net/rest';
import type { SessionSocketPort } from '../../net/socket-port';
import type { PopoutManager } from '../../popout/popouts';
import type { CurrentUserRecord } from '../../session/current-user';
import type { SessionStore } from '../../session/session-store';
import type { BalanceRecord } from '../../wallet/balance-record';
import type { WindowAction } from '../../shell/bridge';
import type { WindowBus } from '../../shell/bus';
import type { BrowserOpeners } from '../../shell/open-browser';
import type { NativeDialogOptions } from '../../ui/native-dialog';
import type { NoticeCentre, NoticeKind } from '../../ui/notices';
import type { Clock } from '../../util/clock';
import type { DisposableStore } from '../../util/disposable';
import type { VersionInfo } from '../../update/version-info';

export interface FeatureContext {
  readonly doc: Document;
  readonly clock: Clock;
  readonly state: WindowState;
  readonly events: WindowEvents;
  readonly bus: WindowBus;
  readonly local: Storage | null;
  readonly rest: RestContext;
  /** The signed-in session kept in this window's session storage. */
  readonly store: SessionStore;
  /** The signed-in user's record: every change goes through it. */
  readonly currentUser: CurrentUserRecord;
  /** The wallet's balance: the wallet writes it, every other feature reads or follows it. */
  readonly balance: BalanceRecord;
  readonly realtime: RealtimeClient;
  /** The window's socket, as every feature sends, asks and listens. */
  readonly socket: SessionSocketPort;
  readonly popouts: PopoutManager;
  readonly chrome: WindowChrome;
  /** End-to-end encryption of DMs. */
  readonly e2e: PageE2E;
  readonly openers: BrowserOpeners;
  /** Everything a feature starts is added here, to end with the page. */
  readonly teardown: DisposableStore;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  notice(message: string, kind: NoticeKind): void;
  /** The page's notices as posted, for the notification centre's list. */
  readonly notices: NoticeCentre;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  copyText(text: string): Promise<boolean>;
  setWindowTitle(title: string): void;
  windowAction(action: WindowAction): void;
  openExternal(url: string): void;
  openServerPage(path: string): void;
  showMainWindow(): void;
  /** The performance tier once the shell has told it. */
  perfTier(): Promise<string>;
  appVersion(): Promise<string>;
  /** The update-available dialog for a newer version. */
  showUpdateAvailable(info: VersionInfo): void;
  /** The Delete My Account flow. */
  deleteAccount(): void;
}
