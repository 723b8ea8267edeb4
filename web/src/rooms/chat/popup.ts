// A floating menu or popup of the message list: one at a time per kind, placed inside the
// window, closed by a click outside it or Escape. The outside listeners start 10 ms after it
// opens, so the opening click does not close it.
import type { Clock } from '../../util/clock';
import { DisposableStore, listenDom } from '../../util/disposable';

const OUTSIDE_LISTEN_DELAY_MS = 10;
const POPUP_EDGE = 8;
/** The quick-reaction popup's reserved width and its lift above the item. */
const QUICK_REACT_WIDTH = 260;
const QUICK_REACT_LIFT = 44;

const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(value, high));

/** At the pointer, moved to stay 8 px inside the window. */
export function placeAtPointer(x: number, y: number, width: number, height: number, viewWidth: number, viewHeight: number): { left: number; top: number } {
  return {
    left: clamp(x, POPUP_EDGE, viewWidth - width - POPUP_EDGE),
    top: clamp(y, POPUP_EDGE, viewHeight - height - POPUP_EDGE),
  };
}

/** Next to the item it was opened from: left within 8 px and the window width − 260, 44 px above it but at least 8. */
export function placeQuickReactions(itemLeft: number, itemTop: number, viewWidth: number): { left: number; top: number } {
  return {
    left: Math.max(POPUP_EDGE, Math.min(itemLeft, viewWidth - QUICK_REACT_WIDTH)),
    top: Math.max(POPUP_EDGE, itemTop - QUICK_REACT_LIFT),
  };
}

export class PopupSlot {
  private open: { el: HTMLElement; listeners: DisposableStore } | null = null;

  constructor(private readonly clock: Clock) {}

  get element(): HTMLElement | null {
    return this.open?.el ?? null;
  }

  show(el: HTMLElement, doc: Document): void {
    this.close();
    doc.body.append(el);
    const listeners = new DisposableStore();
    this.open = { el, listeners };
    const win = doc.defaultView!;
    const timer = this.clock.setTimeout(() => {
      listeners.add(listenDom(doc, 'click', (event) => {
        if (!(event.target instanceof win.Node && el.contains(event.target))) this.close();
      }, { capture: true }));
      listeners.add(listenDom(doc, 'contextmenu', (event) => {
        if (!(event.target instanceof win.Node && el.contains(event.target))) this.close();
      }, { capture: true }));
    }, OUTSIDE_LISTEN_DELAY_MS);
    listeners.add(() => this.clock.clearTimeout(timer));
    listeners.add(listenDom(doc, 'keydown', (event) => {
      if (event.key === 'Escape') this.close();
    }));
  }

  close(): void {
    const open = this.open;
    this.open = null;
    if (!open) return;
    open.listeners.dispose();
    open.el.remove();
  }
}
