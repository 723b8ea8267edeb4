// The room voice's pure rules: the panel's button states, the roster stamps, levels and talk
// detection, the recapture limiter, SDP session ids, the connection path and the bitrate cap.
import type { User } from '../net/records';

export type HandEntry = { userId: unknown };

/** `voiceRoster` of one room: what the server says of its voice. */
export interface VoiceRoster {
  users: User[];
  micOwnerId: number | null;
  queue: HandEntry[];
  camUsers: Set<string>;
}

export const ICE_CACHE_MS = 600_000;
export const ICE_FETCH_TRIES = 3;
/** Room voice: a list kept ten minutes, a failed fetch tried three times. */
export const VOICE_ICE_POLICY = { cacheMs: ICE_CACHE_MS, tries: ICE_FETCH_TRIES } as const;
export const DISCONNECT_WAIT_MS = 8000;
/** The path is read this long after "connected": getStats() is slow and a join's first second is busy. */
export const PATH_LOG_DELAY_MS = 2000;
export const OFFER_TURN_MAX_MS = 1000;
/** How long a newcomer's other connections wait for its connection to the mic owner. */
export const OWNER_FIRST_MAX_MS = 1000;
export const RELAY_FROM_RESTART = 2;
export const RX_LEVEL_MAX_AGE_MS = 1500;
export const HEALTH_INTERVAL_MS = 2000;
export const METER_INTERVAL_MS = 60;
export const METER_BARS = 20;

/** What the panel needs of a room's voice to draw its buttons. */
export interface PanelVoice {
  inVoice: boolean;
  isOwner: boolean;
  snatchArmed: boolean;
  handRaised: boolean;
  muted: boolean;
  /** The room's roster names an owner. */
  rosterHasOwner: boolean;
}

export interface ButtonState {
  text: string;
  enabled: boolean;
  classes: string[];
  title?: string;
}

/** LOCK: the first case that applies. */
export function lockButton(v: PanelVoice): ButtonState {
  if (!v.inVoice) return { text: '🎙️ LOCK', enabled: false, classes: ['disabled'] };
  if (v.snatchArmed) return { text: '🎙️ SNATCHING', enabled: false, classes: ['disabled'] };
  if (v.isOwner) return { text: '🎙️ USED', enabled: false, classes: ['disabled'] };
  if (v.rosterHasOwner) return { text: 'MIC USED', enabled: false, classes: ['disabled'] };
  return { text: '🎙️ LOCK', enabled: true, classes: ['emboss'] };
}

export function raiseButton(v: PanelVoice): ButtonState {
  if (v.inVoice && v.isOwner) return { text: '🎤 HAS MIC', enabled: false, classes: [] };
  if (v.handRaised) return { text: '✋ LOWER', enabled: true, classes: ['deboss'] };
  return { text: '✋ RAISE', enabled: v.inVoice, classes: v.inVoice ? ['emboss'] : ['emboss', 'disabled'] };
}

export function snatchButton(v: PanelVoice): ButtonState {
  if (v.inVoice && v.isOwner) return { text: 'Release Mic', enabled: true, classes: ['mic-owner'] };
  if (v.inVoice && v.snatchArmed) return { text: '⚡ ACTIVATED', enabled: true, classes: ['jump-activation', 'activated'] };
  if (v.inVoice) return { text: '⚡ SNATCH', enabled: true, classes: ['jump-activation'] };
  return { text: '⚡ SNATCH', enabled: false, classes: [] };
}

export function selfMuteButton(v: PanelVoice): ButtonState {
  return v.muted
    ? { text: '🔇 MIC MUTED', enabled: v.inVoice, classes: ['muted'], title: 'Unmute your microphone' }
    : { text: '🎤 MUTE MIC', enabled: v.inVoice, classes: [], title: 'Mute your microphone' };
}

/** Each media section of an SDP by its "a=mid:": its kind and the stream ids of its "a=msid:" lines. */
export function sectionsByMid(sdp: string): Map<string, { kind: string; streams: string[] }> {
  const out = new Map<string, { kind: string; streams: string[] }>();
  let mid: string | null = null;
  let kind = '';
  let streams: string[] = [];
  const flush = (): void => {
    if (mid !== null) out.set(mid, { kind, streams });
  };
  for (const line of sdp.split(/\r?\n/)) {
    if (line.startsWith('m=')) {
      flush();
      mid = null;
      kind = line.slice(2).split(' ')[0] ?? '';
      streams = [];
    } else if (line.startsWith('a=mid:')) {
      mid = line.slice(6).trim();
    } else if (line.startsWith('a=msid:')) {
      const id = line.slice(7).trim().split(/\s+/)[0];
      if (id && id !== '-') streams.push(id);
    }
  }
  flush();
  return out;
}

/** What the panel says when the room's voice could not start, from the capture's error. */
export function joinFailureText(err: unknown): string {
  const name = typeof (err as { name?: unknown })?.name === 'string' ? (err as { name: string }).name : '';
  const message = typeof (err as { message?: unknown })?.message === 'string' ? (err as { message: string }).message : '';
  if (name === 'NotFoundError' || name === 'OverconstrainedError' || message === 'No media devices') return 'No microphone found';
  if (name === 'NotAllowedError' || name === 'SecurityError') return 'Microphone access was refused';
  if (name === 'NotReadableError' || name === 'AbortError') return 'The microphone could not be opened';
  return 'Voice could not start';
}

/** The volume icon of a slider value 0..100. */
export { volumeIcon } from '../popout/stream-rules';

/** A stored room volume as whole percent 0..100 (100 when absent or unreadable). */
export function storedVolume(value: string | null): number {
  if (value === null || value.trim() === '') return 100;
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(100, Math.max(0, Math.round(n))) : 100;
}

/**
 * A queue update is taken when it carries no stamp or its stamp is new enough: "voice-users-update"
 * takes an equal stamp, "raised-hands-update" only a newer one.
 */
export function queueStampTaken(stamp: unknown, last: number | null, equalTaken: boolean): boolean {
  if (typeof stamp !== 'number' || !Number.isFinite(stamp) || last === null) return true;
  return equalTaken ? stamp >= last : stamp > last;
}

/** An owner id from the server: a number, or null. */
export function ownerIdOf(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/**
 * `lastMicOwner` after an owner change: the old owner when the microphone became free, null
 * while somebody holds it, unchanged when nothing changed.
 */
export function nextLastOwner(oldOwner: number | null, newOwner: number | null, lastOwner: unknown): unknown {
  if (newOwner !== null) return null;
  if (oldOwner !== null) return oldOwner;
  return lastOwner;
}

/** The mean of byte frequency bins, as a level 0..100 (128 is full). */
export function binLevel(bins: ArrayLike<number>): number {
  if (!bins.length) return 0;
  let sum = 0;
  for (let i = 0; i < bins.length; i++) sum += bins[i]!;
  return Math.min(100, ((sum / bins.length) / 128) * 100);
}

export interface LevelClocks {
  /** Wall clock, ms since the epoch. */
  wall: number;
  /** Monotonic clock, ms since the page's time origin. */
  mono: number;
  /** The monotonic clock's origin, ms since the epoch. */
  origin: number;
}

/**
 * A receiver's level 0..100 from its first synchronisation source: 0 without a positive level or
 * when the sample is older than 1.5 s against whichever clock it is closest to; -50 dB reads 0
 * and 0 dB reads 100.
 */
export function rxLevel(source: { audioLevel?: number; timestamp?: number } | undefined, clocks: LevelClocks): number {
  const a = source?.audioLevel;
  if (typeof a !== 'number' || !(a > 0)) return 0;
  if (typeof source?.timestamp === 'number') {
    const t = source.timestamp;
    const age = Math.min(Math.abs(clocks.wall - t), Math.abs(clocks.mono - t), Math.abs(clocks.mono + clocks.origin - t));
    if (age > RX_LEVEL_MAX_AGE_MS) return 0;
  }
  return Math.min(100, Math.max(0, ((20 * Math.log10(a) + 50) / 50) * 100));
}

/**
 * Talking with hysteresis: above the threshold starts at once; at or below it stops only after
 * `releaseMs` of quiet, and a return above cancels the pending stop.
 */
export class TalkDetector {
  talking = false;
  private quietSince: number | null = null;

  constructor(private readonly threshold: number, private readonly releaseMs: number) {}

  /** Feeds one sample; answers the new state when it changed, else null. */
  update(level: number, now: number): boolean | null {
    if (level > this.threshold) {
      this.quietSince = null;
      if (this.talking) return null;
      this.talking = true;
      return true;
    }
    if (!this.talking) return null;
    if (this.quietSince === null) this.quietSince = now;
    if (now - this.quietSince < this.releaseMs) return null;
    this.quietSince = null;
    this.talking = false;
    return false;
  }

  /** Stops at once; answers false when it was talking, else null. */
  reset(): boolean | null {
    this.quietSince = null;
    if (!this.talking) return null;
    this.talking = false;
    return false;
  }
}

/** Microphone recaptures: 3 s apart, 15 s apart once 4 fall within 30 s. */
export class RecaptureLimiter {
  private times: number[] = [];

  constructor(private readonly windowMs = 30_000, private readonly gapMs = 3000, private readonly slowGapMs = 15_000, private readonly burst = 4) {}

  /** Whether a recapture may start now; a yes records it. */
  tryStart(now: number): boolean {
    this.times = this.times.filter((t) => now - t < this.windowMs);
    const last = this.times.at(-1);
    const gap = this.times.length >= this.burst ? this.slowGapMs : this.gapMs;
    if (last !== undefined && now - last < gap) return false;
    this.times.push(now);
    return true;
  }
}

/** The session id of an SDP: the number after the user name on its "o=" line, or null. */
export function sdpSessionId(sdp: unknown): string | null {
  if (typeof sdp !== 'string') return null;
  const match = /^o=\S+\s+(\d+)/m.exec(sdp);
  return match ? match[1]! : null;
}

/**
 * The SDP with Opus discontinuous transmission asked of the other side: a closed microphone's
 * silence then goes out as a packet every 400 ms instead of 50 a second, which spares every
 * member most of the sending and decoding of a stream from each listener in the room.
 */
export function withOpusDtx(sdp: string): string {
  const eol = sdp.includes('\r\n') ? '\r\n' : '\n';
  const lines = sdp.split(eol);
  const types = new Set<string>();
  for (const line of lines) {
    const m = /^a=rtpmap:(\d+) opus\/48000/i.exec(line);
    if (m) types.add(m[1]!);
  }
  if (!types.size) return sdp;
  const out: string[] = [];
  const withFmtp = new Set<string>();
  for (const line of lines) {
    const m = /^a=fmtp:(\d+) (.*)$/.exec(line);
    if (m && types.has(m[1]!)) {
      withFmtp.add(m[1]!);
      out.push(/(^|;)\s*usedtx=/.test(m[2]!) ? line : `${line};usedtx=1`);
    } else out.push(line);
  }
  // An Opus format without parameters gets a parameter line of its own after its map line.
  for (const type of types) {
    if (withFmtp.has(type)) continue;
    const at = out.findIndex((line) => line.startsWith(`a=rtpmap:${type} `));
    out.splice(at + 1, 0, `a=fmtp:${type} usedtx=1`);
  }
  return out.join(eol);
}

/** Glare roles: the member with the lower user id is polite and yields to a crossing offer. */
export function isPolite(localId: unknown, remoteId: unknown): boolean {
  const a = Number(localId);
  const b = Number(remoteId);
  if (Number.isFinite(a) && Number.isFinite(b)) return a < b;
  return String(localId) < String(remoteId);
}

const hostOf = (url: string): string => url.replace(/^[a-z]+:/i, '').replace(/^\/\//, '').split(/[?:]/)[0] ?? '';

/**
 * The path a connection took, by the local candidate's type: "direct", "stun", or for a relay
 * the provider by the position of its server in the ICE list (third: primary, later: backup).
 */
export function connectionPath(candidateType: string | undefined, relayUrl: string | undefined, iceServers: RTCIceServer[]): string {
  if (candidateType === 'host') return 'direct';
  if (candidateType === 'srflx' || candidateType === 'prflx') return 'stun';
  if (candidateType !== 'relay') return candidateType ?? '?';
  if (!relayUrl) return 'turn (unknown)';
  const host = hostOf(relayUrl);
  const index = iceServers.findIndex((server) => [server.urls].flat().some((url) => hostOf(url) === host));
  if (index === 2) return 'turn (primary)';
  if (index > 2) return 'turn (backup)';
  return host ? `turn (${host})` : 'turn (unknown)';
}

/** Whether any ICE server is a TURN server. */
export function hasTurnServer(iceServers: RTCIceServer[]): boolean {
  return iceServers.some((server) => [server.urls].flat().some((url) => /^turns?:/i.test(url)));
}

/** The ICE transport policy of a connection after `restarts` consecutive restarts. */
export function transportPolicy(restarts: number, iceServers: RTCIceServer[]): RTCIceTransportPolicy {
  return restarts >= RELAY_FROM_RESTART && hasTurnServer(iceServers) ? 'relay' : 'all';
}

/**
 * A microphone sender's parameters: the first encoding (made when there is none) sends only while
 * `sending`, capped at `kbps` (0 leaves the cap as it is).
 */
export function micSenderParameters<P extends { encodings?: RTCRtpEncodingParameters[] }>(params: P, kbps: number, sending: boolean): P {
  const encodings = params.encodings?.length ? params.encodings.map((e) => ({ ...e })) : [{}];
  encodings[0]!.active = sending;
  if (kbps > 0) encodings[0]!.maxBitrate = Math.round(kbps * 1000);
  return { ...params, encodings };
}

/** The meter: how many of the 20 bars are lit and their height in px. */
export function meterBars(level: number): { active: number; height: number } {
  const l = Math.min(100, Math.max(0, level));
  return { active: Math.ceil((l / 100) * METER_BARS), height: 3 + (l / 100) * 16 };
}

/** A bar's zone by its index. */
export function barZone(index: number): 'low' | 'mid' | 'high' {
  return index < 7 ? 'low' : index < 14 ? 'mid' : 'high';
}
