// The DOM of one room's message list: drawing a history, appending catch-ups, live lines and
// announcements, trimming to the limit, the empty state and the scroll to the bottom. The
// layout decisions are list-rules.ts's.
import { element } from '../../ui/element';
import { localDateText } from '../../messages/grouping';
import { scrollToEnd } from '../../messages/scroll-end';
import type { Message } from '../../net/records';
import { awaitHistory, historyCame } from '../../messages/history-wait';
import type { Clock } from '../../util/clock';
import { lineKindOf } from './incoming-rules';
import { catchupEntries, excessOf, historyEntries, idKey, newerThanHistory, oneGreeter, type HistoryEntry } from './list-rules';

export const EMPTY_CLASS = 'room-float-empty';

/** A room's "No messages yet" note. */
export function emptyNote(doc: Document): HTMLElement {
  return element(doc, 'div', { className: EMPTY_CLASS }, [
    element(doc, 'div', { className: 'room-float-empty-title', text: 'No messages yet' }),
    element(doc, 'div', { className: 'room-float-empty-text', text: 'Be the first to say something!' }),
  ]);
}
const DATE_SEP_CLASS = 'room-float-date-sep';
const ANNOUNCEMENT_CLASS = 'room-admin-announcement';
const GREETER_CLASS = 'greeter-announcement';

interface ListDeps {
  /** The element of a message, a system line or a greeter. */
  lineOf(message: Message): HTMLElement;
  /** Runs after two animation frames, so the scroll lands after layout. */
  afterLayout(fn: () => void): void;
  dateText?: (time: number) => string;
  clock: Clock;
}

export class MessageList {
  constructor(readonly list: HTMLElement, private readonly deps: ListDeps) {}

  /** The opening empty list: its history is on its way. */
  awaitHistory(): void {
    awaitHistory(this.list, this.deps.clock);
  }

  historyCame(): void {
    historyCame(this.list);
  }

  private get doc(): Document {
    return this.list.ownerDocument;
  }

  private children(): HTMLElement[] {
    return [...this.list.children] as HTMLElement[];
  }

  /** The ids of the messages shown, as list-rules compares them. */
  shownIds(): Set<string> {
    const ids = new Set<string>();
    for (const el of this.children()) {
      const key = el.dataset.msgId !== undefined ? idKey(el.dataset.msgId) : null;
      if (key !== null) ids.add(key);
    }
    return ids;
  }

  /** The shown element of a message; ids are compared as text, never put into a selector. */
  messageElement(messageId: unknown): HTMLElement | null {
    const key = idKey(messageId);
    if (key === null) return null;
    return this.children().find((el) => el.dataset.msgId !== undefined && idKey(el.dataset.msgId) === key) ?? null;
  }

  announcementElements(id: unknown): HTMLElement[] {
    const key = String(id);
    return this.children().filter((el) => el.classList.contains(ANNOUNCEMENT_CLASS) && el.dataset.announcementId === key);
  }

  removeEmptyState(): void {
    for (const el of this.children()) if (el.classList.contains(EMPTY_CLASS)) el.remove();
  }

  private emptyState(): HTMLElement {
    return emptyNote(this.doc);
  }

  private dateSeparator(text: string): HTMLElement {
    return element(this.doc, 'div', { className: DATE_SEP_CLASS }, [element(this.doc, 'span', { text })]);
  }

  /**
   * Replaces the list with a history; announcements and the last greeter stay, placed by time.
   * With `keepLive`, the lines newer than the history stay after it. Gives the ids of those lines.
   */
  renderHistory(history: readonly Message[], keepLive = false): string[] {
    const kept = this.children();
    const announcements = kept.filter((el) => el.classList.contains(ANNOUNCEMENT_CLASS));
    const keptGreeter = kept.filter((el) => el.classList.contains(GREETER_CLASS)).at(-1) ?? null;
    const one = oneGreeter(history, keptGreeter ? { time: timeOf(keptGreeter) } : null, isGreeterLine);
    const messages = one.messages;
    const greeter = one.keepKept ? keptGreeter : null;
    const lines = new Map<string, HTMLElement>();
    if (keepLive) {
      for (const el of kept) {
        const key = el.dataset.msgId !== undefined && !el.classList.contains(GREETER_CLASS) ? idKey(el.dataset.msgId) : null;
        if (key !== null) lines.set(key, el);
      }
    }
    const newer = newerThanHistory([...lines.keys()], messages);
    const live = newer.map((key) => lines.get(key)!);
    this.list.replaceChildren();
    if (!messages.length) {
      if (!announcements.length && !greeter && !live.length) this.list.append(this.emptyState());
      else this.list.append(...announcements, ...(greeter ? [greeter] : []), ...live);
      this.scrollToBottom(true);
      return newer;
    }
    const timed = announcements.map((el) => ({ el, time: timeOf(el) }));
    const entries = historyEntries(messages, timed, greeter ? { time: timeOf(greeter) } : null, this.deps.dateText);
    this.list.append(...entries.map((entry) => this.entryElement(entry, greeter)), ...live);
    if (live.length) this.trim();
    this.scrollToBottom(false);
    return newer;
  }

  private entryElement(entry: HistoryEntry<{ el: HTMLElement }>, greeter: HTMLElement | null): HTMLElement {
    switch (entry.kind) {
      case 'date': return this.dateSeparator(entry.text);
      case 'greeter': return greeter!;
      case 'announcement': return entry.announcement.el;
      default: return this.deps.lineOf(entry.message);
    }
  }

  /**
   * Adds what a catch-up brought that is not shown yet. A live message may have come in before
   * the answer: a missed message older than a shown one goes before it, so the list stays in order.
   */
  appendCatchup(caught: readonly Message[], frozen: boolean): Message[] {
    this.removeEmptyState();
    // Of the greeter lines missed meanwhile only the newest stays, replacing an older shown one.
    const shownGreeter = this.children().filter((el) => el.classList.contains(GREETER_CLASS)).at(-1) ?? null;
    const one = oneGreeter(caught, shownGreeter ? { time: timeOf(shownGreeter) } : null, isGreeterLine);
    const messages = one.messages;
    if (!one.keepKept) for (const el of this.children()) if (el.classList.contains(GREETER_CLASS)) el.remove();
    const lastSep = this.children().filter((el) => el.classList.contains(DATE_SEP_CLASS)).at(-1);
    const entries = catchupEntries(messages, this.shownIds(), lastSep?.textContent ?? null, this.deps.dateText ?? localDateText);
    const added: Message[] = [];
    let separator: HTMLElement | null = null;
    for (const entry of entries) {
      if (entry.kind === 'date') {
        separator = this.dateSeparator(entry.text);
      } else if (entry.kind === 'message') {
        const line = this.deps.lineOf(entry.message);
        const later = this.firstShownAfter(entry.message.id);
        if (later) {
          later.before(line);
        } else {
          if (separator) this.list.append(separator);
          this.list.append(line);
        }
        separator = null;
        added.push(entry.message);
      }
    }
    this.trim();
    if (!frozen) this.scrollToBottom(false);
    return added;
  }

  /** The first shown message with a greater numeric id. */
  private firstShownAfter(id: unknown): HTMLElement | null {
    const n = Number(id);
    if (!Number.isFinite(n)) return null;
    return this.children().find((el) => el.dataset.msgId !== undefined && el.dataset.msgId !== '' && Number(el.dataset.msgId) > n) ?? null;
  }

  /** A live line; false when its id is shown already. */
  appendLive(message: Message, frozen: boolean): boolean {
    this.removeEmptyState();
    if (idKey(message.id) !== null && this.shownIds().has(idKey(message.id)!)) return false;
    this.list.append(this.deps.lineOf(message));
    this.trim();
    if (!frozen) this.scrollToBottom(false);
    return true;
  }

  /** A live greeter replaces every greeter of the list. */
  replaceGreeter(message: Message, frozen: boolean): void {
    this.removeEmptyState();
    for (const el of this.children()) if (el.classList.contains(GREETER_CLASS)) el.remove();
    this.list.append(this.deps.lineOf(message));
    this.trim();
    if (!frozen) this.scrollToBottom(false);
  }

  appendAnnouncement(el: HTMLElement, frozen: boolean): void {
    this.removeEmptyState();
    this.list.append(el);
    this.trim();
    if (!frozen) this.scrollToBottom(false);
  }

  /** Drops the oldest elements beyond the limit. */
  trim(): void {
    for (let n = excessOf(this.list.children.length); n > 0; n--) this.list.firstElementChild?.remove();
  }

  scrollToBottom(now: boolean): void {
    const go = (): void => scrollToEnd(this.list);
    if (now) go();
    this.deps.afterLayout(go);
  }
}

const isGreeterLine = (message: Message): boolean => lineKindOf(message) === 'greeter';

function timeOf(el: HTMLElement): number {
  const value = el.dataset.timestamp;
  return value === undefined || value === '' ? Number.NaN : Number(value);
}
