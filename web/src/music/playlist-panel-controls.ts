// The playlists' hold on the music panel's own controls: Up next's Save and Playlists buttons, a
// bookmark on every search result with an id, and the panel's search, tabs and Escape, which
// take the panel back, re-render the view, or close a sheet.
import { DisposableStore, listenDom } from '../util/disposable';
import type { PanelHost } from './playlist-panel';
import type { PlaylistFlash } from './playlist-flash';
import { button, openSheetOf } from './playlist-sheets';

/** What the controls drive of the playlists' views. */
export interface ControlledPlaylists {
  readonly view: string | undefined;
  openButton: HTMLButtonElement | null;
  open(): void;
  close(restore?: boolean): void;
  rerender(): void;
  saveTracks(records: unknown[], title?: string): void;
}

export class PlaylistPanelControls {
  private readonly store = new DisposableStore();
  private readonly doc: Document;
  private readonly win: Window & typeof globalThis;

  constructor(
    private readonly panel: HTMLElement,
    /** The panel's element of an id, without the room code's suffix. */
    private readonly byId: (id: string) => HTMLElement | null,
    private readonly playlists: ControlledPlaylists,
    private readonly host: Pick<PanelHost, 'isDJ' | 'getQueue'>,
    private readonly flash: PlaylistFlash,
  ) {
    this.doc = panel.ownerDocument;
    this.win = this.doc.defaultView!;
  }

  attach(): void {
    this.addUpNextButtons();
    this.watchResults();
    this.listen();
  }

  private addUpNextButtons(): void {
    const { doc, playlists, host } = this;
    const head = this.byId('mp-upnext-wrap')?.querySelector('.mp-upnext-head');
    if (!head || head.querySelector('.mpl-save-queue')) return;
    const saveQueue = button(doc, 'mpl-btn mpl-save-queue', 'Save', 'Save Up next (with the current song) as a playlist');
    saveQueue.addEventListener('click', () => {
      const queue = host.getQueue(host.isDJ());
      if (queue.length === 0) this.flash.show('Nothing to save yet — queue some songs first', 'error');
      else playlists.saveTracks(queue, 'Save queue');
    });
    const openButton = button(doc, 'mpl-btn mpl-open', 'Playlists', 'Your playlists');
    openButton.addEventListener('click', () => (playlists.view ? playlists.close(true) : playlists.open()));
    head.append(saveQueue, openButton);
    playlists.openButton = openButton;
  }

  /** Bookmarks the results the panel shows now and every batch it adds. */
  private watchResults(): void {
    const box = this.byId('rfm-panel-queue');
    if (box) {
      const observer = new this.win.MutationObserver(() => this.bookmark());
      observer.observe(box, { childList: true });
      this.store.add(() => observer.disconnect());
    }
    this.bookmark();
  }

  private bookmark(): void {
    const box = this.byId('rfm-panel-queue');
    if (!box || this.playlists.view) return;
    for (const row of box.querySelectorAll<HTMLElement>('.rfm-panel-result-item')) {
      const add = row.querySelector<HTMLElement>('.rfm-result-add');
      if (!add?.dataset.videoId || row.querySelector('.mpl-save-one')) continue;
      const mark = button(this.doc, 'mpl-save-one', '🔖', 'Save to a playlist');
      mark.setAttribute('aria-label', 'Save to a playlist');
      mark.addEventListener('click', () => this.playlists.saveTracks([{
        videoId: add.dataset.videoId,
        title: row.querySelector('.rfm-result-title')?.textContent ?? '',
        channel: row.querySelector('.rfm-result-channel')?.textContent ?? '',
      }], 'Save song'));
      add.before(mark);
    }
  }

  private listen(): void {
    const { store, playlists } = this;
    const leaveForSearch = (): void => playlists.close(false);
    for (const id of ['rfm-panel-search-btn', 'rfm-panel-search-clear']) {
      const el = this.byId(id);
      if (el) store.add(listenDom(el, 'click', leaveForSearch));
    }
    const input = this.byId('rfm-panel-search-input');
    if (input) {
      store.add(listenDom(input, 'input', leaveForSearch));
      store.add(listenDom(input, 'keydown', (event) => {
        if (event.key === 'Enter') leaveForSearch();
      }));
    }
    store.add(listenDom(this.panel, 'click', (event) => {
      if (playlists.view && (event.target as Element | null)?.closest?.('.rfm-tab')) this.win.setTimeout(() => playlists.rerender(), 0);
    }));
    store.add(listenDom(this.doc, 'keydown', (event) => {
      if (event.key === 'Escape') openSheetOf()?.close();
    }));
  }
}
