// The microphone requests of a room's voice: claiming and releasing the microphone (LOCK),
// raised hands and snatch, each sent optimistically and rolled back when the server refuses,
// and the server's owner, hand and snatch events that settle them.
import { sameId } from '../net/records';
import type { RoomSocket } from '../net/room-socket';
import type { AckAnswer, AckEvent, ClientEvents } from '../net/socket-events';
import type { MicPipeline } from './mic-pipeline';
import type { VoiceMesh } from './voice-mesh';
import { ownerIdOf, type HandEntry } from './voice-rules';

const idKey = (id: unknown): string => String(id);

/** The session state the requests read and settle. */
export interface MicHost {
  readonly code: string;
  readonly inVoice: boolean;
  readonly localUserId: unknown;
  readonly isMuted: boolean;
  /** Set directly where the server's word needs no redraw; `setMicOwnerId` tells the panel. */
  micOwnerId: number | null;
  isMicActive: boolean;
  isHandRaised: boolean;
  raisedHands: Set<string>;
  raisedHandQueue: HandEntry[];
  jumpUsers: Set<number>;
  readonly mic: MicPipeline;
  readonly mesh: VoiceMesh;
  setMicOwnerId(id: number | null): void;
  isMicOwner(): boolean;
  ensureCtx(): void;
  emit<E extends keyof ClientEvents>(event: E, payload: ClientEvents[E]): void;
  request<E extends AckEvent>(event: E, payload: ClientEvents[E]): Promise<AckAnswer>;
  scheduleAudioEnsure(): void;
}

export class MicRequests {
  constructor(private readonly host: MicHost) {}

  micShouldBeOpen(): boolean {
    const h = this.host;
    return h.isMicActive && !h.isMuted && h.isMicOwner();
  }

  applyMicActiveState(): void {
    const h = this.host;
    h.mic.applyGate(this.micShouldBeOpen());
    h.mesh.replaceAudioTrackForAll();
    if (!h.isMicOwner() && h.isMicActive) {
      h.isMicActive = false;
      h.emit('voice-speaking', { code: h.code, speaking: false });
    }
  }

  claimMicOwnership(): boolean {
    const h = this.host;
    const previous = h.micOwnerId;
    h.setMicOwnerId(ownerIdOf(h.localUserId));
    h.isMicActive = true;
    this.applyMicActiveState();
    h.ensureCtx();
    h.mesh.ensureMicSenders();
    void h.request('mic-claim-ownership', { code: h.code }).then((answer) => {
      if (answer.ok === false || answer.success === false) this.rollbackMicClaim(previous);
    });
    return true;
  }

  rollbackMicClaim(owner: number | null): void {
    const h = this.host;
    h.setMicOwnerId(owner);
    if (!h.isMicOwner() && h.isMicActive) {
      h.isMicActive = false;
      this.applyMicActiveState();
    }
  }

  releaseMicOwnership(): boolean {
    const h = this.host;
    h.setMicOwnerId(null);
    h.isMicActive = false;
    this.applyMicActiveState();
    h.emit('mic-release-ownership', { code: h.code });
    return true;
  }

  private closeActiveMic(): void {
    const h = this.host;
    if (!h.isMicActive) return;
    h.isMicActive = false;
    this.applyMicActiveState();
    h.emit('voice-speaking', { code: h.code, speaking: false });
  }

  raiseHand(): boolean {
    const h = this.host;
    if (h.isHandRaised) return false;
    const me = idKey(h.localUserId);
    h.isHandRaised = true;
    h.raisedHands.add(me);
    void h.request('raise-hand', { code: h.code }).then((answer) => {
      if (answer.ok !== false && answer.success !== false) return;
      h.isHandRaised = false;
      h.raisedHands.delete(me);
    });
    return true;
  }

  lowerHand(): boolean {
    const h = this.host;
    if (!h.isHandRaised) return false;
    const me = idKey(h.localUserId);
    h.isHandRaised = false;
    h.raisedHands.delete(me);
    void h.request('lower-hand', { code: h.code }).then((answer) => {
      if (answer.ok !== false && answer.success !== false) return;
      h.isHandRaised = true;
      h.raisedHands.add(me);
    });
    return true;
  }

  /** The snatch requests: settled by the acknowledgement, or refused after 8 s without one. */
  private async snatchRequest(event: 'jump_activate' | 'jump_deactivate' | 'jump_release_mic', fallback: string, undo: () => void): Promise<AckAnswer> {
    const h = this.host;
    if (!h.inVoice) {
      undo();
      throw new Error('Not in voice');
    }
    const answer = await h.request(event, { channelCode: h.code });
    if (answer.ok) return answer;
    undo();
    throw new Error(typeof answer.error === 'string' && answer.error ? answer.error : fallback);
  }

  jumpActivate(): Promise<AckAnswer> {
    const h = this.host;
    const me = Number(h.localUserId);
    h.jumpUsers.add(me);
    return this.snatchRequest('jump_activate', 'Jump activation failed', () => h.jumpUsers.delete(me));
  }

  jumpDeactivate(): Promise<AckAnswer> {
    const h = this.host;
    const me = Number(h.localUserId);
    h.jumpUsers.delete(me);
    return this.snatchRequest('jump_deactivate', 'Jump deactivation failed', () => {
      if (h.inVoice) h.jumpUsers.add(me);
    });
  }

  jumpReleaseMic(): Promise<AckAnswer> {
    const h = this.host;
    h.jumpUsers.delete(Number(h.localUserId));
    h.micOwnerId = null;
    this.closeActiveMic();
    return this.snatchRequest('jump_release_mic', 'Jump mic release failed', () => undefined);
  }

  /** The server's owner, hand and snatch events on the room's socket. */
  listen(s: RoomSocket): void {
    const h = this.host;
    s.on('mic-owner-change', (data) => this.onOwnerChange(ownerIdOf(data?.micOwnerId)));
    s.on('mic-owner-changed', (data) => this.onOwnerChanged(ownerIdOf(data?.newOwner)));
    s.on('mic-ownership-released', () => {
      h.micOwnerId = null;
      this.closeActiveMic();
    });
    s.on('jump-state-updated', (data) => {
      const wasArmed = h.jumpUsers.has(Number(h.localUserId));
      const me = Number(h.localUserId);
      const ids = Array.isArray(data?.jumpUsers) ? data.jumpUsers.map(Number).filter((id) => Number.isFinite(id) && id !== me) : [];
      h.jumpUsers = new Set(ids);
      if (wasArmed) h.jumpUsers.add(me);
    });
    s.on('hand-raised', (data) => {
      if (sameId(data?.userId, h.localUserId)) h.isHandRaised = true;
    });
    s.on('hand-lowered', (data) => {
      if (sameId(data?.userId, h.localUserId)) h.isHandRaised = false;
    });
    s.on('raised-hands-update', (data) => {
      const queue = Array.isArray(data?.queue) ? (data.queue as HandEntry[]) : [];
      h.raisedHandQueue = queue;
      h.raisedHands = new Set(queue.map((entry) => idKey(entry?.userId)));
    });
    s.on('error-msg', (text) => {
      if (typeof text === 'string' && (text.includes('Mic is already in use') || text.includes('not in voice'))) this.rollbackMicClaim(h.micOwnerId);
    });
  }

  /** A member left the room's voice: their microphone goes with them. */
  memberLeft(userId: unknown): void {
    const h = this.host;
    if (h.micOwnerId === null || !sameId(userId, h.micOwnerId)) return;
    h.setMicOwnerId(null);
    this.closeActiveMic();
  }

  private onOwnerChange(owner: number | null): void {
    const h = this.host;
    h.scheduleAudioEnsure();
    const wasOwner = h.isMicOwner();
    h.setMicOwnerId(owner);
    if (wasOwner && !h.isMicOwner()) this.closeActiveMic();
    if (!wasOwner && h.isMicOwner()) {
      h.ensureCtx();
      if (h.isMicActive) this.applyMicActiveState();
      h.mesh.ensureMicSenders();
    }
  }

  private onOwnerChanged(owner: number | null): void {
    const h = this.host;
    h.scheduleAudioEnsure();
    const previous = h.micOwnerId;
    const wasOwner = h.isMicOwner();
    h.setMicOwnerId(owner);
    if (h.isMicOwner()) {
      h.ensureCtx();
      if (!h.isMicActive) {
        h.isMicActive = true;
        this.applyMicActiveState();
        h.mic.startTalkDetection();
        if (!h.isMuted) h.emit('voice-speaking', { code: h.code, speaking: true });
      }
      h.mesh.replaceAudioTrackForAll();
    } else if (wasOwner) {
      h.jumpUsers.delete(Number(h.localUserId));
      this.closeActiveMic();
    } else if (owner !== null && previous !== null && previous !== owner) {
      h.mesh.playback.resync(owner);
    }
  }
}
