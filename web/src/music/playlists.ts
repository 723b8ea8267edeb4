// `QNMusicPlaylists`: the user's playlists inside a room's music panel. The views take the
// panel's results list while shown and hand it back; playing is the host's business.
import { element } from '../ui/element';
import { DisposableStore, listenDom } from '../util/disposable';
import { enableTrackDrag } from './playlist-drag';
import { button, cover, openDeleteSheet, openNameDialog, openSaveSheet, openSheetOf, type SheetHost } from './playlist-sheets';
import { PlaylistFlash } from './playlist-flash';
import { PlaylistLibrary } from './playlist-library';
import { PlaylistPlayback } from './playlist-playback';
import { PlaylistApi, type Playlist, type PlaylistChange, type PlaylistSummary } from './playlists-api';
import { playlistAge, pluralCount, shuffledCopy, storedLabel, thumbnailUrl, toTrack, type PlaylistTrack } from './panel-rules';
import { spinner, thumb } from './panel-view';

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
  let detail: Playlist | null = null;
  let savedLabel: string | null = null;
  let playlistsBtn: HTMLButtonElement | null = null;

  const view = (): string | undefined => panel.dataset.mplView;

  const enter = (name: 'list' | 'detail'): void => {
    if (!view()) savedLabel = label()?.textContent ?? null;
    panel.dataset.mplView = name;
    playlistsBtn?.classList.add('is-on');
    const l = label();
    if (l) l.textContent = 'Playlists';
  };
  const leave = (restore: boolean): void => {
    if (!view()) return;
    delete panel.dataset.mplView;
    detail = null;
    playlistsBtn?.classList.remove('is-on');
    openSheetOf()?.close();
    if (!restore) return;
    const l = label();
    if (l) l.textContent = savedLabel ?? 'Trending now';
    results()?.replaceChildren();
    host.restore();
  };

  const bar = (children: Node[]): HTMLElement => element(doc, 'div', { className: 'mpl-bar' }, children);

  // List view.
  const renderList = (): void => {
    const box = results();
    if (!box || view() !== 'list') return;
    const cache = library.cached();
    const create = button(doc, 'mpl-btn mpl-new', 'New');
    create.addEventListener('click', () => openNameDialog(sheetHost, 'New playlist', 'Create', null, createPlaylist));
    const closeBtn = button(doc, 'mpl-btn mpl-close', '✕', 'Back to songs');
    closeBtn.addEventListener('click', () => leave(true));
    const head = bar([element(doc, 'span', { className: 'mpl-bar-title', text: cache ? pluralCount(cache.length, 'playlist') : 'Your playlists' }), create, closeBtn]);
    if (!cache) {
      box.replaceChildren(head, spinner(doc));
      return;
    }
    if (cache.length === 0) {
      box.replaceChildren(head, element(doc, 'div', { className: 'mpl-empty' }, [
        element(doc, 'div', { text: 'No playlists yet.' }),
        element(doc, 'div', {}, ['Hit ', element(doc, 'b', { text: 'Save' }), ' on Up next to keep this queue, or the bookmark on any song.']),
      ]));
      return;
    }
    const dj = host.isDJ();
    box.replaceChildren(head, ...cache.map((p) => {
      const age = playlistAge(p.updatedAt, Date.now());
      const play = button(doc, 'mpl-play', '▶', dj ? 'Play now' : 'Add all to the room queue');
      play.disabled = p.count === 0;
      play.addEventListener('click', (event) => {
        event.stopPropagation();
        library.get(p.id).then((full) => playback.play(full.tracks, 'play', full.name), failed);
      });
      const row = element(doc, 'div', { className: 'mpl-row', attrs: { tabindex: '0', 'data-id': String(p.id) } }, [
        cover(doc, p.covers),
        element(doc, 'div', { className: 'mpl-row-info' }, [
          element(doc, 'span', { className: 'mpl-row-name', text: p.name }),
          element(doc, 'span', { className: 'mpl-row-meta', text: `${pluralCount(p.count, 'track')}${age ? ` · ${age}` : ''}` }),
        ]),
        play,
      ]);
      row.addEventListener('click', () => void openDetail(p.id));
      row.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') void openDetail(p.id);
      });
      return row;
    }));
  };
  const openList = async (): Promise<void> => {
    enter('list');
    renderList();
    try {
      await loadList();
    } catch (error) {
      if (view() === 'list') results()?.replaceChildren(element(doc, 'div', { className: 'mpl-error', text: (error as Error).message }));
      return;
    }
    renderList();
  };

  // Detail view.
  const renderDetail = (): void => {
    const box = results();
    const p = detail;
    if (!box || !p || view() !== 'detail') return;
    const dj = host.isDJ();
    const back = button(doc, 'mpl-btn mpl-back', '←', 'All playlists');
    back.addEventListener('click', () => void openList());
    const name = element(doc, 'span', { className: 'mpl-bar-title mpl-detail-name', text: p.name, attrs: { title: 'Click to rename' } });
    const rename = (): void => void openNameDialog(sheetHost, 'Rename playlist', 'Rename', p.name, (n) => update(p.id, { name: n }));
    name.addEventListener('click', rename);
    const empty = p.stored.length === 0;
    const silent = p.tracks.length === 0;
    const act = (cls: string, text: string, disabled: boolean, fn: () => void, title?: string): HTMLButtonElement => {
      const b = button(doc, `mpl-btn ${cls}`, text, title);
      b.disabled = disabled;
      b.addEventListener('click', fn);
      return b;
    };
    const actions = element(doc, 'div', { className: 'mpl-actions' }, [
      act('mpl-play-all', dj ? 'Play' : 'Add to room', silent, () => playback.play(p.tracks, 'play', p.name)),
      act('mpl-shuffle', 'Shuffle', p.tracks.length < 2, () => playback.play(shuffledCopy(p.tracks), 'play', p.name)),
      dj ? act('mpl-upnext', 'Up next', silent, () => playback.play(p.tracks, 'queue', p.name)) : null,
      act('mpl-add-queue', 'Add queue', false, () => {
        const queue = host.getQueue(host.isDJ()).map(toTrack).filter((t): t is PlaylistTrack => t !== null);
        if (queue.length === 0) flash.show('The queue is empty', 'error');
        else void save({ mode: 'append', playlist: { id: p.id, name: p.name, count: p.stored.length, covers: [], updatedAt: null } }, queue);
      }, 'Add the current queue to this playlist'),
      act('mpl-rename', '✎', false, rename, 'Rename'),
      act('mpl-delete-btn', '🗑', false, () => void openDeleteSheet(sheetHost, { name: p.name, count: p.stored.length }, () => deletePlaylist(p)), 'Delete playlist'),
    ].filter((b): b is HTMLButtonElement => b !== null));
    const list = element(doc, 'div', { className: 'mpl-tracks' });
    if (empty) {
      list.append(element(doc, 'div', { className: 'mpl-empty' }, [
        element(doc, 'div', { text: 'This playlist is empty.' }),
        element(doc, 'div', {}, ['Use the bookmark on a song, or ', element(doc, 'b', { text: 'Add queue' }), '.']),
      ]));
    }
    // Rows for every track the server holds: one without a web link shows and moves, but does not play.
    const records = (): Array<Record<string, unknown>> => p.stored.map((s) => s.record);
    p.stored.forEach(({ record, track }, index) => {
      const play = button(doc, 'mpl-play', '▶', dj ? 'Play from here' : 'Add to the room queue');
      play.disabled = track === null;
      play.addEventListener('click', () => {
        if (!track) return;
        if (host.isDJ()) playback.play(p.stored.slice(index).flatMap((s) => (s.track ? [s.track] : [])), 'play', p.name);
        else playback.play([track], 'queue', p.name);
      });
      const remove = button(doc, 'mpl-remove', '✕', 'Remove from playlist');
      remove.addEventListener('click', () => void update(p.id, { tracks: records().filter((_, i) => i !== index) }));
      const shown = track ?? storedLabel(record);
      list.append(element(doc, 'div', { className: 'mpl-track', attrs: { 'data-index': String(index) } }, [
        element(doc, 'span', { className: 'mpl-grip', text: '⠿', attrs: { title: 'Drag to reorder' } }),
        element(doc, 'span', { className: 'mpl-track-pos', text: String(index + 1) }),
        thumb(doc, track ? thumbnailUrl(track) : '', 'mpl-track-thumb'),
        element(doc, 'div', { className: 'mpl-track-info' }, [
          element(doc, 'span', { className: 'mpl-track-title', text: shown.title }),
          shown.artist ? element(doc, 'span', { className: 'mpl-track-artist', text: shown.artist }) : null,
        ]),
        play,
        remove,
      ]));
    });
    enableTrackDrag(list, (order) => {
      if (detail === p) void update(p.id, { tracks: order.map((i) => p.stored[i]!.record) });
    });
    box.replaceChildren(bar([back, name, element(doc, 'span', { className: 'mpl-bar-count', text: pluralCount(p.stored.length, 'track') })]), actions, list);
  };
  const openDetail = async (id: number): Promise<void> => {
    enter('detail');
    detail = null;
    results()?.replaceChildren(spinner(doc));
    try {
      const p = await library.get(id);
      if (view() !== 'detail') return;
      detail = p;
      renderDetail();
    } catch (error) {
      failed(error);
      void openList();
    }
  };

  const rerender = (): void => {
    if (view() === 'list') void openList();
    else renderDetail();
  };
  const taken = (p: Playlist): void => {
    if (detail && detail.id === p.id) detail = p;
  };
  const flash = new PlaylistFlash(panel, win);
  const failed = flash.failed;
  const playback = new PlaylistPlayback(host, flash);
  const library = new PlaylistLibrary(api, flash, { taken, rerender, showList: () => void openList(), showDetail: (id) => void openDetail(id) });
  const loadList = (): Promise<PlaylistSummary[]> => library.load();
  const save: SheetHost['save'] = (target, tracks) => library.save(target, tracks);
  const update = (id: number, change: PlaylistChange): Promise<boolean> => library.update(id, change);
  const createPlaylist = (name: string): Promise<boolean> => library.create(name);
  const deletePlaylist = (p: Playlist): Promise<boolean> => library.remove(p);
  const sheetHost: SheetHost = {
    doc, panel, defaultName: host.defaultName, cachedList: () => library.cached(), loadList, save, schedule: (fn, ms) => void win.setTimeout(fn, ms),
  };
  const saveTracks = (records: unknown[], title = 'Save to playlist'): void => {
    openSaveSheet(sheetHost, records.map(toTrack).filter((t): t is PlaylistTrack => t !== null), title);
  };

  // The Up next header's two buttons.
  const head = byId('mp-upnext-wrap')?.querySelector('.mp-upnext-head');
  if (head && !head.querySelector('.mpl-save-queue')) {
    const saveQueue = button(doc, 'mpl-btn mpl-save-queue', 'Save', 'Save Up next (with the current song) as a playlist');
    saveQueue.addEventListener('click', () => {
      const queue = host.getQueue(host.isDJ());
      if (queue.length === 0) flash.show('Nothing to save yet — queue some songs first', 'error');
      else saveTracks(queue, 'Save queue');
    });
    playlistsBtn = button(doc, 'mpl-btn mpl-open', 'Playlists', 'Your playlists');
    playlistsBtn.addEventListener('click', () => (view() ? leave(true) : void openList()));
    head.append(saveQueue, playlistsBtn);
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
  const leaveForSearch = (): void => leave(false);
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

  const controller: PlaylistController = {
    open: () => void openList(),
    close: (restore = false) => leave(restore),
    refresh() {
      library.forget();
      if (view() === 'list') void openList();
      else if (view() === 'detail' && detail && !openSheetOf()) void openDetail(detail.id);
    },
    saveTracks,
  };
  (panel as HTMLElement & { mplController?: PlaylistController }).mplController = controller;
  return controller;
}
