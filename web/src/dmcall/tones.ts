// The ring (callee) and ringback (caller) tones, scheduled in bursts on the page's audio context.
import type { Clock, TimerHandle } from '../util/clock';

interface Beep {
  hz: number[];
  at: number;
  length: number;
}

const TONES: Record<'ring' | 'ringback', { every: number; peak: number; beeps: Beep[] }> = {
  ring: {
    every: 2_000,
    peak: 0.12,
    beeps: [{ hz: [880], at: 0, length: 0.18 }, { hz: [660], at: 0.25, length: 0.18 }, { hz: [880], at: 0.5, length: 0.18 }],
  },
  ringback: { every: 3_000, peak: 0.05, beeps: [{ hz: [440, 480], at: 0, length: 1 }] },
};

export class Tones {
  private timer: TimerHandle | null = null;

  constructor(private readonly ctx: () => AudioContext | null, private readonly clock: Clock) {}

  start(kind: 'ring' | 'ringback'): void {
    this.stop();
    const tone = TONES[kind];
    const burst = (): void => {
      const ctx = this.ctx();
      if (!ctx) return;
      // Refused before a gesture: this burst is silent, the next one tries again.
      if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
      const t0 = ctx.currentTime;
      for (const beep of tone.beeps) {
        const start = t0 + beep.at;
        const end = start + beep.length;
        const gain = ctx.createGain();
        gain.gain.setValueAtTime(0, start);
        gain.gain.linearRampToValueAtTime(tone.peak, start + 0.02);
        gain.gain.setValueAtTime(tone.peak, end - 0.03);
        gain.gain.linearRampToValueAtTime(0, end);
        gain.connect(ctx.destination);
        for (const hz of beep.hz) {
          const osc = ctx.createOscillator();
          osc.frequency.value = hz;
          osc.connect(gain);
          osc.start(start);
          osc.stop(end + 0.05);
        }
      }
    };
    burst();
    this.timer = this.clock.setInterval(burst, tone.every);
  }

  /** Bursts already scheduled finish. */
  stop(): void {
    if (this.timer !== null) this.clock.clearInterval(this.timer);
    this.timer = null;
  }
}
