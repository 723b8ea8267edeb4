// The sharer's side of the stream windows: one connection per window, keyed by its socket id,
// carrying the own camera or screen while that stream is on. Whoever the server forwards is
// served, in the room's voice or not: a member without a microphone watches too.
import type { RoomSocket } from '../net/room-socket';
import type { ClientEvents } from '../net/socket-events';
import type { StreamKind } from '../popout/stream-rules';
import { senderPlan, type TrackKind } from './media-rules';
import { applyVideoBitrate, preferCheapVideoCodec } from './video-senders';

interface WindowPeer {
  connection: RTCPeerConnection;
  kind: StreamKind;
}

export interface ServingDeps {
  code(): string;
  localId(): unknown;
  /** The stream while it is on. */
  stream(kind: StreamKind): MediaStream | null;
  bitrate(kind: StreamKind): number;
  iceServers(): RTCIceServer[];
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  emit<E extends 'stream-window-offer' | 'stream-window-ice' | 'stream-window-closed'>(event: E, payload: ClientEvents[E]): void;
}

export class StreamServing {
  readonly peers = new Map<string, WindowPeer>();

  constructor(private readonly deps: ServingDeps) {}

  listen(s: RoomSocket): void {
    s.on('stream-window-request', ({ fromSocketId, kind }) => void this.serve(fromSocketId, kind));
    s.on('stream-window-answer', ({ fromSocketId, answer }) => {
      this.peers.get(fromSocketId)?.connection.setRemoteDescription(answer).catch((err) => console.warn('[RoomVoice] stream window answer refused:', err));
    });
    s.on('stream-window-ice', ({ fromSocketId, candidate }) => {
      // A late candidate for a closed peer is refused; nothing to do.
      this.peers.get(fromSocketId)?.connection.addIceCandidate(candidate).catch(() => undefined);
    });
  }

  /** `_handleStreamWindowRequest`. */
  async serve(socketId: string, kind: StreamKind): Promise<void> {
    const { deps } = this;
    const stream = deps.stream(kind);
    this.forget(socketId);
    if (!stream) {
      // The stream stopped before the request came: the window ends instead of waiting for an offer.
      deps.emit('stream-window-closed', { code: deps.code(), toSocketId: socketId });
      return;
    }
    const connection = deps.createConnection({ iceServers: deps.iceServers() });
    const peer: WindowPeer = { connection, kind };
    for (const track of stream.getTracks()) connection.addTrack(track, stream);
    const video = stream.getVideoTracks()[0];
    preferCheapVideoCodec(connection, video);
    connection.onicecandidate = (event) => {
      if (event.candidate && this.peers.get(socketId) === peer) deps.emit('stream-window-ice', { code: deps.code(), toSocketId: socketId, candidate: event.candidate.toJSON() });
    };
    connection.onconnectionstatechange = () => {
      const state = connection.connectionState;
      if ((state === 'closed' || state === 'failed') && this.peers.get(socketId) === peer) this.peers.delete(socketId);
    };
    this.peers.set(socketId, peer);
    try {
      const offer = await connection.createOffer();
      await connection.setLocalDescription(offer);
      await applyVideoBitrate(connection, video, deps.bitrate(kind));
      if (this.peers.get(socketId) !== peer || !connection.localDescription) return;
      const { type, sdp } = connection.localDescription;
      deps.emit('stream-window-offer', { code: deps.code(), toSocketId: socketId, offer: { type, sdp } });
    } catch (err) {
      console.warn('[RoomVoice] stream-window offer failed:', err);
      this.forget(socketId);
    }
  }

  private forget(socketId: string): void {
    const peer = this.peers.get(socketId);
    if (!peer) return;
    this.peers.delete(socketId);
    peer.connection.onicecandidate = null;
    peer.connection.onconnectionstatechange = null;
    peer.connection.close();
  }

  /** `_closeStreamWindowPeers`: every window of the kind (all without one) is told and dropped. */
  close(kind?: StreamKind): void {
    for (const [socketId, peer] of [...this.peers]) {
      if (kind && peer.kind !== kind) continue;
      this.forget(socketId);
      this.deps.emit('stream-window-closed', { code: this.deps.code(), toSocketId: socketId });
    }
  }

  /** The bitrate of every window of a kind, after a quality change. */
  applyBitrate(kind: StreamKind): void {
    const track = this.deps.stream(kind)?.getVideoTracks()[0];
    for (const peer of this.peers.values()) if (peer.kind === kind) void applyVideoBitrate(peer.connection, track, this.deps.bitrate(kind));
  }

  /**
   * The shared screen changed: windows whose senders carry the new capture's kinds get the new
   * tracks; the others are offered afresh as if they had just asked.
   */
  screenChanged(stream: MediaStream): void {
    const newKinds = stream.getTracks().map((t) => t.kind as TrackKind);
    for (const [socketId, peer] of [...this.peers]) {
      if (peer.kind !== 'screen') continue;
      const senders = peer.connection.getSenders().filter((s) => s.track);
      const plan = senderPlan(senders.map((s) => s.track!.kind as TrackKind), newKinds);
      if (plan.add.length || plan.remove.length) {
        void this.serve(socketId, 'screen');
        continue;
      }
      for (const sender of senders) {
        const track = stream.getTracks().find((t) => t.kind === sender.track!.kind);
        if (track) sender.replaceTrack(track).catch((err) => console.warn('[RoomVoice] stream window track not replaced:', err));
      }
    }
  }
}
