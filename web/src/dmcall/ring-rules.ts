// How a window takes a burst of rings from the partner (a caller who rings and cancels over and
// over): the first ring of a burst brings the call window forward, the rest reuse it quietly, and
// the calls missed in the burst make one note with their count.
import type { Clock } from '../util/clock';
import { EMOJI } from './call-rules';

/** Rings of a conversation less than this apart are one burst. */
export const RING_BURST_MS = 5_000;

/** The note of one missed call, or of several from one burst. */
export function missedCallText(peerName: string, count = 1): string {
  return count > 1 ? `${EMOJI.call} ${count} missed video calls from ${peerName}` : `${EMOJI.call} Missed video call from ${peerName}`;
}

const MISSED_ONE = `${EMOJI.call} Missed video call from `;

/** The caller's name of a note of one missed call, else null. */
export function missedCaller(text: string): string | null {
  return text.startsWith(MISSED_ONE) ? text.slice(MISSED_ONE.length) : null;
}

/** Which rings start a burst, by conversation; every ring lengthens its burst. */
export class RingBursts {
  private readonly last = new Map<string, number>();

  /** True for the first ring of a burst. */
  admit(code: string, now: number): boolean {
    const previous = this.last.get(code);
    this.last.set(code, now);
    return previous === undefined || now - previous >= RING_BURST_MS;
  }
}

interface Tally {
  peerName: string;
  count: number;
  timer: unknown;
}

/**
 * Missed-call notes held while their burst lasts: each further missed call of the conversation
 * within RING_BURST_MS adds to the count, and one note goes out when the burst is over, or at once
 * on `flush` (the window is closing).
 */
export class MissedCalls {
  private readonly held = new Map<string, Tally>();

  constructor(
    private readonly clock: Pick<Clock, 'setTimeout' | 'clearTimeout'>,
    private readonly send: (code: string, text: string) => void,
  ) {}

  /** Takes a missed-call note to hold; false for any other note, which goes out as it is. */
  take(code: string, text: string): boolean {
    const peerName = missedCaller(text);
    if (peerName === null) return false;
    const tally = this.held.get(code);
    if (tally && tally.peerName === peerName) {
      tally.count += 1;
      this.clock.clearTimeout(tally.timer);
    } else {
      if (tally) this.release(code);
      this.held.set(code, { peerName, count: 1, timer: null });
    }
    const current = this.held.get(code)!;
    current.timer = this.clock.setTimeout(() => this.release(code), RING_BURST_MS);
    return true;
  }

  flush(): void {
    for (const code of [...this.held.keys()]) this.release(code);
  }

  private release(code: string): void {
    const tally = this.held.get(code);
    if (!tally) return;
    this.held.delete(code);
    this.clock.clearTimeout(tally.timer);
    this.send(code, missedCallText(tally.peerName, tally.count));
  }
}
