// The maximise and full-screen buttons of a room pop-out, kept in step with the window's state,
// and the F11 and Escape keys.
import type { WindowFlags } from '../chrome/window-flags';
import type { Bridge } from '../shell/bridge';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { roomEl } from './room-frame';

interface ChromeButtonsState {
  maximize: { shown: boolean; title: string; pressed: boolean };
  fullscreen: { title: string };
}

export function chromeButtonsState(flags: { isMaximized: boolean; isFullscreen: boolean }): ChromeButtonsState {
  return {
    maximize: { shown: !flags.isFullscreen, title: flags.isMaximized ? 'Restore Down' : 'Maximize', pressed: flags.isMaximized },
    fullscreen: { title: flags.isFullscreen ? 'Exit Full Screen (Esc)' : 'Full Screen (F11)' },
  };
}

const RESTORE_ICON = 'M8 8h11v11H8zM5 5h11v3';
const MAXIMIZE_ICON = 'M5 5h14v14H5z';

export function wirePopoutChrome(doc: Document, code: string, bridge: Pick<Bridge, 'windowQuery' | 'hasCurrentWindow'>, flags: WindowFlags): Disposer {
  if (!bridge.hasCurrentWindow()) return () => {};
  const maximize = roomEl(doc, 'room-float-maximize-btn', code);
  const fullscreen = roomEl(doc, 'room-float-fullscreen-btn', code);
  const listeners = new DisposableStore();
  const refresh = (): void => {
    const view = chromeButtonsState(flags);
    if (maximize) {
      maximize.style.display = view.maximize.shown ? '' : 'none';
      maximize.title = view.maximize.title;
      maximize.setAttribute('aria-label', view.maximize.title);
      maximize.setAttribute('aria-pressed', view.maximize.pressed ? 'true' : 'false');
      maximize.querySelector('path')?.setAttribute('d', view.maximize.pressed ? RESTORE_ICON : MAXIMIZE_ICON);
    }
    if (fullscreen) {
      fullscreen.style.display = '';
      fullscreen.title = view.fullscreen.title;
      fullscreen.setAttribute('aria-label', view.fullscreen.title);
    }
  };
  const toggleFullscreen = (): void => void flags.setFullscreen(!flags.isFullscreen);
  if (maximize) {
    listeners.add(listenDom(maximize, 'click', () => {
      void bridge.windowQuery((win) => win.toggleMaximize(), undefined).then(() => flags.read());
    }));
  }
  if (fullscreen) listeners.add(listenDom(fullscreen, 'click', toggleFullscreen));
  listeners.add(listenDom(doc, 'keydown', (event) => {
    if (event.key === 'F11') {
      event.preventDefault();
      toggleFullscreen();
    } else if (event.key === 'Escape' && !event.defaultPrevented && flags.isFullscreen) {
      void flags.setFullscreen(false);
    }
  }));
  listeners.add(flags.onChange(refresh));
  refresh();
  return () => listeners.dispose();
}
