// The one way into the native shell. The handles are taken once, when the script loads; each is
// null when the shell (a plain browser, an outside page) or that facility is missing, and every
// helper here falls back to browser behaviour then.
import type { VelmorinBridge } from './bridge-types';

/** The version assumed when the shell cannot tell its own. */
export const FALLBACK_VERSION = '4.3.4';

export interface ShellHandles {
  commandCall: VelmorinBridge['invoke'] | null;
  eventBus: VelmorinBridge['event'] | null;
  windows: VelmorinBridge['window'] | null;
  webviews: VelmorinBridge['webview'] | null;
  urlOpener: VelmorinBridge['opener'] | null;
  versionQuery: (() => Promise<string>) | null;
}

/** Picks the facilities that the injected object really offers. */
export function takeHandles(injected: VelmorinBridge | null | undefined): ShellHandles {
  const shell = injected && typeof injected === 'object' ? injected : null;
  const app = shell?.app;
  return {
    commandCall: typeof shell?.invoke === 'function' ? shell.invoke.bind(shell) : null,
    eventBus: shell?.event ?? null,
    windows: shell?.window ?? null,
    webviews: shell?.webview ?? null,
    urlOpener: shell?.opener ?? null,
    versionQuery: app && typeof app.getVersion === 'function' ? app.getVersion.bind(app) : null,
  };
}

export interface Bridge {
  readonly handles: ShellHandles;
  /** True when native commands can be called. */
  hasShell(): boolean;
  /** Calls a native command; rejects with an Error when there is no shell. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** The running app's version, or FALLBACK_VERSION when the shell is missing, fails or answers nothing. */
  appVersion(): Promise<string>;
}

export function createBridge(injected: VelmorinBridge | null | undefined): Bridge {
  const handles = takeHandles(injected);
  return {
    handles,
    hasShell: () => handles.commandCall !== null,
    invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      const call = handles.commandCall;
      if (!call) return Promise.reject(new Error(`no native shell for ${command}`));
      try {
        return Promise.resolve(call<T>(command, args));
      } catch (err) {
        return Promise.reject(err);
      }
    },
    async appVersion(): Promise<string> {
      const query = handles.versionQuery;
      if (!query) return FALLBACK_VERSION;
      try {
        const version = await query();
        return typeof version === 'string' && version !== '' ? version : FALLBACK_VERSION;
      } catch {
        return FALLBACK_VERSION;
      }
    },
  };
}

const bridge = createBridge(typeof window === 'undefined' ? null : window.__VELMORIN__);

export const shellHandles = bridge.handles;
export const hasShell = bridge.hasShell;
export const invoke = bridge.invoke;
export const appVersion = bridge.appVersion;
