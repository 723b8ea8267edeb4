// The voice session's connection statistics: the server round trip and the jitter and loss of
// the audio from the microphone's owner (or, for the owner, from the first peer), reported every
// two seconds while in voice.
import type { AckAnswer } from '../net/socket-events';
import type { Clock, TimerHandle } from '../util/clock';
import { HEALTH_INTERVAL_MS } from './voice-rules';
import type { UserId, VoiceMesh } from './voice-mesh';

export interface VoiceMetrics {
  ping: number;
  jitter: number;
  packetLoss: number;
  fps: number;
  lastUpdated: number;
}

export interface VoiceStatsDeps {
  /** Asks the server for a "ping-check" answer, within the usual time-out. */
  ping(): Promise<AckAnswer>;
  clock: Clock;
  mesh: VoiceMesh;
  inVoice(): boolean;
  /** Whose audio is measured, none when nobody holds the microphone. */
  source(): UserId | null;
  report(metrics: VoiceMetrics): void;
}

export class VoiceStats {
  lastPing = 999;
  jitterMs = 0;
  packetLossPct = 0;
  private timer: TimerHandle | null = null;
  private readonly prevRtp = new Map<string, { lost: number; received: number }>();

  constructor(private readonly deps: VoiceStatsDeps) {}

  start(): void {
    if (this.timer !== null) return;
    this.measurePing();
    this.timer = this.deps.clock.setInterval(() => void this.tick(), HEALTH_INTERVAL_MS);
  }

  stop(): void {
    if (this.timer !== null) this.deps.clock.clearInterval(this.timer);
    this.timer = null;
  }

  private measurePing(): void {
    const { clock } = this.deps;
    const started = clock.now();
    void this.deps.ping().then((answer) => {
      if (answer.success !== false || answer.ok) this.lastPing = clock.now() - started;
    });
  }

  private async tick(): Promise<void> {
    if (!this.deps.inVoice()) return;
    const ping = this.lastPing;
    this.measurePing();
    const source = this.deps.source();
    if (source !== null) {
      const stats = await this.deps.mesh.recovery.networkStats(source, this.prevRtp);
      if (stats) {
        this.jitterMs = stats.jitter;
        this.packetLossPct = stats.packetLoss;
      }
    }
    if (!this.deps.inVoice()) return;
    this.deps.report({ ping, jitter: this.jitterMs, packetLoss: this.packetLossPct, fps: 30, lastUpdated: Date.now() });
  }
}
