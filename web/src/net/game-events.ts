// Room games and music: shared tracks, the queue, trivia, karaoke and Name That Tune.
import { anything, fields, filledText, maybe, objectOf, objectsOr, type DecodedEvents } from './decode-rules';
import type { AckAnswer, Code } from './payload-types';

/** A Name That Tune song as a request carries it. */
type NttSong = { videoId: string; title: string; channel: string; thumbnail: string };

/** A shared track as the server sends it; the player reads each field. */
export interface SharedTrack {
  trackId?: unknown;
  userId?: unknown;
  username?: unknown;
  url?: unknown;
  title?: unknown;
  subColor?: unknown;
  syncState?: unknown;
}

/** The track fields of a track record. */
const track = { trackId: anything, userId: anything, username: anything, url: anything, title: anything, subColor: anything, syncState: anything };

/** A game or music event of a room; one that names no room concerns none. */
const roomEvent = { channelCode: filledText };

/** Server to client, decoded where they arrive. Game states keep their inner fields for the games' own readers. */
export const gameDecoders = {
  'music-shared': fields({ ...roomEvent, ...track }),
  /** Entries of the queue that are not objects are left out; an up-next that is none is absent. */
  'music-queue-update': fields({ ...roomEvent, queue: objectsOr<SharedTrack>(), upNext: maybe(objectOf<SharedTrack>()) }),
  'music-stopped': fields(roomEvent),
  'music-control': fields({ ...roomEvent, action: anything, username: anything, syncState: anything }),
  'music-seek': fields({ ...roomEvent, syncState: anything, positionSeconds: anything, position: anything, username: anything }),
  /** Named by `code`, as the search was. */
  'music-search-results': fields({ code: filledText, results: anything, query: anything, offset: anything }),
  'trivia-loading': fields(roomEvent),
  'trivia-load-error': fields(roomEvent),
  'trivia-state': fields(roomEvent),
  'trivia-active': fields({ ...roomEvent, active: anything }),
  'room-trivia-batches-updated': fields(roomEvent),
  'karaoke-search-results': fields({ code: filledText, results: anything, query: anything, offset: anything, hasMore: anything, nextOffset: anything }),
  'ntt-state': fields(roomEvent),
  'ntt-active': fields({ ...roomEvent, active: anything, gameMasterId: anything }),
  'ntt-round-win': fields({ ...roomEvent, scores: anything, continuous: anything }),
};

/** Server to client. */
export interface GameServerEvents extends DecodedEvents<typeof gameDecoders> {}

/** Client to server. */
export interface GameClientEvents {
  'music-share': { code: string; url: string; title?: string };
  'music-search': { code: string; query: string; offset: number };
  'music-control': { code: string; action: 'play' | 'pause'; positionSeconds: number; durationSeconds: number } | { code: string; action: 'next' };
  'music-finished': { code: string; trackId: string; positionSeconds: number; durationSeconds: number; isSkip?: true };
  'music-stop': Code;
  'music-share-tracks': { code: string; tracks: Array<{ url: string; title: string }>; name: string };
  'dj-alternatives': { title: string; artist: string; exclude: string };
  'trivia-start': { code: string; categories: string[]; questionCount: number; winScore: number };
  'trivia-pause': Code;
  'trivia-resume': Code;
  'trivia-skip': Code;
  'trivia-end': Code;
  'trivia-get-state': Code;
  'karaoke-search': { query: string; offset: number; code: string; includeBlocked: true };
  'ntt-start': NttSong & { code: string; continuous: boolean; timeLimitEnabled: boolean; winScore: number; queue: NttSong[]; genres: string[] };
  'ntt-pause': Code;
  'ntt-resume': Code;
  'ntt-skip': Code;
  'ntt-end': Code;
  'ntt-reset-scores': Code;
  'ntt-get-state': Code;
  'ntt-set-win-score': { code: string; winScore: number };
  'ntt-toggle-continuous': { code: string; continuous: boolean };
  'ntt-toggle-time-limit': { code: string; timeLimitEnabled: boolean };
  'ntt-play-song': NttSong & { code: string };
  'ntt-queue-song': NttSong & { code: string };
  'ntt-dequeue-song': { code: string; index: number };
  'ntt-manual-approve': { code: string; userId: number; username: string };
}

/** The requests answered by acknowledgement. */
export interface GameAckAnswers {
  'dj-alternatives': AckAnswer & { results?: unknown };
}
