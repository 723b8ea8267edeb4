// The requester's side of asking for control: idle, then pending from the request until its
// answer, then the controller starts. The request's acknowledgement is waited for as every
// request is (8 s), so a silent server leaves the window idle again, not stuck.
import type { AckAnswer, ServerEvents } from '../net/socket-events';
import type { NoticeKind } from '../ui/notices';
import type { SessionId } from './remote-rules';
import type { RoomCard } from './remote-views';

export interface RequestFlowDeps {
  connected(): boolean;
  controlling(): boolean;
  requestAck(payload: { code: string; targetUserId: unknown }): Promise<AckAnswer>;
  notice(message: string, kind: NoticeKind): void;
  /** A card in the room's message list, or null when this window has none. */
  card(code: string, title: string, sub: string): RoomCard | null;
  startControlling(sessionId: SessionId, targetId: unknown, targetName: string): void;
}

interface Pending {
  name: string;
  card: RoomCard | null;
}

export class RequestFlow {
  /** `pendingControlTarget` and its card, from the request until its answer. */
  private pending: Pending | null = null;

  constructor(private readonly deps: RequestFlowDeps) {}

  get pendingControlTarget(): string | null {
    return this.pending?.name ?? null;
  }

  /** `requestRemoteControl`. */
  async request(code: string, targetUserId: unknown, name: string): Promise<void> {
    const { deps } = this;
    if (!deps.connected()) return deps.notice('Not connected', 'error');
    if (deps.controlling()) return deps.notice('A remote control session is already open', 'info');
    if (this.pending) return deps.notice('A remote control request is already pending', 'info');
    const pending: Pending = { name, card: null };
    this.pending = pending;
    const answer = await deps.requestAck({ code, targetUserId });
    if (this.pending !== pending) return;
    if (!answer.ok) {
      this.pending = null;
      deps.notice(typeof answer.error === 'string' && answer.error ? answer.error : 'Could not send remote control request', 'error');
      return;
    }
    pending.card = deps.card(code, `Requesting remote control from ${name}…`, 'Waiting for them to respond.');
    if (!pending.card) deps.notice(`Remote control request sent to ${name}…`, 'info');
  }

  /**
   * "remote-control-response". Without a request pending it is dropped: a stray acceptance never
   * starts control. An acceptance without a session or the other user's id cannot connect, so it
   * ends the request too.
   */
  response(d: ServerEvents['remote-control-response']): void {
    const pending = this.pending;
    if (!pending) return;
    const { from } = d;
    const name = typeof from?.username === 'string' && from.username ? from.username : pending.name || 'User';
    this.pending = null;
    const { deps } = this;
    if (d.timedOut === true) {
      deps.notice(`${name} did not respond`, 'info');
      pending.card?.finish(`${name} did not respond`);
      return;
    }
    if (d.accepted !== true) {
      deps.notice(`${name} declined the remote control request`, 'info');
      pending.card?.finish(`${name} declined`);
      return;
    }
    const { sessionId } = d;
    if (sessionId === undefined || !from || from.id === undefined || from.id === null) {
      deps.notice(`Remote control with ${name} could not start`, 'error');
      pending.card?.finish(`Remote control with ${name} could not start`);
      return;
    }
    pending.card?.finish(`${name} accepted — connecting…`);
    deps.startControlling(sessionId, from.id, name);
  }

  /** Forgets a pending request (the window signs out or closes). */
  reset(): void {
    this.pending = null;
  }
}
