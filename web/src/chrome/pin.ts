// The pin-on-top button of the stream windows and the room's companion pop-outs. A pinned window
// re-asserts its place whenever it loses the focus, so the window that took it stays below.
import type { Bridge } from '../shell/bridge';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

interface PinDeps {
  bridge: Pick<Bridge, 'hasShell' | 'hasCurrentWindow' | 'invoke' | 'setAlwaysOnTop' | 'onFocusChanged'>;
}

function show(button: HTMLElement, pinned: boolean): void {
  button.classList.toggle('is-pinned', pinned);
  button.setAttribute('aria-pressed', pinned ? 'true' : 'false');
  const label = pinned ? 'Unpin' : 'Pin on top';
  button.title = label;
  button.setAttribute('aria-label', label);
}

/** `wirePinButton`; without the page's window the button goes. */
export function wirePinButton(button: HTMLElement | null, { bridge }: PinDeps): Disposer {
  if (!button) return () => {};
  if (!bridge.hasCurrentWindow()) {
    button.remove();
    return () => {};
  }
  const listeners = new DisposableStore();
  let pinned = false;
  show(button, pinned);
  listeners.add(listenDom(button, 'click', () => {
    pinned = !pinned;
    show(button, pinned);
    if (bridge.hasShell()) {
      bridge.invoke('set_window_pinned', { pinned }).catch((err) => console.warn('[chrome] set_window_pinned failed', err));
    }
    bridge.setAlwaysOnTop(pinned);
  }));
  listeners.add(bridge.onFocusChanged((focused) => {
    if (focused || !pinned) return;
    bridge.setAlwaysOnTop(false);
    bridge.setAlwaysOnTop(true);
  }));
  return () => listeners.dispose();
}
