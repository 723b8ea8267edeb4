// Which window of the app sounds a server notification. The server sends each notification to
// every connected window of the user; one tone per notification is enough, so one window at a
// time owns the sound: the one holding a Web Lock that every window asks for. The lock is released
// when its window closes or crashes, and the next waiting window takes it over, so a hidden but
// running main window keeps sounding and a closed one hands over at once.
import type { Disposer } from '../util/disposable';

export const SOUND_LOCK = 'velmorin-notification-sound';

export interface SoundOwner {
  /** This window sounds the server's notifications now. */
  owns(): boolean;
  /** Gives the sound up (the window's teardown). */
  dispose: Disposer;
}

type Locks = Pick<LockManager, 'request'>;

/**
 * Asks for the sound. Without Web Locks (an insecure page) the main window alone sounds:
 * `fallback` says whether this is it.
 */
export function claimNotificationSound(locks: Locks | undefined, fallback: boolean): SoundOwner {
  if (!locks) return { owns: () => fallback, dispose: () => undefined };
  let owned = false;
  let disposed = false;
  let release: () => void = () => undefined;
  const abort = new AbortController();
  locks.request(SOUND_LOCK, { signal: abort.signal }, () => {
    if (disposed) return undefined;
    owned = true;
    return new Promise<void>((resolve) => { release = resolve; });
  }).catch(() => undefined); // aborted on dispose
  return {
    owns: () => owned,
    dispose: () => {
      disposed = true;
      owned = false;
      abort.abort();
      release();
    },
  };
}
