// Edits sent but not yet accepted. The list shows an edit as done only once the server's
// "message-edited" arrives; a refusal, or no word from the server in time, puts the message
// back as it was.
import type { Clock, TimerHandle } from '../../util/clock';

export const EDIT_CONFIRM_TIMEOUT_MS = 8000;

/** What the message showed before the edit. */
export interface EditBefore {
  raw: string;
  edited: boolean;
}

interface Pending {
  before: EditBefore;
  /** Which send this is; a late refusal of an older send leaves a newer one alone. */
  seq: number;
  timer: TimerHandle;
}

const keyOf = (code: string, messageId: string): string => `${code}\n${messageId}`;

export class PendingEdits {
  private readonly pending = new Map<string, Pending>();
  private seq = 0;

  constructor(
    private readonly clock: Clock,
    /** The edit failed (`reason`: the server's text, null when it never answered): the message goes back to `before`. */
    private readonly rollBack: (code: string, messageId: string, before: EditBefore, reason: string | null) => void,
    private readonly timeoutMs: number = EDIT_CONFIRM_TIMEOUT_MS,
  ) {}

  has(code: string, messageId: string): boolean {
    return this.pending.has(keyOf(code, messageId));
  }

  /**
   * An edit went out; the answer is its send number. A newer edit of the same message keeps the
   * state the server last accepted.
   */
  start(code: string, messageId: string, before: EditBefore): number {
    const key = keyOf(code, messageId);
    const earlier = this.pending.get(key);
    if (earlier) this.clock.clearTimeout(earlier.timer);
    const seq = ++this.seq;
    const timer = this.clock.setTimeout(() => this.refuse(code, messageId, seq), this.timeoutMs);
    this.pending.set(key, { before: earlier?.before ?? before, seq, timer });
    return seq;
  }

  /** The server's edit of the message arrived: whatever it says is now shown, and nothing rolls back. */
  confirm(code: string, messageId: string): void {
    const key = keyOf(code, messageId);
    const entry = this.pending.get(key);
    if (!entry) return;
    this.clock.clearTimeout(entry.timer);
    this.pending.delete(key);
  }

  /** The server refused the edit (or never answered): roll the message back. */
  refuse(code: string, messageId: string, seq?: number, reason: string | null = null): void {
    const key = keyOf(code, messageId);
    const entry = this.pending.get(key);
    if (!entry || (seq !== undefined && seq !== entry.seq)) return;
    this.clock.clearTimeout(entry.timer);
    this.pending.delete(key);
    this.rollBack(code, messageId, entry.before, reason);
  }

  /** The message is gone, or the room: nothing to confirm or roll back. */
  forget(code: string, messageId?: string): void {
    for (const [key, entry] of [...this.pending]) {
      if (messageId === undefined ? key.startsWith(`${code}\n`) : key === keyOf(code, messageId)) {
        this.clock.clearTimeout(entry.timer);
        this.pending.delete(key);
      }
    }
  }
}
