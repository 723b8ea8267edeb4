// How a room's message list is laid out and bounded: which entries a history or a catch-up
// draws, in which order, and how the newest-id mark moves. Pure, so the list's DOM code only
// carries these decisions out.
import { localDateText, messageTime } from '../../messages/grouping';
import type { Message } from '../../net/records';

/** A history draws at most this many of its newest messages. */
export const HISTORY_LIMIT = 80;
/** Every append trims the list to this many elements, oldest first. */
export const LIST_LIMIT = 120;

/** An element kept across a history redraw, placed by its time. */
interface Timed {
  time: number;
}

export type HistoryEntry<A> =
  | { kind: 'date'; text: string }
  | { kind: 'message'; message: Message }
  | { kind: 'greeter' }
  | { kind: 'announcement'; announcement: A };

/**
 * The last `HISTORY_LIMIT` messages in order, a date separator whenever the local date changes,
 * the kept greeter before the first message it is not later than, and each kept announcement
 * (oldest first) before the first message it is not later than; whatever is later goes after.
 */
export function historyEntries<A extends Timed>(
  messages: readonly Message[],
  announcements: readonly A[],
  greeter: Timed | null,
  dateText: (time: number) => string = localDateText,
): Array<HistoryEntry<A>> {
  const entries: Array<HistoryEntry<A>> = [];
  const waiting = [...announcements].sort((a, b) => orderOf(a.time) - orderOf(b.time));
  let greeterPlaced = greeter === null;
  let lastDate: string | null = null;
  for (const message of messages.slice(-HISTORY_LIMIT)) {
    const time = messageTime(message);
    if (!greeterPlaced && greeter!.time <= time) {
      entries.push({ kind: 'greeter' });
      greeterPlaced = true;
    }
    while (waiting.length && waiting[0]!.time <= time) entries.push({ kind: 'announcement', announcement: waiting.shift()! });
    if (Number.isFinite(time)) {
      const date = dateText(time);
      if (date !== lastDate) {
        entries.push({ kind: 'date', text: date });
        lastDate = date;
      }
    }
    entries.push({ kind: 'message', message });
  }
  if (!greeterPlaced) entries.push({ kind: 'greeter' });
  for (const announcement of waiting) entries.push({ kind: 'announcement', announcement });
  return entries;
}

/**
 * A list shows one greeter, the newest: of the greeter lines a history holds (the server keeps
 * one for each time the user came in), only the newest stays, and it replaces the greeter kept
 * from before the redraw unless that one is newer still.
 */
export function oneGreeter(messages: readonly Message[], kept: Timed | null, isGreeter: (message: Message) => boolean): { messages: Message[]; keepKept: boolean } {
  const greeters = messages.filter(isGreeter);
  const newest = greeters.at(-1);
  if (!newest) return { messages: [...messages], keepKept: kept !== null };
  const keepKept = kept !== null && Number.isFinite(kept.time) && kept.time > messageTime(newest);
  return { messages: messages.filter((message) => !isGreeter(message) || (!keepKept && message === newest)), keepKept };
}

/** An unknown time sorts last, as it is never "not after" a message. */
const orderOf = (time: number): number => (Number.isFinite(time) ? time : Number.POSITIVE_INFINITY);

/**
 * The messages of a catch-up that the list does not show yet (nor repeats within the answer),
 * with a date separator wherever the date changes, counting from the list's last separator.
 */
export function catchupEntries(
  messages: readonly Message[],
  shownIds: ReadonlySet<string>,
  lastDate: string | null,
  dateText: (time: number) => string = localDateText,
): Array<HistoryEntry<never>> {
  const entries: Array<HistoryEntry<never>> = [];
  const seen = new Set(shownIds);
  let date = lastDate;
  for (const message of messages) {
    const key = idKey(message.id);
    if (key === null || seen.has(key)) continue;
    seen.add(key);
    const time = messageTime(message);
    if (Number.isFinite(time)) {
      const text = dateText(time);
      if (text !== date) {
        entries.push({ kind: 'date', text });
        date = text;
      }
    }
    entries.push({ kind: 'message', message });
  }
  return entries;
}

/**
 * Which shown lines (by `idKey`) a history keeps: the messages newer than all of its own, which
 * came live after the server took it (every shown one when it is empty), unless it holds them.
 */
export function newerThanHistory(shown: readonly string[], messages: readonly Message[]): string[] {
  const inHistory = new Set(messages.map((m) => idKey(m.id)));
  const newest = raisedNewest(null, messages.map((m) => m.id));
  return shown.filter((key) => {
    const n = Number(key);
    return Number.isFinite(n) && (newest === null || n > newest) && !inHistory.has(key);
  });
}

/** A message id as the list compares it: the number's text ("7" and 7 are one message). */
export function idKey(id: unknown): string | null {
  if (id === null || id === undefined || id === '') return null;
  const n = Number(id);
  return Number.isFinite(n) ? String(n) : String(id);
}

/** The newest-id mark after seeing `ids`: it only ever rises. */
export function raisedNewest(current: number | null, ids: readonly unknown[]): number | null {
  let newest = current;
  for (const id of ids) {
    const n = Number(id);
    if (id === null || id === undefined || id === '' || !Number.isFinite(n)) continue;
    if (newest === null || n > newest) newest = n;
  }
  return newest;
}

/** How many of the oldest elements go so that `count` fits the limit. */
export function excessOf(count: number, limit: number = LIST_LIMIT): number {
  return Math.max(0, count - limit);
}
