// The microphone requests of a room's voice: claiming and releasing the microphone (LOCK),
// raised hands and snatch, each sent optimistically and rolled back when the server refuses,
// and the server's owner, hand and snatch events that settle them. The microphone opens only for
// a user who asked for it: an owner event nobody asked for is given back to the server. A request
// whose answer is slow is shown as waiting; the server's next word on the same state settles it,
// and so does its answer, however late.
import { sameId } from '../net/records';
import type { RoomSocket } from '../net/room-socket';
import type { AckAnswer, AckEvent, ClientEvents } from '../net/socket-events';
import type { Clock, TimerHandle } from '../util/clock';
import type { MicPipeline } from './mic-pipeline';
import type { VoiceMesh } from './voice-mesh';
import { ownerIdOf, type HandEntry } from './voice-rules';

const idKey = (id: unknown): string => String(id);

/** After this long without an answer the panel says the request waits for the server. */
export const REQUEST_FEEDBACK_MS = 8000;

type Wish = 'claim' | 'hand' | 'snatch';
interface Waiting {
  slow: boolean;
  timer: TimerHandle;
}

/** The session state the requests read and settle. */
export interface MicHost {
  readonly code: string;
  readonly inVoice: boolean;
  readonly localUserId: unknown;
  readonly isMuted: boolean;
  /** Read here; changed through `setMicOwnerId`, which tells the panel and the senders. */
  micOwnerId: number | null;
  isMicActive: boolean;
  isHandRaised: boolean;
  raisedHands: Set<string>;
  raisedHandQueue: HandEntry[];
  jumpUsers: Set<number>;
  readonly mic: MicPipeline;
  readonly mesh: VoiceMesh;
  readonly clock: Clock;
  setMicOwnerId(id: number | null): void;
  isMicOwner(): boolean;
  ensureCtx(): void;
  emit<E extends keyof ClientEvents>(event: E, payload: ClientEvents[E]): void;
  /** An acknowledged request, settled by its answer however late. */
  request<E extends AckEvent>(event: E, payload: ClientEvents[E]): Promise<AckAnswer>;
  scheduleAudioEnsure(): void;
  /** The requests' waiting state changed: the panel redraws. */
  requestsChanged(): void;
}

export class MicRequests {
  private readonly waiting = new Map<Wish, Waiting>();

  constructor(private readonly host: MicHost) {}

  /** A request has gone unanswered past the feedback time. */
  slow(): boolean {
    return [...this.waiting.values()].some((w) => w.slow);
  }

  /** The user wants the microphone: a claim on its way, a raised hand or an armed snatch. */
  private asked(): boolean {
    const h = this.host;
    return this.waiting.has('claim') || h.isHandRaised || h.jumpUsers.has(Number(h.localUserId));
  }

  /** Sends a request; `settle` takes its answer whenever it comes. */
  private send<E extends AckEvent>(wish: Wish, event: E, payload: ClientEvents[E], settle: (answer: AckAnswer) => void): Promise<AckAnswer> {
    const h = this.host;
    this.drop(wish);
    const entry: Waiting = {
      slow: false,
      timer: h.clock.setTimeout(() => {
        entry.slow = true;
        h.requestsChanged();
      }, REQUEST_FEEDBACK_MS),
    };
    this.waiting.set(wish, entry);
    return h.request(event, payload).then((answer) => {
      h.clock.clearTimeout(entry.timer);
      if (this.waiting.get(wish) === entry) this.drop(wish);
      settle(answer);
      return answer;
    });
  }

  private drop(wish: Wish): void {
    const entry = this.waiting.get(wish);
    if (!entry) return;
    this.host.clock.clearTimeout(entry.timer);
    this.waiting.delete(wish);
    if (entry.slow) this.host.requestsChanged();
  }

  /** A request past its feedback time is settled by the server's word on the same state. */
  private slowOne(wish: Wish): boolean {
    const slow = this.waiting.get(wish)?.slow === true;
    if (slow) this.drop(wish);
    return slow;
  }

  /** The owner as the server tells it (owner events, rosters): settles a slow claim. */
  serverOwner(owner: number | null): void {
    const h = this.host;
    if (!this.slowOne('claim')) return;
    if (owner !== null && sameId(owner, h.localUserId)) return;
    this.rollbackMicClaim(owner);
  }

  /** Stops waiting: leaving voice forgets every request. */
  reset(): void {
    for (const wish of [...this.waiting.keys()]) this.drop(wish);
  }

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
    void this.send('claim', 'mic-claim-ownership', { code: h.code }, (answer) => {
      if (answer.ok === false || answer.success === false) this.rollbackMicClaim(h.isMicOwner() ? previous : h.micOwnerId);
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
    void this.send('hand', 'raise-hand', { code: h.code }, (answer) => {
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
    void this.send('hand', 'lower-hand', { code: h.code }, (answer) => {
      if (answer.ok !== false && answer.success !== false) return;
      h.isHandRaised = true;
      h.raisedHands.add(me);
    });
    return true;
  }

  /** The snatch requests: settled by the acknowledgement, without a time-out. */
  private async snatchRequest(event: 'jump_activate' | 'jump_deactivate' | 'jump_release_mic', fallback: string, undo: () => void): Promise<AckAnswer> {
    const h = this.host;
    if (!h.inVoice) {
      undo();
      throw new Error('Not in voice');
    }
    let refused = false;
    const answer = await this.send('snatch', event, { channelCode: h.code }, (a) => {
      refused = !a.ok;
      if (refused) undo();
    });
    if (!refused) return answer;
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
    h.setMicOwnerId(null);
    this.closeActiveMic();
    return this.snatchRequest('jump_release_mic', 'Jump mic release failed', () => undefined);
  }

  /** The server's owner, hand and snatch events on the room's socket. */
  listen(s: RoomSocket): void {
    const h = this.host;
    s.on('mic-owner-change', ({ micOwnerId }) => this.onOwnerChange(micOwnerId));
    s.on('mic-owner-changed', ({ newOwner }) => this.onOwnerChanged(newOwner));
    s.on('mic-ownership-released', () => {
      this.serverOwner(null);
      h.setMicOwnerId(null);
      this.closeActiveMic();
    });
    s.on('jump-state-updated', (data) => {
      const me = Number(h.localUserId);
      const listed = Array.isArray(data?.jumpUsers) ? data.jumpUsers.map(Number).filter((id) => Number.isFinite(id)) : [];
      // The own entry is the local wish, unless a slow request left it to the server's word.
      const armed = this.slowOne('snatch') ? listed.includes(me) : h.jumpUsers.has(me);
      h.jumpUsers = new Set(listed.filter((id) => id !== me));
      if (armed) h.jumpUsers.add(me);
      h.requestsChanged();
    });
    s.on('hand-raised', ({ userId }) => {
      if (sameId(userId, h.localUserId)) h.isHandRaised = true;
    });
    s.on('hand-lowered', ({ userId }) => {
      if (sameId(userId, h.localUserId)) h.isHandRaised = false;
    });
    s.on('raised-hands-update', ({ queue }) => {
      h.raisedHandQueue = queue;
      h.raisedHands = new Set(queue.map((entry) => idKey(entry.userId)));
      if (this.slowOne('hand')) h.isHandRaised = h.raisedHands.has(idKey(h.localUserId));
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
    this.serverOwner(owner);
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
    const mine = owner !== null && sameId(owner, h.localUserId);
    if (mine && !h.isMicActive && !this.asked()) {
      // Nobody here asked for it (or the wish was withdrawn): the microphone stays shut and goes back.
      console.warn('[RoomVoice] microphone handed over unasked - giving it back');
      this.drop('claim');
      h.setMicOwnerId(owner);
      this.releaseMicOwnership();
      return;
    }
    this.serverOwner(owner);
    const previous = h.micOwnerId;
    const wasOwner = h.isMicOwner();
    if (mine) {
      // The wish is granted: the hand and the snatch that asked for it are spent.
      h.isHandRaised = false;
      h.raisedHands.delete(idKey(h.localUserId));
      h.jumpUsers.delete(Number(h.localUserId));
    }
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
