// Notification sounds: short tones synthesised with Web Audio, chosen and set loud by the user's
// sound settings.

export interface Tone {
  freq: number;
  end?: number;
  duration: number;
  gain?: number;
  delay?: number;
  wave?: OscillatorType;
}

export const SOUNDS: Readonly<Record<string, readonly Tone[]>> = {
  ping: [{ freq: 1200, duration: 0.12, gain: 0.2 }],
  chime: [{ freq: 880, duration: 0.18, gain: 0.18 }, { freq: 1318, duration: 0.22, gain: 0.16, delay: 0.08 }],
  blip: [{ freq: 700, end: 500, duration: 0.08, gain: 0.2 }],
  bell: [{ freq: 1568, duration: 0.35, gain: 0.18, wave: 'triangle' }],
  drop: [{ freq: 500, end: 200, duration: 0.18, gain: 0.2 }],
  alert: [{ freq: 1000, duration: 0.1, gain: 0.22 }, { freq: 1000, duration: 0.1, gain: 0.22, delay: 0.16 }],
  chord: [523, 659, 784].map((freq) => ({ freq, duration: 0.3, gain: 0.14 })),
  swoosh: [{ freq: 300, end: 900, duration: 0.2, gain: 0.16 }],
  none: [],
};

export type SoundEvent = 'msg' | 'sent' | 'mention' | 'join' | 'leave';

export const DEFAULT_SOUNDS: Readonly<Record<SoundEvent, string>> = { msg: 'ping', sent: 'swoosh', mention: 'bell', join: 'chime', leave: 'drop' };

/** The sound event a notification type plays. */
export function soundEventOf(type: string): SoundEvent {
  switch (type) {
    case 'dm': return 'msg';
    case 'mention': return 'mention';
    case 'voice_join':
    case 'voice_activity': return 'join';
    case 'voice_leave': return 'leave';
    default: return 'msg';
  }
}

export const volumeKeyOf = (event: SoundEvent): string => (event === 'mention' ? 'jorvo_notif_mention_volume' : 'jorvo_notif_volume');

type Settings = Pick<Storage, 'getItem'> | null;

/** The tones and volume an event plays by the settings; null when it is silent. */
export function soundPlan(event: string, volumeKey: string | undefined, settings: Settings): { tones: readonly Tone[]; volume: number } | null {
  const read = (key: string): string | null => {
    try {
      return settings?.getItem(key) ?? null;
    } catch {
      // Storage blocked: defaults.
      return null;
    }
  };
  if (read('jorvo_notif_enabled') === 'false') return null;
  const name = read(`jorvo_notif_${event}_sound`) ?? DEFAULT_SOUNDS[event as SoundEvent] ?? 'ping';
  const tones = Object.hasOwn(SOUNDS, name) ? SOUNDS[name]! : [];
  if (!tones.length) return null;
  const stored = Number.parseFloat(read(volumeKey ?? 'jorvo_notif_volume') ?? '');
  const volume = Number.isFinite(stored) ? Math.min(1, Math.max(0, stored)) : 0.5;
  return { tones, volume };
}

/** Plays tones on one shared audio context; errors and missing audio are silent. */
export class SoundEngine {
  private context: AudioContext | null = null;

  constructor(private readonly makeContext: () => AudioContext | null) {}

  play(tones: readonly Tone[], volume: number): void {
    try {
      if (!this.context || this.context.state === 'closed') this.context = this.makeContext();
      const ctx = this.context;
      if (!ctx) return;
      // Refused before a gesture: this sound is silent, the next one tries again.
      if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
      for (const tone of tones) {
        const start = ctx.currentTime + (tone.delay ?? 0);
        const osc = ctx.createOscillator();
        const gain = ctx.createGain();
        osc.type = tone.wave ?? 'sine';
        osc.frequency.setValueAtTime(tone.freq, start);
        if (tone.end) osc.frequency.exponentialRampToValueAtTime(tone.end, start + tone.duration);
        gain.gain.setValueAtTime((tone.gain ?? 0.22) * volume, start);
        gain.gain.exponentialRampToValueAtTime(0.001, start + tone.duration);
        osc.connect(gain).connect(ctx.destination);
        osc.start(start);
        osc.stop(start + tone.duration + 0.02);
      }
    } catch {
      // No sound.
    }
  }
}
