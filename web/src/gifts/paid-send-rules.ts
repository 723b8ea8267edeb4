// When a paid send counts as done. The server does not acknowledge every paid send: the balance it
// pushes after charging is the confirmation. Until then a send is pending; a long silence makes
// its result unknown, never failed.

/** How long a send waits before the view says its result is not known yet. */
export const UNKNOWN_AFTER_MS = 10_000;

export const UNKNOWN_TEXT = 'No answer from the server yet — the gift may still go through. Your balance will show it.';
export const STILL_PENDING_TEXT = 'That gift is still on its way — wait for your balance to update.';

export type PendingPhase = 'sending' | 'unknown';

/**
 * A balance pushed after the send confirms it when it is at least the price below the balance the
 * send started from, both in whole coins (the pop-out may know only the whole figure).
 */
export function confirmedByBalance(beforeCoins: number, nowCoins: number, costCoins: number): boolean {
  return costCoins > 0 && beforeCoins - nowCoins >= costCoins;
}
