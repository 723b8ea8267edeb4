// Which playlists view the music panel shows, and the moves between them: the list, one
// playlist, or neither (the panel's own results). It lends the panel's results list while a view
// shows and hands it back with its label on leaving.
import { toTrack, type PlaylistTrack } from './panel-rules';
import { spinner } from './panel-view';
import { PlaylistDetailView } from './playlist-detail-view';
import type { PlaylistFlash } from './playlist-flash';
import { PlaylistLibrary, type LibraryViews } from './playlist-library';
import { PlaylistListView } from './playlist-list-view';
import { PlaylistPlayback, type PlaybackHost } from './playlist-playback';
import { openDeleteSheet, openNameDialog, openSaveSheet, openSheetOf, type SheetHost } from './playlist-sheets';
import type { Playlist, PlaylistApi } from './playlists-api';

export interface PanelHost extends PlaybackHost {
  defaultName(): string;
  /** Shows the panel's own results again. */
  restore(): void;
  getQueue(dj: boolean): unknown[];
}

/** The music panel's parts the views borrow. */
export interface PanelSlots {
  panel: HTMLElement;
  results(): HTMLElement | null;
  label(): HTMLElement | null;
}

const usable = (records: unknown[]): PlaylistTrack[] => records.map(toTrack).filter((t): t is PlaylistTrack => t !== null);

export class PlaylistPanel implements LibraryViews {
  /** The Up next header's Playlists button, lit while a view shows. */
  openButton: HTMLButtonElement | null = null;
  private detail: Playlist | null = null;
  private savedLabel: string | null = null;
  private readonly doc: Document;
  private readonly library: PlaylistLibrary;
  private readonly playback: PlaylistPlayback;
  private readonly sheetHost: SheetHost;
  private readonly listView: PlaylistListView;
  private readonly detailView: PlaylistDetailView;

  constructor(private readonly host: PanelHost, private readonly slots: PanelSlots, api: PlaylistApi, private readonly flash: PlaylistFlash) {
    const { panel } = slots;
    const doc = panel.ownerDocument;
    const win = doc.defaultView!;
    this.doc = doc;
    // The library answers into this panel: it re-renders the view after a change.
    this.library = new PlaylistLibrary(api, flash, this, win);
    this.playback = new PlaylistPlayback(host, flash);
    const library = this.library;
    this.sheetHost = {
      doc,
      panel,
      defaultName: host.defaultName,
      cachedList: () => library.cached(),
      loadList: () => library.load(),
      save: (target, tracks) => library.save(target, tracks),
      schedule: (fn, ms) => void win.setTimeout(fn, ms),
    };
    this.listView = new PlaylistListView(doc, {
      isDJ: () => host.isDJ(),
      create: () => void openNameDialog(this.sheetHost, 'New playlist', 'Create', null, (name) => library.create(name)),
      close: () => this.close(true),
      open: (id) => void this.showDetail(id),
      play: (id) => void library.get(id).then((full) => this.playback.play(full.tracks, 'play', full.name), flash.failed),
    });
    this.detailView = new PlaylistDetailView(doc, {
      isDJ: () => host.isDJ(),
      back: () => void this.showList(),
      rename: (p) => void openNameDialog(this.sheetHost, 'Rename playlist', 'Rename', p.name, (n) => library.update(p.id, { name: n })),
      remove: (p) => void openDeleteSheet(this.sheetHost, { name: p.name, count: p.stored.length }, () => library.remove(p)),
      play: (tracks, mode, name) => this.playback.play(tracks, mode, name),
      addQueue: (p) => this.addQueueTo(p),
      change: (id, change) => void library.update(id, change),
      shows: (p) => this.detail === p,
    });
  }

  /** The view shown, if any. */
  get view(): string | undefined {
    return this.slots.panel.dataset.mplView;
  }

  open(): void {
    void this.showList();
  }

  close(restore = false): void {
    if (!this.view) return;
    delete this.slots.panel.dataset.mplView;
    this.detail = null;
    this.openButton?.classList.remove('is-on');
    openSheetOf()?.close();
    if (!restore) return;
    const l = this.slots.label();
    if (l) l.textContent = this.savedLabel ?? 'Trending now';
    this.slots.results()?.replaceChildren();
    this.host.restore();
  }

  refresh(): void {
    this.library.forget();
    if (this.view === 'list') void this.showList();
    else if (this.view === 'detail' && this.detail && !openSheetOf()) void this.showDetail(this.detail.id);
  }

  saveTracks(records: unknown[], title = 'Save to playlist'): void {
    openSaveSheet(this.sheetHost, usable(records), title);
  }

  async showList(): Promise<void> {
    this.enter('list');
    this.renderList();
    try {
      await this.library.load();
    } catch (error) {
      const box = this.slots.results();
      if (this.view === 'list' && box) this.listView.renderError(box, (error as Error).message);
      return;
    }
    this.renderList();
  }

  async showDetail(id: number): Promise<void> {
    this.enter('detail');
    this.detail = null;
    this.slots.results()?.replaceChildren(spinner(this.doc));
    try {
      const p = await this.library.get(id);
      if (this.view !== 'detail') return;
      this.detail = p;
      this.renderDetail();
    } catch (error) {
      this.flash.failed(error);
      void this.showList();
    }
  }

  rerender(): void {
    if (this.view === 'list') void this.showList();
    else this.renderDetail();
  }

  taken(p: Playlist): void {
    if (this.detail && this.detail.id === p.id) this.detail = p;
  }

  private enter(name: 'list' | 'detail'): void {
    if (!this.view) this.savedLabel = this.slots.label()?.textContent ?? null;
    this.slots.panel.dataset.mplView = name;
    this.openButton?.classList.add('is-on');
    const l = this.slots.label();
    if (l) l.textContent = 'Playlists';
  }

  private renderList(): void {
    const box = this.slots.results();
    if (box && this.view === 'list') this.listView.render(box, this.library.cached());
  }

  private renderDetail(): void {
    const box = this.slots.results();
    const p = this.detail;
    if (box && p && this.view === 'detail') this.detailView.render(box, p);
  }

  private addQueueTo(p: Playlist): void {
    const queue = usable(this.host.getQueue(this.host.isDJ()));
    if (queue.length === 0) this.flash.show('The queue is empty', 'error');
    else void this.library.save({ mode: 'append', playlist: { id: p.id, name: p.name, count: p.stored.length, covers: [], updatedAt: null } }, queue);
  }
}
