// `QNMusicPlaylists`: the user's playlists inside a room's music panel. The views take the
// panel's results list while shown and hand it back; playing is the host's business.
import { listenDom, DisposableStore } from '../util/disposable';
import type { PlaylistTrack } from './panel-rules';
import { PlaylistFlash } from './playlist-flash';
import { PlaylistPanel } from './playlist-panel';
import { button, openSheetOf } from './playlist-sheets';
import { PlaylistApi } from './playlists-api';

export interface PlaylistHost {
  panel: HTMLElement;
  code: string;
  apiBase: string;
  token(): string | null;
  isDJ(): boolean;
  defaultName(): string;
  restore(): void;
  getQueue(dj: boolean): unknown[];
  play(tracks: PlaylistTrack[], mode: 'play' | 'queue', name: string): number;
}

export interface PlaylistController {
  open(): void;
  close(restore?: boolean): void;
  refresh(): void;
  saveTracks(tracks: unknown[], title?: string): void;
}

export function mount(host: PlaylistHost): PlaylistController | null {
  const { panel, code } = host;
  if (!panel) return null;
  const carried = (panel as HTMLElement & { mplController?: PlaylistController }).mplController;
  if (carried) return carried;
  const doc = panel.ownerDocument;
  const win = doc.defaultView!;
  const api = new PlaylistApi({ serverUrl: () => host.apiBase, token: () => host.token(), fetch: (...args) => win.fetch(...args) });
  const byId = (id: string): HTMLElement | null => doc.getElementById(`${id}-${code}`);
  const results = (): HTMLElement | null => byId('rfm-panel-queue');
  const label = (): HTMLElement | null => byId('rfm-panel-results-label');
  const store = new DisposableStore();
  const flash = new PlaylistFlash(panel, win);
  const playlists = new PlaylistPanel(host, { panel, results, label }, api, flash);
  const view = (): string | undefined => playlists.view;
  const saveTracks = (records: unknown[], title?: string): void => playlists.saveTracks(records, title);
  const rerender = (): void => playlists.rerender();

  // The Up next header's two buttons.
  const head = byId('mp-upnext-wrap')?.querySelector('.mp-upnext-head');
  if (head && !head.querySelector('.mpl-save-queue')) {
    const saveQueue = button(doc, 'mpl-btn mpl-save-queue', 'Save', 'Save Up next (with the current song) as a playlist');
    saveQueue.addEventListener('click', () => {
      const queue = host.getQueue(host.isDJ());
      if (queue.length === 0) flash.show('Nothing to save yet — queue some songs first', 'error');
      else saveTracks(queue, 'Save queue');
    });
    const openButton = button(doc, 'mpl-btn mpl-open', 'Playlists', 'Your playlists');
    openButton.addEventListener('click', () => (view() ? playlists.close(true) : playlists.open()));
    head.append(saveQueue, openButton);
    playlists.openButton = openButton;
  }

  // A bookmark on every search result with an id.
  const bookmark = (): void => {
    const box = results();
    if (!box || view()) return;
    for (const row of box.querySelectorAll<HTMLElement>('.rfm-panel-result-item')) {
      const add = row.querySelector<HTMLElement>('.rfm-result-add');
      if (!add?.dataset.videoId || row.querySelector('.mpl-save-one')) continue;
      const mark = button(doc, 'mpl-save-one', '🔖', 'Save to a playlist');
      mark.setAttribute('aria-label', 'Save to a playlist');
      mark.addEventListener('click', () => saveTracks([{
        videoId: add.dataset.videoId,
        title: row.querySelector('.rfm-result-title')?.textContent ?? '',
        channel: row.querySelector('.rfm-result-channel')?.textContent ?? '',
      }], 'Save song'));
      add.before(mark);
    }
  };
  const box = results();
  if (box) {
    const observer = new win.MutationObserver(bookmark);
    observer.observe(box, { childList: true });
    store.add(() => observer.disconnect());
  }
  bookmark();
  // The host's search takes the panel back; a tab re-renders; Escape closes a sheet first.
  const leaveForSearch = (): void => playlists.close(false);
  for (const id of ['rfm-panel-search-btn', 'rfm-panel-search-clear']) {
    const el = byId(id);
    if (el) store.add(listenDom(el, 'click', leaveForSearch));
  }
  const input = byId('rfm-panel-search-input');
  if (input) {
    store.add(listenDom(input, 'input', leaveForSearch));
    store.add(listenDom(input, 'keydown', (event) => {
      if ((event as KeyboardEvent).key === 'Enter') leaveForSearch();
    }));
  }
  store.add(listenDom(panel, 'click', (event) => {
    if (view() && (event.target as Element | null)?.closest?.('.rfm-tab')) win.setTimeout(rerender, 0);
  }));
  store.add(listenDom(doc, 'keydown', (event) => {
    if ((event as KeyboardEvent).key === 'Escape') openSheetOf()?.close();
  }));

  const controller: PlaylistController = playlists;
  (panel as HTMLElement & { mplController?: PlaylistController }).mplController = controller;
  return controller;
}
