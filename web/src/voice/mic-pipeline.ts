// The outbound microphone: captured all the time with the browser's voice processing off, and
// silenced by a gain node (the gate) until its user owns the microphone. The capture is watched
// and recaptured in place when the system mutes or ends it.
import type { Clock, TimerHandle } from '../util/clock';
import { binLevel, RecaptureLimiter, TalkDetector } from './voice-rules';

export const INPUT_DEVICE_KEY = 'jorvo_input_device';
const LOCAL_TALK_MS = 60;
const LOCAL_TALK_THRESHOLD = 15;
const TALK_RELEASE_MS = 300;
const RECAPTURE_AFTER_LOSS_MS = 250;

/** The capture constraints of every microphone capture. */
export function micConstraints(deviceId: string | null): MediaStreamConstraints {
  const audio: MediaTrackConstraints & Record<string, unknown> = {
    echoCancellation: false,
    noiseSuppression: false,
    autoGainControl: false,
    channelCount: 2,
    googNoiseSuppression: false,
    googAutoGainControl: false,
    googTypingNoiseDetection: false,
  };
  if (deviceId) audio.deviceId = { exact: deviceId };
  return { audio, video: false };
}

export interface MicDeps {
  clock: Clock;
  storage: Storage | null;
  media(): MediaDevices | null;
  /** The room's audio context (created at join). */
  ctx(): AudioContext | null;
  inVoice(): boolean;
  /** Whether the gate should be open now (owner, active, not muted). */
  wantOpen(): boolean;
  /** The capture changed: every microphone sender gets the new outbound track. */
  tracksChanged(oldTracks: MediaStreamTrack[]): void;
  talking(talking: boolean): void;
}

export class MicPipeline {
  rawStream: MediaStream | null = null;
  localStream: MediaStream | null = null;
  private source: MediaStreamAudioSourceNode | null = null;
  private gate: GainNode | null = null;
  private analyser: AnalyserNode | null = null;
  private bins: Uint8Array<ArrayBuffer> | null = null;
  isOpen = false;
  currentLevel = 0;
  private talkTimer: TimerHandle | null = null;
  private readonly talk = new TalkDetector(LOCAL_TALK_THRESHOLD, TALK_RELEASE_MS);
  private readonly limiter = new RecaptureLimiter();
  private reacquiring = false;
  /** Bumped at every capture and stop, so a late capture can tell it is stale. */
  private generation = 0;

  constructor(private readonly deps: MicDeps) {}

  private savedDevice(): string | null {
    return this.deps.storage?.getItem(INPUT_DEVICE_KEY) || null;
  }

  private async capture(deviceId: string | null, forgetOnFallback: boolean): Promise<MediaStream> {
    const media = this.deps.media();
    if (!media?.getUserMedia) throw new Error('No media devices');
    if (!deviceId) return media.getUserMedia(micConstraints(null));
    try {
      return await media.getUserMedia(micConstraints(deviceId));
    } catch (err) {
      console.warn('[RoomVoice] Saved mic device failed, falling back to default:', (err as Error)?.message ?? err);
      if (forgetOnFallback) this.deps.storage?.removeItem(INPUT_DEVICE_KEY);
      return media.getUserMedia(micConstraints(null));
    }
  }

  /** The microphone's capture at join (a saved device that fails is forgotten); throws when none can be had. */
  captureAtJoin(): Promise<MediaStream> {
    return this.capture(this.savedDevice(), true);
  }

  get rawTrack(): MediaStreamTrack | null {
    return this.rawStream?.getAudioTracks()[0] ?? null;
  }

  get rawDead(): boolean {
    const track = this.rawTrack;
    return !track || track.readyState === 'ended' || track.muted;
  }

  /** `_outboundMicTrack`: the raw track while open on a stalled context, else the gated track. */
  outboundTrack(ctxHealthy: boolean): MediaStreamTrack | null {
    const raw = this.rawTrack;
    if (this.isOpen && !ctxHealthy && raw && raw.readyState === 'live') return raw;
    return this.localStream?.getAudioTracks()[0] ?? null;
  }

  /** Whether a sender's track is one of this microphone's tracks. */
  owns(track: MediaStreamTrack | null): boolean {
    if (!track) return false;
    return Boolean(this.rawStream?.getTracks().includes(track) || this.localStream?.getTracks().includes(track));
  }

  /** Sets the gate: gain 1 open, 0 closed, at the context's current time. */
  applyGate(open: boolean): void {
    this.isOpen = open;
    const gate = this.gate;
    if (!gate) {
      // No graph: the gated copy's own switch silences it.
      for (const track of this.localStream?.getAudioTracks() ?? []) track.enabled = open;
      return;
    }
    const value = open ? 1 : 0;
    try {
      const now = gate.context.currentTime;
      gate.gain.cancelScheduledValues(now);
      gate.gain.setValueAtTime(value, now);
    } catch {
      // A closing context refuses scheduling: set the value at once.
      gate.gain.value = value;
    }
    if (!open) this.talkReset();
    if (open && this.rawDead) void this.reacquire();
  }

  /** `_installRawStream`: a new capture behind a new gate; senders move to the new track. */
  install(stream: MediaStream): void {
    const ctx = this.deps.ctx();
    const oldRaw = this.rawStream;
    const oldLocal = this.localStream;
    const oldGate = this.gate;
    const oldSource = this.source;
    const oldTracks = [...(oldRaw?.getTracks() ?? []), ...(oldLocal?.getTracks() ?? [])];
    this.stopTalkDetection();
    this.generation++;
    this.rawStream = stream;
    if (ctx) {
      this.source = ctx.createMediaStreamSource(stream);
      this.gate = ctx.createGain();
      this.gate.gain.value = 0;
      const destination = ctx.createMediaStreamDestination();
      this.source.connect(this.gate);
      this.gate.connect(destination);
      this.localStream = destination.stream;
      this.analyser = ctx.createAnalyser();
      this.analyser.fftSize = 512;
      this.analyser.smoothingTimeConstant = 0.5;
      this.bins = new Uint8Array(new ArrayBuffer(this.analyser.frequencyBinCount));
      this.source.connect(this.analyser);
    } else {
      // Without Web Audio the gate is the track's own switch; it still starts closed.
      this.source = null;
      this.gate = null;
      this.analyser = null;
      this.localStream = new MediaStream(stream.getAudioTracks().map((t) => t.clone()));
    }
    this.applyGate(this.deps.wantOpen());
    this.deps.tracksChanged(oldTracks);
    try {
      oldGate?.disconnect();
      oldSource?.disconnect();
    } catch {
      // Already disconnected.
    }
    for (const track of oldTracks) track.stop();
    this.watch(stream);
    this.startTalkDetection();
  }

  /** Watches one capture track for the system muting or ending it. */
  private watch(stream: MediaStream): void {
    const track = stream.getAudioTracks()[0];
    if (!track) return;
    const lost = (how: string): void => {
      if (this.rawStream !== stream || !this.deps.inVoice()) return;
      console.warn(`[RoomVoice] mic capture ${how}`);
      if (!this.isOpen) return;
      this.deps.clock.setTimeout(() => {
        if (this.isOpen && this.rawStream === stream && this.rawDead) void this.reacquire();
      }, RECAPTURE_AFTER_LOSS_MS);
    };
    track.addEventListener('ended', () => lost('ended'));
    track.addEventListener('mute', () => lost('muted by the system'));
  }

  /** Every 2 s while open: recapture a missing, ended or muted capture. */
  checkCapture(): void {
    if (this.isOpen && this.rawDead) void this.reacquire();
  }

  /** `_reacquireMic`, under the rate limit; a capture that lands after voice ended is dropped. */
  async reacquire(): Promise<void> {
    if (this.reacquiring || !this.deps.inVoice()) return;
    if (!this.limiter.tryStart(this.deps.clock.now())) return;
    this.reacquiring = true;
    const generation = this.generation;
    try {
      const stream = await this.capture(this.savedDevice(), false);
      if (generation !== this.generation || !this.deps.inVoice()) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      console.info('[RoomVoice] mic recaptured');
      this.install(stream);
    } catch (err) {
      console.warn('[RoomVoice] mic recapture failed:', err);
    } finally {
      this.reacquiring = false;
    }
  }

  /** `switchInputDevice`: keeps the old capture when the new one fails. */
  async switchInput(deviceId: string): Promise<void> {
    if (!this.deps.inVoice()) return;
    const generation = this.generation;
    let stream: MediaStream;
    try {
      const media = this.deps.media();
      if (!media) throw new Error('No media devices');
      stream = await media.getUserMedia(micConstraints(deviceId || null));
    } catch (err) {
      console.warn('[RoomVoice] Failed to switch input device:', err);
      return;
    }
    if (generation !== this.generation || !this.deps.inVoice()) {
      for (const track of stream.getTracks()) track.stop();
      return;
    }
    this.install(stream);
    if (deviceId) this.deps.storage?.setItem(INPUT_DEVICE_KEY, deviceId);
    else this.deps.storage?.removeItem(INPUT_DEVICE_KEY);
  }

  startTalkDetection(): void {
    if (this.talkTimer !== null) return;
    this.talkTimer = this.deps.clock.setInterval(() => this.talkTick(), LOCAL_TALK_MS);
  }

  stopTalkDetection(): void {
    if (this.talkTimer !== null) this.deps.clock.clearInterval(this.talkTimer);
    this.talkTimer = null;
    this.talkReset();
  }

  private talkReset(): void {
    this.currentLevel = 0;
    if (this.talk.reset() === false) this.deps.talking(false);
  }

  private talkTick(): void {
    if (!this.isOpen || !this.analyser || !this.bins) return this.talkReset();
    this.analyser.getByteFrequencyData(this.bins);
    this.currentLevel = binLevel(this.bins);
    const change = this.talk.update(this.currentLevel, this.deps.clock.now());
    if (change !== null) this.deps.talking(change);
  }

  /** Stops both captures and the graph. */
  stop(): void {
    this.stopTalkDetection();
    this.generation++;
    for (const track of [...(this.rawStream?.getTracks() ?? []), ...(this.localStream?.getTracks() ?? [])]) track.stop();
    try {
      this.gate?.disconnect();
      this.source?.disconnect();
    } catch {
      // Already disconnected.
    }
    this.rawStream = null;
    this.localStream = null;
    this.gate = null;
    this.source = null;
    this.analyser = null;
    this.isOpen = false;
  }
}
