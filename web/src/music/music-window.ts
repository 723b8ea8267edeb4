// The music window (`MusicPanel` in its pop-out): the Room tab drives the room's shared music
// through the room window over the bus; the DJ tab plays a private queue here. Playlists mount
// into it when their script is loaded.
import type { SocketPort } from '../net/socket-port';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { element } from '../ui/element';
import { httpUrlOrNull } from '../util/urls';
import { askAlternatives } from './alternatives';
import { DjBooth } from './dj-booth';
import type { PanelState } from './panel-room';
import { djTrackOf, isVideoId, pluralCount, thumbnailUrl, videoIdOf, type DjTrack } from './panel-rules';
import { buildPanel, spinner, thumb, type PanelParts } from './panel-view';
import { searchResultsOf, type SearchResult } from './search-picker';
import type { PlaylistHost, PlaylistController } from './playlists';

export interface MusicWindowDeps {
  doc: Document;
  clock: Clock;
  code: string;
  roomName: string | null;
  serverUrl(): string;
  playerApiOrigin(): string | null;
  token(): string | null;
  sendAction(action: string, data?: unknown): void;
  listenState(handler: (state: PanelState) => void): Disposer;
  listenResults(handler: (payload: { results: unknown[]; query: string; offset: number }) => void): Disposer;
  socket: Pick<SocketPort, 'request'>;
  notice(message: string, kind: NoticeKind): void;
  wirePin(button: HTMLElement): Disposer;
  closeWindow(): void;
  setTitle(title: string): void;
  /** The playlists script's mount, when it is loaded. */
  mountPlaylists?(host: PlaylistHost): PlaylistController | null;
}

const TRENDING = 'top hits';
const MORE_FROM = 5;

export class MusicWindow {
  private readonly store = new DisposableStore();
  readonly booth: DjBooth;
  private parts: PanelParts | null = null;
  tab: 'dj' | 'room' = 'dj';
  djMode = true;
  shared: Omit<PanelState, 'code'> = { active: null, playing: false, queue: [], volume: 80 };
  private waitingResults = false;
  private upNextKey = '';
  private lastDjStatus = '';
  playlists: PlaylistController | null = null;

  constructor(private readonly deps: MusicWindowDeps) {
    this.booth = new DjBooth({
      doc: deps.doc,
      clock: deps.clock,
      code: deps.code,
      serverUrl: deps.serverUrl,
      playerApiOrigin: deps.playerApiOrigin,
      alternatives: (query) => askAlternatives(deps.socket, query),
      notice: deps.notice,
      warn: (message) => console.warn(message),
      changed: () => this.render(),
    });
  }

  get isDj(): boolean {
    return this.tab === 'dj' && this.djMode;
  }

  private playlistsOpen(): boolean {
    return !!this.parts?.root.dataset.mplView;
  }

  /** `bootMusicWindow`. */
  start(root: HTMLElement): Disposer {
    const { doc, clock, code } = this.deps;
    const name = this.deps.roomName;
    this.deps.setTitle(name ? `Music — ${name}` : 'Music');
    root.hidden = false;
    root.style.display = 'block';
    const p = (this.parts = buildPanel(doc, root, code, name ?? ''));
    const { store } = this;
    for (const el of [p.header, ...p.header.querySelectorAll<HTMLElement>('*')]) if (!el.closest('button')) el.setAttribute('data-drag-region', '');
    store.add(this.deps.wirePin(p.pin));
    const on = (el: HTMLElement, type: keyof HTMLElementEventMap, fn: (event: Event) => void): void => void store.add(listenDom(el, type, fn));
    on(p.close, 'click', () => {
      this.bye();
      this.deps.closeWindow();
    });
    const win = doc.defaultView;
    if (win) {
      store.add(listenDom(win, 'pagehide', () => this.bye()));
      store.add(listenDom(win, 'beforeunload', () => this.bye()));
    }
    on(p.tabDj, 'click', () => this.setTab(true));
    on(p.tabRoom, 'click', () => this.setTab(false));
    on(p.search, 'keydown', (event) => {
      if ((event as KeyboardEvent).key === 'Enter') this.search();
    });
    on(p.search, 'input', () => {
      if (!p.search.value.trim() && !p.searchClear.hidden) this.exitSearch();
    });
    on(p.searchBtn, 'click', () => this.search());
    on(p.searchClear, 'click', () => this.exitSearch());
    on(p.mute, 'click', () => this.deps.sendAction('mute'));
    on(p.skip, 'click', () => this.deps.sendAction('skip'));
    on(p.stop, 'click', () => this.deps.sendAction('stop'));
    on(p.prev, 'click', () => this.booth.previous());
    on(p.playPause, 'click', () => this.booth.playPause());
    on(p.next, 'click', () => this.booth.next());
    on(p.djStop, 'click', () => this.booth.stop());
    store.add(this.deps.listenState((state) => {
      this.shared = { active: state.active ?? null, playing: state.playing === true, queue: Array.isArray(state.queue) ? state.queue : [], volume: typeof state.volume === 'number' ? state.volume : 80 };
      this.render();
    }));
    store.add(this.deps.listenResults((payload) => {
      if (this.waitingResults) this.renderResults(searchResultsOf(payload.results), String(payload.query ?? ''), Number(payload.offset) || 0);
    }));
    for (const delay of [0, 300, 900]) {
      const hello = (): void => {
        this.lastDjStatus = '';
        this.deps.sendAction('hello');
        this.publishDjStatus();
      };
      if (delay === 0) hello();
      else clock.setTimeout(hello, delay);
    }
    this.playlists = this.deps.mountPlaylists?.(this.playlistHost()) ?? null;
    this.render();
    clock.setTimeout(() => this.loadTrending(), 400);
    clock.setTimeout(() => p.search.focus(), 60);
    store.add(() => this.booth.dispose());
    return () => this.store.dispose();
  }

  private playlistHost(): PlaylistHost {
    return {
      panel: this.parts!.root,
      code: this.deps.code,
      apiBase: this.deps.serverUrl(),
      token: () => this.deps.token(),
      isDJ: () => this.isDj,
      defaultName: () => `${this.deps.roomName ?? 'Room'} mix`,
      restore: () => this.loadTrending(true),
      getQueue: (dj) => (dj
        ? [this.booth.current, ...this.booth.queue].filter((t): t is DjTrack => t !== null)
        : [this.shared.active, ...this.shared.queue].filter((t) => t !== null)) as unknown[],
      play: (tracks, mode, name) => {
        if (this.isDj) return this.booth.playTracks(tracks, mode);
        this.deps.sendAction('addTracks', { tracks: tracks.map((t) => ({ url: t.url, title: t.title })), name });
        return tracks.length;
      },
    };
  }

  private bye(): void {
    this.deps.sendAction('bye');
  }

  private setTab(dj: boolean): void {
    this.tab = dj ? 'dj' : 'room';
    this.djMode = dj;
    this.deps.sendAction('tab', { dj });
    this.render();
  }

  private search(): void {
    const p = this.parts!;
    const query = p.search.value.trim();
    if (!query) return;
    p.searchClear.hidden = false;
    p.resultsLabel.textContent = 'Results';
    p.results.replaceChildren(spinner(this.deps.doc));
    this.ask(query, 0);
  }

  private ask(query: string, offset: number): void {
    this.waitingResults = true;
    this.deps.sendAction('search', { query, offset });
  }

  private exitSearch(): void {
    const p = this.parts!;
    this.waitingResults = false;
    this.deps.sendAction('exitSearch');
    p.search.value = '';
    p.searchClear.hidden = true;
    p.resultsHeader.hidden = false;
    this.render();
    this.loadTrending();
  }

  /** `loadTrending`: only with an empty field and no playlists view (unless the view hands back). */
  loadTrending(force = false): void {
    const p = this.parts;
    if (!p || p.search.value.trim() || (!force && this.playlistsOpen())) return;
    p.resultsLabel.textContent = 'Trending now';
    p.results.replaceChildren(spinner(this.deps.doc));
    this.ask(TRENDING, 0);
  }

  private queuedIds(): Set<string> {
    if (this.isDj) {
      const ids = new Set<string>();
      const cur = this.booth.current;
      if (cur) {
        ids.add(cur.videoId);
        if (cur.originalId) ids.add(cur.originalId);
      }
      for (const t of this.booth.queue) ids.add(t.videoId);
      return ids;
    }
    return new Set([this.shared.active, ...this.shared.queue].map((t) => videoIdOf(t ?? {})).filter(Boolean));
  }

  /** `renderSearchResults`. */
  renderResults(given: SearchResult[], query: string, offset: number): void {
    const p = this.parts;
    if (!p || this.playlistsOpen()) return;
    const { doc } = this.deps;
    // Only real ids become thumbnails, links or queue entries.
    const results = given.filter((r) => isVideoId(r.videoId));
    if (offset === 0) p.results.replaceChildren();
    else p.results.querySelector('.rfm-load-more')?.remove();
    if (results.length === 0 && offset === 0) {
      p.results.append(element(doc, 'div', { className: 'rfm-panel-empty' }, [element(doc, 'span', { text: '🔍' }), ` No results for "${query}"`]));
      return;
    }
    const queued = this.queuedIds();
    for (const result of results) {
      const add = element(doc, 'button', { className: 'rfm-result-add', attrs: { type: 'button', 'data-video-id': result.videoId } });
      const mark = (added: boolean): void => {
        add.textContent = added ? '✓' : '+';
        add.title = added ? 'Added' : this.isDj ? 'Add to DJ queue' : 'Add to room queue';
        add.disabled = added;
      };
      mark(queued.has(result.videoId));
      const title = element(doc, 'span', { className: 'rfm-result-title', text: result.title ?? 'Untitled' });
      const pick = (): void => {
        if (add.disabled) return;
        this.add(result);
        mark(true);
      };
      add.addEventListener('click', pick);
      title.addEventListener('dblclick', pick);
      p.results.append(element(doc, 'div', { className: 'rfm-panel-result-item' }, [
        thumb(doc, httpUrlOrNull(result.thumbnail) ?? '', 'rfm-result-thumb'),
        element(doc, 'div', { className: 'rfm-result-info' }, [title, element(doc, 'span', { className: 'rfm-result-channel', text: result.channel ?? '' })]),
        add,
      ]));
    }
    if (results.length >= MORE_FROM) {
      const more = element(doc, 'button', { className: 'rfm-load-more', text: 'Load more', attrs: { type: 'button' } });
      more.addEventListener('click', () => {
        more.textContent = 'Loading…';
        more.disabled = true;
        this.ask(query, offset + results.length);
      });
      p.results.append(more);
    }
  }

  private add(result: SearchResult): void {
    if (this.isDj) {
      const track = djTrackOf(result);
      if (track) this.booth.enqueue(track);
    } else {
      this.deps.sendAction('add', { videoId: result.videoId, title: result.title ?? '' });
    }
  }

  /** `renderMusicPanel`. */
  render(): void {
    const p = this.parts;
    if (!p) return;
    const dj = this.isDj;
    const { booth, shared } = this;
    p.tabDj.classList.toggle('rfm-tab--active', dj);
    p.tabRoom.classList.toggle('rfm-tab--active', !dj);
    p.tabDj.setAttribute('aria-selected', String(dj));
    p.tabRoom.setAttribute('aria-selected', String(!dj));
    p.root.classList.toggle('rfm-player-panel--dj', dj);
    p.artwork.classList.toggle('rfm-artwork-bg--dj', dj);
    p.sharedCtrl.hidden = dj;
    p.djCtrl.hidden = !dj;
    const item = dj ? booth.current : shared.active;
    const playing = dj ? booth.isPlaying : shared.active !== null && shared.playing !== false;
    p.root.dataset.playing = playing ? '1' : '0';
    if (item) delete p.root.dataset.idle;
    else p.root.dataset.idle = '1';
    p.eyebrow.textContent = dj ? 'DJ MODE — LOCAL' : 'NOW PLAYING';
    const itemTitle = item && typeof item.title === 'string' && item.title ? item.title : '';
    if (!item) {
      p.title.textContent = 'Nothing playing yet';
      if (!dj) p.sharer.textContent = 'Queue a song for the whole room 🎉';
      else p.sharer.textContent = booth.lastError ? `⚠️ ${booth.lastError}` : 'Your private DJ booth — only you hear it 🎧';
    } else if (dj) {
      p.title.textContent = itemTitle || '—';
      p.sharer.textContent = booth.history.length ? `${pluralCount(booth.history.length, 'song')} played` : 'Playing locally';
    } else {
      p.title.textContent = itemTitle || '—';
      const by = (item as { username?: unknown }).username;
      p.sharer.textContent = typeof by === 'string' && by ? `shared by ${by}` : '';
    }
    const cover = item ? thumbnailUrl(item, 'hqdefault') : '';
    if (p.cover.getAttribute('src') !== cover) {
      p.cover.classList.remove('is-loaded');
      if (cover) p.cover.src = cover;
      else p.cover.removeAttribute('src');
    }
    p.cover.hidden = !cover;
    // A checked address only; CSS url() quoting is left to the style object.
    p.ambient.style.backgroundImage = cover ? `url("${cover}")` : '';
    p.vinylLabel.style.backgroundImage = cover ? `url("${cover}")` : '';
    p.playPause.textContent = booth.isPlaying ? '⏸' : '▶';
    p.playPause.title = booth.isPlaying ? 'Pause' : 'Play';
    p.prev.disabled = booth.history.length === 0;
    const count = dj ? booth.queue.length : shared.queue.length;
    p.skip.hidden = shared.queue.length === 0;
    p.count.textContent = count ? pluralCount(count, 'song') : '';
    p.mute.classList.toggle('muted', shared.volume === 0);
    p.mute.title = shared.volume === 0 ? 'Unmute music' : 'Mute music';
    p.mute.textContent = shared.volume === 0 ? '🔇' : '🔊';
    this.renderUpNext(dj);
    this.publishDjStatus();
  }

  private renderUpNext(dj: boolean): void {
    const p = this.parts!;
    const { doc } = this.deps;
    const tracks: Array<{ videoId?: string; url?: string; title?: string; channel?: string; username?: string; subColor?: string }> =
      dj ? this.booth.queue : this.shared.queue;
    p.upNextCount.textContent = tracks.length ? String(tracks.length) : '';
    const key = JSON.stringify([dj, tracks.map((t) => [t.videoId ?? t.url, t.title])]);
    if (key === this.upNextKey) return;
    this.upNextKey = key;
    if (tracks.length === 0) {
      p.upNext.replaceChildren(dj
        ? element(doc, 'div', { className: 'mp-upnext-empty' }, ['Nothing queued — hit ', element(doc, 'b', { text: '+' }), ' on a song'])
        : element(doc, 'div', { className: 'mp-upnext-empty', text: 'The room queue is empty' }));
      return;
    }
    p.upNext.replaceChildren(...tracks.map((track, index) => {
      const by = element(doc, 'span', { className: 'mp-upnext-by', text: (dj ? track.channel : track.username) ?? '' });
      if (!dj && typeof track.subColor === 'string' && /^#[0-9a-fA-F]{6}$/.test(track.subColor)) by.style.color = track.subColor;
      const row = element(doc, 'div', { className: 'mp-upnext-row', style: { '--i': String(Math.min(index, 12)) } }, [
        element(doc, 'span', { className: 'mp-upnext-thumb' }, [thumb(doc, thumbnailUrl(track), 'mp-upnext-img'), element(doc, 'span', { className: 'mp-upnext-pos', text: String(index + 1) })]),
        element(doc, 'div', { className: 'mp-upnext-info' }, [element(doc, 'span', { className: 'mp-upnext-name', text: track.title || 'Untitled' }), by]),
      ]);
      if (dj) {
        const remove = element(doc, 'button', { className: 'mp-upnext-remove', text: '✕', attrs: { type: 'button', title: 'Remove from queue', 'aria-label': 'Remove from queue' } });
        remove.addEventListener('click', () => this.booth.removeAt(index));
        row.append(remove);
      }
      return row;
    }));
  }

  /** `publishDjStatus`: sent when it changes. */
  private publishDjStatus(): void {
    const status = JSON.stringify({ active: this.booth.current !== null });
    if (status === this.lastDjStatus) return;
    this.lastDjStatus = status;
    this.deps.sendAction('djstatus', { active: this.booth.current !== null });
  }
}
