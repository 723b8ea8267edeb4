// The page's notices: user-facing failures and confirmations. The notification centre lists them
// behind the bell; where no bell is on screen (the sign-in card, the pop-outs) the page shows them
// briefly in `notice-stack` instead, since they would be seen nowhere else.
import { TimerSlot, type Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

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

/** How long a notice stays in the stack before it fades, and how long the fade takes. */
export const NOTICE_SHOWN_MS = 6000;
export const NOTICE_FADE_MS = 400;

interface ShownNotice {
  item: HTMLElement;
  /** When it starts to fade. */
  fadesAt: number;
}

/**
 * `notice-stack`: the newest entries, each for a few seconds from when it appears, then a short
 * fade; a click dismisses one at once. The centre keeps every entry either way. A notice that
 * comes while `listed()` says the bell lists it is not shown here.
 */
export class NoticeStack {
  private entries: readonly Notice[] = [];
  private readonly shownItems = new Map<number, ShownNotice>();
  /** Faded or dismissed: never shown again. */
  private readonly gone = new Set<number>();
  private readonly timer: TimerSlot;

  constructor(
    private readonly container: HTMLElement | null,
    private readonly clock: Clock,
    private readonly most = 3,
    private readonly listed: () => boolean = () => false,
    /** The passive area it sits in, at its foot (a message list), clear of the controls around it. */
    private readonly region: () => Element | null = () => null,
  ) {
    this.timer = new TimerSlot(clock);
  }

  bind(centre: NoticeCentre): Disposer {
    const listeners = new DisposableStore();
    listeners.add(centre.onChange((entries) => this.show(entries)));
    if (this.container) {
      listeners.add(listenDom(this.container, 'click', (event) => {
        const item = (event.target as Element | null)?.closest?.<HTMLElement>('.notice[data-id]');
        if (item) this.dismiss(Number(item.dataset.id));
      }));
    }
    listeners.add(() => this.timer.stop());
    this.show(centre.list);
    return () => listeners.dispose();
  }

  show(entries: readonly Notice[]): void {
    this.entries = entries;
    this.render();
  }

  dismiss(id: number): void {
    this.gone.add(id);
    this.render();
  }

  private render(): void {
    const { container } = this;
    if (!container) return;
    const now = this.clock.now();
    const ids = new Set(this.entries.map((entry) => entry.id));
    for (const id of this.gone) if (!ids.has(id)) this.gone.delete(id);
    for (const [id, shown] of this.shownItems) {
      if (now >= shown.fadesAt + NOTICE_FADE_MS) this.gone.add(id);
      if (this.gone.has(id) || !ids.has(id)) this.shownItems.delete(id);
    }
    if (this.listed()) for (const entry of this.entries) if (!this.shownItems.has(entry.id)) this.gone.add(entry.id);
    const visible = this.entries.filter((entry) => !this.gone.has(entry.id)).slice(0, this.most);
    let next = Infinity;
    container.replaceChildren(...visible.map((entry) => {
      let shown = this.shownItems.get(entry.id);
      if (!shown) {
        const item = container.ownerDocument.createElement('div');
        item.className = `notice notice--${entry.kind}`;
        item.dataset.id = String(entry.id);
        item.title = 'Dismiss';
        item.textContent = entry.message;
        shown = { item, fadesAt: now + NOTICE_SHOWN_MS };
        this.shownItems.set(entry.id, shown);
      }
      const fading = now >= shown.fadesAt;
      shown.item.classList.toggle('notice--fading', fading);
      next = Math.min(next, fading ? shown.fadesAt + NOTICE_FADE_MS : shown.fadesAt);
      return shown.item;
    }));
    if (visible.length) this.place(container);
    if (next === Infinity) this.timer.stop();
    else this.timer.start(next - now, () => this.render());
  }

  /** At the foot of the region when one is on screen (the input row and buttons stay free), else the window's. */
  private place(container: HTMLElement): void {
    const win = container.ownerDocument.defaultView;
    const box = this.region()?.getBoundingClientRect();
    const inset = (value: number): string => `${Math.round(value + REGION_INSET_PX)}px`;
    const onScreen = !!win && !!box && box.width > 2 * REGION_INSET_PX && box.height > 0;
    container.style.left = onScreen ? inset(box.left) : '';
    container.style.right = onScreen ? inset(win.innerWidth - box.right) : '';
    container.style.bottom = onScreen ? inset(win.innerHeight - box.bottom) : '';
  }
}

/** The stack's distance from the region's edges. */
const REGION_INSET_PX = 12;
