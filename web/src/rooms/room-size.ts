// A room window's size mode, "default" or "compact": per room, with the last choice in any room
// as the default for rooms that have none of their own.
import { roomEl } from './room-frame';
import type { RoomWindowContext } from './room-window-context';

export type RoomSize = 'default' | 'compact';

const SIZE_KEY = 'jorvo_room_size';
const sizeKey = (code: string): string => `${SIZE_KEY}_${code}`;

/** The pop-out's window size and minimum for each mode. */
export const POPOUT_SIZES: Record<RoomSize, { width: number; height: number; minWidth: number; minHeight: number }> = {
  default: { width: 716, height: 672, minWidth: 715, minHeight: 600 },
  compact: { width: Math.round(716 * 0.8), height: Math.round(672 * 0.8), minWidth: 460, minHeight: 400 },
};

const asSize = (value: unknown): RoomSize => (value === 'compact' ? 'compact' : 'default');

type Store = Pick<Storage, 'getItem' | 'setItem'> | null;

/** The cache, else the room's stored mode, else the last chosen, else "default"; read errors give "default". */
export function storedSize(cache: Map<string, RoomSize>, storage: Store, code: string): RoomSize {
  const cached = cache.get(code);
  if (cached) return cached;
  try {
    return asSize(storage?.getItem(sizeKey(code)) ?? storage?.getItem(SIZE_KEY) ?? 'default');
  } catch {
    // Storage blocked: the default size.
    return 'default';
  }
}

export function rememberSize(cache: Map<string, RoomSize>, storage: Store, code: string, size: RoomSize): void {
  cache.set(code, size);
  try {
    storage?.setItem(sizeKey(code), size);
    storage?.setItem(SIZE_KEY, size);
  } catch {
    // The choice holds for this page only.
  }
}

/** The root's compact class and the pressed state of the two size buttons. */
function showSize(doc: Document, code: string, size: RoomSize): void {
  doc.getElementById(`room-float-modal-${code}`)?.classList.toggle('room-float-size-compact', size === 'compact');
  for (const [id, mode] of [['room-float-size-default-btn', 'default'], ['room-float-size-compact-btn', 'compact']] as const) {
    const button = roomEl(doc, id, code);
    if (!button) continue;
    button.classList.toggle('active', size === mode);
    button.setAttribute('aria-pressed', size === mode ? 'true' : 'false');
  }
}

/** Each room's size mode, remembered for this page and in storage. */
export class RoomSizes {
  private readonly cache = new Map<string, RoomSize>();

  constructor(private readonly ctx: RoomWindowContext) {}

  /** The root's class and buttons for the room's remembered mode. */
  show(code: string): void {
    showSize(this.ctx.deps.doc, code, storedSize(this.cache, this.ctx.deps.local, code));
  }

  /** `setRoomSize`: a room pop-out's own window takes the mode's size too. */
  set(code: string, size: RoomSize): void {
    const { ctx } = this;
    const { doc, local, bridge, state } = ctx.deps;
    const mode = asSize(size);
    rememberSize(this.cache, local, code, mode);
    const root = ctx.root(code);
    if (root) {
      root.style.removeProperty('width');
      root.style.removeProperty('height');
    }
    showSize(doc, code, mode);
    if (ctx.isRoomPopout && state.windowCode === code) {
      const { width, height, minWidth, minHeight } = POPOUT_SIZES[mode];
      void bridge.windowQuery((win) => win.setMinSize({ width: minWidth, height: minHeight }), undefined)
        .then(() => bridge.setWindowSize({ width, height }));
    }
  }
}
