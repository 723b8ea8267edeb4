// Where a room panel floating in the main window sits and how far it may move or grow: cascade
// offsets, the chip stack, the drag clamp, the resize bounds and the closed-panel cache.

export const CASCADE_STEP = 24;
const EDGE_GAP = 24;
const CHIP_STEP = 74;
/** Part of a dragged panel that stays inside the window on every side. */
const REACHABLE = 60;
export const MIN_WIDTH = 460;
export const MIN_HEIGHT = 340;
/** The window keeps this much of itself beside a panel grown to its largest. */
const WINDOW_MARGIN = 40;
export const SIDEBAR_MIN = 160;
export const SIDEBAR_MAX = 400;
export const SIDEBAR_DEFAULT = 260;
export const KEPT_CLOSED = 6;
/** Narrower than this, the chat and the sidebar no longer fit side by side. */
export const NARROW_WIDTH = 540;

/** Whether a panel of this width shows its sidebar as a drawer over the chat. */
export function isNarrowPanel(width: number): boolean {
  return width > 0 && width < NARROW_WIDTH;
}

/** The smallest multiple of the step that no other room holds. */
export function freeCascadeOffset(taken: Iterable<number>): number {
  const used = new Set(taken);
  let offset = 0;
  while (used.has(offset)) offset += CASCADE_STEP;
  return offset;
}

export interface Anchor {
  right: number;
  bottom: number;
}

export const panelAnchor = (offset: number): Anchor => ({ right: EDGE_GAP + offset, bottom: EDGE_GAP + offset });

/** Chips stack upwards from the bottom right, one step per cascade place. */
export const chipAnchor = (offset: number): Anchor => ({ right: EDGE_GAP, bottom: EDGE_GAP + (offset / CASCADE_STEP) * CHIP_STEP });

export interface Size {
  width: number;
  height: number;
}

/** The dragged panel's top-left corner, keeping 60 px of it reachable. */
export function clampDrag(left: number, top: number, panel: Size, win: Size): { left: number; top: number } {
  return {
    left: clamp(left, REACHABLE - panel.width, win.width - REACHABLE),
    top: clamp(top, 0, win.height - REACHABLE),
  };
}

/**
 * A range whose upper bound fell below its lower one: the window wins over the panel's minimum.
 * The main window is smaller than a panel's minimum size, and a panel cut by its edge would hide
 * its header or its input; a smaller panel keeps every part reachable.
 */
function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

/** The panel's size at its cascade place, shrunk where the window is smaller; never grown. */
export function fittedSize(size: Size, offset: number, win: Size): Size {
  const room = (extent: number): number => Math.max(0, extent - 2 * EDGE_GAP - offset);
  return { width: Math.min(size.width, room(win.width)), height: Math.min(size.height, room(win.height)) };
}

export type ResizeEdge = 'left' | 'right' | 'top' | 'bottom' | 'nw' | 'ne' | 'sw' | 'se';
export const RESIZE_EDGES: readonly ResizeEdge[] = ['left', 'right', 'top', 'bottom', 'nw', 'ne', 'sw', 'se'];

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The panel's rectangle after the pointer moved by dx, dy from where the resize began. */
export function resizedRect(edge: ResizeEdge, start: Rect, dx: number, dy: number, win: Size): Rect {
  const width = (w: number): number => clamp(w, MIN_WIDTH, win.width - WINDOW_MARGIN);
  const height = (h: number): number => clamp(h, MIN_HEIGHT, win.height - WINDOW_MARGIN);
  const next = { ...start };
  if (edge === 'left' || edge === 'nw' || edge === 'sw') {
    next.width = width(start.width - dx);
    next.left = start.left + start.width - next.width;
  } else if (edge === 'right' || edge === 'ne' || edge === 'se') {
    next.width = width(start.width + dx);
  }
  if (edge === 'top' || edge === 'nw' || edge === 'ne') {
    next.height = height(start.height - dy);
    next.top = start.top + start.height - next.height;
  } else if (edge === 'bottom' || edge === 'sw' || edge === 'se') {
    next.height = height(start.height + dy);
  }
  return next;
}

/** The sidebar sits on the right: dragging its edge left widens it. */
export const resizedSidebar = (startWidth: number, dx: number): number => clamp(startWidth - dx, SIDEBAR_MIN, SIDEBAR_MAX);

/**
 * A room closed: its code goes to the end of the cache. Beyond the kept number, every older code
 * whose panel is not shown is evicted; the cache keeps its last codes.
 */
export function closeIntoCache(cache: readonly string[], code: string, visible: (code: string) => boolean): { cache: string[]; evict: string[] } {
  const next = [...cache.filter((entry) => entry !== code), code];
  if (next.length <= KEPT_CLOSED) return { cache: next, evict: [] };
  const older = next.slice(0, next.length - KEPT_CLOSED);
  return { cache: next.slice(-KEPT_CLOSED), evict: older.filter((entry) => !visible(entry)) };
}
