// Editing an own room message in place. The saved text shows at once, marked as pending, until
// the server's "message-edited" arrives; a refusal, or no word in time, puts the message back.
import { NOT_CONNECTED } from '../../net/emit-ack';
import type { AckAnswer } from '../../net/socket-events';
import { EDIT_CONFIRM_TIMEOUT_MS, PendingEdits, refusesEdit } from '../../messages/pending-edits';
import { EDITING_CLASS, openInlineEdit } from './inline-edit';
import { idKey } from './list-rules';
import { fillContent } from './message-element';
import type { RoomChatDeps } from './room-chat-deps';
import type { RoomLists } from './room-lists';

/** What a message showed before an edit. */
interface EditBefore {
  raw: string;
  edited: boolean;
}

export class RoomEdits {
  private readonly pending: PendingEdits<EditBefore>;

  constructor(private readonly deps: RoomChatDeps, private readonly lists: RoomLists) {
    this.pending = new PendingEdits((code, messageId, before, reason) => {
      this.rollBack(code, messageId, before);
      deps.notice(reason ? `Edit not saved: ${reason}` : 'Edit not saved: the server did not confirm it.', 'error');
    }, { clock: deps.clock, ms: EDIT_CONFIRM_TIMEOUT_MS });
  }

  private rollBack(code: string, messageId: string, before: EditBefore): void {
    const el = this.lists.made(code)?.messageElement(messageId);
    const content = el?.querySelector<HTMLElement>('.message-content');
    if (!el || !content) return;
    el.classList.remove('edit-pending');
    el.dataset.rawContent = before.raw;
    fillContent(content, before.raw, before.edited, this.lists.lineContext(code));
  }

  /** The inline editor over the message element; a save goes to the server. */
  start(code: string, el: HTMLElement): void {
    const messageId = el.dataset.msgId ?? '';
    const raw = el.dataset.rawContent ?? '';
    openInlineEdit(el, raw, {
      cancel: () => {},
      save: (text) => {
        const content = el.querySelector<HTMLElement>('.message-content');
        if (!content) return;
        const before: EditBefore = { raw, edited: !!content.querySelector('.edited-tag') };
        const seq = this.pending.start(code, messageId, before);
        // Shown as sent, marked as waiting until the server's edit arrives.
        el.classList.add('edit-pending');
        fillContent(content, text, false, this.lists.lineContext(code));
        // The pending edit's own deadline decides when silence is a refusal.
        void this.deps.socket.request('edit-message', { code, messageId: Number(messageId), content: text }, { timeoutMs: null }).then((answer) => {
          const refusal = refusalOf(answer);
          if (refusal !== null) this.pending.refuse(code, messageId, seq, refusal);
        });
      },
    }, this.deps.editComposers?.() ?? undefined);
  }

  /** "message-edited" for a shown room; an edit being made here is left alone. */
  apply(code: string, messageId: unknown, content: string): void {
    const el = this.lists.listOf(code)?.messageElement(messageId);
    this.pending.confirm(code, idKey(messageId) ?? '');
    if (!el || el.classList.contains(EDITING_CLASS)) return;
    const target = el.querySelector<HTMLElement>('.message-content');
    if (!target) return;
    el.classList.remove('edit-pending');
    el.dataset.rawContent = content;
    fillContent(target, content, true, this.lists.lineContext(code));
  }

  /** The message went away: nothing to confirm or roll back. */
  forget(code: string, messageId: unknown): void {
    this.pending.forget(code, idKey(messageId) ?? '');
  }

  forgetRoom(code: string): void {
    this.pending.forget(code);
  }

  forgetAll(): void {
    this.pending.clear();
  }
}

/** A refusal's text from an acknowledgement, else null (no answer is no refusal). */
function refusalOf(answer: AckAnswer): string | null {
  if (!refusesEdit(answer)) return null;
  if (answer.error === NOT_CONNECTED) return 'not connected';
  return typeof answer.error === 'string' && answer.error !== '' ? answer.error : 'refused';
}
