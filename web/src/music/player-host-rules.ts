// The player host's window-message protocol: commands from the room window to the sandboxed host
// page, and what the host reports back. Each side takes a message only when it has this shape;
// where it came from (the frame's window, the parent) is checked beside it.
import { isVideoId } from './music-rules';

export const HOST_PAGE = 'player-host.html';
export const COMMAND_TYPE = 'velmorin-player';
export const EVENT_TYPE = 'velmorin-player-event';
/**
 * Where a development or test server serves stand-ins of the players' interfaces: an http origin
 * on this machine only, since the outside sites cannot be reached there.
 */
export const API_ORIGIN_KEY = 'velmorin_player_api_origin';

export type HostPlatform = 'youtube' | 'soundcloud';

export type HostCommand =
  | { cmd: 'load'; platform: HostPlatform; source: string; autoplay: boolean; volume: number }
  | { cmd: 'play' | 'pause' | 'mute' | 'unmute' | 'next' | 'prev' }
  | { cmd: 'seek'; seconds: number }
  | { cmd: 'volume'; volume: number };

export type HostEvent =
  | { event: 'ready' }
  | { event: 'state'; state: number }
  | { event: 'time'; current: number; duration: number }
  | { event: 'ended' }
  | { event: 'error'; code: number }
  | { event: 'sounds'; count: number; index: number };

const record = (value: unknown): Record<string, unknown> | null =>
  value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isVolume = (value: unknown): value is number => finite(value) && value >= 0 && value <= 100;
const count = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0;

/** A track of the audio site: an https page of soundcloud.com or one of its sub-domains. */
export function isAudioSiteUrl(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  try {
    const url = new URL(value);
    return url.protocol === 'https:' && (url.hostname === 'soundcloud.com' || url.hostname.endsWith('.soundcloud.com')) && !url.username && !url.password;
  } catch {
    // Not a URL.
    return false;
  }
}

const SIMPLE = new Set(['play', 'pause', 'mute', 'unmute', 'next', 'prev']);

/** A command the host carries out, or null for anything else. */
export function hostCommandOf(data: unknown): HostCommand | null {
  const m = record(data);
  if (!m || m.type !== COMMAND_TYPE || typeof m.cmd !== 'string') return null;
  if (SIMPLE.has(m.cmd)) return { cmd: m.cmd as 'play' };
  if (m.cmd === 'seek') return finite(m.seconds) && m.seconds >= 0 ? { cmd: 'seek', seconds: m.seconds } : null;
  if (m.cmd === 'volume') return isVolume(m.volume) ? { cmd: 'volume', volume: m.volume } : null;
  if (m.cmd !== 'load' || typeof m.autoplay !== 'boolean' || !isVolume(m.volume)) return null;
  if (m.platform === 'youtube' && isVideoId(m.source)) return { cmd: 'load', platform: 'youtube', source: m.source, autoplay: m.autoplay, volume: m.volume };
  if (m.platform === 'soundcloud' && isAudioSiteUrl(m.source)) return { cmd: 'load', platform: 'soundcloud', source: m.source, autoplay: m.autoplay, volume: m.volume };
  return null;
}

/** A report the room window takes, or null for anything else. */
export function hostEventOf(data: unknown): HostEvent | null {
  const m = record(data);
  if (!m || m.type !== EVENT_TYPE) return null;
  switch (m.event) {
    case 'ready':
    case 'ended':
      return { event: m.event };
    case 'state':
      return Number.isInteger(m.state) ? { event: 'state', state: m.state as number } : null;
    case 'time':
      return finite(m.current) && finite(m.duration) && m.current >= 0 && m.duration >= 0 ? { event: 'time', current: m.current, duration: m.duration } : null;
    case 'error':
      return Number.isInteger(m.code) ? { event: 'error', code: m.code as number } : null;
    case 'sounds':
      return count(m.count) && count(m.index) ? { event: 'sounds', count: m.count, index: m.index } : null;
    default:
      return null;
  }
}

/** A stand-in origin for the players' interfaces: http on 127.0.0.1 or localhost, else null. */
export function playerApiOrigin(value: unknown): string | null {
  if (typeof value !== 'string' || !value) return null;
  try {
    const url = new URL(value);
    const loopback = url.protocol === 'http:' && (url.hostname === '127.0.0.1' || url.hostname === 'localhost');
    return loopback && url.origin === value.replace(/\/$/, '') ? url.origin : null;
  } catch {
    // Not a URL.
    return null;
  }
}

export interface InterfaceUrls {
  /** The video site's IFrame Player API script. */
  videoApi: string;
  /** The audio site's Widget API script. */
  audioApi: string;
  /** The audio site's widget page, which the widget's frame loads. */
  audioWidget: string;
}

/** The players' interfaces: the sites' own, or a local server's stand-ins. */
export function interfaceUrls(apiOrigin: string | null): InterfaceUrls {
  if (!apiOrigin) {
    return {
      videoApi: 'https://www.youtube.com/iframe_api',
      audioApi: 'https://w.soundcloud.com/player/api.js',
      audioWidget: 'https://w.soundcloud.com/player/',
    };
  }
  return {
    videoApi: `${apiOrigin}/player-apis/youtube/iframe_api`,
    audioApi: `${apiOrigin}/player-apis/soundcloud/api.js`,
    audioWidget: `${apiOrigin}/player-apis/soundcloud/player/`,
  };
}

/** The host page beside the app's own page, told of a stand-in origin when there is one. */
export function hostPageUrl(base: string, apiOrigin: string | null): string {
  const url = new URL(HOST_PAGE, base);
  if (apiOrigin) url.searchParams.set('api', apiOrigin);
  return url.href;
}
