// The short DM chime: a sine falling from 1047 Hz to 880 Hz, fading out over a quarter second.
import type { DmDeps } from './dm-deps';

/** How long one chime sounds, in seconds. */
export const CHIME_SECONDS = 0.25;

type AudioWindow = { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };

/**
 * One page's chime over its shared audio context. Every chime's nodes stay in the audio graph
 * until they have played, so none are made while the context is suspended (they would never
 * play, and a flood of messages would pile them up), and one chime sounds at a time.
 */
export class DmChime {
  private context: AudioContext | null = null;
  /** The context's time at which the chime sounding now ends. */
  private soundingUntil = Number.NEGATIVE_INFINITY;
  /** A chime waits for the suspended context to resume; one at most. */
  private waiting = false;

  play(win: AudioWindow): void {
    try {
      const Ctor = win.AudioContext ?? win.webkitAudioContext;
      if (!Ctor) return;
      if (!this.context || this.context.state === 'closed') this.context = new Ctor();
      const ctx = this.context;
      if (ctx.state === 'running') {
        this.sound(ctx);
        return;
      }
      if (this.waiting) return;
      this.waiting = true;
      ctx.resume().then(() => {
        this.waiting = false;
        if (ctx.state === 'running') this.sound(ctx);
      }, () => {
        this.waiting = false;
      });
    } catch {
      // No sound is no failure.
    }
  }

  private sound(ctx: AudioContext): void {
    const now = ctx.currentTime;
    // A burst of messages sounds as one chime.
    if (now < this.soundingUntil) return;
    this.soundingUntil = now + CHIME_SECONDS;
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = 'sine';
    osc.frequency.setValueAtTime(1047, now);
    osc.frequency.exponentialRampToValueAtTime(880, now + 0.08);
    gain.gain.setValueAtTime(0.25, now);
    gain.gain.exponentialRampToValueAtTime(0.001, now + CHIME_SECONDS);
    osc.connect(gain).connect(ctx.destination);
    osc.onended = () => {
      osc.disconnect();
      gain.disconnect();
    };
    osc.start(now);
    osc.stop(now + CHIME_SECONDS);
  }
}

const pageChime = new DmChime();

/** Muted by the server for everyone, or by the user's own switch. */
function dmSoundMuted(setting: unknown, stored: string | null): boolean {
  return String(setting) === 'false' || stored === 'false';
}

/** Plays the chime unless the server or the user muted it. */
export function chimeUnlessMuted(deps: DmDeps): void {
  let stored: string | null = null;
  try {
    stored = deps.local?.getItem('jorvo_dm_sound_enabled') ?? null;
  } catch {
    // An unreadable storage leaves the sound on.
  }
  const win = deps.doc.defaultView;
  if (win && !dmSoundMuted(deps.state.connection.serverSettings.dm_sound_alerts, stored)) pageChime.play(win as unknown as AudioWindow);
}
