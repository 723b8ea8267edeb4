// The room's "Live Screens" picker: a pop-up above the view-screen button listing every other
// member's shared screen with a Watch button. It closes on its ✕ and on a press outside it.
import { listenDom, type Disposer } from '../util/disposable';
import { partAround } from '../rooms/setup';
import { pickerPlacement } from './media-rules';

export interface Sharer {
  id: number;
  name: string;
  color: string;
}

function part(doc: Document, tag: string, className: string, text = ''): HTMLElement {
  const el = doc.createElement(tag);
  el.className = className;
  if (text) el.textContent = text;
  return el;
}

export class ScreenPicker {
  private popup: HTMLElement | null = null;
  private anchor: HTMLElement | null = null;
  private offPress: Disposer | null = null;

  constructor(private readonly doc: Document, private readonly watch: (sharer: Sharer) => void) {}

  get isOpen(): boolean {
    return this.popup !== null;
  }

  open(anchor: HTMLElement, sharers: Sharer[]): void {
    this.close();
    const { doc } = this;
    const popup = part(doc, 'div', 'room-screen-picker-popup');
    popup.setAttribute('role', 'menu');
    const header = part(doc, 'div', 'room-screen-picker-header');
    const close = part(doc, 'button', 'room-screen-picker-close', '✕');
    close.setAttribute('type', 'button');
    close.addEventListener('click', () => this.close());
    header.append(part(doc, 'span', 'room-screen-picker-icon', '🖥️'), part(doc, 'span', 'room-screen-picker-title', 'Live Screens'), close);
    popup.append(header, part(doc, 'div', 'room-screen-picker-list'));
    this.popup = popup;
    this.anchor = anchor;
    this.fill(sharers);
    const z = Number.parseInt(getComputedStyle(partAround(anchor, 'window') ?? anchor).zIndex, 10);
    Object.assign(popup.style, { position: 'fixed', zIndex: String((Number.isFinite(z) ? z : 0) + 10) });
    doc.body.append(popup);
    this.place();
    this.offPress = listenDom(doc, 'pointerdown', (event) => {
      const target = event.target as Node | null;
      if (target && (popup.contains(target) || anchor.contains(target))) return;
      this.close();
    });
  }

  /** New sharers: the rows are redrawn, or the picker closes when none is left. */
  refill(sharers: Sharer[]): void {
    if (!this.popup) return;
    if (!sharers.length) this.close();
    else {
      this.fill(sharers);
      this.place();
    }
  }

  private fill(sharers: Sharer[]): void {
    const list = this.popup?.querySelector('.room-screen-picker-list');
    if (!list) return;
    const { doc } = this;
    list.replaceChildren(...sharers.map((sharer) => {
      const row = part(doc, 'div', 'room-screen-picker-row');
      const name = part(doc, 'span', 'room-screen-picker-name', sharer.name);
      name.style.color = sharer.color;
      const watch = part(doc, 'button', 'room-screen-picker-watch', 'Watch');
      watch.setAttribute('type', 'button');
      watch.addEventListener('click', () => {
        this.watch(sharer);
        this.close();
      });
      row.append(name, part(doc, 'span', 'room-screen-picker-live', 'LIVE'), watch);
      return row;
    }));
  }

  private place(): void {
    const { popup, anchor } = this;
    if (!popup || !anchor) return;
    const button = anchor.getBoundingClientRect();
    const size = popup.getBoundingClientRect();
    const at = pickerPlacement(button, size, this.doc.documentElement.clientWidth || window.innerWidth);
    popup.style.left = `${at.left}px`;
    popup.style.top = `${at.top}px`;
  }

  close(): void {
    this.offPress?.();
    this.offPress = null;
    this.popup?.remove();
    this.popup = null;
    this.anchor = null;
  }
}
