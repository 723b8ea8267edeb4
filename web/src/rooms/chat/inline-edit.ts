// Editing one's own message in place: the content makes way for an editor holding the raw
// text, with Save and Cancel. Enter saves, Shift+Enter breaks the line, Escape cancels.
import { openEditBox, type EditBox, type EditComposers } from '../../composer/edit-box';
import { element } from '../../ui/element';

export const EDITING_CLASS = 'room-editing';

interface InlineEditHandlers {
  /** The trimmed new text, only when it is not empty and differs from the original. */
  save(text: string): void;
  cancel(): void;
}

/** What Save does with the editor's text: null cancels (empty or unchanged). */
export function editOutcome(original: string, edited: string): string | null {
  const text = edited.trim();
  return text === '' || text === original.trim() ? null : text;
}

/** A plain text area, where the window has no composers. */
function textAreaBox(doc: Document, raw: string): EditBox {
  const editor = element(doc, 'textarea', { className: 'room-edit-input', attrs: { rows: '2', 'aria-label': 'Edit message' } });
  editor.value = raw;
  return {
    parts: [editor],
    box: editor,
    start: () => editor.setSelectionRange(editor.value.length, editor.value.length),
    read: () => editor.value,
    destroy: () => {},
  };
}

/**
 * Opens the editor in `messageEl`; the answer closes it (restoring the content's place). With the
 * window's composers the message's formats load into a rich-text box and go back as tags.
 */
export function openInlineEdit(messageEl: HTMLElement, raw: string, handlers: InlineEditHandlers, composers?: EditComposers): () => void {
  const doc = messageEl.ownerDocument;
  const content = messageEl.querySelector<HTMLElement>('.message-content');
  if (!content || messageEl.classList.contains(EDITING_CLASS)) return () => {};
  const edit = composers ? openEditBox(doc, raw, 'room-edit-input', composers) : textAreaBox(doc, raw);
  const cancelBtn = element(doc, 'button', { className: 'room-edit-cancel', text: 'Cancel', attrs: { type: 'button' } });
  const saveBtn = element(doc, 'button', { className: 'room-edit-save', text: 'Save', attrs: { type: 'button' } });
  const box = element(doc, 'div', { className: 'room-edit-box' }, [
    ...edit.parts,
    element(doc, 'div', { className: 'room-edit-footer' }, [
      element(doc, 'span', { className: 'room-edit-hint', text: 'Esc to cancel \u00B7 Enter to save' }),
      cancelBtn,
      saveBtn,
    ]),
  ]);
  let open = true;
  const close = (): void => {
    if (!open) return;
    open = false;
    edit.destroy();
    box.remove();
    content.hidden = false;
    messageEl.classList.remove(EDITING_CLASS);
  };
  const save = (): void => {
    const text = editOutcome(raw, edit.read());
    close();
    if (text === null) handlers.cancel();
    else handlers.save(text);
  };
  const cancel = (): void => {
    close();
    handlers.cancel();
  };
  edit.box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      save();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      cancel();
    }
  });
  cancelBtn.addEventListener('click', cancel);
  saveBtn.addEventListener('click', save);
  messageEl.classList.add(EDITING_CLASS);
  content.hidden = true;
  content.after(box);
  edit.box.focus();
  edit.start();
  if (composers) {
    const selection = doc.getSelection();
    selection?.selectAllChildren(edit.box);
    selection?.collapseToEnd();
  }
  return close;
}
