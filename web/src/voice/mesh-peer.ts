// The record of one connection of the room's mesh and what the mesh needs of its session; shared
// by the mesh's negotiation, its playback and its recovery.
import type { Clock, TimerHandle } from '../util/clock';
import type { MicPipeline } from './mic-pipeline';

export type UserId = number | string;

export interface PeerRecord {
  userId: UserId;
  connection: RTCPeerConnection;
  micStream: MediaStream;
  micReceiver: RTCRtpReceiver | null;
  micStreamId: string | null;
  /** Remote streams that carry the member's screen; their audio is the screen's, never the microphone. */
  screenStreamIds: Set<string>;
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

export type Signal = 'voice-offer' | 'voice-answer' | 'voice-ice-candidate';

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
  /** The room's state lets this member be heard (they hold the microphone). */
  audible(userId: unknown): boolean;
  audioBitrate(): number;
  /** This member holds the microphone: its microphone senders send only then (a closed one is only silence). */
  sending(): boolean;
  send(event: Signal, payload: { targetUserId: UserId; offer?: RTCSessionDescriptionInit; answer?: RTCSessionDescriptionInit; candidate?: RTCIceCandidateInit }): void;
  talking(userId: UserId, talking: boolean): void;
  /** The member shares a screen (the room's sharer list). */
  sharesScreen(userId: unknown): boolean;
  /** A new connection, before its first offer or answer: answers whether it added tracks. */
  peerCreated?(peer: PeerRecord): boolean;
  /** The connection's local description was set: senders added since have encodings to set now. */
  described?(peer: PeerRecord): void;
}

export const peerKey = (userId: unknown): string => String(userId);
