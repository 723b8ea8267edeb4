// Edits sent but not yet taken by the server, in DMs and rooms alike. The view shows a saved edit
// as pending until the server takes it (its "message-edited" broadcast, or an acknowledgement that
// says so); a refusal, or no word in time, puts the message back as the server last had it.
import { NO_RESPONSE, NOT_CONNECTED } from '../net/emit-ack';
import type { AckAnswer } from '../net/socket-events';
import type { Clock, TimerHandle } from '../util/clock';

export const EDIT_CONFIRM_TIMEOUT_MS = 8000;
export const EDIT_FAILED = 'Edit failed — your message was not changed.';

/** Whether an acknowledgement of "edit-message" refuses the edit. */
export function refusesEdit(answer: AckAnswer): boolean {
  return answer.success === false || answer.ok === false || (typeof answer.error === 'string' && answer.error !== '');
}

type EditVerdict = { kind: 'accepted' } | { kind: 'refused'; error: string };

/** What an acknowledgement says, silence counting as a refusal; the error is the text to show. */
export function editVerdict(answer: AckAnswer): EditVerdict {
  if (!refusesEdit(answer)) return { kind: 'accepted' };
  const error = typeof answer.error === 'string' && answer.error !== '' && answer.error !== NO_RESPONSE && answer.error !== NOT_CONNECTED
    ? answer.error
    : answer.error === NOT_CONNECTED ? NOT_CONNECTED : EDIT_FAILED;
  return { kind: 'refused', error };
}

interface Pending<Before> {
  before: Before;
  /** Which send this is; a late answer to an older send leaves a newer one alone. */
  seq: number;
  timer: TimerHandle | null;
}

const keyOf = (code: string, messageId: unknown): string => `${code}\u0000${String(messageId)}`;

/** The pending edits of a page, by conversation and message; `Before` is what a roll-back needs. */
export class PendingEdits<Before> {
  private readonly pending = new Map<string, Pending<Before>>();
  private seq = 0;

  constructor(
    /** The edit failed (`reason`: the text to show, null when the server never answered): put back `before`. */
    private readonly rollBack: (code: string, messageId: string, before: Before, reason: string | null) => void,
    /** How long the server has to take an edit; null where the request's own deadline answers for it. */
    private readonly deadline: { clock: Clock; ms: number } | null = null,
  ) {}

  has(code: string, messageId: unknown): boolean {
    return this.pending.has(keyOf(code, messageId));
  }

  /**
   * An edit went out; the answer is its send number. A newer edit of the same message keeps the
   * state the server last took.
   */
  start(code: string, messageId: unknown, before: Before): number {
    const key = keyOf(code, messageId);
    const earlier = this.pending.get(key);
    if (earlier) this.stopTimer(earlier);
    const seq = ++this.seq;
    const timer = this.deadline
      ? this.deadline.clock.setTimeout(() => this.refuse(code, messageId, seq), this.deadline.ms)
      : null;
    this.pending.set(key, { before: earlier ? earlier.before : before, seq, timer });
    return seq;
  }

  /**
   * The server took the edit (of send `seq`, or of any send when its broadcast arrived): nothing
   * rolls back. True when the edit was still pending.
   */
  confirm(code: string, messageId: unknown, seq?: number): boolean {
    return this.settle(code, messageId, seq) !== undefined;
  }

  /** The server refused the edit (or never answered): roll the message back. */
  refuse(code: string, messageId: unknown, seq?: number, reason: string | null = null): void {
    const entry = this.settle(code, messageId, seq);
    if (entry) this.rollBack(code, String(messageId), entry.before, reason);
  }

  /** The acknowledgement of send `seq`: taken confirms the edit (true), refused rolls it back. */
  answered(code: string, messageId: unknown, seq: number, answer: AckAnswer): boolean {
    const verdict = editVerdict(answer);
    if (verdict.kind === 'accepted') return this.confirm(code, messageId, seq);
    this.refuse(code, messageId, seq, verdict.error);
    return false;
  }

  /** The message is gone, or its conversation: nothing to confirm or roll back. */
  forget(code: string, messageId?: unknown): void {
    for (const [key, entry] of [...this.pending]) {
      if (messageId === undefined ? key.startsWith(`${code}\u0000`) : key === keyOf(code, messageId)) {
        this.stopTimer(entry);
        this.pending.delete(key);
      }
    }
  }

  /** Every conversation at once (sign-out): no timer is left to roll anything back. */
  clear(): void {
    for (const entry of this.pending.values()) this.stopTimer(entry);
    this.pending.clear();
  }

  private settle(code: string, messageId: unknown, seq?: number): Pending<Before> | undefined {
    const key = keyOf(code, messageId);
    const entry = this.pending.get(key);
    if (!entry || (seq !== undefined && seq !== entry.seq)) return undefined;
    this.stopTimer(entry);
    this.pending.delete(key);
    return entry;
  }

  private stopTimer(entry: Pending<Before>): void {
    if (entry.timer !== null) this.deadline?.clock.clearTimeout(entry.timer);
  }
}
