// Local entries of the notification centre: user-facing failures and confirmations. The centre's
// own view renders them; until it is on screen the page lists them in `notice-stack`.
import type { Disposer } from '../util/disposable';

export type NoticeKind = 'success' | 'error' | 'warning' | 'info';

interface Notice {
  id: number;
  message: string;
  kind: NoticeKind;
  at: number;
  read: boolean;
}

const KINDS: ReadonlySet<string> = new Set(['success', 'error', 'warning', 'info']);

function noticeKind(kind: unknown): NoticeKind {
  return typeof kind === 'string' && KINDS.has(kind) ? (kind as NoticeKind) : 'error';
}

export class NoticeCentre {
  private entries: Notice[] = [];
  private nextId = 1;
  private readonly listeners = new Set<(entries: readonly Notice[]) => void>();

  constructor(private readonly now: () => number = Date.now) {}

  get list(): readonly Notice[] {
    return this.entries;
  }

  get unread(): number {
    return this.entries.filter((entry) => !entry.read).length;
  }

  /** `postNotice`: the kind is "error" when omitted or unknown. */
  post(message: string, kind?: unknown): void {
    this.entries = [{ id: this.nextId++, message, kind: noticeKind(kind), at: this.now(), read: false }, ...this.entries];
    this.changed();
  }

  /** Drops every entry (a logout). */
  clear(): void {
    this.entries = [];
    this.changed();
  }

  onChange(listener: (entries: readonly Notice[]) => void): Disposer {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener(this.entries);
  }
}

/** Lists the newest entries in a container, as text. */
export function renderNoticeStack(container: HTMLElement | null, entries: readonly Notice[], shown = 3): void {
  if (!container) return;
  container.replaceChildren(...entries.slice(0, shown).map((entry) => {
    const item = container.ownerDocument.createElement('div');
    item.className = `notice notice--${entry.kind}`;
    item.textContent = entry.message;
    return item;
  }));
}
