// The audio context a room's voice shares between the microphone and the mesh: created on
// join, kept running (a near-silent tone, resumes on any gesture or when the page shows again),
// watched for a stalled render, closed on leave.
export interface VoiceAudioDeps {
  doc: Document;
  createAudioContext(): AudioContext | null;
  inVoice(): boolean;
  ensurePlayback(): void;
}

export class VoiceAudio {
  ctx: AudioContext | null = null;
  masterGain: GainNode | null = null;
  private keepAlive: { osc: OscillatorNode; gain: GainNode } | null = null;
  private stalled = false;
  private lastTime: number | null = null;
  private hooked: AudioContext | null = null;
  private resumeHooks: (() => void) | null = null;

  constructor(private readonly deps: VoiceAudioDeps) {}

  ensure(): AudioContext | null {
    if (!this.ctx || this.ctx.state === 'closed') this.ctx = this.deps.createAudioContext();
    const ctx = this.ctx;
    // resume() waits for a gesture; statechange and the next call try again.
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(() => undefined);
    if (ctx) this.hook(ctx);
    return ctx;
  }

  healthy(): boolean {
    return this.ctx?.state === 'running' && !this.stalled;
  }

  resume(): void {
    // Refused before a gesture; the next one resumes it.
    if (this.ctx && this.ctx.state === 'suspended') this.ctx.resume().catch(() => undefined);
  }

  private hook(ctx: AudioContext): void {
    if (this.hooked === ctx) return;
    this.hooked = ctx;
    ctx.addEventListener('statechange', () => {
      if (!this.deps.inVoice()) return;
      // Refused before a gesture; the next statechange tries again.
      if (ctx.state !== 'running' && ctx.state !== 'closed') ctx.resume().catch(() => undefined);
      this.deps.ensurePlayback();
    });
    ctx.addEventListener('error', () => {
      const sink = ctx as unknown as { setSinkId?: (id: string) => Promise<void> };
      sink.setSinkId?.('').catch((err) => console.warn('[RoomVoice] default output not restored:', err));
    });
  }

  checkHealth(): void {
    const ctx = this.ctx;
    if (!ctx || ctx.state !== 'running') return;
    if (this.lastTime !== null && ctx.currentTime === this.lastTime) {
      if (!this.stalled) console.warn('[RoomVoice] AudioContext render stalled - using element/raw-mic fallback');
      this.stalled = true;
      // The next check tries again while it stays stalled.
      void ctx.suspend().then(() => ctx.resume()).catch(() => undefined);
    } else {
      this.stalled = false;
    }
    this.lastTime = ctx.currentTime;
  }

  startKeepAliveTone(ctx: AudioContext): void {
    if (this.keepAlive) return;
    try {
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.frequency.value = 15;
      gain.gain.value = 0.001;
      osc.connect(gain).connect(ctx.destination);
      osc.start();
      this.keepAlive = { osc, gain };
    } catch {
      // Only keeps an idle context awake; playback works without it.
      this.keepAlive = null;
    }
  }

  stopKeepAliveTone(): void {
    try {
      this.keepAlive?.osc.stop();
      this.keepAlive?.gain.disconnect();
    } catch {
      // Already stopped.
    }
    this.keepAlive = null;
  }

  /** Ends the session's audio: tone, gain and context. */
  close(): void {
    this.stopKeepAliveTone();
    this.masterGain = null;
    const ctx = this.ctx;
    this.ctx = null;
    this.hooked = null;
    ctx?.close().catch(() => undefined); // already closed
  }

  installResumeHooks(): void {
    if (this.resumeHooks) return;
    const doc = this.deps.doc;
    const resume = (): void => {
      if (this.deps.inVoice()) this.deps.ensurePlayback();
    };
    const visible = (): void => {
      if (!doc.hidden) resume();
    };
    const kinds = ['click', 'keydown', 'touchstart', 'pointerdown'];
    for (const kind of kinds) doc.addEventListener(kind, resume, { capture: true, passive: true });
    doc.addEventListener('visibilitychange', visible);
    this.resumeHooks = () => {
      for (const kind of kinds) doc.removeEventListener(kind, resume, { capture: true });
      doc.removeEventListener('visibilitychange', visible);
    };
  }

  removeResumeHooks(): void {
    this.resumeHooks?.();
    this.resumeHooks = null;
  }
}
