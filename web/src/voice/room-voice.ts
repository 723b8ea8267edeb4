// One room's voice session: joining and leaving, the session's state, mute and the listening
// volume, over the room's socket. The mesh, the microphone, the shared audio context, the
// microphone requests (LOCK, hands, snatch) and the statistics are their own parts.
import { sameId, type User } from '../net/records';
import type { RoomSocket } from '../net/room-socket';
import type { AckAnswer, AckEvent, ClientEvents, ServerEvents } from '../net/socket-events';
import type { Clock, TimerHandle } from '../util/clock';
import type { IceServerCache } from './ice-servers';
import { MicPipeline } from './mic-pipeline';
import { MicRequests, type MicHost } from './mic-requests';
import { RoomMedia } from './room-media';
import { VoiceAudio } from './voice-audio';
import { OWNER_FIRST_MAX_MS, type HandEntry } from './voice-rules';
import { VoiceMesh, type UserId } from './voice-mesh';
import { VoiceStats } from './voice-stats';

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

const idKey = (id: unknown): string => String(id);

export class RoomVoice implements MicHost {
  readonly socket: RoomSocket;
  currentChannel: string | null = null;
  inVoice = false;
  localUserId: unknown = null;
  isMuted = false;
  private ownerId: number | null = null;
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
  onMicOwnerChanged: ((ownerId: number | null) => void) | null = null;
  onTalkingChange: ((userId: UserId | 'self', talking: boolean) => void) | null = null;
  /** A microphone request started or stopped waiting for the server. */
  onRequestsChanged: (() => void) | null = null;
  /** Why the last join failed (the capture's error), null after a good one. */
  joinError: unknown = null;

  readonly mic: MicPipeline;
  readonly mesh: VoiceMesh;
  readonly audio: VoiceAudio;
  readonly requests: MicRequests;
  readonly stats: VoiceStats;
  readonly media: RoomMedia;
  private readonly timers = new Set<TimerHandle>();
  private joinSentAt = 0;
  /** Counts rosters taken and leaves: a roster's later offers go out only while it is the latest. */
  private rosterRound = 0;

  constructor(private readonly deps: RoomVoiceDeps) {
    this.socket = deps.socket;
    this.audio = new VoiceAudio({
      doc: deps.doc,
      createAudioContext: deps.createAudioContext,
      inVoice: () => this.inVoice,
      ensurePlayback: () => this.ensureAudioPlayback(),
    });
    this.requests = new MicRequests(this);
    this.mic = new MicPipeline({
      clock: deps.clock,
      storage: deps.storage,
      media: deps.media,
      ctx: () => this.audio.ctx,
      inVoice: () => this.inVoice,
      wantOpen: () => this.requests.micShouldBeOpen(),
      tracksChanged: (old) => this.mesh?.replaceAudioTrackForAll(this.mesh ? this.sendersOf(old) : []),
      talking: (talking) => this.onTalkingChange?.('self', talking),
    });
    this.mesh = new VoiceMesh({
      clock: deps.clock,
      doc: deps.doc,
      code: () => this.code,
      localId: () => this.localUserId,
      iceServers: () => deps.ice.current(),
      createConnection: deps.createConnection,
      mic: this.mic,
      ctx: () => this.audio.ctx,
      ensureCtx: () => this.audio.ensure(),
      ctxHealthy: () => this.audio.healthy(),
      masterVolume: () => this._masterVolume,
      outputDevice: () => deps.storage?.getItem(OUTPUT_DEVICE_KEY) || null,
      inVoice: (userId) => this.voiceUsers.has(idKey(userId)),
      audible: (userId) => this.micOwnerId !== null && sameId(userId, this.micOwnerId),
      audioBitrate: () => this.audioBitrate,
      sending: () => this.isMicOwner(),
      send: (event, payload) => this.emit(event, { code: this.code, ...payload } as ClientEvents[typeof event]),
      talking: (userId, talking) => this.onTalkingChange?.(userId, talking),
      sharesScreen: (userId) => this.media?.screenSharers.has(Number(userId)) === true,
      peerCreated: (peer) => this.media.peerCreated(peer),
      described: (peer) => this.media.described(peer),
    });
    this.media = new RoomMedia({
      code: () => this.code,
      localId: () => this.localUserId,
      inVoice: () => this.inVoice,
      mesh: this.mesh,
      storage: deps.storage,
      media: deps.media,
      iceServers: () => deps.ice.current(),
      createConnection: deps.createConnection,
      emit: (event, payload) => this.emit(event, payload),
    });
    this.stats = new VoiceStats({
      ping: () => this.socket.request('ping-check', undefined),
      clock: deps.clock,
      mesh: this.mesh,
      inVoice: () => this.inVoice,
      source: () => this.micOwnerId === null ? null
        : this.isMicOwner() ? ([...this.mesh.peers.values()][0]?.userId ?? null) : this.micOwnerId,
      report: (metrics) => {
        this.emit('performance_update', { channelCode: this.code, userId: this.localUserId, metrics });
        this.audio.checkHealth();
        this.mic.checkCapture();
        this.ensureAudioPlayback();
      },
    });
    void deps.ice.fetch();
    this.setupSocketListeners();
    this.audio.installResumeHooks();
  }

  get clock(): Clock {
    return this.deps.clock;
  }

  /** The room's mic owner as this instance believes it; only the owner's microphone is played. */
  get micOwnerId(): number | null {
    return this.ownerId;
  }

  set micOwnerId(id: number | null) {
    if (this.ownerId === id) return;
    this.ownerId = id;
    this.mesh?.playback.applyVolumeAll();
    this.mesh?.playback.playHeard();
  }

  requestsChanged(): void {
    this.onRequestsChanged?.();
  }

  get code(): string {
    return this.currentChannel ?? this.socket._channelCode;
  }

  emit<E extends keyof ClientEvents>(event: E, payload: ClientEvents[E]): void {
    (this.socket.emit as (event: string, payload: unknown) => void)(event, payload);
  }

  /** An acknowledged request, settled by its answer however late (the requests show a slow one). */
  request<E extends AckEvent>(event: E, payload: ClientEvents[E]): Promise<AckAnswer> {
    return this.socket.request(event, payload, null);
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
    const wasOwner = this.isMicOwner();
    this.micOwnerId = id;
    // Taking or leaving the microphone starts or stops this member's senders; no renegotiation.
    if (wasOwner !== this.isMicOwner()) this.mesh?.applyMicParametersAll();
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
    return this.mesh.playback.userLevel(userId);
  }

  ensureCtx(): void {
    this.audio.ensure();
  }

  ctxHealthy(): boolean {
    return this.audio.healthy();
  }

  /** `ensureAudioPlayback`: context resumed, elements playing, senders right. */
  ensureAudioPlayback(): void {
    this.audio.resume();
    this.mesh.playback.ensurePlayback();
    if (this.micOwnerId !== null && !this.isMicOwner()) this.mesh.playback.pickLiveMicReceiver(this.micOwnerId);
    if (this.isMicOwner() && this.isMicActive) this.mesh.ensureMicSenders();
  }

  scheduleAudioEnsure(): void {
    for (const ms of PLAYBACK_CHECKS_MS) this.later(ms, () => this.inVoice && this.ensureAudioPlayback());
  }

  // ----- join and leave -----

  async join(code: string): Promise<boolean> {
    const muted = this.isMuted || this.deps.storage?.getItem(MUTED_KEY + code) === '1';
    this._pendingReconnect = false;
    if (this.inVoice) this.leave({});
    let stream: MediaStream | null = null;
    try {
      if (this.deps.ice.filled) void this.deps.ice.fetch();
      else await this.deps.ice.fetch();
      // The microphone first: a machine without one never makes an audio context.
      stream = await this.mic.captureAtJoin();
      const ctx = this.audio.ensure();
      if (ctx) {
        this.audio.startKeepAliveTone(ctx);
        const sink = this.deps.storage?.getItem(OUTPUT_DEVICE_KEY);
        const sinkable = ctx as unknown as { setSinkId?: (id: string) => Promise<void> };
        if (sink && sinkable.setSinkId) await sinkable.setSinkId(sink).catch((err) => console.warn('[RoomVoice] Failed to apply saved output device:', err));
        this.audio.masterGain = ctx.createGain();
        this.audio.masterGain.gain.value = this._masterVolume;
      }
      this.mic.install(stream);
      stream = null;
      this.joinError = null;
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
      this.stats.start();
      return true;
    } catch (err) {
      // A machine without a microphone is a normal case: the room runs without voice.
      console.warn('[RoomVoice] Microphone access failed:', err);
      this.joinError = err;
      for (const track of stream?.getTracks() ?? []) track.stop();
      this.mic.stop();
      this.audio.close();
      return false;
    }
  }

  leave({ silent = false, keepHand = false }: { silent?: boolean; keepHand?: boolean } = {}): void {
    const code = this.currentChannel;
    this.rosterRound++;
    this.mic.stopTalkDetection();
    this.stats.stop();
    this.mesh.playback.stopAllAnalysers();
    for (const handle of this.timers) this.deps.clock.clearTimeout(handle);
    this.timers.clear();
    this.media.leave();
    this.requests.reset();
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
    this.audio.close();
    this._pendingReconnect = silent;
    if (!silent) this.audio.removeResumeHooks();
  }

  /** Ends the instance for good: no session, no socket handlers, no hooks. */
  dispose(): void {
    if (this.inVoice) this.leave({ silent: true });
    this.audio.removeResumeHooks();
    this.socket.cleanup();
  }

  // ----- the microphone -----

  applyMicActiveState(): void {
    this.requests.applyMicActiveState();
  }

  toggleMute(): boolean {
    this.isMuted = !this.isMuted;
    this.applyMicActiveState();
    if (this.currentChannel) this.deps.storage?.setItem(MUTED_KEY + this.currentChannel, this.isMuted ? '1' : '0');
    return this.isMuted;
  }

  claimMicOwnership(): boolean {
    return this.requests.claimMicOwnership();
  }

  _rollbackMicClaim(owner: number | null): void {
    this.requests.rollbackMicClaim(owner);
  }

  releaseMicOwnership(): boolean {
    return this.requests.releaseMicOwnership();
  }

  raiseHand(): boolean {
    return this.requests.raiseHand();
  }

  lowerHand(): boolean {
    return this.requests.lowerHand();
  }

  jumpActivate(): Promise<AckAnswer> {
    return this.requests.jumpActivate();
  }

  jumpDeactivate(): Promise<AckAnswer> {
    return this.requests.jumpDeactivate();
  }

  jumpReleaseMic(): Promise<AckAnswer> {
    return this.requests.jumpReleaseMic();
  }

  setMasterVolume(v: number): void {
    this._masterVolume = Math.min(2, Math.max(0, Number.isFinite(v) ? v : 1));
    if (this.audio.masterGain) this.audio.masterGain.gain.value = this._masterVolume;
    this.mesh.playback.applyVolumeAll();
  }

  // ----- server events -----

  private setupSocketListeners(): void {
    const s = this.socket;
    s.on('voice-existing-users', (data) => void this.onExistingUsers(data));
    s.on('voice-user-joined', ({ user }) => {
      if (user && !sameId(user.id, this.localUserId)) this.voiceUsers.set(idKey(user.id), user);
      this.scheduleAudioEnsure();
    });
    s.on('voice-user-left', ({ user }) => {
      this.voiceUsers.delete(idKey(user.id));
      this.requests.memberLeft(user.id);
      this.mesh.removePeer(user.id);
      this.speakingState.delete(idKey(user.id));
    });
    s.on('voice-speaking-update', ({ userId, speaking }) => {
      this.speakingState.set(idKey(userId), speaking);
      this.onTalkingChange?.(userId, speaking);
    });
    s.on('voice-speaking-states', ({ states }) => {
      for (const [id, speaking] of states) this.speakingState.set(idKey(id), speaking);
    });
    this.requests.listen(s);
    this.media.listen(s);
    s.on('voice-bitrate-updated', ({ bitrate }) => {
      this.audioBitrate = bitrate;
      this.mesh.applyMicParametersAll();
    });
    s.on('voice-offer', ({ from, offer }) => {
      if (this.inVoice) void this.mesh.handleOffer(from.id, offer);
    });
    s.on('voice-answer', ({ from, answer }) => {
      if (this.inVoice) void this.mesh.handleAnswer(from.id, answer);
    });
    s.on('voice-ice-candidate', ({ from, candidate }) => {
      if (this.inVoice) void this.mesh.handleCandidate(from.id, candidate);
    });
    s.on('renegotiate-audio', ({ targetUserId: target }) => {
      if (!this.inVoice || !this.isMicOwner() || !this.isMicActive) return;
      if (this.mesh.peer(target)) this.mesh.ensureMicSenderFor(target);
      else this.later(RENEGOTIATE_RETRY_MS, () => this.mesh.ensureMicSenderFor(target));
    });
  }

  private async onExistingUsers({ users, micOwnerId, voiceBitrate }: ServerEvents['voice-existing-users']): Promise<void> {
    if (!this.inVoice) return;
    console.info(`[RoomVoice] signaling round trip (voice-join → voice-existing-users): ${this.deps.clock.now() - this.joinSentAt}ms`);
    this.rosterRound++;
    this.audioBitrate = voiceBitrate;
    this.setMicOwnerId(micOwnerId);
    this.voiceUsers.clear();
    for (const user of users) if (!sameId(user.id, this.localUserId)) this.voiceUsers.set(idKey(user.id), user);
    // The owner is the one a newcomer waits to hear: that connection is made and comes up first.
    // The others carry no voice until someone else takes the microphone, and made alongside it
    // their negotiations hold up this page's engine and the owner's answers to all who join at once.
    const owner = this.micOwnerId;
    const ownerListed = owner !== null && this.voiceUsers.has(idKey(owner));
    const others = [...this.voiceUsers.values()].filter((user) => !sameId(user.id, owner));
    const toOwner = ownerListed ? this.mesh.offerTo(owner) : null;
    if (ownerListed) this.emit('voice-peer-ready', { code: this.code, targetUserId: owner });
    this.scheduleAudioEnsure();
    if (toOwner) {
      const round = this.rosterRound;
      await toOwner;
      await this.mesh.settled(owner, OWNER_FIRST_MAX_MS);
      if (round !== this.rosterRound) return;
    }
    for (const user of others) if (this.voiceUsers.has(idKey(user.id))) this.mesh.createPeer(user.id, true);
    if (this.isMicOwner() && this.isMicActive) this.mesh.ensureMicSenders();
  }
}
