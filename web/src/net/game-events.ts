// Room games and music: shared tracks, the queue, trivia, karaoke and Name That Tune.
import type { AckAnswer, Code, ServerRecord } from './payload-types';

/** A Name That Tune song as a request carries it. */
type NttSong = { videoId: string; title: string; channel: string; thumbnail: string };

/** Server to client. */
export interface GameServerEvents {
  /** A track record with its room. */
  'music-shared': ServerRecord<'channelCode' | 'trackId' | 'userId' | 'username' | 'url' | 'title' | 'syncState'>;
  'music-queue-update': ServerRecord<'channelCode' | 'queue' | 'upNext'>;
  'music-stopped': ServerRecord<'channelCode'>;
  'music-control': ServerRecord<'channelCode' | 'action' | 'username' | 'syncState'>;
  'music-seek': ServerRecord<'channelCode' | 'syncState' | 'positionSeconds' | 'position' | 'username'>;
  'music-search-results': ServerRecord<'code' | 'results' | 'query' | 'offset'>;
  'trivia-loading': ServerRecord<'channelCode'>;
  'trivia-load-error': ServerRecord<'channelCode'>;
  /** The game's state record, read field by field. */
  'trivia-state': unknown;
  'trivia-active': ServerRecord<'channelCode' | 'active'>;
  'room-trivia-batches-updated': ServerRecord<'channelCode'>;
  'karaoke-search-results': ServerRecord<'code' | 'results' | 'query' | 'offset' | 'hasMore' | 'nextOffset'>;
  /** Name That Tune's state record, read field by field. */
  'ntt-state': unknown;
  'ntt-active': ServerRecord<'channelCode' | 'active' | 'gameMasterId'>;
  'ntt-round-win': ServerRecord<'channelCode' | 'scores' | 'continuous'>;
}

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
