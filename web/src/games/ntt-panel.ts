// One room's Name That Tune panel: the first song's search with genres and the pre-game queue,
// the ready panel, the running game (current song, scoreboard, up next, controls, settings, the
// in-game search), and the locked panel for those who see a game they cannot steer.
import { element } from '../ui/element';
import type { NativeDialogOptions } from '../ui/native-dialog';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import {
  isCurrentSearch, isUnsuitableTune, MORE_AT, NTT_WIN_SCORE, nttScoreRows, readSongs, withQueued,
  type NttScore, type NttSong, type NttState,
} from './ntt-rules';
import { art, buildNttPanel, display, type NttElements, type SearchParts } from './ntt-view';
import { clampWhole } from './trivia-rules';

export interface NttPanelDeps {
  doc: Document;
  dialog(options: NativeDialogOptions): Promise<unknown>;
  /** Sends one of the game's requests (or "music-search") for the room. */
  send(event: string, data: Record<string, unknown>): void;
  /** A search goes out: the room's results are this panel's until another search. */
  searching(query: string, offset: number): void;
  /** The name colour of a member of the room, when known. */
  memberColor(userId: string): string | null;
  close(): void;
  setTimeout(fn: () => void, ms: number): unknown;
}

type PanelName = 'search' | 'ready' | 'game' | 'locked';
type SearchKind = 'first' | 'game';

const QUEUED_FEEDBACK_MS = 1500;

export class NttPanel {
  readonly els: NttElements;
  private readonly listeners = new DisposableStore();
  private readonly rows = { first: new DisposableStore(), game: new DisposableStore(), pre: new DisposableStore(), upNext: new DisposableStore() };
  /** The local pre-game choices. */
  genres = new Set<string>();
  selectedSong: NttSong | null = null;
  preQueue: NttSong[] = [];
  /** The search whose results the panel waits for; any other's are late. */
  private current: { kind: SearchKind; query: string; offset: number } | null = null;
  shown: PanelName = 'search';

  constructor(private readonly deps: NttPanelDeps, private readonly code: string) {
    this.els = buildNttPanel(deps.doc, code);
  }

  private send(event: string, data: Record<string, unknown> = {}): void {
    this.deps.send(event, { code: this.code, ...data });
  }

  wire(): Disposer {
    const { els, listeners } = this;
    const on = (el: HTMLElement, handler: () => void, type: 'click' | 'change' = 'click'): void => {
      listeners.add(listenDom(el, type, handler));
    };
    for (const chip of els.chips) on(chip, () => this.chipClicked(chip));
    this.wireSearch(els.search, 'first');
    this.wireSearch(els.gs, 'game');
    on(els.preClear, () => this.setPreQueue([]));
    on(els.startQueued, () => this.startQueued());
    on(els.readyBack, () => this.show('search'));
    on(els.start, () => this.startSelected());
    on(els.pause, () => this.send('ntt-pause'));
    on(els.resume, () => this.send('ntt-resume'));
    on(els.skip, () => this.send('ntt-skip'));
    on(els.end, () => void this.confirm({ title: 'End NTT', text: 'End the NTT game?', okLabel: 'End', danger: true }, 'ntt-end'));
    on(els.reset, () => void this.confirm({ title: 'Reset Scores', text: 'Reset all scores?', okLabel: 'Reset', danger: true }, 'ntt-reset-scores'));
    on(els.song, () => this.gameSearchShown(true));
    on(els.back, () => this.gameSearchShown(false));
    on(els.continuousGame, () => this.send('ntt-toggle-continuous', { continuous: els.continuousGame.checked }), 'change');
    on(els.timeLimitGame, () => this.send('ntt-toggle-time-limit', { timeLimitEnabled: els.timeLimitGame.checked }), 'change');
    on(els.setWin, () => this.send('ntt-set-win-score', { winScore: clampWhole(els.winScoreGame.value, NTT_WIN_SCORE) }));
    on(els.close, () => this.deps.close());
    return () => this.dispose();
  }

  private wireSearch(parts: SearchParts, kind: SearchKind): void {
    const go = (): void => {
      const query = parts.input.value.trim();
      if (query) this.searchSongs(kind, query, 0);
    };
    this.listeners.add(listenDom(parts.button, 'click', go));
    // Keys typed here stay here: the room's shortcuts do not fire.
    this.listeners.add(listenDom(parts.input, 'keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Enter') go();
    }));
  }

  private async confirm(options: NativeDialogOptions, event: string): Promise<void> {
    if ((await this.deps.dialog(options)) === true) this.send(event);
  }

  show(name: PanelName): void {
    const { els } = this;
    this.shown = name;
    display(els.searchPanel, name === 'search');
    display(els.readyPanel, name === 'ready');
    display(els.gamePanel, name === 'game');
    display(els.lockedPanel, name === 'locked');
  }

  setStatus(text: 'Live' | 'Paused' | 'Idle'): void {
    const { status } = this.els;
    status.textContent = text;
    status.classList.toggle('active', text === 'Live');
    status.classList.toggle('paused', text === 'Paused');
  }

  private chipClicked(chip: HTMLButtonElement): void {
    const key = chip.dataset.genre ?? '';
    const on = !this.genres.has(key);
    if (on) this.genres.add(key);
    else this.genres.delete(key);
    chip.classList.toggle('active', on);
    chip.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (!on) return;
    this.els.search.input.value = '';
    this.searchSongs('first', key, 0);
  }

  /** `searchNttSongs` and `searchNttGameSongs`. */
  searchSongs(kind: SearchKind, query: string, offset: number): void {
    const parts = kind === 'first' ? this.els.search : this.els.gs;
    this.current = { kind, query, offset };
    if (offset === 0) {
      display(parts.empty, true);
      parts.empty.textContent = 'Searching…';
      parts.results.replaceChildren();
      display(parts.footer, false);
    }
    this.deps.searching(query, offset);
    this.send('music-search', { query, offset });
  }

  /** "music-search-results" for this room: only the newest search's land. */
  results(payload: Record<string, unknown>): void {
    const current = this.current;
    if (!current || !isCurrentSearch(current, payload)) return;
    const { doc } = this.deps;
    const kind = current.kind;
    const parts = kind === 'first' ? this.els.search : this.els.gs;
    const rows = this.rows[kind];
    const page = readSongs(payload.results);
    const kept = page.filter((song) => !isUnsuitableTune(song));
    const offset = current.offset;
    if (offset === 0) {
      rows.dispose();
      parts.results.replaceChildren();
    }
    display(parts.footer, page.length >= MORE_AT);
    if (page.length >= MORE_AT) {
      rows.add(listenDom(parts.more, 'click', () => this.searchSongs(kind, current.query, offset + page.length), { once: true }));
    }
    if (kept.length === 0) {
      if (offset === 0) {
        display(parts.empty, true);
        parts.empty.replaceChildren(element(doc, 'div', { className: 'room-karaoke-empty-title', text: 'No results found' }),
          element(doc, 'div', { className: 'room-karaoke-empty-sub', text: 'Try a different search term' }));
      }
      return;
    }
    display(parts.empty, false);
    const start = parts.results.children.length;
    parts.results.append(...kept.map((song, i) => this.songRow(kind, song, start + i)));
  }

  private songRow(kind: SearchKind, song: NttSong, index: number): HTMLElement {
    const { doc } = this.deps;
    const rows = this.rows[kind];
    const pick = kind === 'first'
      ? element(doc, 'button', { className: 'ntt-select-btn', text: 'Select', attrs: { type: 'button', title: 'Select this song as the first song' } })
      : element(doc, 'button', { className: 'ntt-play-btn', text: 'Play', attrs: { type: 'button', title: 'Play this song now' } });
    const queue = element(doc, 'button', { className: 'ntt-queue-btn', text: '+ Queue', attrs: { type: 'button', title: 'Add to queue' } });
    const row = element(doc, 'div', { className: 'room-karaoke-item ntt-song-row' }, [
      art(doc, song.thumbnail, 'room-karaoke-thumb'),
      element(doc, 'div', { className: 'room-karaoke-info' }, [
        element(doc, 'div', { className: 'room-karaoke-item-title', text: song.title || `Result ${index + 1}` }),
        element(doc, 'div', { className: 'room-karaoke-channel', text: song.channel }),
      ]),
      pick, queue,
    ]);
    rows.add(listenDom(row, 'click', (event) => {
      if ((event.target as Element).closest('button') === queue) this.queueSong(kind, song, queue);
      else if (kind === 'first') this.select(song);
      else if ((event.target as Element).closest('button') === pick) {
        this.send('ntt-play-song', this.songData(song));
        this.gameSearchShown(false);
      }
    }));
    return row;
  }

  private songData(song: NttSong): Record<string, unknown> {
    return { videoId: song.videoId, title: song.title, thumbnail: song.thumbnail, channel: song.channel };
  }

  private queueSong(kind: SearchKind, song: NttSong, button: HTMLButtonElement): void {
    if (kind === 'first') {
      const next = withQueued(this.preQueue, song);
      if (!next) return;
      this.setPreQueue(next);
    } else {
      this.send('ntt-queue-song', this.songData(song));
    }
    button.textContent = '✓ Queued';
    button.disabled = true;
    this.deps.setTimeout(() => {
      button.textContent = '+ Queue';
      button.disabled = false;
    }, QUEUED_FEEDBACK_MS);
  }

  private select(song: NttSong): void {
    const { els } = this;
    this.selectedSong = song;
    els.readyArt.replaceChildren(art(this.deps.doc, song.thumbnail, 'ntt-art'));
    els.readyTitle.textContent = song.title || 'Unknown Song';
    els.readyArtist.textContent = song.channel;
    this.show('ready');
  }

  setPreQueue(queue: NttSong[]): void {
    const { els, rows } = this;
    const { doc } = this.deps;
    this.preQueue = queue;
    rows.pre.dispose();
    display(els.preQueue, queue.length > 0);
    els.preCount.textContent = `Queue (${queue.length})`;
    els.preList.replaceChildren(...queue.map((song, index) => {
      const remove = element(doc, 'button', { className: 'ntt-remove-btn', text: '×', attrs: { type: 'button', title: 'Remove' } });
      rows.pre.add(listenDom(remove, 'click', () => this.setPreQueue(this.preQueue.filter((_, i) => i !== index))));
      return element(doc, 'div', { className: 'ntt-queue-row' }, [
        art(doc, song.thumbnail, 'ntt-queue-thumb'), element(doc, 'span', { className: 'ntt-queue-title', text: song.title || 'Unknown' }), remove,
      ]);
    }));
  }

  private startWith(song: NttSong, queue: NttSong[], settings: { continuous: HTMLInputElement; timeLimit: HTMLInputElement; winScore: HTMLInputElement }): void {
    this.send('ntt-start', {
      ...this.songData(song),
      continuous: settings.continuous.checked,
      timeLimitEnabled: settings.timeLimit.checked,
      winScore: clampWhole(settings.winScore.value, NTT_WIN_SCORE),
      queue: queue.map((s) => this.songData(s)),
      genres: [...this.genres],
    });
    this.setPreQueue([]);
  }

  private startSelected(): void {
    const { els } = this;
    if (this.selectedSong) this.startWith(this.selectedSong, this.preQueue, { continuous: els.continuous, timeLimit: els.timeLimit, winScore: els.winScore });
  }

  private startQueued(): void {
    const { els } = this;
    const [first, ...rest] = this.preQueue;
    if (first) this.startWith(first, rest, { continuous: els.continuousQ, timeLimit: els.timeLimitQ, winScore: els.winScoreQ });
  }

  private gameSearchShown(on: boolean): void {
    display(this.els.gameSearch, on);
    display(this.els.content, !on);
    display(this.els.back, on);
    display(this.els.song, !on);
  }

  /** The running game from a state. */
  render(state: NttState): void {
    const { els } = this;
    const { doc } = this.deps;
    const song = state.currentSong;
    els.songArt.replaceChildren(art(doc, song?.thumbnail ?? '', 'ntt-art'));
    els.songTitle.textContent = song?.title || '—';
    els.songArtist.textContent = song?.channel ?? '';
    display(els.pausedBadge, state.paused);
    display(els.resume, state.paused);
    display(els.pause, !state.paused);
    els.continuousGame.checked = state.continuous;
    els.timeLimitGame.checked = state.timeLimitEnabled;
    els.winScoreGame.value = String(state.winScore);
    this.renderScores(state.scores);
    this.rows.upNext.dispose();
    display(els.queueSection, state.queue.length > 0);
    els.queueSection.replaceChildren(element(doc, 'div', { className: 'ntt-label', text: `Up Next (${state.queue.length})` }), ...state.queue.map((entry, index) => {
      const remove = element(doc, 'button', { className: 'ntt-remove-btn', text: '×', attrs: { type: 'button', title: 'Remove from queue' } });
      this.rows.upNext.add(listenDom(remove, 'click', () => this.send('ntt-dequeue-song', { index })));
      return element(doc, 'div', { className: 'ntt-queue-row' }, [
        art(doc, entry.thumbnail, 'ntt-queue-thumb'), element(doc, 'span', { className: 'ntt-queue-title', text: entry.title || 'Unknown' }), remove,
      ]);
    }));
  }

  renderScores(scores: NttScore[]): void {
    const { doc } = this.deps;
    const rows = nttScoreRows(scores);
    const head = element(doc, 'div', { className: 'ntt-label', text: 'Scoreboard' });
    if (rows.length === 0) {
      this.els.scoreboard.replaceChildren(head, element(doc, 'div', { className: 'ntt-score-empty', text: 'No scores yet. First correct guess wins the round!' }));
      return;
    }
    this.els.scoreboard.replaceChildren(head, ...rows.map((row) => {
      const name = element(doc, 'span', { className: 'ntt-score-name', text: row.name });
      const color = this.deps.memberColor(row.userId);
      if (color) name.style.color = color;
      return element(doc, 'div', { className: 'ntt-score-row' }, [
        element(doc, 'span', { className: row.medal ? `ntt-rank ${row.medal}` : 'ntt-rank', text: row.rank }),
        name,
        element(doc, 'span', { className: 'ntt-score-points', text: row.points }),
      ]);
    }));
  }

  dispose(): void {
    for (const store of Object.values(this.rows)) store.dispose();
    this.listeners.dispose();
  }
}
