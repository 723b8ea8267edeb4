// The window chrome that every window shares, set up once at load: the shell theme, the card
// buttons, the page's own drag and, in pop-outs, the resize handles and the maximized state.
import type { Bridge } from '../shell/bridge';
import type { BridgeWindow } from '../shell/bridge-types';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { bringForward, requestAttention, WindowShaker } from '../shell/attention';
import { bindWindowDrag, WindowDrag } from './drag';
import { fitMainWindowToCard } from './fit';
import { opaqueColor, withOpaqueBackground } from './opaque';
import { wirePinButton } from './pin';
import { addResizeHandles } from './resize-handles';
import { WindowFlags } from './window-flags';
import { followPageTheme, shellThemeOf } from './window-theme';

const FRAME_WAIT_CAP_MS = 50;

const MINIMIZE_BUTTONS = ['gate-min', 'card-min', 'home-min'];
const CLOSE_BUTTONS = ['gate-close', 'card-close', 'home-close'];

export interface ChromeDeps {
  doc: Document;
  clock: Clock;
  bridge: Bridge;
  isMain: boolean;
  isPopout: boolean;
  kind: string | null;
  /** The main window's close (tray or quit). */
  closeRequest(): void;
}

export class WindowChrome {
  readonly flags: WindowFlags;
  readonly drag: WindowDrag;
  private readonly shaker: WindowShaker;

  constructor(private readonly deps: ChromeDeps) {
    this.flags = new WindowFlags(deps.bridge, deps.doc.documentElement);
    this.drag = new WindowDrag({ clock: deps.clock, bridge: deps.bridge, flags: this.flags, isPopout: deps.isPopout, kind: deps.kind });
    this.shaker = new WindowShaker({ clock: deps.clock, isMaximized: () => this.flags.isMaximized, critical: deps.bridge.criticalAttention() });
  }

  private get currentWindow(): BridgeWindow | null {
    return this.deps.bridge.handles.currentWindow;
  }

  /** Everything the chrome listens to; the disposer removes it. */
  setUp(): Disposer {
    const { doc, bridge, clock, isPopout } = this.deps;
    const listeners = new DisposableStore();
    if (!bridge.hasCurrentWindow()) return () => {};
    listeners.add(followPageTheme(doc.documentElement, bridge));
    for (const id of MINIMIZE_BUTTONS) {
      const button = doc.getElementById(id);
      if (button) listeners.add(listenDom(button, 'click', () => bridge.windowAction('minimize')));
    }
    for (const id of CLOSE_BUTTONS) {
      const button = doc.getElementById(id);
      if (button) listeners.add(listenDom(button, 'click', () => this.deps.closeRequest()));
    }
    listeners.add(bindWindowDrag(doc, this.drag));
    if (isPopout) {
      listeners.add(addResizeHandles(doc, {
        clock,
        canResize: () => !this.flags.isMaximized && !this.flags.isFullscreen,
        startResize: (direction) => {
          const win = this.currentWindow;
          if (win) void Promise.resolve().then(() => win.startResizeDragging(direction)).catch((err) => console.warn('[chrome] resize drag failed', err));
        },
      }));
      void this.flags.read();
      listeners.add(bridge.onResized(() => void this.flags.read()));
    }
    return () => listeners.dispose();
  }

  fitMainWindowToCard({ center = true }: { center?: boolean } = {}): Promise<void> {
    const { doc, clock, bridge, isMain } = this.deps;
    return fitMainWindowToCard({
      doc,
      clock,
      bridge,
      isMain,
      center,
      nextFrame: () => new Promise((resolve) => {
        // The main window is still hidden when it is first fitted, and a hidden window draws no
        // frames: there is nothing to wait for then, and the wait for one is capped in any case.
        if (doc.visibilityState === 'hidden') {
          resolve();
          return;
        }
        const timer = clock.setTimeout(resolve, FRAME_WAIT_CAP_MS);
        const view = doc.defaultView;
        if (view && typeof view.requestAnimationFrame === 'function') {
          view.requestAnimationFrame(() => {
            clock.clearTimeout(timer);
            resolve();
          });
        }
      }),
    });
  }

  requestAttention(win: BridgeWindow | null = this.currentWindow): void {
    requestAttention(win, this.deps.bridge.criticalAttention());
  }

  bringForward(win: BridgeWindow | null = this.currentWindow): void {
    bringForward(win, this.deps.clock, this.deps.bridge.criticalAttention());
  }

  shakeWindow(win: BridgeWindow | null = this.currentWindow): Promise<void> {
    return this.shaker.shake(win);
  }

  setFullscreen(on: boolean): Promise<void> {
    return this.flags.setFullscreen(on);
  }

  withOpaqueBackground<T>(action: () => Promise<T>): Promise<T> {
    const { doc } = this.deps;
    const root = doc.documentElement;
    return withOpaqueBackground(this.currentWindow, () => opaqueColor(
      doc.defaultView?.getComputedStyle(root).getPropertyValue('--bg-primary') ?? '',
      shellThemeOf(root.getAttribute('data-theme')),
    ), action);
  }

  wirePinButton(button: HTMLElement | null): Disposer {
    return wirePinButton(button, { bridge: this.deps.bridge });
  }
}
