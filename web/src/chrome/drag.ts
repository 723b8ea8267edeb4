// The page's own window drag on `data-drag-region` elements: a press is held 100 ms, then the
// window follows the pointer once it has left a 6 px dead zone. A double press maximizes or
// restores a pop-out. `dragSeq` guards every asynchronous step, so a release that comes before an
// answer of the shell leaves no drag behind.
import type { PhysicalPosition } from '../shell/bridge-types';
import type { Bridge } from '../shell/bridge';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { movedBeyond, PressHold } from './hold';
import type { WindowFlags } from './window-flags';

interface DragState {
  pointerId: number;
  startScreenX: number;
  startScreenY: number;
  startWinX: number;
  startWinY: number;
  scale: number;
  toleranceCleared: boolean;
}

interface Press {
  detail: number;
  screenX: number;
  screenY: number;
  pointerId: number;
  /** Captures the pointer on the pressed element. */
  capture(): void;
}

interface PointerAt {
  pointerId: number;
  screenX: number;
  screenY: number;
}

interface DragDeps {
  clock: Clock;
  bridge: Pick<Bridge, 'windowQuery' | 'setWindowPosition'>;
  flags: WindowFlags;
  isPopout: boolean;
  kind: string | null;
}

/** Stream windows keep their size: a double press there is an ordinary press. */
const NO_MAXIMIZE_KINDS = new Set(['cam', 'screen']);

export class WindowDrag {
  dragSeq = 0;
  dragState: DragState | null = null;
  private readonly hold: PressHold;

  constructor(private readonly deps: DragDeps) {
    this.hold = new PressHold(deps.clock);
  }

  press(press: Press): void {
    const { flags, isPopout, kind, bridge } = this.deps;
    if (press.detail >= 2 && isPopout && !NO_MAXIMIZE_KINDS.has(kind ?? '')) {
      if (flags.isFullscreen) {
        void flags.setFullscreen(false);
      } else {
        void bridge.windowQuery((win) => win.toggleMaximize(), undefined).then(() => flags.read());
      }
      return;
    }
    if (flags.isFullscreen) return;
    this.hold.cancel();
    const seq = ++this.dragSeq;
    this.hold.start(press.screenX, press.screenY, () => {
      if (seq !== this.dragSeq) return;
      if (!flags.isMaximized) {
        void this.begin(seq, press);
        return;
      }
      flags.clearMaximized();
      void bridge.windowQuery((win) => win.unmaximize(), undefined)
        .then(() => flags.read())
        .then(() => (seq === this.dragSeq ? this.begin(seq, press) : undefined));
    });
  }

  private async begin(seq: number, press: Press): Promise<void> {
    const { bridge } = this.deps;
    const position = await bridge.windowQuery<PhysicalPosition | null>((win) => win.outerPosition(), null);
    const scale = await bridge.windowQuery((win) => win.scaleFactor(), 1);
    if (seq !== this.dragSeq || !position) return;
    this.dragState = {
      pointerId: press.pointerId,
      startScreenX: press.screenX,
      startScreenY: press.screenY,
      startWinX: position.x,
      startWinY: position.y,
      scale: Number(scale) > 0 ? Number(scale) : 1,
      toleranceCleared: false,
    };
    press.capture();
  }

  move(at: PointerAt): void {
    this.hold.move(at.screenX, at.screenY);
    const drag = this.dragState;
    if (!drag || drag.pointerId !== at.pointerId) return;
    if (!drag.toleranceCleared) {
      if (!movedBeyond(drag.startScreenX, drag.startScreenY, at.screenX, at.screenY)) return;
      drag.toleranceCleared = true;
    }
    this.deps.bridge.setWindowPosition({
      x: Math.round(drag.startWinX + (at.screenX - drag.startScreenX) * drag.scale),
      y: Math.round(drag.startWinY + (at.screenY - drag.startScreenY) * drag.scale),
    });
  }

  release(): void {
    this.dragSeq++;
    this.hold.cancel();
    this.dragState = null;
  }
}

/**
 * Listens in the document's capture phase. A left press on an element that itself carries
 * `data-drag-region` is taken over, so the shell's own drag of the same regions never starts too.
 * The press is read from "mousedown", which carries the click count; its pointer id comes from the
 * "pointerdown" just before it.
 */
export function bindWindowDrag(doc: Document, drag: WindowDrag): Disposer {
  const listeners = new DisposableStore();
  let pointerId = 1;
  const capture = { capture: true };
  listeners.add(listenDom(doc, 'pointerdown', (event) => { pointerId = event.pointerId; }, capture));
  listeners.add(listenDom(doc, 'mousedown', (event) => {
    const target = event.target as Element | null;
    if (event.button !== 0 || typeof target?.hasAttribute !== 'function' || !target.hasAttribute('data-drag-region')) return;
    event.preventDefault();
    event.stopPropagation();
    const id = pointerId;
    drag.press({
      detail: event.detail,
      screenX: event.screenX,
      screenY: event.screenY,
      pointerId: id,
      capture() {
        try {
          target.setPointerCapture(id);
        } catch {
          // The button was already released.
        }
      },
    });
  }, capture));
  listeners.add(listenDom(doc, 'pointermove', (event) => drag.move(event), capture));
  listeners.add(listenDom(doc, 'pointerup', () => drag.release(), capture));
  listeners.add(listenDom(doc, 'pointercancel', () => drag.release(), capture));
  return () => listeners.dispose();
}
