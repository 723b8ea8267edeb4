// Playing the mesh's incoming microphones: one audio element per member who may be heard or
// sends sound (Web Audio only measures), the talk meters, and the health checks that resume,
// replace or re-slot a stalled element and fall back to another live receiver when the owner's
// reads silence.
import type { TimerHandle } from '../util/clock';
import { binLevel, rxLevel, sectionsByMid, TalkDetector } from './voice-rules';
import { peerKey, type MeshDeps, type PeerRecord, type UserId } from './mesh-peer';

const REMOTE_TALK_MS = 100;
const REMOTE_TALK_THRESHOLD = 12;
const TALK_RELEASE_MS = 300;
const UNMUTE_REBUILD_MS = 150;
const RESLOT_GAP_MS = 6000;

interface Analysis {
  analyser: AnalyserNode;
  bins: Uint8Array<ArrayBuffer>;
  source: MediaStreamAudioSourceNode;
  interval: TimerHandle;
  talk: TalkDetector;
}

const isDisplaySurface = (track: MediaStreamTrack): boolean => Boolean((track.getSettings?.() as { displaySurface?: string } | undefined)?.displaySurface);

const sinkOf = (el: HTMLMediaElement): { setSinkId?: (id: string) => Promise<void> } => el as unknown as { setSinkId?: (id: string) => Promise<void> };

export class MeshPlayback {
  private readonly analysers = new Map<string, Analysis>();

  constructor(private readonly deps: MeshDeps, private readonly peers: ReadonlyMap<string, PeerRecord>) {}

  private key(userId: unknown): string {
    return peerKey(userId);
  }

  private peer(userId: unknown): PeerRecord | undefined {
    return this.peers.get(this.key(userId));
  }

  onTrack(peer: PeerRecord, event: RTCTrackEvent): void {
    const { track } = event;
    const stream = event.streams[0];
    if (track.kind === 'video') {
      // Only a screen's video is told apart here: its stream's audio is the screen's too.
      if (stream && (isDisplaySurface(track) || this.deps.sharesScreen(peer.userId))) peer.screenStreamIds.add(stream.id);
      return;
    }
    if (track.kind !== 'audio') return;
    if (this.isScreenAudio(peer, stream)) {
      // Screen sound plays only in a stream window its viewer opened.
      if (stream) peer.screenStreamIds.add(stream.id);
      return;
    }
    peer.micStreamId = stream?.id ?? peer.micStreamId;
    peer.micStream = new MediaStream([track]);
    peer.micReceiver = event.receiver;
    // A member who may not be heard and sends nothing gets its element once it does (below) or
    // takes the microphone: in a full room the others' silent tracks would cost every page an
    // element, a decoder's output and a meter each, while joining and after.
    if (this.deps.audible(peer.userId) || !track.muted) this.playAudio(peer.userId, peer.micStream);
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

  /**
   * Screen audio: its stream is a known screen stream or also carries video, or it is another
   * stream than the microphone's while the member shares a screen.
   */
  private screenStream(peer: PeerRecord, streamId: string, hasVideo: boolean): boolean {
    if (peer.screenStreamIds.has(streamId) || hasVideo) return true;
    return peer.micStreamId !== null && streamId !== peer.micStreamId && this.deps.sharesScreen(peer.userId);
  }

  private isScreenAudio(peer: PeerRecord, stream: MediaStream | undefined): boolean {
    return stream !== undefined && this.screenStream(peer, stream.id, stream.getVideoTracks().length > 0);
  }

  /** A receiver whose track came on a screen stream of the member, read from the offer's sections. */
  private isScreenReceiver(peer: PeerRecord, receiver: RTCRtpReceiver): boolean {
    const mid = peer.connection.getTransceivers().find((t) => t.receiver === receiver)?.mid;
    if (mid === null || mid === undefined) return false;
    const sections = sectionsByMid(peer.connection.remoteDescription?.sdp ?? '');
    const withVideo = new Set([...sections.values()].filter((s) => s.kind === 'video').flatMap((s) => s.streams));
    return (sections.get(mid)?.streams ?? []).some((id) => this.screenStream(peer, id, withVideo.has(id)));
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
      if (sink) sinkOf(el).setSinkId?.(sink).catch((err) => console.warn('[RoomVoice] setSinkId failed:', err));
    }
    el.srcObject = stream;
    if (peer) {
      peer.element = el;
      peer.lastElementTime = -1;
    }
    this.applyVolume(el, userId);
    this.stopAnalyser(userId);
    const ctx = this.deps.ensureCtx();
    if (ctx) this.startAnalyser(userId, ctx, stream);
    // play() is refused before a gesture; ensurePlayback() tries again.
    el.play().catch(() => undefined);
  }

  /** The room's volume; a member who may not be heard now stays muted, whatever they send. */
  applyVolume(el: HTMLMediaElement, userId: unknown): void {
    el.volume = Math.min(1, Math.max(0, this.deps.masterVolume()));
    el.muted = !this.deps.audible(userId);
  }

  applyVolumeAll(): void {
    for (const peer of this.peers.values()) if (peer.element) this.applyVolume(peer.element, peer.userId);
  }

  /** After the microphone changed hands: a member now heard whose track had no element gets one. */
  playHeard(): void {
    for (const peer of this.peers.values()) {
      if (peer.element || !this.deps.audible(peer.userId)) continue;
      if (peer.micStream.getAudioTracks().some((t) => t.readyState === 'live')) this.playAudio(peer.userId, peer.micStream);
    }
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

  /** Playback health: resume elements, replace dead tracks, re-slot stalled elements. */
  ensurePlayback(): void {
    for (const peer of this.peers.values()) {
      const el = peer.element;
      if (!el) continue;
      // Refused before a gesture; the next call tries again.
      if (el.paused) el.play().catch(() => undefined);
      this.applyVolume(el, peer.userId);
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
      if (this.isScreenReceiver(peer, receiver)) continue;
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
}
