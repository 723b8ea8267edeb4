// The All Members window's own dialogs: ban or delete with a reason, the administrator's
// password reset (typed twice), and the room picker of Add to / Remove from Channel.
import { element } from '../ui/element';
import { PASSWORD_MIN_LENGTH } from '../session/password-rules';
import { passwordRefusal } from './member-rules';

/**
 * A dialog overlay answering once: `end` removes it and settles the promise; a click on the
 * backdrop ends it with null.
 */
function dialogOf<T>(doc: Document, id: string, card: HTMLElement): { root: HTMLElement; end(value: T | null): void; answer: Promise<T | null> } {
  doc.getElementById(id)?.remove();
  const root = element(doc, 'div', { className: 'modal-overlay aml-dialog-overlay', attrs: { id }, style: { display: 'flex' } }, [card]);
  let settle: (value: T | null) => void = () => undefined;
  const answer = new Promise<T | null>((resolve) => { settle = resolve; });
  let settled = false;
  const end = (value: T | null): void => {
    if (settled) return;
    settled = true;
    root.remove();
    settle(value);
  };
  root.addEventListener('click', (event) => { if (event.target === root) end(null); });
  doc.body.append(root);
  return { root, end, answer };
}

const button = (doc: Document, id: string, text: string, className: string): HTMLButtonElement => element(doc, 'button', { className, text, attrs: { id, type: 'button' } });

export interface Moderation {
  reason: string;
  scrubMessages: boolean;
}

/** `openModerationDialog`: the reason and scrub flag on confirm, null when dismissed. */
export function moderationDialog(doc: Document, mode: 'ban' | 'delete', name: string, confirmDelete: () => Promise<boolean>): Promise<Moderation | null> {
  const label = mode === 'ban' ? 'Ban' : 'Delete User';
  const reason = element(doc, 'input', { className: 'admin-input', attrs: { id: 'admin-action-reason', placeholder: 'Reason...', maxlength: '200' } });
  const scrub = element(doc, 'input', { attrs: { id: 'admin-scrub-checkbox', type: 'checkbox' } });
  const cancel = button(doc, 'cancel-admin-action-btn', 'Cancel', 'admin-btn btn-secondary');
  const confirm = button(doc, 'confirm-admin-action-btn', label, 'admin-btn btn-danger');
  const dialog = dialogOf<Moderation>(doc, 'admin-action-modal', element(doc, 'div', { className: 'aml-dialog' }, [
    element(doc, 'h3', { attrs: { id: 'admin-action-title' }, text: `${label} — ${name}` }),
    element(doc, 'p', {
      attrs: { id: 'admin-action-desc' },
      text: mode === 'ban' ? 'Ban this user from the server. They will be disconnected and unable to log back in.' : 'Permanently delete this account. This cannot be undone.',
    }),
    reason,
    element(doc, 'label', { className: 'admin-toggle-row' }, [scrub, element(doc, 'span', { text: 'Scrub messages' })]),
    element(doc, 'p', { className: 'admin-hint', text: 'Also removes the user\'s messages (archived/protected messages are preserved)' }),
    element(doc, 'div', { className: 'aml-dialog-actions' }, [cancel, confirm]),
  ]));
  reason.focus();
  cancel.addEventListener('click', () => dialog.end(null));
  confirm.addEventListener('click', async () => {
    const answer = { reason: reason.value.trim(), scrubMessages: scrub.checked };
    if (mode === 'delete' && !(await confirmDelete())) return;
    dialog.end(answer);
  });
  return dialog.answer;
}

/** `openPasswordReset`: the new password typed twice, or null when dismissed. */
export function passwordDialog(doc: Document, name: string): Promise<string | null> {
  const first = element(doc, 'input', { className: 'admin-input', attrs: { id: 'change-pass-input', type: 'password', placeholder: 'New password', autocomplete: 'new-password' } });
  const second = element(doc, 'input', { className: 'admin-input', attrs: { id: 'change-pass-confirm', type: 'password', placeholder: 'Repeat the new password', autocomplete: 'new-password' } });
  const error = element(doc, 'p', { className: 'aml-dialog-error', attrs: { id: 'change-pass-error' } });
  const cancel = button(doc, 'change-pass-cancel-btn', 'Cancel', 'admin-btn btn-secondary');
  const save = button(doc, 'change-pass-save-btn', 'Save', 'admin-btn btn-accent');
  const dialog = dialogOf<string>(doc, 'change-pass-modal', element(doc, 'div', { className: 'aml-dialog' }, [
    element(doc, 'p', { attrs: { id: 'change-pass-desc' }, text: `Enter a new password for ${name}.` }),
    first, second,
    element(doc, 'p', { className: 'admin-hint', text: `At least ${PASSWORD_MIN_LENGTH} characters.` }),
    error,
    element(doc, 'div', { className: 'aml-dialog-actions' }, [cancel, save]),
  ]));
  first.focus();
  cancel.addEventListener('click', () => dialog.end(null));
  save.addEventListener('click', () => {
    const value = first.value.trim();
    if (!value) return;
    const refusal = passwordRefusal(value, second.value.trim());
    if (refusal) error.textContent = refusal;
    else dialog.end(value);
  });
  return dialog.answer;
}

/** `openChannelPicker`: the chosen room ids, or null when dismissed or none chosen. */
export function channelPicker(doc: Document, mode: 'add' | 'remove', name: string, rooms: ReadonlyArray<{ id: number | string; name: string }>, zIndex: number): Promise<Array<number | string> | null> {
  const boxes = rooms.map((room) => ({ room, box: element(doc, 'input', { attrs: { type: 'checkbox', value: String(room.id) } }) }));
  const all = element(doc, 'input', { attrs: { id: 'aml-picker-all', type: 'checkbox' } });
  all.addEventListener('change', () => { for (const { box } of boxes) box.checked = all.checked; });
  const cancel = button(doc, 'aml-picker-cancel', 'Cancel', 'admin-btn btn-secondary');
  const confirm = button(doc, 'aml-picker-confirm', mode === 'add' ? 'Add' : 'Remove', 'admin-btn btn-accent');
  const dialog = dialogOf<Array<number | string>>(doc, 'aml-channel-picker', element(doc, 'div', { className: 'aml-dialog' }, [
    element(doc, 'h3', { text: mode === 'add' ? `Add ${name} to channels` : `Remove ${name} from channels` }),
    element(doc, 'label', { className: 'aml-picker-row' }, [all, element(doc, 'span', { text: 'Select all' })]),
    ...boxes.map(({ room, box }) => element(doc, 'label', { className: 'aml-picker-row' }, [box, element(doc, 'span', { text: `#${room.name}` })])),
    element(doc, 'div', { className: 'aml-dialog-actions' }, [cancel, confirm]),
  ]));
  dialog.root.style.zIndex = String(zIndex);
  cancel.addEventListener('click', () => dialog.end(null));
  confirm.addEventListener('click', () => {
    const chosen = boxes.filter(({ box }) => box.checked).map(({ room }) => room.id);
    if (chosen.length) dialog.end(chosen);
  });
  return dialog.answer;
}
