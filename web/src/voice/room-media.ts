// A room voice's own camera and screen share: capturing them, adding their tracks to every
// connection of the room's mesh (and to connections made later), quality changes, a new shared
// screen, and the room's lists of members with a camera on or a screen shared. The stream
// windows that show them are served by `StreamServing`.
import { sameId } from '../net/records';
import type { RoomSocket } from '../net/room-socket';
import type { ClientEvents } from '../net/socket-events';
import type { StreamKind } from '../popout/stream-rules';
import type { PeerRecord, VoiceMesh } from './voice-mesh';
import {
  CAM_DEVICE_KEY, CAM_RES_KEY, camBitrate, camConstraintsFor, camResolutionOf, screenBitrate, screenCaptureOptions, screenFrameRateOf,
  screenResolutionOf, screenVideoConstraints, senderPlan, SCREEN_FPS_KEY, SCREEN_RES_KEY, type CamResolution, type TrackKind,
} from './media-rules';
import { displayCapture } from './display-capture';
import { StreamServing } from './stream-serving';
import { applyVideoBitrate, preferCheapVideoCodec } from './video-senders';

type Emitted = 'webcam-started' | 'webcam-stopped' | 'screen-share-started' | 'screen-share-stopped'
  | 'stream-window-offer' | 'stream-window-ice' | 'stream-window-closed';

export interface RoomMediaDeps {
  code(): string;
  localId(): unknown;
  inVoice(): boolean;
  mesh: VoiceMesh;
  storage: Storage | null;
  media(): MediaDevices | null;
  iceServers(): RTCIceServer[];
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  emit<E extends Emitted>(event: E, payload: ClientEvents[E]): void;
}

interface PeerSenders {
  webcam: RTCRtpSender | null;
  screen: RTCRtpSender[];
}

type StreamCallback = ((userId: unknown, stream: MediaStream | null) => void) | null;

export class RoomMedia {
  webcamStream: MediaStream | null = null;
  isWebcamActive = false;
  screenStream: MediaStream | null = null;
  isScreenSharing = false;
  screenHasAudio = false;
  _captureController: unknown = null;
  readonly webcamUsers = new Set<number>();
  readonly screenSharers = new Set<number>();
  readonly screenSharersMeta = new Map<number, string>();
  camResolution: CamResolution;
  screenResolution: number;
  screenFrameRate: number;
  onWebcamStream: StreamCallback = null;
  onScreenStream: StreamCallback = null;
  /** The room's sharers changed: its screen controls redraw. */
  onSharersChanged: (() => void) | null = null;
  readonly windows: StreamServing;
  private readonly senders = new Map<PeerRecord, PeerSenders>();

  constructor(private readonly deps: RoomMediaDeps) {
    const read = (key: string): string | null => deps.storage?.getItem(key) ?? null;
    this.camResolution = camResolutionOf(read(CAM_RES_KEY));
    this.screenResolution = screenResolutionOf(read(SCREEN_RES_KEY));
    this.screenFrameRate = screenFrameRateOf(read(SCREEN_FPS_KEY));
    this.windows = new StreamServing({
      code: deps.code,
      localId: deps.localId,
      stream: (kind) => (kind === 'cam' ? (this.isWebcamActive ? this.webcamStream : null) : (this.isScreenSharing ? this.screenStream : null)),
      bitrate: (kind) => this.bitrate(kind),
      iceServers: deps.iceServers,
      createConnection: deps.createConnection,
      emit: deps.emit,
    });
  }

  private bitrate(kind: StreamKind): number {
    return kind === 'cam' ? camBitrate(this.camResolution) : screenBitrate(this.screenResolution);
  }

  private sendersOf(peer: PeerRecord): PeerSenders {
    let entry = this.senders.get(peer);
    if (!entry) this.senders.set(peer, (entry = { webcam: null, screen: [] }));
    return entry;
  }

  private livePeers(): PeerRecord[] {
    for (const peer of [...this.senders.keys()]) if (this.deps.mesh.peer(peer.userId) !== peer) this.senders.delete(peer);
    return [...this.deps.mesh.peers.values()];
  }

  private addCamera(peer: PeerRecord): void {
    const track = this.webcamStream?.getVideoTracks()[0];
    if (!track || !this.webcamStream) return;
    this.sendersOf(peer).webcam = peer.connection.addTrack(track, this.webcamStream);
    void applyVideoBitrate(peer.connection, track, this.bitrate('cam'));
    preferCheapVideoCodec(peer.connection, track);
  }

  private addScreen(peer: PeerRecord, tracks: MediaStreamTrack[]): void {
    if (!this.screenStream) return;
    for (const track of tracks) this.sendersOf(peer).screen.push(peer.connection.addTrack(track, this.screenStream));
    const video = this.screenStream.getVideoTracks()[0];
    void applyVideoBitrate(peer.connection, video, this.bitrate('screen'));
    preferCheapVideoCodec(peer.connection, video);
  }

  /** A connection made while a stream is on carries it from the start. */
  peerCreated(peer: PeerRecord): boolean {
    let added = false;
    if (this.isWebcamActive) {
      this.addCamera(peer);
      added = true;
    }
    if (this.isScreenSharing && this.screenStream) {
      this.addScreen(peer, this.screenStream.getTracks());
      added = true;
    }
    return added;
  }

  /** A connection described: its camera and screen senders take their caps, if they could not before. */
  described(peer: PeerRecord): void {
    if (this.isWebcamActive) void applyVideoBitrate(peer.connection, this.webcamStream?.getVideoTracks()[0], this.bitrate('cam'));
    if (this.isScreenSharing) void applyVideoBitrate(peer.connection, this.screenStream?.getVideoTracks()[0], this.bitrate('screen'));
  }

  private renegotiate(peers: PeerRecord[]): Promise<void> {
    return Promise.all(peers.map((peer) => this.deps.mesh.renegotiate(peer.userId))).then(() => undefined);
  }

  private removeSenders(peer: PeerRecord, senders: RTCRtpSender[]): void {
    for (const sender of senders) {
      try {
        peer.connection.removeTrack(sender);
      } catch {
        // The connection is closed.
      }
    }
  }

  // ----- camera -----

  private async captureCamera(deviceId: string | null): Promise<MediaStream> {
    const media = this.deps.media();
    if (!media) throw new Error('No media devices');
    return media.getUserMedia({ video: camConstraintsFor(this.camResolution, deviceId), audio: false });
  }

  /** `startWebcam`, with the saved camera (falling back to the default) or the one given. */
  async startWebcam(deviceId?: string): Promise<boolean> {
    if (!this.deps.inVoice() || this.isWebcamActive) return false;
    let stream: MediaStream | null = null;
    try {
      const saved = deviceId ?? this.deps.storage?.getItem(CAM_DEVICE_KEY) ?? null;
      try {
        stream = await this.captureCamera(saved || null);
      } catch (err) {
        if (!saved || deviceId) throw err;
        console.warn('[RoomVoice] Saved camera device failed, falling back to default:', (err as Error)?.message ?? err);
        this.deps.storage?.removeItem(CAM_DEVICE_KEY);
        stream = await this.captureCamera(null);
      }
      if (!this.deps.inVoice()) throw new Error('Left voice');
      this.webcamStream = stream;
      this.isWebcamActive = true;
      stream.getVideoTracks()[0]?.addEventListener('ended', () => {
        if (this.webcamStream === stream) this.stopWebcam();
      });
      const peers = this.livePeers();
      for (const peer of peers) this.addCamera(peer);
      await this.renegotiate(peers);
      this.onWebcamStream?.(this.deps.localId(), stream);
      this.deps.emit('webcam-started', { code: this.deps.code() });
      return true;
    } catch (err) {
      console.warn('[RoomVoice] Webcam access failed:', err);
      for (const track of stream?.getTracks() ?? []) track.stop();
      if (this.webcamStream === stream) {
        this.webcamStream = null;
        this.isWebcamActive = false;
      }
      return false;
    }
  }

  /** `stopWebcam`; `silent` (leaving voice) sends nothing. */
  stopWebcam(silent = false): void {
    if (!this.webcamStream) return;
    if (!silent) this.windows.close('cam');
    const peers: PeerRecord[] = [];
    for (const peer of this.livePeers()) {
      const sender = this.senders.get(peer)?.webcam;
      if (!sender) continue;
      this.removeSenders(peer, [sender]);
      this.sendersOf(peer).webcam = null;
      peers.push(peer);
    }
    if (!silent) void this.renegotiate(peers);
    for (const track of this.webcamStream.getTracks()) track.stop();
    this.webcamStream = null;
    this.isWebcamActive = false;
    this.onWebcamStream?.(this.deps.localId(), null);
    if (!silent) this.deps.emit('webcam-stopped', { code: this.deps.code() });
  }

  /** `switchCamDevice`: stored; in voice the camera comes on with that device. */
  async switchCamDevice(deviceId: string): Promise<boolean> {
    this.deps.storage?.setItem(CAM_DEVICE_KEY, deviceId);
    if (!this.deps.inVoice()) return false;
    if (this.isWebcamActive) this.stopWebcam();
    const on = await this.startWebcam(deviceId);
    if (!on) console.warn('[RoomVoice] Failed to switch camera device:', deviceId);
    return on;
  }

  setCamResolution(res: number): void {
    this.camResolution = res === 720 ? 720 : 480;
    this.deps.storage?.setItem(CAM_RES_KEY, String(this.camResolution));
    const track = this.webcamStream?.getVideoTracks()[0];
    if (!this.isWebcamActive || !track) return;
    track.applyConstraints(camConstraintsFor(this.camResolution)).catch((err) => console.warn('[RoomVoice] camera resolution not applied:', err));
    for (const peer of this.livePeers()) void applyVideoBitrate(peer.connection, track, this.bitrate('cam'));
    this.windows.applyBitrate('cam');
  }

  // ----- screen -----

  private pickScreen(): Promise<MediaStream> {
    const Controller = (globalThis as { CaptureController?: new () => unknown }).CaptureController;
    this._captureController = Controller ? new Controller() : null;
    return displayCapture(this.deps.media(), screenCaptureOptions(this.screenResolution, this.screenFrameRate, this._captureController));
  }

  private hookScreenEnds(stream: MediaStream): void {
    stream.getVideoTracks()[0]?.addEventListener('ended', () => {
      if (this.screenStream === stream && this.isScreenSharing) this.stopScreenShare();
    });
    stream.getAudioTracks()[0]?.addEventListener('ended', () => {
      if (this.screenStream === stream) this.screenHasAudio = false;
    });
  }

  /** `shareScreen`: `picker` runs the display picker (the window chrome paints behind it). */
  async shareScreen(picker: (run: () => Promise<MediaStream>) => Promise<MediaStream> = (run) => run()): Promise<boolean> {
    if (!this.deps.inVoice() || this.isScreenSharing) return false;
    try {
      const stream = await picker(() => this.pickScreen());
      if (!this.deps.inVoice() || this.isScreenSharing) {
        for (const track of stream.getTracks()) track.stop();
        return false;
      }
      this.screenStream = stream;
      this.isScreenSharing = true;
      this.screenHasAudio = stream.getAudioTracks().length > 0;
      const peers = this.livePeers();
      for (const peer of peers) this.addScreen(peer, stream.getTracks());
      await this.renegotiate(peers);
      this.hookScreenEnds(stream);
      this.onScreenStream?.(this.deps.localId(), stream);
      this.deps.emit('screen-share-started', { code: this.deps.code(), hasAudio: this.screenHasAudio });
      return true;
    } catch (err) {
      console.warn('[RoomVoice] Screen share failed:', err);
      return false;
    }
  }

  /** `changeScreenSource`: the picker again, and the new tracks take the old ones' places. */
  async changeScreenSource(picker: (run: () => Promise<MediaStream>) => Promise<MediaStream> = (run) => run()): Promise<boolean> {
    if (!this.isScreenSharing || !this.screenStream) return false;
    const fresh = await picker(() => this.pickScreen());
    const stream = this.screenStream;
    if (!this.isScreenSharing || !stream || !fresh.getVideoTracks().length) {
      for (const track of fresh.getTracks()) track.stop();
      return false;
    }
    const old = stream.getTracks();
    for (const track of old) stream.removeTrack(track);
    for (const track of fresh.getTracks()) stream.addTrack(track);
    const newKinds = fresh.getTracks().map((t) => t.kind as TrackKind);
    const changed: PeerRecord[] = [];
    for (const peer of this.livePeers()) {
      const entry = this.sendersOf(peer);
      const kept: RTCRtpSender[] = [];
      const plan = senderPlan([...new Set(entry.screen.map((s) => (s.track?.kind ?? '') as TrackKind))], newKinds);
      for (const kind of plan.replace) {
        const [first, ...extra] = entry.screen.filter((s) => s.track?.kind === kind);
        const track = fresh.getTracks().find((t) => t.kind === kind);
        if (first && track) {
          first.replaceTrack(track).catch((err) => console.warn('[RoomVoice] replaceTrack failed:', err));
          kept.push(first);
        }
        if (extra.length) {
          this.removeSenders(peer, extra);
          changed.push(peer);
        }
      }
      const removed = entry.screen.filter((s) => !kept.includes(s));
      if (removed.length) {
        this.removeSenders(peer, removed);
        changed.push(peer);
      }
      entry.screen = kept;
      const added = fresh.getTracks().filter((t) => plan.add.includes(t.kind as TrackKind));
      if (added.length) {
        this.addScreen(peer, added);
        changed.push(peer);
      }
      void applyVideoBitrate(peer.connection, fresh.getVideoTracks()[0], this.bitrate('screen'));
    }
    await this.renegotiate([...new Set(changed)]);
    this.windows.screenChanged(stream);
    for (const track of old) track.stop();
    this.hookScreenEnds(stream);
    this.screenHasAudio = fresh.getAudioTracks().some((t) => t.readyState === 'live');
    return true;
  }

  /** `stopScreenShare`; `silent` (leaving voice) sends nothing. */
  stopScreenShare(silent = false): void {
    if (!this.screenStream && !this.isScreenSharing) return;
    if (!silent) this.windows.close('screen');
    const peers: PeerRecord[] = [];
    for (const peer of this.livePeers()) {
      const entry = this.senders.get(peer);
      if (!entry?.screen.length) continue;
      this.removeSenders(peer, entry.screen);
      entry.screen = [];
      peers.push(peer);
    }
    if (!silent) void this.renegotiate(peers);
    for (const track of this.screenStream?.getTracks() ?? []) track.stop();
    this.screenStream = null;
    this.isScreenSharing = false;
    this.screenHasAudio = false;
    this._captureController = null;
    this.onScreenStream?.(this.deps.localId(), null);
    if (!silent) this.deps.emit('screen-share-stopped', { code: this.deps.code() });
  }

  setScreenResolution(res: number): void {
    this.screenResolution = res === 0 ? 1080 : res;
    this.deps.storage?.setItem(SCREEN_RES_KEY, res === 0 ? 'source' : String(res));
    this.applyLiveQualityChange();
  }

  setScreenFrameRate(fps: number): void {
    this.screenFrameRate = fps;
    this.deps.storage?.setItem(SCREEN_FPS_KEY, String(fps));
    this.applyLiveQualityChange();
  }

  /** `_applyLiveQualityChange`: the shared screen's size, frame rate and bitrate follow the settings. */
  private applyLiveQualityChange(): void {
    const track = this.screenStream?.getVideoTracks()[0];
    if (!this.isScreenSharing || !track) return;
    track.applyConstraints(screenVideoConstraints(this.screenResolution, this.screenFrameRate)).catch((err) => console.warn('[RoomVoice] screen quality not applied:', err));
    for (const peer of this.livePeers()) void applyVideoBitrate(peer.connection, track, this.bitrate('screen'));
    this.windows.applyBitrate('screen');
  }

  /** Leaving voice: the captures stop and every stream window is closed, without the stop events. */
  leave(): void {
    this.windows.close();
    this.stopWebcam(true);
    this.stopScreenShare(true);
    this.senders.clear();
    this.webcamUsers.clear();
    this.screenSharers.clear();
    this.screenSharersMeta.clear();
  }

  /** The room's camera and screen events on its socket. */
  listen(s: RoomSocket): void {
    const me = (id: unknown): boolean => sameId(id, this.deps.localId());
    s.on('webcam-started', ({ userId }) => this.webcamUsers.add(userId));
    s.on('webcam-stopped', ({ userId }) => {
      this.webcamUsers.delete(userId);
      if (!me(userId)) this.onWebcamStream?.(userId, null);
    });
    s.on('active-webcam-users', ({ users }) => {
      for (const user of users) this.webcamUsers.add(user.id);
    });
    s.on('screen-share-started', ({ userId, username }) => {
      this.screenSharers.add(userId);
      this.screenSharersMeta.set(userId, username ?? 'Someone');
      this.onSharersChanged?.();
    });
    s.on('screen-share-stopped', ({ userId }) => {
      this.screenSharers.delete(userId);
      this.screenSharersMeta.delete(userId);
      if (!me(userId)) this.onScreenStream?.(userId, null);
      this.onSharersChanged?.();
    });
    s.on('active-screen-sharers', ({ sharers }) => {
      for (const { id, username } of sharers) {
        this.screenSharers.add(id);
        this.screenSharersMeta.set(id, username ?? 'Someone');
      }
      this.onSharersChanged?.();
    });
    // A member's connection lacks the own camera or screen: add what is missing and offer again.
    s.on('renegotiate-webcam', ({ targetUserId }) => this.resend(targetUserId, (peer) => {
      if (!this.isWebcamActive || this.senders.get(peer)?.webcam) return false;
      this.addCamera(peer);
      return true;
    }));
    s.on('renegotiate-screen', ({ targetUserId }) => this.resend(targetUserId, (peer) => {
      const stream = this.isScreenSharing ? this.screenStream : null;
      if (!stream) return false;
      const sent = new Set(this.sendersOf(peer).screen.map((sender) => sender.track));
      const missing = stream.getTracks().filter((track) => !sent.has(track));
      if (!missing.length) return false;
      this.addScreen(peer, missing);
      return true;
    }));
    this.windows.listen(s);
  }

  private resend(target: number, add: (peer: PeerRecord) => boolean): void {
    if (!this.deps.inVoice()) return;
    const peer = this.livePeers().find((p) => sameId(p.userId, target));
    if (peer && add(peer)) void this.deps.mesh.renegotiate(peer.userId);
  }
}
