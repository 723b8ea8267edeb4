// The music panel's and playlists' pure rules: checked video ids and the links and thumbnails
// made from them, playlist tracks, the DJ booth's queue moves, counts, ages and names.

import { isVideoId } from './music-rules';

export { isVideoId };

/** `videoLinkPattern`: an id after the short-link host, a "v=" key, or an embed, shorts or live path. */
const VIDEO_LINK = /(?:youtu\.be\/|[?&]v=|\/embed\/|\/shorts\/|\/live\/)([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/;

export const WATCH_BASE = 'https://www.youtube.com/watch';
export const MUSIC_WATCH_BASE = 'https://music.youtube.com/watch';
export const THUMB_BASE = 'https://i.ytimg.com';
export const PLAYLIST_TRACK_LIMIT = 500;
export const HISTORY_LIMIT = 50;

/** `videoIdOf`: a valid `videoId`, else the first id in its `url`, else empty. */
export function videoIdOf(track: unknown): string {
  if (!track || typeof track !== 'object') return '';
  const t = track as { videoId?: unknown; url?: unknown };
  if (isVideoId(t.videoId)) return t.videoId;
  if (typeof t.url !== 'string') return '';
  return VIDEO_LINK.exec(t.url)?.[1] ?? '';
}

/** The watch link of a valid id only; anything else gives none. */
export function watchUrl(videoId: unknown, base = WATCH_BASE): string | null {
  if (!isVideoId(videoId)) return null;
  const url = new URL(base);
  url.searchParams.set('v', videoId);
  return url.href;
}

/** `thumbnailUrl`: the id's picture of the given size; empty without a valid id. */
export function thumbnailUrl(trackOrLink: unknown, size: 'mqdefault' | 'hqdefault' = 'mqdefault'): string {
  const id = typeof trackOrLink === 'string' ? videoIdOf({ url: trackOrLink }) : videoIdOf(trackOrLink);
  return id ? `${THUMB_BASE}/vi/${encodeURIComponent(id)}/${size}.jpg` : '';
}

export interface PlaylistTrack {
  url: string;
  title: string;
  artist: string;
}

const trimmed = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** `toTrack`: a record as a playlist track, or null without a web link. */
export function toTrack(record: unknown): PlaylistTrack | null {
  if (!record || typeof record !== 'object') return null;
  const r = record as Record<string, unknown>;
  const url = typeof r.url === 'string' && r.url ? r.url : watchUrl(r.videoId);
  if (!url || !/^https?:\/\//i.test(url)) return null;
  return { url, title: trimmed(r.title) || 'Untitled track', artist: trimmed(r.artist) || trimmed(r.channel) };
}

/** How a stored track is named in a list, with or without a web link. */
export function storedLabel(record: Record<string, unknown>): { title: string; artist: string } {
  return { title: trimmed(record.title) || 'Untitled track', artist: trimmed(record.artist) || trimmed(record.channel) };
}

/** "1 track", "2 tracks". */
export const pluralCount = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

/** New and replacing lists keep the first 500; how many were left out is said. */
export function capTracks<T>(tracks: readonly T[]): { tracks: T[]; leftOut: number } {
  return { tracks: tracks.slice(0, PLAYLIST_TRACK_LIMIT), leftOut: Math.max(0, tracks.length - PLAYLIST_TRACK_LIMIT) };
}

export const leftOutText = (n: number): string => `${pluralCount(n, 'track')} skipped — a playlist holds up to ${PLAYLIST_TRACK_LIMIT}`;

/** `playlistAge`: how long ago, or null for an unreadable or future time. */
export function playlistAge(updatedAt: unknown, now: number): string | null {
  const at = typeof updatedAt === 'number' ? updatedAt : typeof updatedAt === 'string' ? Date.parse(updatedAt) : NaN;
  if (!Number.isFinite(at) || at > now) return null;
  const minutes = Math.round((now - at) / 60000);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.round(hours / 24);
  if (days < 30) return `${days}d ago`;
  return new Date(at).toLocaleDateString();
}

/** `uniqueName`: unchanged when free (ignoring case), else the first free "{name} {n}". */
export function uniqueName(name: string, taken: readonly string[]): string {
  const used = new Set(taken.map((n) => n.toLowerCase()));
  if (!used.has(name.toLowerCase())) return name;
  for (let n = 2; n <= 998; n += 1) {
    const candidate = `${name} ${n}`;
    if (!used.has(candidate.toLowerCase())) return candidate;
  }
  return name;
}

/** `shuffledCopy`: Fisher–Yates over a copy. */
export function shuffledCopy<T>(items: readonly T[], random: () => number = Math.random): T[] {
  const copy = [...items];
  for (let i = copy.length - 1; i > 0; i -= 1) {
    const j = Math.floor(random() * (i + 1));
    [copy[i], copy[j]] = [copy[j]!, copy[i]!];
  }
  return copy;
}

/** A DJ track: only ever made with a checked id. */
export interface DjTrack {
  videoId: string;
  title: string;
  channel: string;
  originalId?: string;
}

export interface DjQueue {
  queue: DjTrack[];
  history: DjTrack[];
  current: DjTrack | null;
}

const pushHistory = (state: DjQueue, track: DjTrack | null): void => {
  if (!track) return;
  state.history.push(track);
  if (state.history.length > HISTORY_LIMIT) state.history.splice(0, state.history.length - HISTORY_LIMIT);
};

/** A search result or playlist track as a DJ track, or null without a valid id. */
export function djTrackOf(record: unknown): DjTrack | null {
  const videoId = videoIdOf(record);
  if (!videoId) return null;
  const r = record as Record<string, unknown>;
  return { videoId, title: trimmed(r.title), channel: trimmed(r.channel) || trimmed(r.artist) };
}

/** `djEnqueue`: queued behind a current track, else it becomes current. Answers whether it starts. */
export function djEnqueue(state: DjQueue, track: DjTrack): boolean {
  if (state.current) {
    state.queue.push(track);
    return false;
  }
  state.current = track;
  return true;
}

/** `djNext`: the current track to the history; the first queued one, if any, becomes current. */
export function djNext(state: DjQueue): DjTrack | null {
  pushHistory(state, state.current);
  state.current = state.queue.shift() ?? null;
  return state.current;
}

/** DJ previous: the last played track comes back, the current one goes to the front of the queue. Null: restart. */
export function djPrevious(state: DjQueue): DjTrack | null {
  const back = state.history.pop();
  if (!back) return null;
  if (state.current) state.queue.unshift(state.current);
  state.current = back;
  return back;
}

/** `djPlayTracks`: tracks without an id are dropped; "queue" appends behind a current track. Answers the count and whether to start. */
export function djPlayTracks(state: DjQueue, records: readonly unknown[], mode: 'play' | 'queue'): { count: number; start: boolean } {
  const tracks = records.map(djTrackOf).filter((t): t is DjTrack => t !== null);
  if (tracks.length === 0) return { count: 0, start: false };
  if (mode === 'queue' && state.current) {
    state.queue.push(...tracks);
    return { count: tracks.length, start: false };
  }
  pushHistory(state, state.current);
  state.current = tracks[0]!;
  state.queue = tracks.slice(1);
  return { count: tracks.length, start: true };
}
