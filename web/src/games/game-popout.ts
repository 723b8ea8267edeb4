// The page of a game window: its title, its chrome (drag regions and the pin button; the resize
// handles are every pop-out's own), and the bye when it goes.
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { GameKind } from './bridge-rules';
import { element } from '../ui/element';

const TITLES: Record<GameKind, string> = { ntt: 'Name That Tune', trivia: 'Trivia Bot' };

/** "Trivia Bot — Lounge", or the game's name alone when the room's name is unknown. */
export function gameWindowTitle(kind: GameKind, roomName: string | null): string {
  return roomName ? `${TITLES[kind]} — ${roomName}` : TITLES[kind];
}

/**
 * `makeGamePopoutChrome`: the header and its parts other than buttons and inputs drag the window;
 * a pin button goes before the close button.
 */
export function makeGamePopoutChrome(doc: Document, header: HTMLElement, close: HTMLElement | null,
  wirePin: (button: HTMLElement) => Disposer): Disposer {
  const store = new DisposableStore();
  for (const el of [header, ...header.querySelectorAll<HTMLElement>('*')]) {
    if (!el.closest('button, input')) el.setAttribute('data-drag-region', '');
  }
  if (close) {
    const pin = element(doc, 'button', { id: 'game-popout-pin', className: 'trivia-icon-btn game-popout-pin', text: '📌', attrs: { type: 'button', title: 'Pin on top' } });
    close.before(pin);
    store.add(wirePin(pin));
    store.add(() => pin.remove());
  }
  return () => store.dispose();
}

/** Says bye once as the page goes. */
export function byeOnUnload(win: Window, sayBye: () => void): Disposer {
  const store = new DisposableStore();
  store.add(listenDom(win, 'beforeunload', sayBye));
  store.add(listenDom(win, 'pagehide', sayBye));
  return () => store.dispose();
}
