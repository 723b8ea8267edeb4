// One room's voice session: joining and leaving, the microphone owner, mute, raised hands,
// snatch and the listening volume, over the room's socket. The mesh and the microphone are
// their own parts; this class holds the session's state and the audio context they share.
import { emitAck } from '../net/emit-ack';
import { sameId, type User } from '../net/records';
import type { RoomSocket } from '../net/room-socket';
import type { AckAnswer, AckEvent, ClientEvents } from '../net/socket-events';
import type { Clock, TimerHandle } from '../util/clock';
import type { IceServerCache } from './ice-servers';
import { MicPipeline } from './mic-pipeline';
import { HEALTH_INTERVAL_MS, ownerIdOf } from './voice-rules';
import { VoiceMesh, type UserId } from './voice-mesh';

export const MUTED_KEY = 'jorvo_voice_muted_';
export const OUTPUT_DEVICE_KEY = 'jorvo_output_device';
const PLAYBACK_CHECKS_MS = [250, 1200];
const RENEGOTIATE_RETRY_MS = 600;

export interface RoomVoiceDeps {
  socket: RoomSocket;
  clock: Clock;
  doc: Document;
  storage: Storage | null;
  ice: IceServerCache;
  media(): MediaDevices | null;
  createAudioContext(): AudioContext | null;
  createConnection(config: RTCConfiguration): RTCPeerConnection;
}

type HandEntry = { userId: unknown };

const idKey = (id: unknown): string => String(id);

export class RoomVoice {
  readonly socket: RoomSocket;
  currentChannel: string | null = null;
  inVoice = false;
  localUserId: unknown = null;
  isMuted = false;
  micOwnerId: number | null = null;
  isMicActive = false;
  isSpeaking = false;
  readonly voiceUsers = new Map<string, User>();
  readonly speakingState = new Map<string, boolean>();
  raisedHandQueue: HandEntry[] = [];
  raisedHands = new Set<string>();
  isHandRaised = false;
  jumpUsers = new Set<number>();
  _masterVolume = 1;
  _pendingReconnect = false;
  audioBitrate = 0;
  audioCtx: AudioContext | null = null;
  onMicOwnerChanged: ((ownerId: number | null) => void) | null = null;
  onTalkingChange: ((userId: UserId | 'self', talking: boolean) => void) | null = null;

  readonly mic: MicPipeline;
  readonly mesh: VoiceMesh;
  private keepAlive: { osc: OscillatorNode; gain: GainNode } | null = null;
  private masterGain: GainNode | null = null;
  private ctxStalled = false;
  private lastCtxTime: number | null = null;
  private hookedCtx: AudioContext | null = null;
  private performanceTimer: TimerHandle | null = null;
  private readonly timers = new Set<TimerHandle>();
  private readonly prevRtp = new Map<string, { lost: number; received: number }>();
  _lastPing = 999;
  _lastJitterMs = 0;
  _lastPacketLossPct = 0;
  private joinSentAt = 0;
  private resumeHooks: (() => void) | null = null;

  constructor(private readonly deps: RoomVoiceDeps) {
    this.socket = deps.socket;
    this.mic = new MicPipeline({
      clock: deps.clock,
      storage: deps.storage,
      media: deps.media,
      ctx: () => this.audioCtx,
      inVoice: () => this.inVoice,
      wantOpen: () => this.micShouldBeOpen(),
      tracksChanged: (old) => this.mesh?.replaceAudioTrackForAll(this.mesh ? this.sendersOf(old) : []),
      talking: (talking) => this.onTalkingChange?.('self', talking),
    });
    this.mesh = new VoiceMesh({
      clock: deps.clock,
      doc: deps.doc,
      code: () => this.currentChannel ?? this.socket._channelCode,
      localId: () => this.localUserId,
      iceServers: () => deps.ice.current(),
      createConnection: deps.createConnection,
      mic: this.mic,
      ctx: () => this.audioCtx,
      ensureCtx: () => this.ensureCtx(),
      ctxHealthy: () => this.ctxHealthy(),
      masterVolume: () => this._masterVolume,
      outputDevice: () => deps.storage?.getItem(OUTPUT_DEVICE_KEY) || null,
      inVoice: (userId) => this.voiceUsers.has(idKey(userId)),
      audioBitrate: () => this.audioBitrate,
      send: (event, payload) => this.emit(event, { code: this.code, ...payload } as ClientEvents[typeof event]),
      talking: (userId, talking) => this.onTalkingChange?.(userId, talking),
    });
    void deps.ice.fetch();
    this.setupSocketListeners();
    this.installResumeHooks();
  }

  private get code(): string {
    return this.currentChannel ?? this.socket._channelCode;
  }

  private emit<E extends keyof ClientEvents>(event: E, payload: ClientEvents[E]): void {
    (this.socket.emit as (event: string, payload: unknown) => void)(event, payload);
  }

  /** An acknowledged request, answered within 8 s (a time-out is a failure). */
  private request<E extends AckEvent>(event: E, payload: ClientEvents[E]): Promise<AckAnswer> {
    return emitAck(this.socket.socket, this.deps.clock, event, payload);
  }

  private later(ms: number, fn: () => void): void {
    const handle = this.deps.clock.setTimeout(() => {
      this.timers.delete(handle);
      fn();
    }, ms);
    this.timers.add(handle);
  }

  private sendersOf(tracks: MediaStreamTrack[]): RTCRtpSender[] {
    const out: RTCRtpSender[] = [];
    for (const peer of this.mesh.peers.values()) {
      for (const sender of peer.connection.getSenders()) if (sender.track && tracks.includes(sender.track)) out.push(sender);
    }
    return out;
  }

  getMicOwnerId(): number | null {
    return this.micOwnerId;
  }

  setMicOwnerId(id: number | null): void {
    const changed = this.micOwnerId !== id;
    this.micOwnerId = id;
    if (changed) this.onMicOwnerChanged?.(id);
  }

  isMicOwner(): boolean {
    return this.micOwnerId !== null && sameId(this.micOwnerId, this.localUserId);
  }

  canEnableMic(): boolean {
    return this.inVoice && (this.micOwnerId === null || this.isMicOwner());
  }

  isJumpActivated(): boolean {
    return this.jumpUsers.has(Number(this.localUserId));
  }

  getMicLevel(): number {
    return this.mic.currentLevel;
  }

  getUserAudioLevel(userId: unknown): number {
    return this.mesh.userLevel(userId);
  }

  private micShouldBeOpen(): boolean {
    return this.isMicActive && !this.isMuted && this.isMicOwner();
  }

  // ----- audio context -----

  private ensureCtx(): AudioContext | null {
    if (!this.audioCtx || this.audioCtx.state === 'closed') this.audioCtx = this.deps.createAudioContext();
    const ctx = this.audioCtx;
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(() => undefined);
    if (ctx) this.hookCtx(ctx);
    return ctx;
  }

  ctxHealthy(): boolean {
    return this.audioCtx?.state === 'running' && !this.ctxStalled;
  }

  private hookCtx(ctx: AudioContext): void {
    if (this.hookedCtx === ctx) return;
    this.hookedCtx = ctx;
    ctx.addEventListener('statechange', () => {
      if (!this.inVoice) return;
      if (ctx.state !== 'running' && ctx.state !== 'closed') ctx.resume().catch(() => undefined);
      this.ensureAudioPlayback();
    });
    ctx.addEventListener('error', () => {
      const sink = ctx as unknown as { setSinkId?: (id: string) => Promise<void> };
      sink.setSinkId?.('').catch(() => undefined);
    });
  }

  private checkCtxHealth(): void {
    const ctx = this.audioCtx;
    if (!ctx || ctx.state !== 'running') return;
    if (this.lastCtxTime !== null && ctx.currentTime === this.lastCtxTime) {
      if (!this.ctxStalled) console.warn('[RoomVoice] AudioContext render stalled - using element/raw-mic fallback');
      this.ctxStalled = true;
      void ctx.suspend().then(() => ctx.resume()).catch(() => undefined);
    } else {
      this.ctxStalled = false;
    }
    this.lastCtxTime = ctx.currentTime;
  }

  private startKeepAliveTone(ctx: AudioContext): void {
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
      this.keepAlive = null;
    }
  }

  private stopKeepAliveTone(): void {
    try {
      this.keepAlive?.osc.stop();
      this.keepAlive?.gain.disconnect();
    } catch {
      // Already stopped.
    }
    this.keepAlive = null;
  }

  private installResumeHooks(): void {
    if (this.resumeHooks) return;
    const doc = this.deps.doc;
    const resume = (): void => {
      if (this.inVoice) this.ensureAudioPlayback();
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

  private removeResumeHooks(): void {
    this.resumeHooks?.();
    this.resumeHooks = null;
  }

  /** `ensureAudioPlayback`: context resumed, elements playing, senders right. */
  ensureAudioPlayback(): void {
    if (this.audioCtx && this.audioCtx.state === 'suspended') this.audioCtx.resume().catch(() => undefined);
    this.mesh.ensurePlayback();
    if (this.micOwnerId !== null && !this.isMicOwner()) this.mesh.pickLiveMicReceiver(this.micOwnerId);
    if (this.isMicOwner() && this.isMicActive) this.mesh.ensureMicSenders();
  }

  private scheduleAudioEnsure(): void {
    for (const ms of PLAYBACK_CHECKS_MS) this.later(ms, () => this.inVoice && this.ensureAudioPlayback());
  }

  // ----- join and leave -----

  async join(code: string): Promise<boolean> {
    const muted = this.isMuted || this.deps.storage?.getItem(MUTED_KEY + code) === '1';
    this._pendingReconnect = false;
    if (this.inVoice) this.leave({});
    try {
      if (this.deps.ice.filled) void this.deps.ice.fetch();
      else await this.deps.ice.fetch();
      const ctx = this.ensureCtx();
      if (ctx) {
        this.startKeepAliveTone(ctx);
        const sink = this.deps.storage?.getItem(OUTPUT_DEVICE_KEY);
        const sinkable = ctx as unknown as { setSinkId?: (id: string) => Promise<void> };
        if (sink && sinkable.setSinkId) await sinkable.setSinkId(sink).catch((err) => console.warn('[RoomVoice] Failed to apply saved output device:', err));
        this.masterGain = ctx.createGain();
        this.masterGain.gain.value = this._masterVolume;
      }
      await this.mic.open();
      this.currentChannel = code;
      this.inVoice = true;
      this.isMuted = muted;
      this.isMicActive = false;
      this.micOwnerId = null;
      this.voiceUsers.clear();
      this.applyMicActiveState();
      this.joinSentAt = this.deps.clock.now();
      this.emit('voice-join', { code });
      this.mic.startTalkDetection();
      this.startPerformanceCollection();
      return true;
    } catch (err) {
      // A machine without a microphone is a normal case: the room runs without voice.
      console.warn('[RoomVoice] Microphone access failed:', err);
      this.mic.stop();
      this.stopKeepAliveTone();
      return false;
    }
  }

  leave({ silent = false, keepHand = false }: { silent?: boolean; keepHand?: boolean } = {}): void {
    const code = this.currentChannel;
    this.mic.stopTalkDetection();
    this.stopPerformanceCollection();
    this.mesh.stopAllAnalysers();
    for (const handle of this.timers) this.deps.clock.clearTimeout(handle);
    this.timers.clear();
    if (!silent && code) this.emit('voice-leave', { code, keepHand });
    this.mesh.removeAll();
    this.mic.stop();
    this.currentChannel = null;
    this.inVoice = false;
    this.isMicActive = false;
    this.isSpeaking = false;
    this.audioBitrate = 0;
    this.speakingState.clear();
    this.raisedHandQueue = [];
    this.raisedHands.clear();
    this.isHandRaised = false;
    this.setMicOwnerId(null);
    this.voiceUsers.clear();
    this.stopKeepAliveTone();
    this.masterGain = null;
    const ctx = this.audioCtx;
    this.audioCtx = null;
    this.hookedCtx = null;
    ctx?.close().catch(() => undefined);
    this._pendingReconnect = silent;
    if (!silent) this.removeResumeHooks();
  }

  /** Ends the instance for good: no session, no socket handlers, no hooks. */
  dispose(): void {
    if (this.inVoice) this.leave({ silent: true });
    this.removeResumeHooks();
    this.socket.cleanup();
  }

  // ----- the microphone -----

  applyMicActiveState(): void {
    const open = this.micShouldBeOpen();
    this.mic.applyGate(open);
    this.mesh.replaceAudioTrackForAll();
    if (!this.isMicOwner() && this.isMicActive) {
      this.isMicActive = false;
      this.emit('voice-speaking', { code: this.code, speaking: false });
    }
  }

  toggleMute(): boolean {
    this.isMuted = !this.isMuted;
    this.applyMicActiveState();
    if (this.currentChannel) this.deps.storage?.setItem(MUTED_KEY + this.currentChannel, this.isMuted ? '1' : '0');
    return this.isMuted;
  }

  claimMicOwnership(): boolean {
    const previous = this.micOwnerId;
    this.setMicOwnerId(ownerIdOf(this.localUserId));
    this.isMicActive = true;
    this.applyMicActiveState();
    this.ensureCtx();
    this.mesh.ensureMicSenders();
    void this.request('mic-claim-ownership', { code: this.code }).then((answer) => {
      if (answer.ok === false || answer.success === false) this._rollbackMicClaim(previous);
    });
    return true;
  }

  _rollbackMicClaim(owner: number | null): void {
    this.setMicOwnerId(owner);
    if (!this.isMicOwner() && this.isMicActive) {
      this.isMicActive = false;
      this.applyMicActiveState();
    }
  }

  releaseMicOwnership(): boolean {
    this.setMicOwnerId(null);
    this.isMicActive = false;
    this.applyMicActiveState();
    this.emit('mic-release-ownership', { code: this.code });
    return true;
  }

  private closeActiveMic(): void {
    if (!this.isMicActive) return;
    this.isMicActive = false;
    this.applyMicActiveState();
    this.emit('voice-speaking', { code: this.code, speaking: false });
  }

  // ----- hands and snatch -----

  raiseHand(): boolean {
    if (this.isHandRaised) return false;
    const me = idKey(this.localUserId);
    this.isHandRaised = true;
    this.raisedHands.add(me);
    void this.request('raise-hand', { code: this.code }).then((answer) => {
      if (answer.ok !== false && answer.success !== false) return;
      this.isHandRaised = false;
      this.raisedHands.delete(me);
    });
    return true;
  }

  lowerHand(): boolean {
    if (!this.isHandRaised) return false;
    const me = idKey(this.localUserId);
    this.isHandRaised = false;
    this.raisedHands.delete(me);
    void this.request('lower-hand', { code: this.code }).then((answer) => {
      if (answer.ok !== false && answer.success !== false) return;
      this.isHandRaised = true;
      this.raisedHands.add(me);
    });
    return true;
  }

  /** The snatch requests: settled by the acknowledgement, or refused after 8 s without one. */
  private async snatchRequest(event: 'jump_activate' | 'jump_deactivate' | 'jump_release_mic', fallback: string, undo: () => void): Promise<AckAnswer> {
    if (!this.inVoice) {
      undo();
      throw new Error('Not in voice');
    }
    const answer = await this.request(event, { channelCode: this.code });
    if (answer.ok) return answer;
    undo();
    throw new Error(typeof answer.error === 'string' && answer.error ? answer.error : fallback);
  }

  jumpActivate(): Promise<AckAnswer> {
    const me = Number(this.localUserId);
    this.jumpUsers.add(me);
    return this.snatchRequest('jump_activate', 'Jump activation failed', () => this.jumpUsers.delete(me));
  }

  jumpDeactivate(): Promise<AckAnswer> {
    const me = Number(this.localUserId);
    this.jumpUsers.delete(me);
    return this.snatchRequest('jump_deactivate', 'Jump deactivation failed', () => {
      if (this.inVoice) this.jumpUsers.add(me);
    });
  }

  jumpReleaseMic(): Promise<AckAnswer> {
    this.jumpUsers.delete(Number(this.localUserId));
    this.micOwnerId = null;
    this.closeActiveMic();
    return this.snatchRequest('jump_release_mic', 'Jump mic release failed', () => undefined);
  }

  setMasterVolume(v: number): void {
    this._masterVolume = Math.min(2, Math.max(0, Number.isFinite(v) ? v : 1));
    if (this.masterGain) this.masterGain.gain.value = this._masterVolume;
    this.mesh.applyVolumeAll();
  }

  // ----- statistics -----

  startPerformanceCollection(): void {
    if (this.performanceTimer !== null) return;
    this.measurePing();
    this.performanceTimer = this.deps.clock.setInterval(() => void this.performanceTick(), HEALTH_INTERVAL_MS);
  }

  stopPerformanceCollection(): void {
    if (this.performanceTimer !== null) this.deps.clock.clearInterval(this.performanceTimer);
    this.performanceTimer = null;
  }

  private measurePing(): void {
    const started = this.deps.clock.now();
    void emitAck(this.socket.socket, this.deps.clock, 'ping-check', undefined).then((answer) => {
      if (answer.success !== false || answer.ok) this._lastPing = this.deps.clock.now() - started;
    });
  }

  private async performanceTick(): Promise<void> {
    if (!this.inVoice) return;
    const ping = this._lastPing;
    this.measurePing();
    const source = this.micOwnerId === null ? null
      : this.isMicOwner() ? ([...this.mesh.peers.values()][0]?.userId ?? null) : this.micOwnerId;
    if (source !== null) {
      const stats = await this.mesh.networkStats(source, this.prevRtp);
      if (stats) {
        this._lastJitterMs = stats.jitter;
        this._lastPacketLossPct = stats.packetLoss;
      }
    }
    if (!this.inVoice) return;
    this.emit('performance_update', {
      channelCode: this.code,
      userId: this.localUserId,
      metrics: { ping, jitter: this._lastJitterMs, packetLoss: this._lastPacketLossPct, fps: 30, lastUpdated: Date.now() },
    });
    this.checkCtxHealth();
    this.mic.checkCapture();
    this.ensureAudioPlayback();
  }

  // ----- server events -----

  private setupSocketListeners(): void {
    const s = this.socket;
    s.on('voice-existing-users', (data) => void this.onExistingUsers(data));
    s.on('voice-user-joined', (data) => {
      const user = data?.user as User | undefined;
      if (user && user.id !== undefined && !sameId(user.id, this.localUserId)) this.voiceUsers.set(idKey(user.id), user);
      this.scheduleAudioEnsure();
    });
    s.on('voice-user-left', (data) => {
      const user = data?.user as User | undefined;
      if (!user) return;
      this.voiceUsers.delete(idKey(user.id));
      if (this.micOwnerId !== null && sameId(user.id, this.micOwnerId)) {
        this.setMicOwnerId(null);
        this.closeActiveMic();
      }
      this.mesh.removePeer(user.id);
      this.speakingState.delete(idKey(user.id));
    });
    s.on('voice-speaking-update', (data) => {
      if (!data) return;
      this.speakingState.set(idKey(data.userId), data.speaking === true);
      this.onTalkingChange?.(data.userId as UserId, data.speaking === true);
    });
    s.on('voice-speaking-states', (data) => {
      const states = data?.states;
      if (!states || typeof states !== 'object') return;
      for (const [id, speaking] of Object.entries(states)) this.speakingState.set(id, speaking === true);
    });
    s.on('mic-owner-change', (data) => this.onOwnerChange(ownerIdOf(data?.micOwnerId)));
    s.on('mic-owner-changed', (data) => this.onOwnerChanged(ownerIdOf(data?.newOwner)));
    s.on('mic-ownership-released', () => {
      this.micOwnerId = null;
      this.closeActiveMic();
    });
    s.on('jump-state-updated', (data) => {
      const wasArmed = this.isJumpActivated();
      const me = Number(this.localUserId);
      const ids = Array.isArray(data?.jumpUsers) ? data.jumpUsers.map(Number).filter((id) => Number.isFinite(id) && id !== me) : [];
      this.jumpUsers = new Set(ids);
      if (wasArmed) this.jumpUsers.add(me);
    });
    s.on('hand-raised', (data) => {
      if (sameId(data?.userId, this.localUserId)) this.isHandRaised = true;
    });
    s.on('hand-lowered', (data) => {
      if (sameId(data?.userId, this.localUserId)) this.isHandRaised = false;
    });
    s.on('raised-hands-update', (data) => {
      const queue = Array.isArray(data?.queue) ? (data.queue as HandEntry[]) : [];
      this.raisedHandQueue = queue;
      this.raisedHands = new Set(queue.map((entry) => idKey(entry?.userId)));
    });
    s.on('error-msg', (text) => {
      if (typeof text === 'string' && (text.includes('Mic is already in use') || text.includes('not in voice'))) this._rollbackMicClaim(this.micOwnerId);
    });
    s.on('voice-bitrate-updated', (data) => {
      this.audioBitrate = Number(data?.bitrate) || 0;
      this.mesh.applyBitrateAll();
    });
    s.on('voice-offer', (data) => {
      const from = (data?.from as { id?: UserId } | undefined)?.id;
      if (this.inVoice && from !== undefined && data?.offer) void this.mesh.handleOffer(from, data.offer as RTCSessionDescriptionInit);
    });
    s.on('voice-answer', (data) => {
      const from = (data?.from as { id?: UserId } | undefined)?.id;
      if (this.inVoice && from !== undefined && data?.answer) void this.mesh.handleAnswer(from, data.answer as RTCSessionDescriptionInit);
    });
    s.on('voice-ice-candidate', (data) => {
      const from = (data?.from as { id?: UserId } | undefined)?.id;
      if (this.inVoice && from !== undefined && data?.candidate) void this.mesh.handleCandidate(from, data.candidate as RTCIceCandidateInit);
    });
    s.on('renegotiate-audio', (data) => {
      const target = data?.targetUserId;
      if (!this.inVoice || !this.isMicOwner() || !this.isMicActive || target === undefined) return;
      if (this.mesh.peer(target)) this.mesh.ensureMicSenderFor(target);
      else this.later(RENEGOTIATE_RETRY_MS, () => this.mesh.ensureMicSenderFor(target));
    });
  }

  private async onExistingUsers(data: { users?: unknown; micOwnerId?: unknown; voiceBitrate?: unknown } | null | undefined): Promise<void> {
    if (!this.inVoice) return;
    console.info(`[RoomVoice] signaling round trip (voice-join → voice-existing-users): ${this.deps.clock.now() - this.joinSentAt}ms`);
    this.audioBitrate = Number(data?.voiceBitrate) || 0;
    this.setMicOwnerId(ownerIdOf(data?.micOwnerId));
    const users = Array.isArray(data?.users) ? (data.users as User[]) : [];
    this.voiceUsers.clear();
    for (const user of users) if (user && user.id !== undefined && !sameId(user.id, this.localUserId)) this.voiceUsers.set(idKey(user.id), user);
    for (const user of this.voiceUsers.values()) this.mesh.createPeer(user.id as UserId, true);
    if (this.micOwnerId !== null && this.voiceUsers.has(idKey(this.micOwnerId))) this.emit('voice-peer-ready', { code: this.code, targetUserId: this.micOwnerId });
    if (this.isMicOwner() && this.isMicActive) this.mesh.ensureMicSenders();
    this.scheduleAudioEnsure();
  }

  private onOwnerChange(owner: number | null): void {
    this.scheduleAudioEnsure();
    const wasOwner = this.isMicOwner();
    this.setMicOwnerId(owner);
    if (wasOwner && !this.isMicOwner()) this.closeActiveMic();
    if (!wasOwner && this.isMicOwner()) {
      this.ensureCtx();
      if (this.isMicActive) this.applyMicActiveState();
      this.mesh.ensureMicSenders();
    }
  }

  private onOwnerChanged(owner: number | null): void {
    this.scheduleAudioEnsure();
    const previous = this.micOwnerId;
    const wasOwner = this.isMicOwner();
    this.setMicOwnerId(owner);
    if (this.isMicOwner()) {
      this.ensureCtx();
      if (!this.isMicActive) {
        this.isMicActive = true;
        this.applyMicActiveState();
        this.mic.startTalkDetection();
        if (!this.isMuted) this.emit('voice-speaking', { code: this.code, speaking: true });
      }
      this.mesh.replaceAudioTrackForAll();
    } else if (wasOwner) {
      this.jumpUsers.delete(Number(this.localUserId));
      this.closeActiveMic();
    } else if (owner !== null && previous !== null && previous !== owner) {
      this.mesh.resync(owner);
    }
  }
}
