// The level meters of a call: the own microphone's level (and the speaking ring), and whether the
// partner's voice is arriving and heard, with the reason traced on every change.

export const SPEAKING_LEVEL = 0.08;
export const NO_AUDIO_MS = 4_000;

/** An RTP audio level (0-1, linear) as a 0-1 loudness. */
export function rtpLoudness(a: number): number {
  if (!(a > 0)) return 0;
  return Math.min(1, Math.max(0, (20 * Math.log10(a) + 45) / 35));
}

/** The smoothed partner level. */
export function smoothHear(previous: number, level: number, partnerMuted: boolean): number {
  if (partnerMuted) return 0;
  const next = Math.max(level > 0.06 ? level : 0, previous * 0.82);
  return next < 0.01 ? 0 : next;
}

export type HearReason = 'no audio track' | 'partner is muted' | 'audio element paused' | 'no audio packets arriving' | 'voice' | 'silence';

export interface HearInput {
  live: boolean;
  playing: boolean;
  partnerMic: boolean;
  hear: number;
  /** No synchronization source, or none updated for 4 s, and the analyser at most 0.01. */
  silentPath: boolean;
  silentSince: number | null;
  sourcesSeen: boolean;
  nowMs: number;
}

export interface HearState {
  hearing: boolean;
  blocked: boolean;
  noAudio: boolean;
  reason: HearReason;
}

export function hearState(i: HearInput): HearState {
  const hearing = i.playing && i.hear > 0.05;
  const blocked = i.live && i.partnerMic && !i.playing;
  const silentLong = i.silentPath && (i.sourcesSeen || (i.silentSince !== null && i.nowMs - i.silentSince > NO_AUDIO_MS));
  const noAudio = i.live && i.partnerMic && silentLong && !blocked;
  let reason: HearReason;
  if (!i.live) reason = 'no audio track';
  else if (!i.partnerMic) reason = 'partner is muted';
  else if (!i.playing) reason = 'audio element paused';
  else if (noAudio) reason = 'no audio packets arriving';
  else reason = hearing ? 'voice' : 'silence';
  return { hearing, blocked, noAudio, reason };
}

/** Peak distance of a time-domain sample from the midpoint, 0-1. */
export function peakLevel(bins: Uint8Array): number {
  let peak = 0;
  for (const v of bins) peak = Math.max(peak, Math.abs(v - 128));
  return peak / 128;
}

export class Analyser {
  private readonly source: MediaStreamAudioSourceNode;
  private readonly node: AnalyserNode;
  private readonly bins: Uint8Array<ArrayBuffer>;

  constructor(ctx: AudioContext, readonly track: MediaStreamTrack) {
    this.source = ctx.createMediaStreamSource(new MediaStream([track]));
    this.node = ctx.createAnalyser();
    this.node.fftSize = 512;
    this.bins = new Uint8Array(this.node.fftSize);
    this.source.connect(this.node);
  }

  level(): number {
    this.node.getByteTimeDomainData(this.bins);
    return peakLevel(this.bins);
  }

  stop(): void {
    this.source.disconnect();
  }
}
