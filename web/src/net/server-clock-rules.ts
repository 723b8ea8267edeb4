// The server's clock from its own stamps. A live event stamped when the server sent it arrives a
// little later here, so (stamp − arrival) is at most how far the server's clock is ahead of this
// machine's; the largest of the recent ones is the closest. A few are kept so that a machine
// clock set again while the app runs is followed soon.

/** How many recent samples the offset is taken from. */
export const SAMPLES_KEPT = 8;

export interface ServerTime {
  /** (server stamp − local arrival) of the recent live events, oldest first. */
  samples: number[];
}

export const freshServerTime = (): ServerTime => ({ samples: [] });

/** A time with its zone: an ISO text ending in Z or an offset. A zoneless text could be either clock. */
const ZONED = /^\d{4}-\d\d-\d\dT\d\d:\d\d(?::\d\d(?:\.\d+)?)?(?:Z|[+-]\d\d:?\d\d)$/i;

/** A server stamp in ms since the epoch: a number of ms, or a zoned time text; else null. */
export function stampOf(value: unknown): number | null {
  const at = typeof value === 'number' ? value : typeof value === 'string' && ZONED.test(value.trim()) ? Date.parse(value.trim()) : Number.NaN;
  // Before 2001 is not a send time (a count, seconds or a missing value).
  return Number.isFinite(at) && at > 978_307_200_000 ? at : null;
}

/** Takes one live stamp that arrived at `localNow`, and answers its sample; an unreadable one changes nothing. */
export function noteStamp(time: ServerTime, stamp: unknown, localNow: number): number | null {
  const at = stampOf(stamp);
  if (at === null) return null;
  noteSample(time, at - localNow);
  return at - localNow;
}

/** Takes a sample another window learned (the windows share this machine's clock). */
export function noteSample(time: ServerTime, sample: unknown): void {
  if (typeof sample !== 'number' || !Number.isFinite(sample)) return;
  time.samples.push(sample);
  if (time.samples.length > SAMPLES_KEPT) time.samples.splice(0, time.samples.length - SAMPLES_KEPT);
}

/** The server's time now; this machine's until a stamp has come. */
export function serverNow(time: ServerTime, localNow: number): number {
  return time.samples.length ? localNow + Math.max(...time.samples) : localNow;
}
