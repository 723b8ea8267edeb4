// A message list opens empty and its history follows. Until the history comes, the list keeps its
// "No messages yet" state but the style sheets leave it undrawn: it would otherwise show for a
// moment in every conversation that has messages, or for as long as a slow server takes.
import type { Clock, TimerHandle } from '../util/clock';

/** On a message list while its history is on its way. */
export const HISTORY_PENDING_ATTR = 'data-history-pending';
/** A history slower than this shows the empty state after all. */
export const HISTORY_WAIT_MS = 2000;

const waits = new WeakMap<HTMLElement, { clock: Clock; timer: TimerHandle }>();

export function awaitHistory(list: HTMLElement, clock: Clock): void {
  historyCame(list);
  list.setAttribute(HISTORY_PENDING_ATTR, '');
  waits.set(list, { clock, timer: clock.setTimeout(() => historyCame(list), HISTORY_WAIT_MS) });
}

/** The history came (or any other whole render): the list draws what it holds. */
export function historyCame(list: HTMLElement): void {
  const wait = waits.get(list);
  if (wait) wait.clock.clearTimeout(wait.timer);
  waits.delete(list);
  list.removeAttribute(HISTORY_PENDING_ATTR);
}
