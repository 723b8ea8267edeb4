// When a window asks again for the keys of DM messages it could not open yet.

/** The pause before the first ask again; it doubles with each ask that still found no key. */
export const KEY_RETRY_FIRST_MS = 2000;
export const KEY_RETRY_MAX_MS = 30_000;
/** Asks after which the window waits for its next connect. */
export const KEY_RETRY_ATTEMPTS = 8;

/** The pause before ask number `attempt` (1, 2, …), or null once the asks are used up. */
export function keyRetryDelay(attempt: number): number | null {
  if (!Number.isInteger(attempt) || attempt < 1 || attempt > KEY_RETRY_ATTEMPTS) return null;
  return Math.min(KEY_RETRY_MAX_MS, KEY_RETRY_FIRST_MS * 2 ** (attempt - 1));
}
