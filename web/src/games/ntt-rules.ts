// Name That Tune's pure rules: the genres, which search results are offered, the state record as
// the server sends it, the scoreboard, the hint lines, and who may steer or award a round.
import { sameId, type User } from '../net/records';
import { scoreRows, type ScoreRow, type TriviaScore } from './trivia-rules';

export const NTT_GENRES: ReadonlyArray<readonly [string, string]> = [
  ['pop', 'Pop'], ['rock', 'Rock'], ['hip hop', 'Hip-Hop'], ['r&b', 'R&B'], ['country', 'Country'],
  ['electronic', 'Electronic'], ['soul', 'Soul'], ['jazz', 'Jazz'], ['latin', 'Latin'], ['indie', 'Indie'],
  ['metal', 'Metal'], ['blues', 'Blues'], ['kpop', 'K-Pop'], ['opm', 'OPM'], ['filipino music', 'Filipino'],
  ['reggae', 'Reggae'], ['classical', 'Classical'], ['dance', 'Dance'],
];

/** The requests Name That Tune sends; the room window relays no other from its game window. */
export const NTT_SENT_EVENTS = [
  'ntt-start', 'ntt-pause', 'ntt-resume', 'ntt-skip', 'ntt-end', 'ntt-reset-scores', 'ntt-get-state', 'ntt-set-win-score',
  'ntt-toggle-continuous', 'ntt-toggle-time-limit', 'ntt-play-song', 'ntt-queue-song', 'ntt-dequeue-song', 'ntt-manual-approve',
] as const;

export const PRE_QUEUE_MAX = 50;
export const MORE_AT = 5;
export const LONGEST_SECONDS = 480;
export const NTT_WIN_SCORE = { min: 0, max: 999, fallback: 0 } as const;

export interface NttSong {
  videoId: string;
  title: string;
  channel: string;
  thumbnail: string;
  /** Seconds, when a search result gave a readable length. */
  seconds?: number | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** "3:45" or "1:02:03" in seconds; null when it is not of that form. */
export function durationSeconds(value: unknown): number | null {
  if (typeof value !== 'string' || !/^\d+(?::\d{1,2}){1,2}$/.test(value.trim())) return null;
  return value.trim().split(':').reduce((total, part) => total * 60 + Number(part), 0);
}

const UNSUITABLE = /\b(?:remix(?:es|ed)?|playlist|mash[ -]?up|non[ -]?stop)\b/i;

/** `isUnsuitableTune`: remixes, playlists, mash-ups and non-stop mixes, or longer than 8 minutes. */
export function isUnsuitableTune(song: { title: string; seconds?: number | null }): boolean {
  return UNSUITABLE.test(song.title) || (typeof song.seconds === 'number' && song.seconds > LONGEST_SECONDS);
}

/** Search results with a video id, their length read. */
export function readSongs(value: unknown): NttSong[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    if (!entry || typeof entry !== 'object') return [];
    const r = entry as Record<string, unknown>;
    if (typeof r.videoId !== 'string' || r.videoId === '') return [];
    return [{ videoId: r.videoId, title: text(r.title), channel: text(r.channel), thumbnail: text(r.thumbnail), seconds: durationSeconds(r.duration) }];
  });
}

/** A search as the panel made it; results of any other are late and are dropped. */
export interface NttSearch {
  query: string;
  offset: number;
}

export function isCurrentSearch(search: NttSearch | null, payload: Record<string, unknown>): boolean {
  const offset = typeof payload.offset === 'number' ? payload.offset : 0;
  return search !== null && payload.query === search.query && offset === search.offset;
}

/** The pre-game queue with one more song, unless it holds 50. */
export function withQueued(queue: readonly NttSong[], song: NttSong): NttSong[] | null {
  return queue.length >= PRE_QUEUE_MAX ? null : [...queue, song];
}

export interface NttScore extends TriviaScore {
  userId: string;
}

export interface NttState {
  active: boolean;
  paused: boolean;
  currentSong: { title: string; channel: string; thumbnail: string } | null;
  continuous: boolean;
  timeLimitEnabled: boolean;
  winScore: number;
  scores: NttScore[];
  queue: Array<{ title: string; thumbnail: string }>;
}

const whole = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
};

export function readScores(value: unknown): NttScore[] {
  if (!value || typeof value !== 'object') return [];
  return Object.entries(value as Record<string, unknown>)
    .filter((entry): entry is [string, Record<string, unknown>] => !!entry[1] && typeof entry[1] === 'object')
    .map(([userId, s]) => ({ userId, username: text(s.username), score: whole(s.score) }));
}

/** An "ntt-state" payload read field by field. */
export function readNttState(payload: unknown): NttState {
  const r = payload && typeof payload === 'object' ? (payload as Record<string, unknown>) : {};
  const song = r.currentSong && typeof r.currentSong === 'object' ? (r.currentSong as Record<string, unknown>) : null;
  return {
    active: r.active === true,
    paused: r.paused === true,
    currentSong: song ? { title: text(song.title), channel: text(song.channel), thumbnail: text(song.thumbnail) } : null,
    continuous: r.continuous === true,
    timeLimitEnabled: r.timeLimitEnabled === true,
    winScore: whole(r.winScore),
    scores: readScores(r.scores),
    queue: (Array.isArray(r.queue) ? r.queue : []).filter((q): q is Record<string, unknown> => !!q && typeof q === 'object')
      .map((q) => ({ title: text(q.title), thumbnail: text(q.thumbnail) })),
  };
}

const MEDAL_CLASSES = ['gold', 'silver', 'bronze'];

/** The scoreboard: Trivia's ranks and points, a medal class for the first three, the user id kept. */
export function nttScoreRows(scores: readonly NttScore[]): Array<ScoreRow & { userId: string; medal: string | null }> {
  const sorted = [...scores].sort((a, b) => b.score - a.score);
  return scoreRows(sorted).map((row, i) => ({ ...row, userId: sorted[i]!.userId, medal: MEDAL_CLASSES[i] ?? null }));
}

/** A hint line: the label before the first ": " and the clue after it, else the whole text. */
export function hintParts(line: string): { label: string | null; text: string } {
  const at = line.indexOf(': ');
  return at < 0 ? { label: null, text: line } : { label: line.slice(0, at), text: line.slice(at + 2) };
}

/** What a window knows of the room's game: the server's running flag and its game master. */
export interface GameRole {
  active: boolean;
  gameMasterId: unknown;
}

const isGameMaster = (user: User, role: GameRole): boolean =>
  role.active && role.gameMasterId !== null && role.gameMasterId !== undefined && sameId(user.id, role.gameMasterId);

/**
 * `canControlNtt`: a room manager (`canManageTrivia`), or the game master the server named.
 * Holding a state record gives no right: any window may have one.
 */
export function canControlNtt(user: User | null | undefined, manager: boolean, role: GameRole): boolean {
  return !!user && (manager || isGameMaster(user, role));
}

/** `canApproveNtt`: while a game runs, an administrator, a room manager, or the game master. */
export function canApproveNtt(user: User | null | undefined, manager: boolean, role: GameRole): boolean {
  return !!user && role.active && (user.isAdmin === true || manager || isGameMaster(user, role));
}

/** The approval request: the author named by id, a number; null when the row has no usable id. */
export function approvalOf(code: string, userId: unknown, name: string): { code: string; userId: number; username: string } | null {
  const id = typeof userId === 'string' && /^\d+$/.test(userId) ? Number(userId) : typeof userId === 'number' ? userId : Number.NaN;
  if (!Number.isSafeInteger(id) || id <= 0) return null;
  return { code, userId: id, username: name };
}

/** How recent a room's newest game line must be for its history to say a game is on. */
export const TUNE_HISTORY_MS = 10 * 60_000;

/**
 * Whether a room's history says a Name That Tune game is on: its newest game line is recent and is
 * not the game's end. A window that opens mid-game hears no "ntt-active", and would otherwise name
 * the song a round is playing.
 */
export function tuneGameInHistory(messages: readonly { ntt_announcement?: unknown; ntt_type?: unknown; created_at?: unknown }[], now: number,
  within = TUNE_HISTORY_MS): boolean {
  const line = [...messages].reverse().find((message) => message.ntt_announcement === true);
  if (!line || line.ntt_type === 'gameover') return false;
  const at = typeof line.created_at === 'string' ? Date.parse(line.created_at) : Number.NaN;
  return Number.isFinite(at) && now - at < within;
}

/** The game's chat lines that name the round's song: a win, time up or a skip, and the game's end. */
export function revealsTune(lineType: unknown): boolean {
  return lineType === 'win' || lineType === 'ended' || lineType === 'gameover';
}
