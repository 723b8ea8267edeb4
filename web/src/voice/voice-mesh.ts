// The room's WebRTC mesh: one connection to every other member in voice, signalled through the
// room's socket. Crossing offers are settled by fixed roles (the lower user id is polite and
// yields), offers are answered only from members in the room's voice, and every connection
// carries the gated microphone from its creation, so handing the microphone over needs no
// renegotiation.
import { sameId } from '../net/records';
import type { Clock, TimerHandle } from '../util/clock';
import type { MicPipeline } from './mic-pipeline';
import {
  binLevel, cappedParameters, connectionPath, DISCONNECT_WAIT_MS, isPolite, rxLevel, sdpSessionId, TalkDetector, transportPolicy,
} from './voice-rules';

const REMOTE_TALK_MS = 100;
const REMOTE_TALK_THRESHOLD = 12;
const TALK_RELEASE_MS = 300;
const UNMUTE_REBUILD_MS = 150;
const RESLOT_GAP_MS = 6000;

export type UserId = number | string;

export interface PeerRecord {
  userId: UserId;
  connection: RTCPeerConnection;
  micStream: MediaStream;
  micReceiver: RTCRtpReceiver | null;
  micStreamId: string | null;
  remoteSess: string | null;
  pendingIceCandidates: RTCIceCandidateInit[];
  polite: boolean;
  makingOffer: boolean;
  /** An answer is being applied: the connection is as good as stable for a new offer. */
  settingAnswer: boolean;
  ignoreOffer: boolean;
  /** Our own offer was rolled back for theirs: offer again once stable. */
  offerAgain: boolean;
  restarts: number;
  disconnectTimer: TimerHandle | null;
  logged: boolean;
  element: HTMLAudioElement | null;
  lastElementTime: number;
  lastReslot: number;
  unmuteTimer: TimerHandle | null;
}

interface Analysis {
  analyser: AnalyserNode;
  bins: Uint8Array<ArrayBuffer>;
  source: MediaStreamAudioSourceNode;
  interval: TimerHandle;
  talk: TalkDetector;
}

type Signal = 'voice-offer' | 'voice-answer' | 'voice-ice-candidate';

export interface MeshDeps {
  clock: Clock;
  doc: Document;
  code(): string;
  localId(): unknown;
  iceServers(): RTCIceServer[];
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  mic: MicPipeline;
  ctx(): AudioContext | null;
  ensureCtx(): AudioContext | null;
  ctxHealthy(): boolean;
  masterVolume(): number;
  outputDevice(): string | null;
  /** Members listed in the room's voice: the only ones whose offers are answered. */
  inVoice(userId: unknown): boolean;
  audioBitrate(): number;
  send(event: Signal, payload: { targetUserId: UserId; offer?: RTCSessionDescriptionInit; answer?: RTCSessionDescriptionInit; candidate?: RTCIceCandidateInit }): void;
  talking(userId: UserId, talking: boolean): void;
}

const sinkOf = (el: HTMLMediaElement): { setSinkId?: (id: string) => Promise<void> } => el as unknown as { setSinkId?: (id: string) => Promise<void> };

export class VoiceMesh {
  readonly peers = new Map<string, PeerRecord>();
  private readonly analysers = new Map<string, Analysis>();

  constructor(private readonly deps: MeshDeps) {}

  private key(userId: unknown): string {
    return String(userId);
  }

  peer(userId: unknown): PeerRecord | undefined {
    return this.peers.get(this.key(userId));
  }

  /** `_createPeer`: replaces any earlier connection to the member. */
  createPeer(userId: UserId, isOfferer: boolean): PeerRecord {
    this.removePeer(userId, false);
    const { deps } = this;
    const connection = deps.createConnection({ iceServers: deps.iceServers(), iceTransportPolicy: 'all' });
    const peer: PeerRecord = {
      userId, connection, micStream: new MediaStream(), micReceiver: null, micStreamId: null, remoteSess: null,
      pendingIceCandidates: [], polite: isPolite(deps.localId(), userId), makingOffer: false, settingAnswer: false, ignoreOffer: false,
      offerAgain: false, restarts: 0, disconnectTimer: null, logged: false, element: null, lastElementTime: -1,
      lastReslot: Number.NEGATIVE_INFINITY, unmuteTimer: null,
    };
    this.peers.set(this.key(userId), peer);
    const track = deps.mic.outboundTrack(deps.ctxHealthy());
    if (track && deps.mic.localStream) {
      connection.addTrack(track, deps.mic.localStream);
      void this.applyBitrate(connection);
    }
    connection.ontrack = (event) => this.onTrack(peer, event);
    connection.onicecandidate = (event) => {
      if (event.candidate && this.peer(userId) === peer) deps.send('voice-ice-candidate', { targetUserId: userId, candidate: event.candidate.toJSON() });
    };
    connection.onconnectionstatechange = () => this.onState(peer);
    if (isOfferer) void this.offer(peer, false);
    return peer;
  }

  /** `_removePeer`: closes the connection, its playback and its meter. */
  removePeer(userId: unknown, removeElement = true): void {
    const key = this.key(userId);
    const peer = this.peers.get(key);
    if (!peer) return;
    this.peers.delete(key);
    const { connection } = peer;
    connection.ontrack = null;
    connection.onicecandidate = null;
    connection.onconnectionstatechange = null;
    if (peer.disconnectTimer !== null) this.deps.clock.clearTimeout(peer.disconnectTimer);
    if (peer.unmuteTimer !== null) this.deps.clock.clearTimeout(peer.unmuteTimer);
    try {
      connection.close();
    } catch {
      // Already closed.
    }
    this.stopAnalyser(userId);
    if (removeElement) {
      peer.element?.remove();
      this.deps.doc.getElementById(this.elementId(userId))?.remove();
    }
  }

  removeAll(): void {
    for (const peer of [...this.peers.values()]) this.removePeer(peer.userId);
  }

  /** Creates and sends an offer; `restart` asks for new ICE credentials. */
  private async offer(peer: PeerRecord, restart: boolean): Promise<void> {
    const { connection } = peer;
    try {
      peer.makingOffer = true;
      const offer = await connection.createOffer(restart ? { iceRestart: true } : {});
      if (connection.signalingState !== 'stable' && !restart) return;
      await connection.setLocalDescription(offer);
      if (this.peer(peer.userId) !== peer || !connection.localDescription) return;
      this.deps.send('voice-offer', { targetUserId: peer.userId, offer: { type: connection.localDescription.type, sdp: connection.localDescription.sdp } });
    } catch (err) {
      if (restart) throw err;
      console.warn('[RoomVoice] Error creating voice offer:', err);
    } finally {
      peer.makingOffer = false;
    }
  }

  /** `_renegotiate`: a new offer on an existing connection. */
  async renegotiate(userId: unknown): Promise<void> {
    const peer = this.peer(userId);
    if (!peer) return;
    if (peer.connection.signalingState !== 'stable') {
      peer.offerAgain = true;
      return;
    }
    try {
      await this.offer(peer, false);
    } catch (err) {
      console.warn('[RoomVoice] Renegotiation failed:', err);
    }
  }

  /** `_restartIce`: relay-only from the second restart when a TURN server is listed. */
  async restartIce(userId: unknown): Promise<void> {
    const peer = this.peer(userId);
    if (!peer) return;
    peer.restarts++;
    try {
      const policy = transportPolicy(peer.restarts, this.deps.iceServers());
      if (policy === 'relay') peer.connection.setConfiguration({ ...peer.connection.getConfiguration(), iceTransportPolicy: 'relay' });
      await this.offer(peer, true);
    } catch (err) {
      console.warn('[RoomVoice] ICE restart failed:', err);
      this.removePeer(userId);
    }
  }

  async handleOffer(from: UserId, offer: RTCSessionDescriptionInit): Promise<void> {
    if (!this.deps.inVoice(from) || sameId(from, this.deps.localId())) {
      console.warn('[RoomVoice] offer from a member not in voice ignored:', from);
      return;
    }
    const session = sdpSessionId(offer.sdp);
    let peer = this.peer(from);
    if (!peer || (peer.remoteSess !== null && session !== null && session !== peer.remoteSess)) peer = this.createPeer(from, false);
    const { connection } = peer;
    const ready = !peer.makingOffer && (connection.signalingState === 'stable' || peer.settingAnswer);
    const collision = !ready;
    peer.ignoreOffer = !peer.polite && collision;
    if (peer.ignoreOffer) return;
    try {
      if (collision) {
        peer.offerAgain = true;
        await connection.setLocalDescription({ type: 'rollback' }).catch(() => undefined);
      }
      await connection.setRemoteDescription(offer);
      peer.remoteSess = session;
      await this.flushCandidates(peer);
      const answer = await connection.createAnswer();
      await connection.setLocalDescription(answer);
      if (this.peer(from) !== peer || !connection.localDescription) return;
      this.deps.send('voice-answer', { targetUserId: from, answer: { type: connection.localDescription.type, sdp: connection.localDescription.sdp } });
      this.offerAgainIfWanted(peer);
    } catch (err) {
      console.warn('[RoomVoice] offer dropped:', err);
    }
  }

  async handleAnswer(from: UserId, answer: RTCSessionDescriptionInit): Promise<void> {
    const peer = this.peer(from);
    if (!peer || peer.connection.signalingState !== 'have-local-offer') return;
    try {
      peer.settingAnswer = true;
      await peer.connection.setRemoteDescription(answer);
      await this.flushCandidates(peer);
      this.offerAgainIfWanted(peer);
    } catch (err) {
      console.warn('[RoomVoice] answer dropped:', err);
    } finally {
      peer.settingAnswer = false;
    }
  }

  async handleCandidate(from: UserId, candidate: RTCIceCandidateInit): Promise<void> {
    const peer = this.peer(from);
    if (!peer || !candidate) return;
    if (!peer.connection.remoteDescription) {
      peer.pendingIceCandidates.push(candidate);
      return;
    }
    try {
      await peer.connection.addIceCandidate(candidate);
    } catch (err) {
      if (!peer.ignoreOffer) console.debug('[RoomVoice] candidate dropped:', err);
    }
  }

  private async flushCandidates(peer: PeerRecord): Promise<void> {
    for (const candidate of peer.pendingIceCandidates.splice(0)) {
      await peer.connection.addIceCandidate(candidate).catch(() => undefined);
    }
  }

  /** A change that yielded to the other side's offer goes out once the connection is stable. */
  private offerAgainIfWanted(peer: PeerRecord): void {
    if (!peer.offerAgain || peer.connection.signalingState !== 'stable') return;
    peer.offerAgain = false;
    void this.renegotiate(peer.userId);
  }

  private onState(peer: PeerRecord): void {
    const { connection } = peer;
    const { clock } = this.deps;
    switch (connection.connectionState) {
      case 'failed':
        void this.restartIce(peer.userId);
        break;
      case 'disconnected':
        if (peer.disconnectTimer !== null) clock.clearTimeout(peer.disconnectTimer);
        peer.disconnectTimer = clock.setTimeout(() => {
          peer.disconnectTimer = null;
          const state = connection.connectionState;
          if (this.peer(peer.userId) === peer && (state === 'disconnected' || state === 'failed')) void this.restartIce(peer.userId);
        }, DISCONNECT_WAIT_MS);
        break;
      case 'connected':
        if (peer.disconnectTimer !== null) clock.clearTimeout(peer.disconnectTimer);
        peer.disconnectTimer = null;
        peer.restarts = 0;
        if (!peer.logged) {
          peer.logged = true;
          void this.logConnection(peer);
        }
        break;
    }
  }

  /** `_logConnectionStats`: one line naming the path the connection took. */
  private async logConnection(peer: PeerRecord): Promise<void> {
    const line = await this.pathOf(peer.userId);
    if (line) console.info(`[RoomVoice] peer ${String(peer.userId)}: ${line.local}/${line.remote} via ${line.protocol} — ${line.path} (rtt=${line.rtt}ms)`);
  }

  /** The succeeded candidate pair of a connection, described. */
  async pathOf(userId: unknown): Promise<{ local: string; remote: string; protocol: string; path: string; rtt: string } | null> {
    const peer = this.peer(userId);
    if (!peer) return null;
    try {
      const stats = await peer.connection.getStats();
      const all = new Map<string, Record<string, unknown>>();
      stats.forEach((report: Record<string, unknown>) => all.set(String(report.id), report));
      let pair: Record<string, unknown> | undefined;
      for (const report of all.values()) {
        if (report.type === 'transport' && report.selectedCandidatePairId) pair = all.get(String(report.selectedCandidatePairId));
      }
      pair ??= [...all.values()].find((r) => r.type === 'candidate-pair' && r.state === 'succeeded');
      if (!pair) return null;
      const local = all.get(String(pair.localCandidateId));
      const remote = all.get(String(pair.remoteCandidateId));
      const type = typeof local?.candidateType === 'string' ? local.candidateType : undefined;
      const rtt = typeof pair.currentRoundTripTime === 'number' ? String(Math.round(pair.currentRoundTripTime * 1000)) : '?';
      return {
        local: type ?? '?',
        remote: typeof remote?.candidateType === 'string' ? remote.candidateType : '?',
        protocol: typeof local?.protocol === 'string' ? local.protocol : '?',
        path: connectionPath(type, typeof local?.url === 'string' ? local.url : undefined, this.deps.iceServers()),
        rtt,
      };
    } catch {
      return null;
    }
  }

  private onTrack(peer: PeerRecord, event: RTCTrackEvent): void {
    const { track } = event;
    if (track.kind !== 'audio') return;
    const stream = event.streams[0];
    peer.micStreamId = stream?.id ?? peer.micStreamId;
    peer.micStream = new MediaStream([track]);
    peer.micReceiver = event.receiver;
    this.playAudio(peer.userId, peer.micStream);
    track.addEventListener('unmute', () => {
      if (peer.unmuteTimer !== null) this.deps.clock.clearTimeout(peer.unmuteTimer);
      peer.unmuteTimer = this.deps.clock.setTimeout(() => {
        peer.unmuteTimer = null;
        if (this.peer(peer.userId) !== peer || track.readyState !== 'live') return;
        peer.micStream = new MediaStream([track]);
        this.playAudio(peer.userId, peer.micStream);
      }, UNMUTE_REBUILD_MS);
    });
  }

  elementId(userId: unknown): string {
    return `voice-audio-${this.deps.code()}-${String(userId)}`;
  }

  /** `_playAudio`: the member's element plays the stream; Web Audio only measures it. */
  playAudio(userId: UserId, stream: MediaStream): void {
    const { doc } = this.deps;
    const peer = this.peer(userId);
    let el = doc.getElementById(this.elementId(userId)) as HTMLAudioElement | null;
    if (!el) {
      el = doc.createElement('audio');
      el.id = this.elementId(userId);
      el.autoplay = true;
      (el as HTMLAudioElement & { playsInline: boolean }).playsInline = true;
      el.setAttribute('data-uid', String(userId));
      doc.body.append(el);
      const sink = this.deps.outputDevice();
      if (sink) sinkOf(el).setSinkId?.(sink).catch(() => undefined);
    }
    el.srcObject = stream;
    if (peer) {
      peer.element = el;
      peer.lastElementTime = -1;
    }
    this.applyVolume(el);
    this.stopAnalyser(userId);
    const ctx = this.deps.ensureCtx();
    if (ctx) this.startAnalyser(userId, ctx, stream);
    el.play().catch(() => undefined);
  }

  applyVolume(el: HTMLMediaElement): void {
    el.volume = Math.min(1, Math.max(0, this.deps.masterVolume()));
    el.muted = false;
  }

  applyVolumeAll(): void {
    for (const peer of this.peers.values()) if (peer.element) this.applyVolume(peer.element);
  }

  private startAnalyser(userId: UserId, ctx: AudioContext, stream: MediaStream): void {
    try {
      const source = ctx.createMediaStreamSource(stream);
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 512;
      analyser.smoothingTimeConstant = 0.5;
      source.connect(analyser);
      const bins = new Uint8Array(new ArrayBuffer(analyser.frequencyBinCount));
      const talk = new TalkDetector(REMOTE_TALK_THRESHOLD, TALK_RELEASE_MS);
      const interval = this.deps.clock.setInterval(() => {
        const change = talk.update(this.talkValue(userId), this.deps.clock.now());
        if (change !== null) this.deps.talking(userId, change);
      }, REMOTE_TALK_MS);
      this.analysers.set(this.key(userId), { analyser, bins, source, interval, talk });
    } catch (err) {
      console.warn('[RoomVoice] level analyser failed:', err);
    }
  }

  /** The mean bin, or the receiver level scaled to 0..128 when Web Audio reads nothing. */
  private talkValue(userId: UserId): number {
    const a = this.analysers.get(this.key(userId));
    if (a && this.deps.ctxHealthy()) {
      a.analyser.getByteFrequencyData(a.bins);
      const level = binLevel(a.bins);
      if (level > 0) return (level / 100) * 128;
    }
    return (this.rtpLevel(userId) / 100) * 128;
  }

  stopAnalyser(userId: unknown): void {
    const key = this.key(userId);
    const a = this.analysers.get(key);
    if (!a) return;
    this.analysers.delete(key);
    this.deps.clock.clearInterval(a.interval);
    try {
      a.source.disconnect();
    } catch {
      // Already disconnected.
    }
    if (a.talk.reset() === false) this.deps.talking(userId as UserId, false);
  }

  stopAllAnalysers(): void {
    for (const key of [...this.analysers.keys()]) this.stopAnalyser(key);
  }

  /** `getUserAudioLevel`: the analyser's level, else the receiver's. */
  userLevel(userId: unknown): number {
    const a = this.analysers.get(this.key(userId));
    if (a && this.deps.ctxHealthy()) {
      a.analyser.getByteFrequencyData(a.bins);
      const level = binLevel(a.bins);
      if (level > 0) return level;
    }
    return this.rtpLevel(userId);
  }

  /** `_rtpLevel`: the member's microphone receiver level. */
  rtpLevel(userId: unknown): number {
    return this.receiverLevel(this.peer(userId)?.micReceiver ?? null);
  }

  private receiverLevel(receiver: RTCRtpReceiver | null): number {
    if (!receiver?.getSynchronizationSources) return 0;
    const source = receiver.getSynchronizationSources()[0];
    const perf = globalThis.performance;
    return rxLevel(source, { wall: Date.now(), mono: perf?.now() ?? 0, origin: perf?.timeOrigin ?? 0 });
  }

  /** Senders of a connection whose track is this microphone's. */
  micSenders(connection: RTCPeerConnection): RTCRtpSender[] {
    return connection.getSenders().filter((sender) => this.deps.mic.owns(sender.track));
  }

  /** Every microphone sender carries the current outbound track. */
  replaceAudioTrackForAll(extraSenders: RTCRtpSender[] = []): void {
    const track = this.deps.mic.outboundTrack(this.deps.ctxHealthy());
    if (!track) return;
    const senders = new Set(extraSenders);
    for (const peer of this.peers.values()) for (const sender of this.micSenders(peer.connection)) senders.add(sender);
    for (const sender of senders) {
      if (sender.track !== track) sender.replaceTrack(track).catch((err) => console.warn('[RoomVoice] replaceTrack failed:', err));
    }
  }

  /** `_ensureMicSenderFor`: adds a missing microphone sender (and renegotiates) or fixes its track. */
  ensureMicSenderFor(userId: unknown): void {
    const peer = this.peer(userId);
    const track = this.deps.mic.outboundTrack(this.deps.ctxHealthy());
    if (!peer || !track || !this.deps.mic.localStream) return;
    const senders = this.micSenders(peer.connection);
    if (!senders.length) {
      peer.connection.addTrack(track, this.deps.mic.localStream);
      void this.applyBitrate(peer.connection);
      void this.renegotiate(userId);
      return;
    }
    for (const sender of senders) if (sender.track !== track) sender.replaceTrack(track).catch(() => undefined);
  }

  ensureMicSenders(): void {
    for (const peer of [...this.peers.values()]) this.ensureMicSenderFor(peer.userId);
  }

  /** The room's bitrate cap on every microphone sender, whichever track it carries. */
  async applyBitrate(connection: RTCPeerConnection): Promise<void> {
    const kbps = this.deps.audioBitrate();
    if (!(kbps > 0)) return;
    for (const sender of this.micSenders(connection)) {
      try {
        await sender.setParameters(cappedParameters(sender.getParameters(), kbps));
      } catch (err) {
        console.warn('[RoomVoice] bitrate not applied:', err);
      }
    }
  }

  applyBitrateAll(): void {
    for (const peer of this.peers.values()) void this.applyBitrate(peer.connection);
  }

  /** Playback health: resume elements, replace dead tracks, re-slot stalled elements. */
  ensurePlayback(): void {
    for (const peer of this.peers.values()) {
      const el = peer.element;
      if (!el) continue;
      if (el.paused) el.play().catch(() => undefined);
      this.applyVolume(el);
      const current = (el.srcObject as MediaStream | null)?.getAudioTracks()[0];
      const live = peer.micStream.getAudioTracks().find((t) => t.readyState === 'live');
      if ((!current || current.readyState === 'ended') && live && live !== current) {
        this.playAudio(peer.userId, new MediaStream([live]));
        continue;
      }
      this.checkStall(peer);
    }
  }

  private checkStall(peer: PeerRecord): void {
    const el = peer.element;
    if (!el) return;
    const time = el.currentTime;
    const advancedBefore = peer.lastElementTime > 0;
    const stuck = advancedBefore && time === peer.lastElementTime;
    peer.lastElementTime = time;
    if (!stuck || this.rtpLevel(peer.userId) <= 0) return;
    const now = this.deps.clock.now();
    const track = peer.micStream.getAudioTracks()[0];
    if (now - peer.lastReslot < RESLOT_GAP_MS || !track || track.readyState !== 'live') return;
    peer.lastReslot = now;
    console.warn('[RoomVoice] playback element stalled for', peer.userId, '- re-slotting');
    this.playAudio(peer.userId, new MediaStream([track]));
  }

  /** `_pickLiveMicReceiver`: when the owner's receiver reads silence, another live one takes over. */
  pickLiveMicReceiver(ownerId: unknown): void {
    const peer = this.peer(ownerId);
    if (!peer || this.rtpLevel(ownerId) > 0) return;
    let best: { receiver: RTCRtpReceiver; level: number } | null = null;
    for (const receiver of peer.connection.getReceivers()) {
      if (receiver === peer.micReceiver || receiver.track.kind !== 'audio' || receiver.track.readyState === 'ended') continue;
      const level = this.receiverLevel(receiver);
      if (level > 0 && (!best || level > best.level)) best = { receiver, level };
    }
    if (!best) return;
    console.info('[RoomVoice] switching to live mic receiver for', ownerId);
    peer.micReceiver = best.receiver;
    peer.micStream = new MediaStream([best.receiver.track]);
    this.playAudio(peer.userId, peer.micStream);
  }

  /** `_resyncIncomingAudio`: the member's current track through a new stream. */
  resync(userId: unknown): void {
    const peer = this.peer(userId);
    const track = peer?.micStream.getAudioTracks()[0];
    if (peer && track) this.playAudio(peer.userId, new MediaStream([track]));
  }

  /** Jitter and loss from one connection's inbound audio. */
  async networkStats(userId: unknown, previous: Map<string, { lost: number; received: number }>): Promise<{ jitter: number; packetLoss: number } | null> {
    const peer = this.peer(userId);
    if (!peer) return null;
    let jitter = 0;
    let packetLoss = 0;
    try {
      const stats = await peer.connection.getStats();
      stats.forEach((report: Record<string, unknown>) => {
        if (report.type === 'inbound-rtp' && report.kind === 'audio') {
          if (typeof report.jitter === 'number') jitter = Math.round(report.jitter * 1000);
          const lost = Number(report.packetsLost) || 0;
          const received = Number(report.packetsReceived) || 0;
          const before = previous.get(this.key(userId)) ?? { lost: 0, received: 0 };
          const dl = lost - before.lost;
          const dr = received - before.received;
          packetLoss = dl + dr > 0 ? Math.round((dl / (dl + dr)) * 100) : 0;
          previous.set(this.key(userId), { lost, received });
        }
      });
      stats.forEach((report: Record<string, unknown>) => {
        if (report.type === 'remote-inbound-rtp' && report.kind === 'audio') {
          if (typeof report.jitter === 'number') jitter = Math.round(report.jitter * 1000);
          if (typeof report.fractionLost === 'number') packetLoss = Math.round(report.fractionLost * 100);
        }
      });
    } catch {
      return null;
    }
    return { jitter, packetLoss };
  }
}
