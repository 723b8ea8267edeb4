// Editing an own message in place. The saved text shows as pending until the server takes it; a
// refusal puts the old text back (see messages/pending-edits.ts).
import { openEditBox, type EditComposers } from '../composer/edit-box';
import type { AckAnswer } from '../net/socket-events';
import { element } from '../ui/element';
import { EDIT_FAILED, PendingEdits } from '../messages/pending-edits';
import type { MessageViewOptions } from '../messages/view-options';
import type { NoticeKind } from '../ui/notices';
import { fillContent, isEnvelope } from './dm-bubble';
import { findMessage } from './dm-list';
import { isServerId } from './list-rules';
import { messageOf } from './outgoing-crypto';

const STILL_SENDING = 'Message is still sending — try again in a moment.';

interface EditDeps {
  list(code: string): HTMLElement | null;
  view(): MessageViewOptions;
  emitEdit(payload: { messageId: number; content: string; code: string }): Promise<AckAnswer>;
  notice(message: string, kind: NoticeKind): void;
  /** The text as it goes to the server; throws when it cannot be sent safely. */
  encrypt(text: string, code: string): Promise<string>;
  /** The window's composers; the edit box is plain without them. */
  composers?: EditComposers;
}

/** The bubble's visible text without its time label and edited tag (`bubblePlainText`). */
function bubblePlainText(content: HTMLElement): string {
  const copy = content.cloneNode(true) as HTMLElement;
  copy.querySelectorAll('.dm-float-grouped-time, .dm-edited-tag').forEach((el) => el.remove());
  return (copy.textContent ?? '').trim();
}

export class DmEditor {
  /** Each pending edit keeps how to put the message back as it was. */
  readonly pending: PendingEdits<() => void>;

  constructor(private readonly deps: EditDeps) {
    this.pending = new PendingEdits((_code, _messageId, restore, reason) => {
      restore();
      deps.notice(reason ?? EDIT_FAILED, 'error');
    });
  }

  /** `editDmMessage`. */
  edit(messageId: string, code: string, given: HTMLElement | null): void {
    const { deps } = this;
    const list = deps.list(code);
    const wrap = given?.isConnected ? given : list ? findMessage(list, messageId) : null;
    const content = wrap?.querySelector<HTMLElement>('.dm-float-msg-content');
    if (!list || !wrap || !content) {
      console.warn('[dm-edit] no message to edit', messageId);
      return;
    }
    if (wrap.classList.contains('dm-editing')) return;
    const id = wrap.dataset.msgId ?? messageId;
    if (!isServerId(id)) {
      deps.notice(STILL_SENDING, 'error');
      return;
    }
    const kept = [...content.childNodes].map((node) => node.cloneNode(true));
    const keptRaw = wrap.dataset.rawContent;
    let raw = keptRaw ?? bubblePlainText(content);
    if (isEnvelope(raw)) raw = bubblePlainText(content);
    const doc = content.ownerDocument;
    wrap.classList.add('dm-editing');
    const edit = openEditBox(doc, raw, 'dm-edit-textarea', deps.composers);
    const area = edit.box;
    const save = element(doc, 'button', { className: 'dm-edit-save-btn', text: 'Save', attrs: { type: 'button' } });
    const cancel = element(doc, 'button', { className: 'dm-edit-cancel-btn', text: 'Cancel', attrs: { type: 'button' } });
    content.replaceChildren(...edit.parts, element(doc, 'div', { className: 'dm-edit-actions' }, [save, cancel]));
    edit.start();
    area.focus();
    const selection = doc.getSelection();
    selection?.selectAllChildren(area);
    selection?.collapseToEnd();

    const restore = (): void => {
      edit.destroy();
      wrap.classList.remove('dm-editing', 'dm-edit-pending');
      content.replaceChildren(...kept);
      if (keptRaw === undefined) delete wrap.dataset.rawContent;
      else wrap.dataset.rawContent = keptRaw;
    };
    const commit = async (): Promise<void> => {
      const text = edit.read().trim();
      if (!text || text === raw.trim()) {
        restore();
        return;
      }
      let sent: string;
      try {
        sent = await deps.encrypt(text, code);
      } catch (err) {
        deps.notice(`Encryption failed — edit not sent: ${messageOf(err)}`, 'error');
        return;
      }
      const current = wrap.dataset.msgId ?? id;
      if (!isServerId(current)) {
        deps.notice(STILL_SENDING, 'error');
        return;
      }
      edit.destroy();
      wrap.classList.remove('dm-editing');
      wrap.classList.add('dm-edit-pending');
      fillContent(content, text, false, deps.view());
      wrap.dataset.rawContent = text;
      const seq = this.pending.start(code, current, restore);
      void deps.emitEdit({ messageId: Number(current), content: sent, code }).then((answer) => {
        if (!this.pending.answered(code, current, seq, answer)) return;
        wrap.classList.remove('dm-edit-pending');
        fillContent(content, text, true, deps.view());
      });
    };
    save.addEventListener('click', () => void commit());
    cancel.addEventListener('click', restore);
    area.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Escape') {
        event.preventDefault();
        restore();
      } else if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        void commit();
      }
    });
  }
}
