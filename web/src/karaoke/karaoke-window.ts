// The karaoke window of a room: search, the personal queue, and the player. A song plays in the
// chat server's player page in a frame (the video site's embed when that page does not answer),
// or, when its uploader forbids embedding, in the video site's own watch window.
import { DjPlayerBridge, karaokeEmbedFrame, PLAYER_PATH, serverOrigin } from '../music/music';
import type { SocketPort } from '../net/socket-port';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { element } from '../ui/element';
import { answersSearch, FIRST_SEARCH, KaraokeQueue, nextOffsetOf, readKaraokeResults, type Song } from './karaoke-rules';
import { buildKaraokeView, emptyBlock, resultItem, show, thumbnail, waiting, type KaraokeElements } from './karaoke-view';
import type { WatchWindows } from './watch-window';

export const FIRST_SEARCH_DELAY_MS = 60;

export interface KaraokeWindowDeps {
  doc: Document;
  clock: Clock;
  view: HTMLElement;
  code: string;
  serverUrl(): string;
  /** Sends "karaoke-search". */
  socket: Pick<SocketPort, 'emit'>;
  watch: WatchWindows;
  toggleMaximize(): void;
  isMaximized(): Promise<boolean>;
  onResized(handler: () => void): Disposer;
  wirePin(button: HTMLElement): Disposer;
  closeWindow(): void;
  warn(message: string): void;
}

type Tab = 'search' | 'queue';

export class KaraokeWindow {
  readonly els: KaraokeElements;
  readonly queue = new KaraokeQueue();
  private readonly store = new DisposableStore();
  /** The handlers of the rows shown; they go with the rows. */
  private resultRows = new DisposableStore();
  private queueRows = new DisposableStore();
  /** The "Show YouTube window" button's handler; it goes with the song. */
  private playerRows = new DisposableStore();
  private disposed = false;
  private player: DjPlayerBridge | null = null;
  /** The last search; its results are the ones shown. */
  lastSearch: { query: string; offset: number } | null = null;
  private more: { query: string; offset: number } | null = null;
  private tab: Tab = 'search';

  constructor(private readonly deps: KaraokeWindowDeps) {
    this.els = buildKaraokeView(deps.doc, deps.view, deps.code);
  }

  /** `renderKaraokeWindow`'s wiring, then the first search a moment later. */
  start(): Disposer {
    const { els, store, deps } = this;
    const click = (el: HTMLElement, fn: () => void): void => {
      store.add(listenDom(el, 'click', fn));
    };
    for (const el of [els.header, ...els.header.querySelectorAll<HTMLElement>('*')]) {
      if (!el.closest('button, input, .room-karaoke-search')) el.setAttribute('data-drag-region', '');
    }
    click(els.expand, () => {
      deps.toggleMaximize();
      void this.followSize();
    });
    store.add(deps.onResized(() => void this.followSize()));
    store.add(deps.wirePin(els.pin));
    click(els.close, () => {
      this.dispose();
      void deps.watch.closeRoom(deps.code).finally(() => deps.closeWindow());
    });
    click(els.next, () => this.playNext());
    click(els.tabSearch, () => this.showTab('search'));
    click(els.tabQueue, () => this.showTab('queue'));
    const searchTyped = (): void => {
      const query = els.input.value.trim();
      if (!query) return;
      this.showTab('search');
      this.search(query, 0);
    };
    click(els.search, searchTyped);
    store.add(listenDom(els.input, 'keydown', (event) => {
      if (event.key === 'Enter') searchTyped();
    }));
    click(els.more, () => {
      if (this.more) this.search(this.more.query, this.more.offset);
    });
    this.renderQueue();
    const timer = deps.clock.setTimeout(() => {
      els.input.focus();
      this.search(FIRST_SEARCH, 0);
    }, FIRST_SEARCH_DELAY_MS);
    store.add(() => deps.clock.clearTimeout(timer));
    return () => this.dispose();
  }

  private async followSize(): Promise<void> {
    const maximised = await this.deps.isMaximized();
    this.deps.view.classList.toggle('expanded', maximised);
    this.els.expand.title = maximised ? 'Restore size' : 'Expand player';
  }

  /** `searchKaraoke`. */
  search(query: string, offset: number): void {
    const { els } = this;
    this.lastSearch = { query, offset };
    if (offset === 0) {
      show(els.empty, false);
      els.results.replaceChildren(waiting(this.deps.doc, 'Searching…'));
      show(els.results, true);
      show(els.footer, false);
    }
    this.deps.socket.emit('karaoke-search', { query, offset, code: this.deps.code, includeBlocked: true });
  }

  /** `renderKaraokeResults`. */
  renderResults(payload: Record<string, unknown>): void {
    const { els, deps } = this;
    if (this.disposed || !answersSearch(this.lastSearch, payload)) return;
    const offset = typeof payload.offset === 'number' && payload.offset >= 0 ? payload.offset : 0;
    const songs = readKaraokeResults(payload.results, offset);
    show(els.empty, false);
    show(els.results, true);
    if (songs.length === 0) {
      els.results.replaceChildren(emptyBlock(deps.doc, 'No results found', 'Try a different search term'));
      this.more = null;
      show(els.footer, false);
      return;
    }
    const appending = offset > 0 && els.results.querySelector('.room-karaoke-item') !== null;
    if (!appending) {
      this.resultRows.dispose();
      this.resultRows = new DisposableStore();
    }
    const rows = this.resultRows;
    const items = songs.map((song) => {
      const row = resultItem(deps.doc, song);
      rows.add(listenDom(row.item, 'click', (event) => {
        if ((event.target as Element).closest('.room-karaoke-queue-btn') === row.queue) this.enqueue(song);
        else this.play(song.videoId, song.title, song.embeddable);
      }));
      return row.item;
    });
    if (appending) els.results.append(...items);
    else els.results.replaceChildren(...items);
    const query = typeof payload.query === 'string' ? payload.query : this.lastSearch?.query ?? '';
    this.more = payload.hasMore === true ? { query, offset: nextOffsetOf(payload.nextOffset, offset, songs.length) } : null;
    show(els.footer, this.more !== null && this.tab === 'search');
  }

  /** `playKaraoke`. */
  play(videoId: string, title: string, embeddable: boolean): void {
    const { els, deps } = this;
    els.nowPlaying.textContent = title || 'Now Playing';
    this.playerRows.dispose();
    this.playerRows = new DisposableStore();
    if (!embeddable) {
      this.stopPlayer();
      const again = element(deps.doc, 'button', { className: 'room-karaoke-yt-again', text: 'Show YouTube window', attrs: { type: 'button' } });
      this.playerRows.add(listenDom(again, 'click', () => void deps.watch.open(deps.code, videoId, title, true)));
      els.frameHolder.replaceChildren(element(deps.doc, 'div', { className: 'room-karaoke-yt-note' }, [
        element(deps.doc, 'div', { className: 'room-karaoke-yt-icon', text: '▶' }),
        element(deps.doc, 'div', { className: 'room-karaoke-yt-head', text: 'Playing in the YouTube window' }),
        element(deps.doc, 'div', { className: 'room-karaoke-yt-sub', text: 'This uploader only allows playback on YouTube itself.' }),
        again,
      ]));
      void deps.watch.open(deps.code, videoId, title, false);
    } else {
      deps.watch.close();
      this.mountHostedPlayer(videoId);
    }
    show(els.playerWrap, true);
    this.queue.nowPlaying = { videoId, title };
    this.refreshQueue();
  }

  /** `mountHostedPlayer`: the server's player page, else the video site's embed. */
  private mountHostedPlayer(videoId: string): void {
    const { deps } = this;
    const holder = this.els.frameHolder;
    this.stopPlayer();
    holder.replaceChildren();
    const pageOrigin = deps.doc.defaultView?.location.origin ?? '';
    const origin = serverOrigin(deps.serverUrl());
    if (!origin) {
      holder.replaceChildren(karaokeEmbedFrame(deps.doc, videoId, pageOrigin));
      return;
    }
    const bridge: DjPlayerBridge = new DjPlayerBridge({
      doc: deps.doc,
      clock: deps.clock,
      origin,
      videoId,
      wrapper: holder,
      shown: true,
      ready: () => undefined,
      gaveUp: () => {
        deps.warn(`[karaoke] ${origin}${PLAYER_PATH} did not answer — using the direct embed`);
        if (this.player !== bridge) return;
        this.player = null;
        if (holder.isConnected) holder.replaceChildren(karaokeEmbedFrame(deps.doc, videoId, pageOrigin));
      },
      state: (state) => {
        if (state === 0 && this.queue.songs.length > 0) this.playNext();
      },
      error: () => undefined,
    });
    this.player = bridge;
  }

  private stopPlayer(): void {
    this.player?.destroy();
    this.player = null;
  }

  enqueue(song: Song): void {
    this.queue.add(song);
    this.refreshQueue();
  }

  unqueue(index: number): void {
    this.queue.remove(index);
    this.refreshQueue();
  }

  playQueued(index: number): void {
    const song = this.queue.take(index);
    if (song) this.play(song.videoId, song.title, song.embeddable);
    else this.refreshQueue();
  }

  playNext(): void {
    this.playQueued(0);
  }

  /** The Next button, the count and the list. */
  private refreshQueue(): void {
    const { els, queue } = this;
    const next = queue.nextButton();
    show(els.next, next.shown, 'flex');
    els.next.title = next.title;
    els.count.textContent = String(queue.songs.length);
    show(els.count, queue.songs.length > 0);
    this.renderQueue();
  }

  /** `renderKaraokeQueue`. */
  renderQueue(): void {
    const { doc } = this.deps;
    const { nowPlaying, songs } = this.queue;
    const parts: HTMLElement[] = [];
    this.queueRows.dispose();
    const rows = (this.queueRows = new DisposableStore());
    if (nowPlaying) {
      parts.push(element(doc, 'div', { className: 'room-karaoke-queue-now' }, [
        element(doc, 'span', { className: 'room-karaoke-bars', attrs: { 'aria-hidden': 'true' } }, [element(doc, 'i'), element(doc, 'i'), element(doc, 'i')]),
        element(doc, 'span', { className: 'room-karaoke-queue-label', text: 'Now Playing' }),
        element(doc, 'span', { className: 'room-karaoke-queue-now-title', text: nowPlaying.title || 'Unknown' }),
      ]));
    }
    if (songs.length > 0) {
      parts.push(element(doc, 'div', { className: 'room-karaoke-queue-heading', text: nowPlaying ? 'Up Next' : 'Queue' }));
      songs.forEach((song, index) => {
        const play = element(doc, 'button', { className: 'room-karaoke-queue-play', text: '▶', attrs: { type: 'button', title: 'Play now' } });
        const remove = element(doc, 'button', { className: 'room-karaoke-queue-remove', text: '×', attrs: { type: 'button', title: 'Remove from queue' } });
        rows.add(listenDom(play, 'click', () => this.playQueued(index)));
        rows.add(listenDom(remove, 'click', () => this.unqueue(index)));
        parts.push(element(doc, 'div', { className: 'room-karaoke-queue-item' }, [
          element(doc, 'span', { className: 'room-karaoke-queue-pos', text: String(index + 1) }),
          thumbnail(doc, song.thumbnail, 'room-karaoke-queue-thumb'),
          element(doc, 'div', { className: 'room-karaoke-info' }, [
            element(doc, 'div', { className: 'room-karaoke-item-title', text: song.title || 'Unknown' }),
            element(doc, 'div', { className: 'room-karaoke-channel', text: song.channel }),
          ]),
          play, remove,
        ]));
      });
    }
    if (!nowPlaying && songs.length === 0) parts.push(emptyBlock(doc, 'Queue is empty', 'Add songs from search using the Queue button'));
    this.els.queueList.replaceChildren(...parts);
  }

  /** `showKaraokeTab`. */
  showTab(tab: Tab): void {
    const { els } = this;
    this.tab = tab;
    els.tabSearch.classList.toggle('active', tab === 'search');
    els.tabQueue.classList.toggle('active', tab === 'queue');
    show(els.searchPanel, tab === 'search');
    show(els.queuePanel, tab === 'queue');
    show(els.footer, tab === 'search' && this.more !== null);
  }

  /** The window closes: its player, rows and every listener go, and late answers find nothing. */
  dispose(): void {
    this.disposed = true;
    this.stopPlayer();
    this.resultRows.dispose();
    this.queueRows.dispose();
    this.playerRows.dispose();
    this.store.dispose();
  }
}
