// Frameless pop-outs resize from eight thin handles along their edges. A press is held 100 ms
// before the shell's own resize drag takes over, so a click near the edge resizes nothing.
import type { ResizeDirection } from '../shell/bridge-types';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { PressHold } from './hold';

const RESIZE_CONTAINER_ID = 'native-resize-handles';

/** Direction and the class that places the handle and gives its cursor (css/native). */
const RESIZE_HANDLES: ReadonlyArray<[ResizeDirection, string]> = [
  ['North', 'n'], ['South', 's'], ['West', 'w'], ['East', 'e'],
  ['NorthWest', 'nw'], ['NorthEast', 'ne'], ['SouthWest', 'sw'], ['SouthEast', 'se'],
];

interface ResizeDeps {
  clock: Clock;
  /** No resizing while maximized or full screen. */
  canResize(): boolean;
  startResize(direction: ResizeDirection): void;
}

/** Adds the handles to the root element; the disposer removes them and their listeners. */
export function addResizeHandles(doc: Document, deps: ResizeDeps): Disposer {
  const listeners = new DisposableStore();
  const hold = new PressHold(deps.clock);
  const container = doc.createElement('div');
  container.id = RESIZE_CONTAINER_ID;
  for (const [direction, place] of RESIZE_HANDLES) {
    const handle = doc.createElement('div');
    handle.className = `native-resize-handle native-resize-${place}`;
    handle.dataset.direction = direction;
    listeners.add(listenDom(handle, 'pointerdown', (event) => {
      if (event.button !== 0 || !deps.canResize()) return;
      event.preventDefault();
      try {
        handle.setPointerCapture(event.pointerId);
      } catch {
        // Released already; the hold is cancelled by the release.
      }
      hold.start(event.screenX, event.screenY, () => deps.startResize(direction));
    }));
    listeners.add(listenDom(handle, 'pointermove', (event) => hold.move(event.screenX, event.screenY)));
    listeners.add(listenDom(handle, 'pointerup', () => hold.cancel()));
    listeners.add(listenDom(handle, 'pointercancel', () => hold.cancel()));
    container.append(handle);
  }
  doc.documentElement.append(container);
  return () => {
    hold.cancel();
    listeners.dispose();
    container.remove();
  };
}
