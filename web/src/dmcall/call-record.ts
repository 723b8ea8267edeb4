// The call record, the page's options of the engine, and the part of the engine its helpers
// (connection, media, view, dock) work through.
import type { Clock, TimerHandle } from '../util/clock';
import type { CallCommand, CallRole, CallSnapshot, CallState, CallStats } from './call-rules';
import type { SessionSocketPort } from '../net/socket-port';

export type EngineMode = 'host' | 'relay' | 'local';

export interface Avatar {
  url: string | null;
  color: string | null;
}

/** What the page gives the engine. */
export interface DmCallOptions {
  mode: string;
  hostEl?: HTMLElement | null;
  getSelfId(): number;
  getSelfName(): string;
  getSelfAvatar(): Avatar | null;
  getModalEl(code: string): HTMLElement | null;
  getPartnerName(code: string): string;
  getPartnerAvatar(code: string): Avatar | null;
  /** The partner's user id as the page knows it, else null. */
  getPartnerId(code: string): string | null;
  resolveAvatarUrl(url: string): string;
  isAdmin(): boolean;
  callLockReason(code: string): string;
  canCall(): boolean;
  fetchIceServers?(): Promise<RTCIceServer[] | null>;
  notify(): boolean;
  openCallWindow?(code: string, opts: OpenCallOptions): void;
  focusCallWindow?(code: string): void;
  sendCommand?(code: string, cmd: CallCommand): void;
  publish?: ((code: string, snap: CallSnapshot | null) => void) | null;
  closeWindow?(): void;
  minimizeWindow?(): void;
  focusWindow?(): void;
  setPinned?(on: boolean): void;
  toggleFullscreen?(): void;
  onIncoming?(code: string, peerName: string): void;
  confirm?(text: string): Promise<boolean>;
  toast?(text: string, kind: string): void;
  note?(code: string, text: string): void;
  /** Injected for tests; the page's own otherwise. */
  clock?: Clock;
  doc?: Document;
  storage?: Storage | null;
  media?(): MediaDevices | null;
  createConnection?(config: RTCConfiguration): RTCPeerConnection;
  createAudioContext?(): AudioContext | null;
  random?(): number;
  /** Where the blur library and model are served. */
  blurAssets?: { module: string; wasm: string; model: string } | null;
}

export interface OpenCallOptions {
  start?: boolean;
  incoming?: boolean;
  userId?: string;
  name?: string;
  avatar?: string;
}

/** The page's socket port as the engine uses it: its signals, its drops and returns, its id. */
export type CallSocket = SessionSocketPort;

export interface CallRecord {
  code: string;
  role: CallRole;
  id: string;
  state: CallState;
  peerSid: string | null;
  /** The partner's user id, from the ring or the accept. */
  peerUserId: string | null;
  peerName: string;
  peerAvatar: string | null;
  pc: RTCPeerConnection | null;
  pendingIce: RTCIceCandidateInit[];
  aTx: RTCRtpTransceiver | null;
  vTx: RTCRtpTransceiver | null;
  chain: Promise<void>;
  audioTrack: MediaStreamTrack | null;
  videoTrack: MediaStreamTrack | null;
  outTrack: MediaStreamTrack | null;
  localStream: MediaStream | null;
  micOn: boolean;
  camOn: boolean;
  micWant: boolean;
  camWant: boolean;
  micBusy: boolean;
  camBusy: boolean;
  testPattern: boolean;
  micSimulated: boolean;
  camIssue: string;
  camFirst: boolean;
  camRetries: number;
  fx: { stop(): void; output: MediaStreamTrack; waiting(): boolean; failed(): boolean } | null;
  fxMode: 'native' | 'ai' | null;
  remoteAudio: MediaStream;
  remoteVideo: MediaStream;
  remoteMic: boolean;
  remoteCam: boolean;
  reconnecting: boolean;
  sigLost: boolean;
  peerGone: boolean;
  restarts: number;
  timers: Map<string, TimerHandle>;
  meterTick: number;
  startedAt: number;
  quality: number;
  stats: CallStats | null;
  playNagged: boolean;
}

/** The timers a call may hold; ending the call clears them all. */
export type CallTimer = 'ring' | 'tick' | 'drop' | 'restart' | 'sig' | 'gone' | 'meter' | 'camStall' | 'camRetry' | 'camCheck' | 'micReopen';

export function newCall(code: string, role: CallRole, id: string, state: CallState, peerName: string): CallRecord {
  return {
    code, role, id, state, peerSid: null, peerUserId: null, peerName, peerAvatar: null,
    pc: null, pendingIce: [], aTx: null, vTx: null, chain: Promise.resolve(),
    audioTrack: null, videoTrack: null, outTrack: null, localStream: null,
    micOn: false, camOn: false, micWant: false, camWant: false, micBusy: false, camBusy: false,
    testPattern: false, micSimulated: false, camIssue: '', camFirst: true, camRetries: 0, fx: null, fxMode: null,
    remoteAudio: new MediaStream(), remoteVideo: new MediaStream(), remoteMic: true, remoteCam: true,
    reconnecting: false, sigLost: false, peerGone: false, restarts: 0, timers: new Map(),
    meterTick: 0, startedAt: 0, quality: 0, stats: null, playNagged: false,
  };
}

export const isShaky = (call: CallRecord): boolean => call.reconnecting || call.sigLost || call.peerGone;

/** What the helpers of the engine reach of it. */
export interface EngineCore {
  readonly opts: DmCallOptions;
  readonly mode: EngineMode;
  readonly clock: Clock;
  readonly doc: Document;
  readonly storage: Storage | null;
  call: CallRecord | null;
  socket: CallSocket | null;
  readonly fxState: { blur: boolean; mirror: boolean };
  log(message: string): void;
  render(): void;
  note(code: string, text: string): void;
  /** Ends `call` when it is still the current one. */
  endCall(call: CallRecord, text: string): void;
  setTimer(call: CallRecord, name: CallTimer, ms: number, fn: () => void): void;
  clearTimer(call: CallRecord, name: CallTimer): void;
  media(): MediaDevices | null;
  audioContext(): AudioContext | null;
}
