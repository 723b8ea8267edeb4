// The message menu of a DM bubble: react, mark unread, copy, edit and delete. One menu is open at
// a time; an outside click or Escape closes it, listened for 10 ms after it opens.
import { element } from '../ui/element';
import type { NoticeKind } from '../ui/notices';
import type { NativeDialogOptions } from '../ui/native-dialog';
import { DM_MENU_ABOVE } from '../ui/z-order';
import type { Clock } from '../util/clock';
import { isServerId } from './list-rules';

const MENU_ID = 'dm-msg-ctx';
const OUTSIDE_DELAY_MS = 10;
const EDGE = 8;
/** The quick reactions offered by "React". */
const QUICK_REACTIONS = ['👍', '❤️', '😂', '😮', '😢', '🔥'];

interface MenuTarget {
  code: string;
  wrap: HTMLElement;
  raw: string;
  own: boolean;
}

interface ContextMenuDeps {
  doc: Document;
  clock: Clock;
  topDmZ(): number;
  isAdmin(): boolean;
  unreadMark(code: string): string | null;
  markUnreadFromHere(code: string, wrap: HTMLElement): void;
  clearUnreadMark(code: string): void;
  copy(raw: string): Promise<boolean>;
  edit(messageId: string, code: string, wrap: HTMLElement): void;
  react(code: string, messageId: number, emoji: string): void;
  deleteMessage(code: string, messageId: unknown): void;
  confirm(options: NativeDialogOptions): Promise<string | true | null>;
  notice(message: string, kind: NoticeKind): void;
}

/** The menu's items for a target, in order; "-" is a divider. */
function menuItems(target: MenuTarget, mark: string | null, isAdmin: boolean): string[] {
  const id = target.wrap.dataset.msgId ?? '';
  const items = ['React', 'Mark as unread from here'];
  if (mark !== null && mark === id) items.push('Clear unread mark');
  if (target.raw && !target.raw.startsWith('[Encrypted')) items.push('-', 'Copy text');
  if (target.own || isAdmin) {
    items.push('-');
    if (target.own) items.push('Edit');
    items.push('Delete');
  }
  return items;
}

/** Keeps a box of the given size 8 px inside the window. */
function placeInside(x: number, y: number, width: number, height: number, viewWidth: number, viewHeight: number): { left: number; top: number } {
  return {
    left: Math.max(EDGE, Math.min(x, viewWidth - width - EDGE)),
    top: Math.max(EDGE, Math.min(y, viewHeight - height - EDGE)),
  };
}

export class DmContextMenu {
  private open: { el: HTMLElement; stop: () => void } | null = null;

  constructor(private readonly deps: ContextMenuDeps) {}

  get element(): HTMLElement | null {
    return this.open?.el ?? null;
  }

  /** `bindBubbleContextMenu`: a right click on the bubble (not on an image) opens the menu. */
  bind(wrap: HTMLElement, raw: string, code: string, own: boolean): void {
    wrap.addEventListener('contextmenu', (event) => {
      if ((event.target as Element | null)?.closest?.('img.chat-image')) return;
      event.preventDefault();
      event.stopPropagation();
      this.show(event.clientX, event.clientY, { code, wrap, raw: wrap.dataset.rawContent ?? raw, own });
    });
  }

  close(): void {
    const open = this.open;
    this.open = null;
    open?.stop();
    open?.el.remove();
  }

  /** `showDmContextMenu`. */
  show(x: number, y: number, target: MenuTarget): void {
    const { deps } = this;
    const { doc } = deps;
    const win = doc.defaultView!;
    this.close();
    const idText = target.wrap.dataset.msgId ?? '';
    const numericId = isServerId(idText) ? Number(idText) : null;
    const menu = element(doc, 'div', {
      className: 'dm-msg-ctx-menu',
      attrs: { id: MENU_ID, role: 'menu' },
      style: { position: 'fixed', 'z-index': String(deps.topDmZ() + DM_MENU_ABOVE), 'max-height': `${win.innerHeight - 16}px`, 'overflow-y': 'auto' },
    });
    const run: Record<string, () => void> = {
      React: () => this.showReactions(x, y, target.code, numericId),
      'Mark as unread from here': () => deps.markUnreadFromHere(target.code, target.wrap),
      'Clear unread mark': () => deps.clearUnreadMark(target.code),
      'Copy text': () => void deps.copy(target.raw).then((copied) => copied && deps.notice('Copied!', 'success')),
      Edit: () => deps.edit(idText, target.code, target.wrap),
      Delete: () => void deps.confirm({ title: 'Delete Message', text: 'Delete this message?', okLabel: 'Delete', danger: true }).then((answer) => {
        if (answer === true) deps.deleteMessage(target.code, numericId ?? idText);
      }),
    };
    for (const item of menuItems(target, deps.unreadMark(target.code), deps.isAdmin())) {
      if (item === '-') {
        menu.append(element(doc, 'div', { className: 'dm-ctx-divider' }));
        continue;
      }
      const button = element(doc, 'button', {
        className: item === 'Delete' ? 'dm-ctx-item dm-ctx-danger' : 'dm-ctx-item',
        text: item,
        attrs: { type: 'button', role: 'menuitem' },
      });
      button.addEventListener('click', () => {
        this.close();
        run[item]?.();
      });
      menu.append(button);
    }
    this.place(menu, x, y);
  }

  /** Puts a menu on the page at (x, y), inside the window, and listens for what closes it. */
  private place(menu: HTMLElement, x: number, y: number): void {
    const { doc } = this.deps;
    const win = doc.defaultView!;
    doc.body.append(menu);
    const at = placeInside(x, y, menu.offsetWidth, menu.offsetHeight, win.innerWidth, win.innerHeight);
    menu.style.left = `${at.left}px`;
    menu.style.top = `${at.top}px`;
    this.listenOutside(menu);
  }

  private listenOutside(menu: HTMLElement): void {
    const { doc, clock } = this.deps;
    let active = true;
    const onClick = (event: Event): void => {
      if (!menu.contains(event.target as Node)) this.close();
    };
    const onKey = (event: KeyboardEvent): void => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      this.close();
    };
    const timer = clock.setTimeout(() => {
      if (!active) return;
      doc.addEventListener('click', onClick, true);
      doc.addEventListener('keydown', onKey, true);
    }, OUTSIDE_DELAY_MS);
    this.open = {
      el: menu,
      stop: () => {
        active = false;
        clock.clearTimeout(timer);
        doc.removeEventListener('click', onClick, true);
        doc.removeEventListener('keydown', onKey, true);
      },
    };
  }

  /** The quick reactions: a choice toggles that reaction on the message. */
  private showReactions(x: number, y: number, code: string, messageId: number | null): void {
    if (messageId === null) return;
    const { doc } = this.deps;
    const popup = element(doc, 'div', {
      className: 'dm-msg-ctx-menu dm-quick-reactions',
      attrs: { id: MENU_ID, role: 'menu' },
      style: { position: 'fixed', 'z-index': String(this.deps.topDmZ() + DM_MENU_ABOVE) },
    });
    for (const emoji of QUICK_REACTIONS) {
      const button = element(doc, 'button', { className: 'dm-ctx-item dm-quick-reaction', text: emoji, attrs: { type: 'button', 'data-emoji': emoji } });
      button.addEventListener('click', () => {
        this.close();
        this.deps.react(code, messageId, emoji);
      });
      popup.append(button);
    }
    this.place(popup, x, y);
  }
}
