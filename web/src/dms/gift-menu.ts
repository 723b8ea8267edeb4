// The gift menu above a DM's gift button: the four gifts for the partner, or a line saying coins
// are needed. The gift window itself opens through the pop-out openers.
import { element } from '../ui/element';
import type { User } from '../net/records';
import { DM_MENU_ABOVE, GIFT_MENU_Z_FLOOR } from '../ui/z-order';
import type { Disposer } from '../util/disposable';

const GIFT_MENU_ID = 'dm-gift-menu';
const EDGE = 8;

const GIFT_ITEMS: ReadonlyArray<{ emoji: string; label: string; kind: string }> = [
  { emoji: '\u{1F381}', label: 'Gift Color', kind: 'color' },
  { emoji: '\u{1F3C5}', label: 'Gift Badge', kind: 'badge' },
  { emoji: '\u{1F451}', label: 'Gift Crown', kind: 'crown' },
  { emoji: '\u2728', label: 'Gift Highlight', kind: 'highlight' },
];

interface GiftMenuDeps {
  doc: Document;
  topDmZ(): number;
  coins(): number;
  isLocked(code: string): boolean;
  partnerOf(code: string): Partial<User> | null;
  prewarm(): void;
  openGift(kind: string, partner: Partial<User>): void;
}

/** Above the anchor, kept 8 px inside the window. */
function placeAbove(anchor: { right: number; top: number }, width: number, height: number, viewWidth: number): { left: number; top: number } {
  return { left: Math.max(EDGE, Math.min(anchor.right - width, viewWidth - width - EDGE)), top: Math.max(EDGE, anchor.top - height - 6) };
}

export class DmGiftMenu {
  private open: { code: string; el: HTMLElement; stop: Disposer } | null = null;

  constructor(private readonly deps: GiftMenuDeps) {}

  close(): void {
    const open = this.open;
    this.open = null;
    open?.stop();
    open?.el.remove();
  }

  /** `openDmGiftMenu`. */
  toggle(code: string, anchor: HTMLElement): void {
    const { deps } = this;
    const { doc } = deps;
    const wasThis = this.open?.code === code;
    this.close();
    if (wasThis) return;
    const partner = deps.partnerOf(code);
    if (deps.isLocked(code) || !partner) return;
    const menu = element(doc, 'div', {
      className: 'dm-gift-menu',
      attrs: { id: GIFT_MENU_ID, role: 'menu' },
      style: { position: 'fixed', 'z-index': String(Math.max(GIFT_MENU_Z_FLOOR, deps.topDmZ() + DM_MENU_ABOVE)) },
    });
    if (deps.coins() > 0) {
      deps.prewarm();
      for (const item of GIFT_ITEMS) {
        const button = element(doc, 'button', { className: 'dm-gift-menu-item', text: `${item.emoji}  ${item.label}`, attrs: { type: 'button', role: 'menuitem' } });
        button.addEventListener('click', () => {
          this.close();
          deps.openGift(item.kind, partner);
        });
        menu.append(button);
      }
    } else {
      menu.append(element(doc, 'div', { className: 'dm-gift-menu-empty', text: 'You need QN to send gifts' }));
    }
    doc.body.append(menu);
    const win = doc.defaultView!;
    const place = placeAbove(anchor.getBoundingClientRect(), menu.offsetWidth, menu.offsetHeight, win.innerWidth);
    menu.style.left = `${place.left}px`;
    menu.style.top = `${place.top}px`;
    const onDown = (event: Event): void => {
      const target = event.target as Node;
      if (!menu.contains(target) && !anchor.contains(target)) this.close();
    };
    const onKey = (event: KeyboardEvent): void => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      this.close();
    };
    doc.addEventListener('pointerdown', onDown, true);
    doc.addEventListener('keydown', onKey, true);
    this.open = {
      code,
      el: menu,
      stop: () => {
        doc.removeEventListener('pointerdown', onDown, true);
        doc.removeEventListener('keydown', onKey, true);
      },
    };
  }
}
