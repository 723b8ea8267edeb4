// The one way into the native shell. The handles are taken once, when the script loads; each is
// null when the shell (a plain browser, an outside page) or that facility is missing, and every
// helper here falls back to browser behaviour then. A shell failure is logged, never thrown at
// the caller, unless the helper's caller asked for the answer (`invoke`).
import type {
  BridgeEvent, BridgeWindow, LogicalSize, Monitor, PhysicalPosition, VelmorinBridge, WindowOptions,
} from './bridge-types';
import type { Disposer } from '../util/disposable';
import type { CommandAnswer, CommandCallArgs, ShellCommand } from './commands';

/** The version assumed when the shell cannot tell its own. */
export const FALLBACK_VERSION = '4.3.4';

/** The "critical" user-attention kind when the shell does not name it. */
const CRITICAL_ATTENTION_FALLBACK = 1;

interface ShellHandles {
  commandCall: VelmorinBridge['invoke'] | null;
  eventBus: VelmorinBridge['event'] | null;
  /** The window facility (current window and monitor). */
  windows: VelmorinBridge['window'] | null;
  /** This page's own window. */
  currentWindow: BridgeWindow | null;
  currentMonitor: (() => Promise<Monitor | null>) | null;
  attentionTypes: VelmorinBridge['UserAttentionType'] | null;
  webviews: VelmorinBridge['webview'] | null;
  urlOpener: VelmorinBridge['opener'] | null;
  versionQuery: (() => Promise<string>) | null;
}

function fn<T extends object>(owner: T | null | undefined, name: keyof T): boolean {
  return !!owner && typeof owner[name] === 'function';
}

/** Picks the facilities that the injected object really offers. */
function takeHandles(injected: VelmorinBridge | null | undefined): ShellHandles {
  const shell = injected && typeof injected === 'object' ? injected : null;
  const app = shell?.app;
  const windows = shell?.window && typeof shell.window === 'object' ? shell.window : null;
  let currentWindow: BridgeWindow | null = null;
  if (fn(windows, 'getCurrent')) {
    try {
      currentWindow = windows!.getCurrent() ?? null;
    } catch (err) {
      console.warn('[shell] current window unavailable', err);
    }
  }
  return {
    commandCall: fn(shell, 'invoke') ? shell!.invoke.bind(shell) : null,
    eventBus: shell?.event && typeof shell.event === 'object' ? shell.event : null,
    windows,
    currentWindow,
    currentMonitor: fn(windows, 'currentMonitor') ? windows!.currentMonitor.bind(windows) : null,
    attentionTypes: shell?.UserAttentionType && typeof shell.UserAttentionType === 'object' ? shell.UserAttentionType : null,
    webviews: shell?.webview && fn(shell.webview, 'create') ? shell.webview : null,
    urlOpener: shell?.opener && fn(shell.opener, 'openUrl') ? shell.opener : null,
    versionQuery: fn(app, 'getVersion') ? app!.getVersion.bind(app) : null,
  };
}

/** Window operations that answer nothing and are never waited on. */
export type WindowAction =
  | 'show' | 'hide' | 'close' | 'destroy' | 'minimize' | 'unminimize' | 'toggleMaximize' | 'unmaximize'
  | 'setFocus' | 'center' | 'startDragging';

/** What a page without a shell does instead of opening a URL in the system browser. */
type BrowserOpen = (url: string) => void;

interface BridgeOptions {
  browserOpen?: BrowserOpen;
}

export interface Bridge {
  readonly handles: ShellHandles;
  /** True when native commands can be called. */
  hasShell(): boolean;
  hasBus(): boolean;
  hasCurrentWindow(): boolean;
  hasWebviews(): boolean;
  /** This page's window label, as the shell gave it; null without a shell window. */
  currentLabel(): string | null;
  /** Calls a native command; rejects with an Error when there is no shell. */
  invoke<C extends ShellCommand>(command: C, ...args: CommandCallArgs<C>): Promise<CommandAnswer<C>>;
  /** Calls a command whose answer nobody needs; failures are logged under the command's name. */
  fire<C extends ShellCommand>(command: C, ...args: CommandCallArgs<C>): void;
  /** The running app's version, or FALLBACK_VERSION when the shell is missing, fails or answers nothing. */
  appVersion(): Promise<string>;
  /** Emits on the bus to every window; nothing without a bus. */
  emit(event: string, payload?: unknown): void;
  /**
   * Listens on the bus; the handler gets the payload (null when none was sent). The disposer may be
   * called before the shell confirmed the registration: the listener is removed when it does.
   */
  listen<T = unknown>(event: string, handler: (payload: T | null, event: BridgeEvent<T>) => void): Disposer;
  /** A fire-and-forget operation on this window; nothing without one. */
  windowAction(action: WindowAction): void;
  /** A query on this window, or `fallback` without a window or on failure. */
  windowQuery<T>(query: (win: BridgeWindow) => Promise<T>, fallback: T): Promise<T>;
  /** Sets this window's logical size; false when it could not be done. */
  setWindowSize(size: LogicalSize): Promise<boolean>;
  setWindowPosition(position: PhysicalPosition): void;
  setAlwaysOnTop(on: boolean): void;
  requestAttention(): void;
  /** The close request of this window; the handler may prevent the close. */
  onCloseRequested(handler: (event: { preventDefault(): void }) => void): Disposer;
  /** Focus changes of this window, as a boolean whichever form the shell sends. */
  onFocusChanged(handler: (focused: boolean) => void): Disposer;
  onResized(handler: () => void): Disposer;
  currentMonitor(): Promise<Monitor | null>;
  /** Creates a web-view window (background throttling off unless asked); null without the factory. */
  createWindow(label: string, options: WindowOptions): BridgeWindow | null;
  windowByLabel(label: string): Promise<BridgeWindow | null>;
  /** Like windowByLabel, but a failed lookup rejects (null still means no such window). */
  lookupWindow(label: string): Promise<BridgeWindow | null>;
  allWindows(): Promise<BridgeWindow[]>;
  /** Opens a URL in the system browser, or in a new browser window without the shell. */
  openUrl(url: string): void;
  /** The critical user-attention kind. */
  criticalAttention(): number;
}

function logFailure(what: string): (err: unknown) => void {
  return (err) => console.warn(`[shell] ${what} failed`, err);
}

/** Runs a shell call, turning a synchronous throw into a rejection. */
function attempt<T>(run: () => Promise<T>): Promise<T> {
  try {
    return Promise.resolve(run());
  } catch (err) {
    return Promise.reject(err);
  }
}

/** Registers an asynchronously confirmed listener and returns a disposer that works at any time. */
function disposable(register: () => Promise<() => void>, what: string): Disposer {
  let disposed = false;
  let unlisten: (() => void) | null = null;
  attempt(register).then((stop) => {
    if (disposed) stop();
    else unlisten = stop;
  }, logFailure(what));
  return () => {
    if (disposed) return;
    disposed = true;
    if (unlisten) {
      try {
        unlisten();
      } catch (err) {
        logFailure(`${what} removal`)(err);
      }
    }
  };
}

function defaultBrowserOpen(url: string): void {
  if (typeof window !== 'undefined') window.open(url, '_blank', 'noopener');
}

export function createBridge(injected: VelmorinBridge | null | undefined, options: BridgeOptions = {}): Bridge {
  const handles = takeHandles(injected);
  const browserOpen = options.browserOpen ?? defaultBrowserOpen;

  const invoke = <C extends ShellCommand>(command: C, ...args: CommandCallArgs<C>): Promise<CommandAnswer<C>> => {
    const call = handles.commandCall;
    if (!call) return Promise.reject(new Error(`no native shell for ${command}`));
    return attempt(() => call<CommandAnswer<C>>(command, args[0] as Record<string, unknown> | undefined));
  };

  const bridge: Bridge = {
    handles,
    hasShell: () => handles.commandCall !== null,
    hasBus: () => handles.eventBus !== null,
    hasCurrentWindow: () => handles.currentWindow !== null,
    hasWebviews: () => handles.webviews !== null,
    currentLabel: () => (typeof handles.currentWindow?.label === 'string' ? handles.currentWindow.label : null),
    invoke,
    fire(command, ...args) {
      if (!handles.commandCall) return;
      invoke(command, ...args).catch(logFailure(command));
    },
    async appVersion() {
      const query = handles.versionQuery;
      if (!query) return FALLBACK_VERSION;
      try {
        const version = await query();
        return typeof version === 'string' && version !== '' ? version : FALLBACK_VERSION;
      } catch {
        return FALLBACK_VERSION;
      }
    },
    emit(event, payload) {
      const bus = handles.eventBus;
      if (!bus || typeof bus.emit !== 'function') return;
      attempt(() => bus.emit(event, payload ?? null)).catch(logFailure(`emit ${event}`));
    },
    listen(event, handler) {
      const bus = handles.eventBus;
      if (!bus || typeof bus.listen !== 'function') return () => {};
      return disposable(() => bus.listen(event, (message) => {
        handler((message?.payload ?? null) as never, message as never);
      }), `listen ${event}`);
    },
    windowAction(action) {
      const win = handles.currentWindow;
      if (!win || typeof win[action] !== 'function') return;
      attempt(() => win[action]()).catch(logFailure(`window ${action}`));
    },
    async windowQuery(query, fallback) {
      const win = handles.currentWindow;
      if (!win) return fallback;
      try {
        return await query(win);
      } catch {
        return fallback;
      }
    },
    async setWindowSize(size) {
      const win = handles.currentWindow;
      if (!win) return false;
      try {
        await win.setSize(size);
        return true;
      } catch (err) {
        logFailure('window setSize')(err);
        return false;
      }
    },
    setWindowPosition(position) {
      const win = handles.currentWindow;
      if (!win) return;
      attempt(() => win.setPosition(position)).catch(logFailure('window setPosition'));
    },
    setAlwaysOnTop(on) {
      const win = handles.currentWindow;
      if (!win) return;
      attempt(() => win.setAlwaysOnTop(on)).catch(logFailure('window setAlwaysOnTop'));
    },
    requestAttention() {
      const win = handles.currentWindow;
      if (!win) return;
      attempt(() => win.requestUserAttention(bridge.criticalAttention()))
        .catch(logFailure('window requestUserAttention'));
    },
    onCloseRequested(handler) {
      const win = handles.currentWindow;
      if (!win) return () => {};
      return disposable(() => win.onCloseRequested((event) => {
        const prevent = typeof event?.preventDefault === 'function' ? () => event.preventDefault() : () => {};
        handler({ preventDefault: prevent });
      }), 'close-requested listener');
    },
    onFocusChanged(handler) {
      const win = handles.currentWindow;
      if (!win) return () => {};
      return disposable(() => win.onFocusChanged((event) => {
        // Some shells send the bare boolean, others an event carrying it.
        const value: unknown = typeof event === 'boolean' ? event : event?.payload;
        handler(value === true);
      }), 'focus listener');
    },
    onResized(handler) {
      const win = handles.currentWindow;
      if (!win || typeof win.onResized !== 'function') return () => {};
      return disposable(() => win.onResized(() => handler()), 'resize listener');
    },
    async currentMonitor() {
      const query = handles.currentMonitor;
      if (!query) return null;
      try {
        return (await query()) ?? null;
      } catch {
        // Unknown monitor: callers place windows by default.
        return null;
      }
    },
    createWindow(label, windowOptions) {
      const factory = handles.webviews;
      if (!factory) return null;
      try {
        return factory.create(label, { backgroundThrottling: 'disabled', ...windowOptions });
      } catch (err) {
        logFailure(`create window ${label}`)(err);
        return null;
      }
    },
    async windowByLabel(label) {
      return bridge.lookupWindow(label).catch(() => null);
    },
    async lookupWindow(label) {
      const factory = handles.webviews;
      if (!factory || typeof factory.getByLabel !== 'function') return null;
      return (await attempt(() => factory.getByLabel(label))) ?? null;
    },
    async allWindows() {
      const factory = handles.webviews;
      if (!factory || typeof factory.getAll !== 'function') return [];
      try {
        return (await factory.getAll()) ?? [];
      } catch {
        // Unlisted: as if no window were open.
        return [];
      }
    },
    openUrl(url) {
      if (!url) return;
      const opener = handles.urlOpener;
      if (!opener) {
        browserOpen(url);
        return;
      }
      attempt(() => opener.openUrl(url)).catch(logFailure('open URL'));
    },
    criticalAttention: () => handles.attentionTypes?.Critical ?? CRITICAL_ATTENTION_FALLBACK,
  };
  return bridge;
}

const bridge = createBridge(typeof window === 'undefined' ? null : window.__VELMORIN__);

/** The page's bridge, taken once at load. */
export const shell: Bridge = bridge;
export const shellHandles = bridge.handles;
