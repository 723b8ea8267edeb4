// A room shown by the main window floats over the home screen as a panel: it cascades, drags by
// its header after a short hold, resizes by its edges and its sidebar's edge, docks as a chip
// while minimised, and stays hidden in the page after closing until the cache evicts it.
import { movedBeyond, PressHold } from '../../chrome/hold';
import type { Clock } from '../../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../../util/disposable';
import {
  chipAnchor, clampDrag, closeIntoCache, fittedSize, freeCascadeOffset, isNarrowPanel, panelAnchor, RESIZE_EDGES, resizedRect, resizedSidebar, SIDEBAR_DEFAULT,
  type Anchor, type Rect, type ResizeEdge,
} from './panel-rules';

const DRAG_CLEAR_MS = 100;

export interface FloatPanelDeps {
  doc: Document;
  clock: Clock;
  root(code: string): HTMLElement | null;
  el(code: string, id: string): HTMLElement | null;
  visible(code: string): boolean;
  minimized(code: string): boolean;
  /** A click on the minimised panel restores it. */
  restore(code: string): void;
  /** Removes the room's frame and what is left of its records in this page. */
  evict(code: string): void;
}

function anchorAt(root: HTMLElement, anchor: Anchor): void {
  Object.assign(root.style, { left: 'auto', top: 'auto', right: `${anchor.right}px`, bottom: `${anchor.bottom}px` });
}

export class FloatPanels {
  /** `cascadeOffsets`: kept for a room until it is evicted. */
  private readonly offsets = new Map<string, number>();
  /** `closedRoomCache`, oldest first. */
  private cache: string[] = [];
  /** Panels whose drag has just ended: their next click restores nothing. */
  private readonly dragged = new Set<string>();

  constructor(private readonly deps: FloatPanelDeps) {}

  private offsetOf(code: string): number {
    let offset = this.offsets.get(code);
    if (offset === undefined) {
      offset = freeCascadeOffset(this.offsets.values());
      this.offsets.set(code, offset);
    }
    return offset;
  }

  /** Shown or restored: the panel sits at its cascade place, inside the window. */
  place(code: string): void {
    const root = this.deps.root(code);
    if (!root) return;
    const offset = this.offsetOf(code);
    anchorAt(root, panelAnchor(offset));
    const view = this.deps.doc.defaultView;
    if (!view) return;
    const { width, height } = root.getBoundingClientRect();
    const fit = fittedSize({ width, height }, offset, { width: view.innerWidth, height: view.innerHeight });
    if (fit.width < width) root.style.width = `${fit.width}px`;
    if (fit.height < height) root.style.height = `${fit.height}px`;
  }

  /** Minimised: the chip docks at the bottom right, stacked by its cascade place. */
  dock(code: string): void {
    const root = this.deps.root(code);
    if (root) anchorAt(root, chipAnchor(this.offsetOf(code)));
  }

  /** A panel closed: it goes to the cache; the cache evicts the oldest hidden panels beyond its size. */
  closed(code: string): void {
    const next = closeIntoCache(this.cache, code, (other) => other !== code && this.deps.visible(other));
    this.cache = next.cache;
    for (const old of next.evict) this.evict(old);
  }

  /** `evictRoomWindow`. */
  evict(code: string): void {
    this.cache = this.cache.filter((entry) => entry !== code);
    this.offsets.delete(code);
    this.dragged.delete(code);
    this.deps.evict(code);
  }

  /** The panel's drag, resize and restore-on-click; the disposer removes every listener. */
  wire(code: string, root: HTMLElement): Disposer {
    const { doc, clock } = this.deps;
    const view = doc.defaultView!;
    const listeners = new DisposableStore();
    const hold = new PressHold(clock);
    let drag: { startX: number; startY: number; offsetX: number; offsetY: number; cleared: boolean } | null = null;
    let pressX = 0;
    let pressY = 0;
    let resize: { edge: ResizeEdge | 'sidebar'; x: number; y: number; rect: Rect; sidebar: number } | null = null;
    const header = this.deps.el(code, 'room-float-header');
    const sidebar = (): HTMLElement | null => this.deps.el(code, 'room-float-sidebar');
    const windowSize = (): { width: number; height: number } => ({ width: view.innerWidth, height: view.innerHeight });

    if (header) {
      listeners.add(listenDom(header, 'pointerdown', (event) => {
        if (event.button !== 0 || (event.target as Element | null)?.closest('button')) return;
        hold.cancel();
        event.preventDefault();
        pressX = event.clientX;
        pressY = event.clientY;
        hold.start(event.clientX, event.clientY, () => {
          const rect = root.getBoundingClientRect();
          drag = { startX: pressX, startY: pressY, offsetX: pressX - rect.left, offsetY: pressY - rect.top, cleared: false };
          Object.assign(root.style, { left: `${rect.left}px`, top: `${rect.top}px`, right: 'auto', bottom: 'auto' });
          root.classList.add('dragging');
        });
      }));
    }
    listeners.add(listenDom(doc, 'pointermove', (event) => {
      if (resize) {
        this.resizeTo(code, root, resize, event.clientX, event.clientY, windowSize());
        return;
      }
      if (hold.pending) {
        if (movedBeyond(pressX, pressY, event.clientX, event.clientY)) hold.cancel();
        return;
      }
      if (!drag) return;
      if (!drag.cleared) {
        if (!movedBeyond(drag.startX, drag.startY, event.clientX, event.clientY)) return;
        drag.cleared = true;
        this.dragged.add(code);
      }
      const rect = root.getBoundingClientRect();
      const place = clampDrag(event.clientX - drag.offsetX, event.clientY - drag.offsetY, rect, windowSize());
      root.style.left = `${place.left}px`;
      root.style.top = `${place.top}px`;
    }));
    const end = (): void => {
      hold.cancel();
      resize = null;
      if (!drag) return;
      const moved = drag.cleared;
      drag = null;
      root.classList.remove('dragging');
      if (moved) clock.setTimeout(() => this.dragged.delete(code), DRAG_CLEAR_MS);
    };
    listeners.add(listenDom(doc, 'pointerup', end));
    listeners.add(listenDom(doc, 'pointercancel', end));

    const startResize = (edge: ResizeEdge | 'sidebar', handle: HTMLElement | null): void => {
      if (!handle) return;
      listeners.add(listenDom(handle, 'pointerdown', (event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.stopPropagation();
        const rect = root.getBoundingClientRect();
        const side = sidebar();
        resize = {
          edge, x: event.clientX, y: event.clientY,
          rect: { left: rect.left, top: rect.top, width: rect.width, height: rect.height },
          sidebar: side ? side.getBoundingClientRect().width : SIDEBAR_DEFAULT,
        };
      }));
    };
    for (const edge of RESIZE_EDGES) startResize(edge, this.deps.el(code, `room-float-resize-${edge}`));
    startResize('sidebar', this.deps.el(code, 'room-float-sidebar-resize-handle'));

    listeners.add(listenDom(root, 'click', (event) => {
      if (!this.deps.minimized(code) || this.dragged.has(code) || drag) return;
      if ((event.target as Element | null)?.closest('button')) return;
      this.deps.restore(code);
    }));
    // In a window as small as the main one, the sidebar becomes a drawer the voice tab opens.
    const narrow = new view.ResizeObserver(() => root.classList.toggle('room-float-narrow', isNarrowPanel(root.offsetWidth)));
    narrow.observe(root);
    return () => {
      hold.cancel();
      narrow.disconnect();
      listeners.dispose();
    };
  }

  private resizeTo(code: string, root: HTMLElement, resize: { edge: ResizeEdge | 'sidebar'; x: number; y: number; rect: Rect; sidebar: number },
    x: number, y: number, win: { width: number; height: number }): void {
    const dx = x - resize.x;
    if (resize.edge === 'sidebar') {
      const side = this.deps.el(code, 'room-float-sidebar');
      if (side) side.style.width = `${resizedSidebar(resize.sidebar, dx)}px`;
      return;
    }
    const next = resizedRect(resize.edge, resize.rect, dx, y - resize.y, win);
    Object.assign(root.style, {
      left: `${next.left}px`, top: `${next.top}px`, right: 'auto', bottom: 'auto', width: `${next.width}px`, height: `${next.height}px`,
    });
  }
}
