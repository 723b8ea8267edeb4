// Karaoke's pure rules: search results as the server sends them, where "Load more" continues,
// the personal queue, and the size of the video site's watch window.
import type { ScreenSize } from '../popout/kinds';

export const FIRST_SEARCH = 'popular karaoke songs';
export const SEARCH_MAX = 200;

/** A song, as a result and as a queue entry. */
export interface Song {
  videoId: string;
  title: string;
  thumbnail: string;
  channel: string;
  embeddable: boolean;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/**
 * `KaraokeResult`s read field by field: a missing title is "Result " and the 1-based position,
 * and only `embeddable: false` forbids embedding. Entries without a video id are dropped.
 */
export function readKaraokeResults(value: unknown, offset = 0): Song[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry, i) => {
    if (!entry || typeof entry !== 'object') return [];
    const r = entry as Record<string, unknown>;
    if (typeof r.videoId !== 'string' || r.videoId === '') return [];
    return [{
      videoId: r.videoId,
      title: text(r.title) || `Result ${offset + i + 1}`,
      thumbnail: text(r.thumbnail),
      channel: text(r.channel),
      embeddable: r.embeddable !== false,
    }];
  });
}

/**
 * Whether results answer the newest search: the same words and the same page (offset 0 when the
 * answer names none). Answers of older searches come late, or never, and replace nothing.
 */
export function answersSearch(last: { query: string; offset: number } | null, payload: { query?: unknown; offset?: unknown }): boolean {
  if (!last) return false;
  const offset = payload.offset === undefined ? 0 : payload.offset;
  return payload.query === last.query && offset === last.offset;
}

/** Where "Load more results" continues: the server's next offset, else past what came. */
export function nextOffsetOf(nextOffset: unknown, offset: number, received: number): number {
  return typeof nextOffset === 'number' && Number.isFinite(nextOffset) ? nextOffset : offset + received;
}

/** The queue and the song in the player; every change is one of these. */
export class KaraokeQueue {
  songs: Song[] = [];
  nowPlaying: { videoId: string; title: string } | null = null;

  add(song: Song): void {
    this.songs.push(song);
  }

  remove(index: number): void {
    if (index >= 0 && index < this.songs.length) this.songs.splice(index, 1);
  }

  /** Removes and gives the song at a valid index. */
  take(index: number): Song | null {
    if (!Number.isInteger(index) || index < 0 || index >= this.songs.length) return null;
    return this.songs.splice(index, 1)[0]!;
  }

  /** The Next button: shown while a song is loaded and another waits. */
  nextButton(): { shown: boolean; title: string } {
    const first = this.songs[0];
    return { shown: this.nowPlaying !== null && first !== undefined, title: `Play next: ${first?.title || 'song'}` };
  }
}

/** The watch window: 1024 × 640 within the screen less 40, at least 480 × 320. */
export function watchWindowSize(screen: ScreenSize): { width: number; height: number } {
  return {
    width: Math.max(480, Math.min(1024, screen.width - 40)),
    height: Math.max(320, Math.min(640, screen.height - 40)),
  };
}
