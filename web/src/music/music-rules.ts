// The shared music player's pure rules: what a shared text is, where a sync lands, the echo
// guard, who may control a track, and the texts of the bar.
import { hasPermission } from '../session/permissions';
import type { User } from '../net/records';

export const ECHO_GUARD_MS = 1500;
export const DEFAULT_VOLUME = 80;
export const VOLUME_KEY = 'jorvo_music_volume';
export const HINT_MS = 4000;
export const UP_NEXT_MAX = 54;

export type Platform = 'youtube' | 'soundcloud';


/** The server's position of a track. */
export interface SyncState {
  isPlaying?: boolean;
  positionSeconds?: number;
  durationSeconds?: number;
  updatedAt?: number;
}

const VIDEO_ID = '([A-Za-z0-9_-]{11})';
const WHOLE_VIDEO_ID = new RegExp(`^${VIDEO_ID}$`);

/** A video id of the site's form: exactly 11 letters, digits, "_" or "-". */
export function isVideoId(value: unknown): value is string {
  return typeof value === 'string' && WHOLE_VIDEO_ID.test(value);
}

/** The video site's watch page of a valid id. */
export const videoWatchUrl = (videoId: string): string => `https://www.youtube.com/watch?v=${encodeURIComponent(videoId)}`;
const VIDEO_PATTERNS = [
  new RegExp(`^https?://(?:www\\.|m\\.|music\\.)?youtube\\.com/watch\\?v=${VIDEO_ID}(?![A-Za-z0-9_-])`, 'i'),
  new RegExp(`^https?://youtu\\.be/${VIDEO_ID}(?![A-Za-z0-9_-])`, 'i'),
  new RegExp(`^https?://(?:www\\.|m\\.)?youtube\\.com/shorts/${VIDEO_ID}(?![A-Za-z0-9_-])`, 'i'),
];

/** `youtubeIdOf`: the video id of a watch, short-link or shorts URL; null otherwise. */
export function youtubeIdOf(url: string): string | null {
  for (const pattern of VIDEO_PATTERNS) {
    const match = pattern.exec(url.trim());
    if (match) return match[1]!;
  }
  return null;
}

const SPOTIFY = /^https?:\/\/open\.spotify\.com\/(?:[a-z-]+\/)?(?:track|album|playlist|episode|show)\//i;
const SOUNDCLOUD = /soundcloud\.com\//i;

const isSoundCloud = (url: string): boolean => /^https?:\/\//i.test(url) && SOUNDCLOUD.test(url);

/** What "/play" does with its text: share it as a link, search for it, or nothing. */
export function shareKind(text: string): 'url' | 'search' | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  if (SPOTIFY.test(trimmed) || youtubeIdOf(trimmed) || isSoundCloud(trimmed)) return 'url';
  return 'search';
}

/** How a shared track plays here: by its video id, the audio site's widget, or not at all. */
export function platformOf(url: unknown): Platform | null {
  if (typeof url !== 'string') return null;
  if (youtubeIdOf(url)) return 'youtube';
  return isSoundCloud(url) ? 'soundcloud' : null;
}

/** The video site's music watch URL of a search pick. */
export const musicWatchUrl = (videoId: string): string => `https://music.youtube.com/watch?v=${encodeURIComponent(videoId)}`;

/**
 * Where a sync lands now: a playing track moves on by the seconds since `updatedAt` (never
 * back), capped at a known duration. Null when the state gives no usable position.
 */
export function projectedPosition(sync: SyncState, now: number): number | null {
  const position = sync.positionSeconds;
  if (typeof position !== 'number' || !Number.isFinite(position)) return null;
  let at = position;
  if (sync.isPlaying === true && typeof sync.updatedAt === 'number' && Number.isFinite(sync.updatedAt)) {
    at += Math.max(0, (now - sync.updatedAt) / 1000);
  }
  const duration = sync.durationSeconds;
  if (typeof duration === 'number' && Number.isFinite(duration) && duration > 0) at = Math.min(at, duration);
  return at;
}

/**
 * Whether a state change the player reports is the member's own, to be told to the room: not
 * while a remote command's guard is up, and only when it changes what the room already knows.
 * A player that reports a commanded "play" late (after the guard) thus starts no loop.
 */
export function reportsChange(now: number, suppressUntil: number, known: boolean, reported: boolean): boolean {
  return now >= suppressUntil && known !== reported;
}

/** `canControlTrack`: an administrator, the member who shared it, or a holder of the queue right. */
export function canControlTrack(user: User | null | undefined, requestorId: number | null): boolean {
  if (!user) return false;
  if (requestorId !== null && Number(user.id) === requestorId) return true;
  return hasPermission(user, 'manage_music_queue');
}

/** An up-next title: longer than 54 characters keeps 53, without trailing spaces, and "…". */
export function cutTitle(title: string): string {
  if (title.length <= UP_NEXT_MAX) return title;
  return `${title.slice(0, UP_NEXT_MAX - 1).trimEnd()}…`;
}

export function upNextText(title: string | null): string {
  return title ? `Up next: ${cutTitle(title)}` : 'Up next: Nothing queued';
}

export const YOUTUBE_ERRORS: Readonly<Record<number, string>> = {
  2: 'bad video id',
  5: 'HTML5 player error',
  100: 'video removed or private',
  101: 'embedding disabled by owner',
  150: 'embedding disabled by owner',
  153: 'missing referrer / player config',
};

/** The codes after which replacement videos are looked for. */
export const EMBED_REFUSED = new Set([101, 150, 153]);

/** The message of a video error; the title in curly quotes, else "this track". */
export function errorMessage(code: number, title: string | null): string {
  const label = title ? `“${title}”` : 'this track';
  const meaning = YOUTUBE_ERRORS[code];
  return `Couldn’t play ${label} — YouTube error ${code}${meaning ? ` (${meaning})` : ''}`;
}

/** The stored volume, whole 0-100; the default when missing or unreadable. */
export function storedVolume(raw: string | null): number {
  if (raw === null || raw.trim() === '') return DEFAULT_VOLUME;
  const value = Number(raw);
  return Number.isFinite(value) ? Math.round(Math.min(100, Math.max(0, value))) : DEFAULT_VOLUME;
}

/** The mute button: a sounding volume is remembered and goes to 0; 0 goes back to it, else 80. */
export function muteToggled(volume: number, prevVolume: number | null): { volume: number; prevVolume: number | null } {
  if (volume > 0) return { volume: 0, prevVolume: volume };
  return { volume: prevVolume && prevVolume > 0 ? prevVolume : DEFAULT_VOLUME, prevVolume: null };
}

/** A track's title when it has one. */
export function trackTitle(track: { title?: unknown } | null): string | null {
  return track && typeof track.title === 'string' && track.title.trim() ? track.title : null;
}
