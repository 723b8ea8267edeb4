// The call window's live sound: the own microphone's meter and speaking ring, and the partner's
// voice as it arrives (its meter, the avatars' pulse, and whether it is heard, blocked or silent).
import { Analyser, hearState, rtpLoudness, smoothHear, SPEAKING_LEVEL } from './call-meters';
import type { CallRecord, EngineCore } from './call-record';
import type { ViewParts } from './call-view-dom';

export class HearingMeters {
  private meters: { own: Analyser | null; peer: Analyser | null } = { own: null, peer: null };
  private hear = 0;
  private lastHearReason = '';
  private silentSince: number | null = null;
  private rtpTs = 0;
  private rtpChangedAt = 0;
  private hearFrame: number | null = null;
  private lastHearAt = 0;

  constructor(
    private readonly core: Pick<EngineCore, 'doc' | 'clock' | 'call' | 'log' | 'audioContext'>,
    private readonly parts: () => ViewParts | null,
  ) {}

  /** The own level now; the partner's is followed frame by frame from the first tick on. */
  tick(ui: ViewParts, call: CallRecord): void {
    const ctx = this.core.audioContext();
    if (ctx && call.audioTrack && this.meters.own?.track !== call.audioTrack) {
      this.meters.own?.stop();
      this.meters.own = new Analyser(ctx, call.audioTrack);
    }
    const level = call.micOn && this.meters.own ? this.meters.own.level() : 0;
    ui.root.classList.toggle('dm-call-self-speaking', level > SPEAKING_LEVEL);
    (ui.meter.firstElementChild as HTMLElement).style.width = `${Math.min(100, Math.round(level * 180))}%`;
    if (this.hearFrame === null) this.startHearing();
  }

  private startHearing(): void {
    const win = this.core.doc.defaultView;
    if (!win) return;
    const step = (t: number): void => {
      this.hearFrame = win.requestAnimationFrame(step);
      if (t - this.lastHearAt < 33) return;
      this.lastHearAt = t;
      const call = this.core.call;
      if (call) void this.hearStep(call);
    };
    this.hearFrame = win.requestAnimationFrame(step);
  }

  private async hearStep(call: CallRecord): Promise<void> {
    const ui = this.parts();
    if (!ui) return;
    const track = call.remoteAudio.getAudioTracks()[0];
    const live = call.state === 'active' && track?.readyState === 'live';
    const playing = live && Boolean(ui.remoteAudio.srcObject) && !ui.remoteAudio.paused;
    const ctx = this.core.audioContext();
    if (ctx && track && this.meters.peer?.track !== track) {
      this.meters.peer?.stop();
      this.meters.peer = new Analyser(ctx, track);
    }
    const webaudio = this.meters.peer ? Math.min(1, this.meters.peer.level() * 1.6) : 0;
    const receiver = call.aTx?.receiver as (RTCRtpReceiver & { getSynchronizationSources?: () => Array<{ audioLevel?: number; timestamp: number }> }) | undefined;
    const sources = receiver?.getSynchronizationSources?.() ?? [];
    const rtp = sources.reduce((m, s) => Math.max(m, rtpLoudness(s.audioLevel ?? 0)), 0);
    const newest = sources.reduce((m, s) => Math.max(m, s.timestamp), 0);
    const now = this.core.clock.now();
    if (newest !== this.rtpTs) {
      this.rtpTs = newest;
      this.rtpChangedAt = now;
    }
    this.hear = smoothHear(this.hear, Math.max(rtp, webaudio), !call.remoteMic);
    const silentPath = live && call.remoteMic && (!sources.length || now - this.rtpChangedAt > 4_000) && webaudio <= 0.01;
    if (silentPath) this.silentSince ??= now;
    else this.silentSince = null;
    const state = hearState({ live, playing, partnerMic: call.remoteMic, hear: this.hear, silentPath, silentSince: this.silentSince, sourcesSeen: this.rtpTs > 0, nowMs: now });
    if (state.reason !== this.lastHearReason || state.hearing !== ui.root.classList.contains('dm-call-hearing')) {
      this.lastHearReason = state.reason;
      this.core.log(`hearing ${state.hearing ? 'ON' : 'off'} — ${state.reason} (rtp ${sources.length ? rtp.toFixed(3) : 'n/a'}, webaudio ${this.meters.peer ? webaudio.toFixed(3) : 'n/a'}, ctx ${ctx?.state ?? 'none'})`);
    }
    const root = ui.root;
    root.classList.toggle('dm-call-hearing', state.hearing);
    root.classList.toggle('dm-call-hear-blocked', state.blocked);
    root.classList.toggle('dm-call-no-audio', state.noAudio);
    ui.hearTxt.textContent = state.blocked ? `Click to hear ${call.peerName}` : state.noAudio ? `No audio arriving from ${call.peerName}` : '';
    const lvl = playing ? this.hear : 0;
    (ui.meterIn.firstElementChild as HTMLElement).style.width = `${playing ? Math.round(this.hear * 100) : 0}%`;
    const tilt = Math.sin(now / 95) * lvl * 9;
    for (const el of [ui.avWrap, ui.headWrap, ui.tagName.parentElement!]) {
      el.style.setProperty('--dmc-lvl', lvl.toFixed(3));
      el.style.setProperty('--dmc-tilt', tilt.toFixed(2));
    }
    ui.headWrap.title = state.hearing ? `You can hear ${call.peerName}` : state.blocked ? `${call.peerName}’s audio is blocked — click to hear` : '';
  }

  stop(): void {
    if (this.hearFrame !== null) this.core.doc.defaultView?.cancelAnimationFrame(this.hearFrame);
    this.hearFrame = null;
    this.meters.own?.stop();
    this.meters.peer?.stop();
    this.meters = { own: null, peer: null };
    this.hear = 0;
    this.silentSince = null;
    this.rtpTs = 0;
  }
}
