// Edits waiting for the server. A saved edit is shown as pending until the server accepts it (its
// "message-edited" broadcast, or an acknowledgement that says so); a refusal, or no word at all
// before the acknowledgement's time-out, puts the old text back.
import { NO_RESPONSE, NOT_CONNECTED } from '../net/emit-ack';
import type { AckAnswer } from '../net/socket-events';

export const EDIT_FAILED = 'Edit failed — your message was not changed.';

export type EditVerdict = { kind: 'accepted' } | { kind: 'refused'; error: string };

/** What the acknowledgement of "edit-message" says; silence counts as a refusal. */
export function editVerdict(answer: AckAnswer): EditVerdict {
  const refused = answer.success === false || answer.ok === false || (typeof answer.error === 'string' && answer.error !== '');
  if (!refused) return { kind: 'accepted' };
  const error = typeof answer.error === 'string' && answer.error !== '' && answer.error !== NO_RESPONSE && answer.error !== NOT_CONNECTED
    ? answer.error
    : answer.error === NOT_CONNECTED ? NOT_CONNECTED : EDIT_FAILED;
  return { kind: 'refused', error };
}

export interface PendingEdit {
  /** Shows the edit as done (the server took it). */
  confirm(): void;
  /** Puts the old text back and tells the user why. */
  rollBack(error: string): void;
}

const keyOf = (code: string, messageId: unknown): string => `${code}\u0000${String(messageId)}`;

export class PendingEdits {
  private readonly pending = new Map<string, PendingEdit>();

  begin(code: string, messageId: unknown, edit: PendingEdit): void {
    this.pending.set(keyOf(code, messageId), edit);
  }

  isPending(code: string, messageId: unknown): boolean {
    return this.pending.has(keyOf(code, messageId));
  }

  /** The server's "message-edited" for the message: the edit is done (the view shows its text). */
  edited(code: string, messageId: unknown): void {
    this.pending.delete(keyOf(code, messageId));
  }

  /** The acknowledgement arrived (or timed out). Nothing happens once the broadcast settled it. */
  answered(code: string, messageId: unknown, answer: AckAnswer): void {
    const key = keyOf(code, messageId);
    const edit = this.pending.get(key);
    if (!edit) return;
    this.pending.delete(key);
    const verdict = editVerdict(answer);
    if (verdict.kind === 'accepted') edit.confirm();
    else edit.rollBack(verdict.error);
  }

  /** The message or its window went away. */
  drop(code: string, messageId?: unknown): void {
    if (messageId !== undefined) {
      this.pending.delete(keyOf(code, messageId));
      return;
    }
    for (const key of [...this.pending.keys()]) {
      if (key.startsWith(`${code}\u0000`)) this.pending.delete(key);
    }
  }
}
