// Voice rooms: who speaks, the mic, raised hands, signalling, cameras, screen shares and the
// stream windows.
import type { AckAnswer, Code, ServerRecord } from './payload-types';

/** Server to client. */
export interface VoiceServerEvents {
  'voice-existing-users': ServerRecord<'code' | 'users' | 'micOwnerId' | 'voiceBitrate'>;
  'voice-user-joined': ServerRecord<'code' | 'user'>;
  'voice-user-left': ServerRecord<'code' | 'user'>;
  'voice-speaking-update': ServerRecord<'code' | 'userId' | 'speaking'>;
  'voice-speaking-states': ServerRecord<'code' | 'states'>;
  'mic-owner-change': ServerRecord<'code' | 'micOwnerId'>;
  'mic-owner-changed': ServerRecord<'code' | 'newOwner'>;
  'mic-ownership-released': ServerRecord<'code'>;
  'jump-state-updated': { channelCode?: unknown; code?: unknown; jumpUsers?: unknown[] } | null | undefined;
  'hand-raised': ServerRecord<'code' | 'userId'>;
  'hand-lowered': ServerRecord<'code' | 'userId'>;
  /** Room-scoped on the room's socket, page-wide on the window's. */
  'raised-hands-update': { channelCode?: unknown; code?: unknown; queue?: unknown; timestamp?: unknown } | null | undefined;
  'voice-bitrate-updated': ServerRecord<'code' | 'bitrate'>;
  'voice-offer': ServerRecord<'code' | 'from' | 'offer'>;
  'voice-answer': ServerRecord<'code' | 'from' | 'answer'>;
  'voice-ice-candidate': ServerRecord<'code' | 'from' | 'candidate'>;
  'renegotiate-audio': ServerRecord<'code' | 'targetUserId'>;
  'renegotiate-webcam': ServerRecord<'code' | 'targetUserId'>;
  'renegotiate-screen': ServerRecord<'code' | 'targetUserId'>;
  'voice-users-update': ServerRecord<'channelCode' | 'users' | 'micOwnerId' | 'raisedHandQueue' | 'timestamp'>;
  'mic-owner-update': ServerRecord<'channelCode' | 'micOwnerId'>;
  'mic-locked': unknown;
  'mic-unlocked': unknown;
  'webcam-started': ServerRecord<'code' | 'channelCode' | 'userId'>;
  'webcam-stopped': ServerRecord<'code' | 'channelCode' | 'userId'>;
  'active-webcam-users': ServerRecord<'code' | 'channelCode' | 'users'>;
  'screen-share-started': ServerRecord<'code' | 'channelCode' | 'userId' | 'username' | 'hasAudio'>;
  'screen-share-stopped': ServerRecord<'code' | 'channelCode' | 'userId'>;
  'active-screen-sharers': ServerRecord<'code' | 'channelCode' | 'sharers'>;
  /** Stream-window signalling, routed by socket id; the server names the sending user. */
  'stream-window-request': ServerRecord<'code' | 'fromSocketId' | 'fromUserId' | 'kind'>;
  'stream-window-offer': ServerRecord<'code' | 'fromSocketId' | 'fromUserId' | 'offer'>;
  'stream-window-answer': ServerRecord<'code' | 'fromSocketId' | 'answer'>;
  'stream-window-ice': ServerRecord<'code' | 'fromSocketId' | 'candidate'>;
  'stream-window-closed': ServerRecord<'code' | 'fromSocketId' | 'fromUserId'>;
  'stream-window-unavailable': ServerRecord<'code'>;
  'webcam-viewers-update': ServerRecord<'channelCode' | 'cameraUserId' | 'viewers'>;
  'stream-viewers-update': ServerRecord<'channelCode' | 'streams'>;
}

/** Client to server. */
export interface VoiceClientEvents {
  'request-voice-users': Code;
  'lower-hand': Code;
  'unraise-hand': { userId: number; code: string };
  'voice-join': Code;
  'voice-leave': { code: string; keepHand: boolean };
  'voice-peer-ready': { code: string; targetUserId: unknown };
  'voice-speaking': { code: string; speaking: boolean };
  'mic-claim-ownership': Code;
  'mic-release-ownership': Code;
  'raise-hand': Code;
  jump_activate: { channelCode: string };
  jump_deactivate: { channelCode: string };
  jump_release_mic: { channelCode: string };
  'voice-offer': { code: string; targetUserId: unknown; offer: RTCSessionDescriptionInit };
  'voice-answer': { code: string; targetUserId: unknown; answer: RTCSessionDescriptionInit };
  'voice-ice-candidate': { code: string; targetUserId: unknown; candidate: RTCIceCandidateInit };
  'webcam-started': Code;
  'webcam-stopped': Code;
  'screen-share-started': { code: string; hasAudio: boolean };
  'screen-share-stopped': Code;
  'stream-window-request': { code: string; targetUserId: number; kind: 'cam' | 'screen' };
  'stream-window-offer': { code: string; toSocketId: string; offer: RTCSessionDescriptionInit };
  'stream-window-answer': { code: string; toSocketId: string; answer: RTCSessionDescriptionInit };
  'stream-window-ice': { code: string; toSocketId: string; candidate: RTCIceCandidateInit };
  'stream-window-closed': { code: string; toSocketId: string };
  'stream-watch': { code: string; sharerId: number };
  'stream-unwatch': { code: string; sharerId: number };
  'webcam-view-start': { code: string; cameraUserId: number };
  'webcam-view-stop': { code: string; cameraUserId: number };
  performance_update: {
    channelCode: string;
    userId: unknown;
    metrics: { ping: number; jitter: number; packetLoss: number; fps: number; lastUpdated: number };
  };
}

/** The requests answered by acknowledgement. */
export interface VoiceAckAnswers {
  'mic-claim-ownership': AckAnswer;
  'raise-hand': AckAnswer;
  'lower-hand': AckAnswer;
  jump_activate: AckAnswer;
  jump_deactivate: AckAnswer;
  jump_release_mic: AckAnswer;
}
