// Karaoke: the room toolbar's button opens the room's karaoke window, and that window's page
// shows the karaoke view. Search results come from the server; the queue and the player stay in
// the window.
import type { ServerEvents } from '../net/socket-events';
import type { Clock } from '../util/clock';
import { roomPartAt } from '../rooms/setup';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { KaraokeWindow, type KaraokeWindowDeps } from './karaoke-window';
import { WatchWindows, type WatchDeps } from './watch-window';

export interface KaraokeDeps extends Omit<KaraokeWindowDeps, 'view' | 'code' | 'watch' | 'clock' | 'doc'> {
  doc: Document;
  clock: Clock;
  /** This page's karaoke room, when it is a karaoke window. */
  windowCode: string | null;
  roomName(code: string): string | null;
  setWindowTitle(title: string): void;
  openKaraokeWindow(code: string): void;
  watchDeps: WatchDeps;
}

export interface Karaoke {
  /** The karaoke window's view, once: after the first room list. */
  startKaraokeWindow(): void;
  /** "karaoke-search-results": only for the view of its room. */
  results(payload: ServerEvents['karaoke-search-results']): void;
  dispose: Disposer;
}

export function setUpKaraoke(deps: KaraokeDeps): Karaoke {
  const { doc } = deps;
  const store = new DisposableStore();
  const watch = new WatchWindows(deps.watchDeps);
  let view: KaraokeWindow | null = null;

  store.add(listenDom(doc, 'click', (event) => {
    const pressed = roomPartAt(event.target, 'karaokeButton');
    if (pressed && !pressed.el.disabled) deps.openKaraokeWindow(pressed.code);
  }));

  return {
    startKaraokeWindow() {
      const code = deps.windowCode;
      const root = doc.getElementById('karaoke-popout-view');
      if (view || !code || !root) return;
      const name = deps.roomName(code);
      deps.setWindowTitle(name ? `Karaoke — ${name}` : 'Karaoke');
      view = new KaraokeWindow({ ...deps, doc, view: root, code, watch });
      root.style.display = 'flex';
      store.add(view.start());
      const win = doc.defaultView;
      if (win) store.add(listenDom(win, 'beforeunload', () => watch.close()));
      // Closed by the shell: the view lets go of its listeners with the page.
      if (win) store.add(listenDom(win, 'pagehide', () => view?.dispose()));
    },
    results(payload) {
      if (view && payload.code === deps.windowCode) view.renderResults(payload);
    },
    dispose: () => store.dispose(),
  };
}
