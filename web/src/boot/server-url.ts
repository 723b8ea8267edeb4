// The chat server's base URL: the user's stored override, else the shell's default, else the
// page's built-in default.

/** Local-storage key of the server chosen on the sign-in screen. */
export const SERVER_URL_KEY = 'velmorin_server_url';

function trimTrailingSlashes(url: string): string {
  return url.replace(/\/+$/, '');
}

/** The override stored by the sign-in screen, or null when there is none (or storage is unusable). */
export function storedServerUrl(storage: Pick<Storage, 'getItem'> | null): string | null {
  try {
    return storage?.getItem(SERVER_URL_KEY) || null;
  } catch {
    // Storage blocked: nothing stored.
    return null;
  }
}

/** `serverUrl` at load, before the shell is asked. */
export function initialServerUrl(stored: string | null, builtInServerUrl: string): string {
  return trimTrailingSlashes(stored || builtInServerUrl);
}

interface ServerUrlSources {
  storage: Pick<Storage, 'getItem'> | null;
  builtInServerUrl: string;
  /** Asks the shell's `default_server_url`; null without a shell. */
  askDefault: (() => Promise<unknown>) | null;
}

/**
 * Settles with the final `serverUrl`: the shell's non-empty answer replaces the URL at load
 * unless an override is stored by the time it arrives. A failed call leaves the URL at load. With
 * an override stored already, it settles at once with it.
 */
export async function resolveServerUrl({ storage, builtInServerUrl, askDefault }: ServerUrlSources): Promise<string> {
  const stored = storedServerUrl(storage);
  const atLoad = initialServerUrl(stored, builtInServerUrl);
  if (!askDefault) return atLoad;
  if (stored !== null) {
    // The stored override wins over any answer: the shell is still asked, but the start (and the
    // version check that needs the URL) does not wait for its answer, which reaches the page only
    // after the page's load.
    try {
      askDefault().catch(() => undefined); // the stored URL wins anyway
    } catch {
      // Ignored like a refused call.
    }
    return atLoad;
  }
  let answer: unknown;
  try {
    answer = await askDefault();
  } catch {
    // No answer: keep the URL known at load.
    return atLoad;
  }
  if (typeof answer === 'string' && answer !== '' && storedServerUrl(storage) === null) {
    return trimTrailingSlashes(answer);
  }
  return atLoad;
}
