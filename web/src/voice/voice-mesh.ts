// The room's WebRTC mesh: one connection to every other member in voice, signalled through the
// room's socket. Crossing offers are settled by fixed roles (the lower user id is polite and
// yields), offers are answered only from members in the room's voice, and every connection
// carries the gated microphone from its creation, so handing the microphone over needs no
// renegotiation; its senders send only while this member holds the microphone, since a closed one
// would cost every member an encoder and a decoder per connection for silence. Playing what
// arrives and keeping connections alive are their own parts.
import { sameId } from '../net/records';
import { atMost } from '../util/clock';
import { isPolite, micSenderParameters, OFFER_TURN_MAX_MS, sdpSessionId, withOpusDtx } from './voice-rules';
import { peerKey, type MeshDeps, type PeerRecord, type UserId } from './mesh-peer';
import { MeshPlayback } from './mesh-playback';
import { MeshRecovery } from './mesh-recovery';

export type { MeshDeps, PeerRecord, UserId } from './mesh-peer';

/** Connection states after which nothing is left to wait for. */
const SETTLED_STATES: ReadonlySet<string> = new Set(['connected', 'failed', 'closed']);

/** Whether an encoding already sends as wanted and under the wanted cap. */
function sameEncoding(current: RTCRtpEncodingParameters, wanted: RTCRtpEncodingParameters): boolean {
  return current.active === wanted.active && current.maxBitrate === wanted.maxBitrate;
}

/** The owner's pauses and self-mute are silence too; asking for DTX keeps them cheap. */
function quietWhenSilent(description: RTCSessionDescriptionInit): RTCSessionDescriptionInit {
  return description.sdp ? { type: description.type, sdp: withOpusDtx(description.sdp) } : description;
}

export class VoiceMesh {
  readonly peers = new Map<string, PeerRecord>();
  readonly playback: MeshPlayback;
  readonly recovery: MeshRecovery;
  /** Settles when the offer being answered is done: the next waits for it. */
  private answering: Promise<void> = Promise.resolve();
  /** Whoever waits for a connection to settle (`settled`), by connection. */
  private readonly settleWaiters = new Map<PeerRecord, Set<() => void>>();

  constructor(private readonly deps: MeshDeps) {
    this.playback = new MeshPlayback(deps, this.peers);
    this.recovery = new MeshRecovery(deps, this);
  }

  private key(userId: unknown): string {
    return peerKey(userId);
  }

  peer(userId: unknown): PeerRecord | undefined {
    return this.peers.get(this.key(userId));
  }

  /** `_createPeer`: replaces any earlier connection to the member. */
  createPeer(userId: UserId, isOfferer: boolean): PeerRecord {
    const peer = this.newPeer(userId, isOfferer);
    if (isOfferer) void this.offer(peer, false);
    return peer;
  }

  /** `_createPeer` as the offerer; settles once its offer has gone out, or failed. */
  offerTo(userId: UserId): Promise<void> {
    return this.offer(this.newPeer(userId, true), false);
  }

  private newPeer(userId: UserId, isOfferer: boolean): PeerRecord {
    this.removePeer(userId, false);
    const { deps } = this;
    const connection = deps.createConnection({ iceServers: deps.iceServers(), iceTransportPolicy: 'all' });
    const peer: PeerRecord = {
      userId, connection, micStream: new MediaStream(), micReceiver: null, micStreamId: null, screenStreamIds: new Set(), remoteSess: null,
      pendingIceCandidates: [], polite: isPolite(deps.localId(), userId), makingOffer: false, settingAnswer: false, ignoreOffer: false,
      offerAgain: false, restarts: 0, disconnectTimer: null, logged: false, element: null, lastElementTime: -1,
      lastReslot: Number.NEGATIVE_INFINITY, unmuteTimer: null,
    };
    this.peers.set(this.key(userId), peer);
    const track = deps.mic.outboundTrack(deps.ctxHealthy());
    if (track && deps.mic.localStream) {
      connection.addTrack(track, deps.mic.localStream);
      void this.applyMicParameters(connection);
    }
    connection.ontrack = (event) => this.playback.onTrack(peer, event);
    connection.onicecandidate = (event) => {
      if (event.candidate && this.peer(userId) === peer) deps.send('voice-ice-candidate', { targetUserId: userId, candidate: event.candidate.toJSON() });
    };
    connection.onconnectionstatechange = () => {
      if (SETTLED_STATES.has(connection.connectionState)) this.wake(peer);
      this.recovery.onState(peer);
    };
    // Tracks added to an answering connection need an offer of their own once it is stable.
    if (deps.peerCreated?.(peer) && !isOfferer) peer.offerAgain = true;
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
    this.wake(peer);
    this.playback.stopAnalyser(userId);
    if (removeElement) {
      peer.element?.remove();
      this.deps.doc.getElementById(this.playback.elementId(userId))?.remove();
    }
  }

  /**
   * Settles once the connection to the member is up or has failed, is closed or replaced, or
   * after `maxMs`, whichever comes first; at once when there is none.
   */
  settled(userId: unknown, maxMs: number): Promise<void> {
    const peer = this.peer(userId);
    if (!peer || SETTLED_STATES.has(peer.connection.connectionState)) return Promise.resolve();
    const { clock } = this.deps;
    const waiters = this.settleWaiters.get(peer) ?? new Set<() => void>();
    this.settleWaiters.set(peer, waiters);
    return new Promise((resolve) => {
      const done = (): void => {
        clock.clearTimeout(timer);
        waiters.delete(done);
        resolve();
      };
      const timer = clock.setTimeout(done, maxMs);
      waiters.add(done);
    });
  }

  /** Lets every `settled` waiter of a connection go. */
  private wake(peer: PeerRecord): void {
    const waiters = this.settleWaiters.get(peer);
    this.settleWaiters.delete(peer);
    for (const done of waiters ?? []) done();
  }

  removeAll(): void {
    for (const peer of [...this.peers.values()]) this.removePeer(peer.userId);
  }


  /** Creates and sends an offer; `restart` asks for new ICE credentials. */
  async offer(peer: PeerRecord, restart: boolean): Promise<void> {
    const { connection } = peer;
    try {
      peer.makingOffer = true;
      const offer = await connection.createOffer(restart ? { iceRestart: true } : {});
      if (connection.signalingState !== 'stable' && !restart) return;
      await connection.setLocalDescription(quietWhenSilent(offer));
      if (this.peer(peer.userId) !== peer || !connection.localDescription) return;
      this.described(peer);
      this.deps.send('voice-offer', { targetUserId: peer.userId, offer: { type: connection.localDescription.type, sdp: connection.localDescription.sdp } });
    } catch (err) {
      if (restart) throw err;
      console.warn('[RoomVoice] Error creating voice offer:', err);
    } finally {
      peer.makingOffer = false;
    }
  }

  /**
   * After each local description: some engines give a new sender no encodings before it, and
   * refuse their parameters; a rollback puts back older ones. Both are set again here.
   */
  private described(peer: PeerRecord): void {
    void this.applyMicParameters(peer.connection);
    this.deps.described?.(peer);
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

  /**
   * The connection is made (or replaced) as the offer arrives, so the sender's candidates that
   * follow it are kept; the offers are then answered one at a time: made together they advance in
   * step and every answer waits for the last of them, while in turn the first answer goes out at
   * once. A turn that hangs holds the next one back for a second at most.
   */
  handleOffer(from: UserId, offer: RTCSessionDescriptionInit): Promise<void> {
    if (!this.deps.inVoice(from) || sameId(from, this.deps.localId())) {
      console.warn('[RoomVoice] offer from a member not in voice ignored:', from);
      return Promise.resolve();
    }
    const session = sdpSessionId(offer.sdp);
    const current = this.peer(from);
    const fresh = !current || (current.remoteSess !== null && session !== null && session !== current.remoteSess);
    const peer = fresh ? this.createPeer(from, false) : current;
    peer.remoteSess = session;
    const previous = this.answering;
    const turn = previous.then(() => this.answerOffer(peer, offer));
    this.answering = previous.then(() => atMost(this.deps.clock, turn, OFFER_TURN_MAX_MS));
    return turn;
  }

  private async answerOffer(peer: PeerRecord, offer: RTCSessionDescriptionInit): Promise<void> {
    // A newer connection from the sender, or its leaving, made this offer stale while it waited.
    if (this.peer(peer.userId) !== peer) return;
    const { connection } = peer;
    const ready = !peer.makingOffer && (connection.signalingState === 'stable' || peer.settingAnswer);
    const collision = !ready;
    peer.ignoreOffer = !peer.polite && collision;
    if (peer.ignoreOffer) return;
    try {
      if (collision) {
        peer.offerAgain = true;
        // Nothing to roll back when our offer already settled.
        await connection.setLocalDescription({ type: 'rollback' }).catch(() => undefined);
      }
      await connection.setRemoteDescription(offer);
      const answer = await connection.createAnswer();
      await connection.setLocalDescription(quietWhenSilent(answer));
      if (this.peer(peer.userId) !== peer || !connection.localDescription) return;
      this.described(peer);
      this.deps.send('voice-answer', { targetUserId: peer.userId, answer: { type: connection.localDescription.type, sdp: connection.localDescription.sdp } });
      // The answer needs none of the sender's candidates: it goes out first, they are added after.
      await this.flushCandidates(peer);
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
      // A stale candidate is refused; the connection state reports real failures.
      await peer.connection.addIceCandidate(candidate).catch(() => undefined);
    }
  }

  /** A change that yielded to the other side's offer goes out once the connection is stable. */
  private offerAgainIfWanted(peer: PeerRecord): void {
    if (!peer.offerAgain || peer.connection.signalingState !== 'stable') return;
    peer.offerAgain = false;
    void this.renegotiate(peer.userId);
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
      void this.applyMicParameters(peer.connection);
      void this.renegotiate(userId);
      return;
    }
    for (const sender of senders) if (sender.track !== track) sender.replaceTrack(track).catch((err) => console.warn('[RoomVoice] track not replaced:', err));
  }

  ensureMicSenders(): void {
    for (const peer of [...this.peers.values()]) this.ensureMicSenderFor(peer.userId);
  }

  /**
   * The room's bitrate cap on every microphone sender of the connection, whichever track it
   * carries, and whether it sends. Both are set together each time, so whichever change is applied
   * last leaves the current state.
   */
  async applyMicParameters(connection: RTCPeerConnection): Promise<void> {
    const kbps = this.deps.audioBitrate();
    const sending = this.deps.sending();
    for (const sender of this.micSenders(connection)) {
      const current = sender.getParameters();
      // No encodings yet: set once the connection is described.
      if (!current.encodings?.length) continue;
      const wanted = micSenderParameters(current, kbps, sending);
      if (sameEncoding(current.encodings[0]!, wanted.encodings[0]!)) continue;
      try {
        await sender.setParameters(wanted);
      } catch (err) {
        console.warn('[RoomVoice] microphone sender parameters not applied:', err);
      }
    }
  }

  /** After the bitrate or the microphone's holder changed. */
  applyMicParametersAll(): void {
    for (const peer of this.peers.values()) void this.applyMicParameters(peer.connection);
  }
}
