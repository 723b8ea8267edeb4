// The Trivia panel as a floating box over the room window, where there is no game window: centred
// on the room, above it, kept inside the viewport, dragged by its header.
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

export const OVERLAY_WIDTH = 460;
export const OVERLAY_HEIGHT = 560;
export const VIEWPORT_MARGIN = 16;
const Z_ABOVE_ROOM = 5;
const Z_WITHOUT_ROOM = 10000010;

const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(high, value));

/** The box's top-left corner: centred on the room's box, at least the margin inside the viewport. */
export function overlayPlace(room: { left: number; top: number; width: number; height: number } | null, viewport: { width: number; height: number }): { left: number; top: number } {
  const centre = room ? { x: room.left + room.width / 2, y: room.top + room.height / 2 } : { x: viewport.width / 2, y: viewport.height / 2 };
  return {
    left: clamp(centre.x - OVERLAY_WIDTH / 2, VIEWPORT_MARGIN, Math.max(VIEWPORT_MARGIN, viewport.width - OVERLAY_WIDTH - VIEWPORT_MARGIN)),
    top: clamp(centre.y - OVERLAY_HEIGHT / 2, VIEWPORT_MARGIN, Math.max(VIEWPORT_MARGIN, viewport.height - OVERLAY_HEIGHT - VIEWPORT_MARGIN)),
  };
}

export class TriviaOverlay {
  private readonly listeners = new DisposableStore();

  constructor(doc: Document, box: HTMLElement, header: HTMLElement, room: HTMLElement | null) {
    const win = doc.defaultView!;
    const viewport = () => ({ width: win.innerWidth, height: win.innerHeight });
    const place = overlayPlace(room ? room.getBoundingClientRect() : null, viewport());
    const roomZ = room ? Number.parseInt(win.getComputedStyle(room).zIndex, 10) : Number.NaN;
    Object.assign(box.style, {
      position: 'fixed',
      width: `${OVERLAY_WIDTH}px`,
      height: `${OVERLAY_HEIGHT}px`,
      left: `${place.left}px`,
      top: `${place.top}px`,
      zIndex: String(Number.isFinite(roomZ) ? roomZ + Z_ABOVE_ROOM : Z_WITHOUT_ROOM),
    });
    doc.body.append(box);
    this.listeners.add(listenDom(header, 'pointerdown', (event) => {
      if (event.button !== 0 || (event.target as Element | null)?.closest('button, input')) return;
      const start = { x: event.clientX, y: event.clientY, left: box.offsetLeft, top: box.offsetTop };
      const drag = new DisposableStore();
      drag.add(listenDom(doc, 'pointermove', (move) => {
        const size = viewport();
        box.style.left = `${clamp(start.left + move.clientX - start.x, 0, Math.max(0, size.width - box.offsetWidth))}px`;
        box.style.top = `${clamp(start.top + move.clientY - start.y, 0, Math.max(0, size.height - box.offsetHeight))}px`;
      }));
      drag.add(listenDom(doc, 'pointerup', () => drag.dispose()));
      this.listeners.add(() => drag.dispose());
    }));
  }

  dispose(): void {
    this.listeners.dispose();
  }
}

/** Where a game's panel goes: the whole game window, or an overlay over the room window. */
export interface PanelPlace {
  /** The game window's container; null outside a game window. */
  gameView: HTMLElement | null;
  roomRoot: HTMLElement | null;
  toolbarButton: HTMLElement | null;
  overlayId: string;
  /** The game window's chrome for the panel; the disposer undoes it. */
  chrome(): Disposer;
}

/** Places a game's panel; the disposer takes it away again. */
export function mountGamePanel(doc: Document, root: HTMLElement, header: HTMLElement, place: PanelPlace): Disposer {
  let overlay: TriviaOverlay | null = null;
  let chrome: Disposer = () => {};
  const view = place.gameView;
  if (view) {
    root.classList.add('trivia-in-popout');
    view.replaceChildren(root);
    view.style.display = '';
    chrome = place.chrome();
  } else {
    root.id = place.overlayId;
    overlay = new TriviaOverlay(doc, root, header, place.roomRoot);
    place.toolbarButton?.classList.add('active');
  }
  return () => {
    chrome();
    overlay?.dispose();
    root.remove();
  };
}
