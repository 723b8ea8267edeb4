// The short DM chime: a sine falling from 1047 Hz to 880 Hz, fading out over a quarter second.
import type { DmDeps } from './dm-deps';
let context: AudioContext | null = null;

type AudioWindow = { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };

function playDmSound(win: AudioWindow): void {
  try {
    const Ctor = win.AudioContext ?? win.webkitAudioContext;
    if (!Ctor) return;
    if (!context || context.state === 'closed') context = new Ctor();
    const ctx = context;
    if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
    const now = ctx.currentTime;
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = 'sine';
    osc.frequency.setValueAtTime(1047, now);
    osc.frequency.exponentialRampToValueAtTime(880, now + 0.08);
    gain.gain.setValueAtTime(0.25, now);
    gain.gain.exponentialRampToValueAtTime(0.001, now + 0.25);
    osc.connect(gain).connect(ctx.destination);
    osc.start(now);
    osc.stop(now + 0.25);
  } catch {
    // No sound is no failure.
  }
}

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
  if (win && !dmSoundMuted(deps.state.connection.serverSettings.dm_sound_alerts, stored)) playDmSound(win as unknown as AudioWindow);
}
