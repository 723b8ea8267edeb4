// The user's playlists on the server: each request, what it says once answered, and the list
// kept between views. Where the panel goes next is the views' business.
import { leftOutText, pluralCount, type PlaylistTrack } from './panel-rules';
import type { PlaylistFlash } from './playlist-flash';
import { quoted } from './playlist-playback';
import type { SheetHost } from './playlist-sheets';
import type { Playlist, PlaylistApi, PlaylistChange, PlaylistSummary } from './playlists-api';

export type SaveTarget = Parameters<SheetHost['save']>[0];

/** What the panel does once a request has changed the playlists. */
export interface LibraryViews {
  /** The server's copy of a playlist, for the detail view when it shows that one. */
  taken(playlist: Playlist): void;
  rerender(): void;
  showList(): void;
  showDetail(id: number): void;
}

/** How long a change waits for the answer to the one before it: a server silent that long has lost it. */
export const CHANGE_WAIT_MS = 10_000;

export class PlaylistLibrary {
  private list: PlaylistSummary[] | null = null;
  /** Settles when the change sent last is answered: changes go one at a time, in the order made. */
  private changing: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly api: PlaylistApi,
    private readonly flash: PlaylistFlash,
    private readonly views: LibraryViews,
    private readonly timers: Pick<Window, 'setTimeout'>,
  ) {}

  /** A change to a playlist, sent once the one before it is answered (or went unanswered too long), so the server takes them in order. */
  private change(id: number, change: PlaylistChange): ReturnType<PlaylistApi['update']> {
    const before = this.changing;
    const waited = Promise.race([before, new Promise((resolve) => this.timers.setTimeout(resolve, CHANGE_WAIT_MS))]);
    const sent = waited.then(() => this.api.update(id, change));
    this.changing = sent.catch(() => undefined);
    return sent;
  }

  /** The list as last loaded, or null until it is loaded again. */
  cached(): PlaylistSummary[] | null {
    return this.list;
  }

  forget(): void {
    this.list = null;
  }

  async load(): Promise<PlaylistSummary[]> {
    return (this.list = await this.api.list());
  }

  get(id: number): Promise<Playlist> {
    return this.api.get(id);
  }

  /** `updatePlaylist`. */
  async update(id: number, change: PlaylistChange): Promise<boolean> {
    try {
      const { playlist, leftOut } = await this.change(id, change);
      this.views.taken(playlist);
      if (leftOut) this.flash.show(leftOutText(leftOut), 'info');
      this.list = null;
      this.views.rerender();
      return true;
    } catch (error) {
      return this.flash.failed(error);
    }
  }

  /** `createPlaylist`: an answer without the playlist fails here, no detail opens. */
  async create(name: string): Promise<boolean> {
    try {
      const { playlist } = await this.api.create(name, []);
      this.list = null;
      this.flash.show(`Created ${quoted(playlist.name)}`, 'success');
      this.views.showDetail(playlist.id);
      return true;
    } catch (error) {
      return this.flash.failed(error);
    }
  }

  async remove(p: Playlist): Promise<boolean> {
    try {
      await this.api.remove(p.id);
      this.flash.show(`Deleted ${quoted(p.name)}`, 'success');
      this.list = this.list?.filter((c) => c.id !== p.id) ?? null;
      this.views.showList();
      return true;
    } catch (error) {
      return this.flash.failed(error);
    }
  }

  /** `saveTracksTo`: new and replacing lists keep 500; what did not fit is said. */
  async save(target: SaveTarget, tracks: PlaylistTrack[]): Promise<boolean> {
    try {
      let text: string;
      let leftOut: number;
      if (target.mode === 'new') {
        const done = await this.api.create(target.name, tracks);
        leftOut = done.leftOut;
        text = `Saved ${quoted(done.playlist.name)} · ${pluralCount(done.playlist.tracks.length, 'track')}`;
      } else if (target.mode === 'replace') {
        const done = await this.change(target.playlist.id, { tracks });
        this.views.taken(done.playlist);
        leftOut = done.leftOut;
        text = `Replaced ${quoted(done.playlist.name)} · ${pluralCount(done.playlist.tracks.length, 'track')}`;
      } else {
        const done = await this.change(target.playlist.id, { append: tracks });
        this.views.taken(done.playlist);
        leftOut = done.leftOut;
        text = `Added ${pluralCount(tracks.length - leftOut, 'track')} to ${quoted(done.playlist.name)}`;
      }
      this.list = null;
      this.flash.show(leftOut ? `${text} · ${leftOutText(leftOut)}` : text, 'success');
      this.views.rerender();
      return true;
    } catch (error) {
      return this.flash.failed(error);
    }
  }
}
