// The chat server's playlists: list, one, create, change and delete, with the bearer token. A
// record the server sends is read into checked fields. Every track the server holds is kept as it
// came, so a changed list sent back loses none; those without a web link only do not play.
import { apiRequest, type RestContext } from '../net/rest';
import { capTracks, toTrack, type PlaylistTrack } from './panel-rules';

export interface PlaylistSummary {
  id: number;
  name: string;
  count: number;
  covers: unknown[];
  updatedAt: unknown;
}

/** A track as the server holds it, and as it plays (null without a web link). */
export interface StoredTrack {
  record: Record<string, unknown>;
  track: PlaylistTrack | null;
}

export interface Playlist {
  id: number;
  name: string;
  /** Every track, in the server's order. */
  stored: StoredTrack[];
  /** The tracks that play. */
  tracks: PlaylistTrack[];
}

/** A change: one of a new name, a replacing list (tracks or records as the server holds them), or tracks to add. */
export type PlaylistChange = { name: string } | { tracks: Array<PlaylistTrack | Record<string, unknown>> } | { append: PlaylistTrack[] };

const PATH = '/api/music/playlists';

const record = (value: unknown): Record<string, unknown> => (value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {});
const idOf = (value: unknown): number | null => (typeof value === 'number' && Number.isInteger(value) ? value : null);
const nameOf = (value: unknown): string => (typeof value === 'string' && value.trim() ? value : 'Untitled playlist');

export function playlistOf(value: unknown): Playlist | null {
  const r = record(value);
  const id = idOf(r.id);
  if (id === null) return null;
  const stored = (Array.isArray(r.tracks) ? r.tracks : [])
    .filter((t): t is Record<string, unknown> => !!t && typeof t === 'object' && !Array.isArray(t))
    .map((t) => ({ record: t, track: toTrack(t) }));
  return { id, name: nameOf(r.name), stored, tracks: stored.flatMap((s) => (s.track ? [s.track] : [])) };
}

export function summaryOf(value: unknown): PlaylistSummary | null {
  const r = record(value);
  const id = idOf(r.id);
  if (id === null) return null;
  const count = typeof r.count === 'number' && Number.isFinite(r.count) && r.count >= 0 ? Math.floor(r.count) : 0;
  return { id, name: nameOf(r.name), count, covers: Array.isArray(r.covers) ? r.covers : [], updatedAt: r.updatedAt };
}

export class PlaylistApi {
  constructor(private readonly rest: RestContext) {}

  private async call(method: string, suffix: string, body?: unknown): Promise<Record<string, unknown>> {
    const result = await apiRequest(this.rest, method, PATH + suffix, body === undefined ? {} : { body });
    if (!result.ok) throw new Error(result.error ?? `Request failed (${result.status})`);
    return record(result.data);
  }

  async list(): Promise<PlaylistSummary[]> {
    const answer = await this.call('GET', '');
    return Array.isArray(answer.playlists) ? answer.playlists.map(summaryOf).filter((p): p is PlaylistSummary => p !== null) : [];
  }

  /** An answer without a usable playlist is a failure, never an undefined playlist. */
  private static playlist(answer: Record<string, unknown>): Playlist {
    const playlist = playlistOf(answer.playlist);
    if (!playlist) throw new Error('The server answered without the playlist');
    return playlist;
  }

  async get(id: number): Promise<Playlist> {
    return PlaylistApi.playlist(await this.call('GET', `/${id}`));
  }

  /** New lists keep the first 500 tracks; `leftOut` says how many did not fit. */
  async create(name: string, tracks: PlaylistTrack[]): Promise<{ playlist: Playlist; leftOut: number }> {
    const capped = capTracks(tracks);
    return { playlist: PlaylistApi.playlist(await this.call('POST', '', { name, tracks: capped.tracks })), leftOut: capped.leftOut };
  }

  /** A replacing list keeps the first 500 (`leftOut`); for appends the server's `skipped` says. */
  async update(id: number, change: PlaylistChange): Promise<{ playlist: Playlist; leftOut: number }> {
    let body: PlaylistChange = change;
    let leftOut = 0;
    if ('tracks' in change) {
      const capped = capTracks(change.tracks);
      body = { tracks: capped.tracks };
      leftOut = capped.leftOut;
    }
    const answer = await this.call('PUT', `/${id}`, body);
    const skipped = typeof answer.skipped === 'number' && answer.skipped > 0 ? Math.floor(answer.skipped) : 0;
    return { playlist: PlaylistApi.playlist(answer), leftOut: leftOut + skipped };
  }

  async remove(id: number): Promise<void> {
    await this.call('DELETE', `/${id}`);
  }
}
