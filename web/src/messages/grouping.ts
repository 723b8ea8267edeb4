// Which DM messages share a bubble group, and where the date separators go.
import { sameId } from '../net/records';

const GROUPING_WINDOW_MS = 300_000;

interface Grouped {
  user_id?: unknown;
  created_at?: unknown;
  system?: unknown;
}

/** The last shown message that a following one may group with: its author and time. */
export interface GroupAnchor {
  userId: unknown;
  time: number;
}

type ListEntry<M> =
  | { kind: 'date'; text: string }
  | { kind: 'message'; message: M; grouped: boolean };

export function messageTime(message: Grouped): number {
  return typeof message.created_at === 'string' ? Date.parse(message.created_at) : Number.NaN;
}

export const localDateText = (time: number): string => new Date(time).toLocaleDateString();

/** Grouped when the same author wrote the anchor less than five minutes before. */
export function groupsWith(anchor: GroupAnchor | null, message: Grouped): boolean {
  if (!anchor) return false;
  const time = messageTime(message);
  return sameId(anchor.userId, message.user_id) && Number.isFinite(time) && Number.isFinite(anchor.time) && time - anchor.time < GROUPING_WINDOW_MS;
}

/** The anchor a message leaves for the next one; a system message leaves none. */
export function anchorOf(message: Grouped): GroupAnchor | null {
  return message.system ? null : { userId: message.user_id, time: messageTime(message) };
}

/**
 * A page of messages in order, with a date separator wherever the local date changes (the first
 * message starts one) and the grouped flag of each message; a new date restarts grouping.
 */
export function dmListEntries<M extends Grouped>(messages: readonly M[], dateText: (time: number) => string = localDateText): Array<ListEntry<M>> {
  const entries: Array<ListEntry<M>> = [];
  let anchor: GroupAnchor | null = null;
  let lastDate: string | null = null;
  for (const message of messages) {
    const time = messageTime(message);
    if (Number.isFinite(time)) {
      const date = dateText(time);
      if (date !== lastDate) {
        entries.push({ kind: 'date', text: date });
        lastDate = date;
        anchor = null;
      }
    }
    entries.push({ kind: 'message', message, grouped: groupsWith(anchor, message) });
    anchor = anchorOf(message);
  }
  return entries;
}
