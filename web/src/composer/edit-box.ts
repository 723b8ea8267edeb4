// The edit box of a sent message: its own toolbar and composer over the message's formatted
// text, or a plain editable box where the window has no composers.
import { formatToolbar } from './toolbar';

export interface EditComposer {
  getTaggedText(): { text: string };
  destroy(): void;
}

export interface EditComposers {
  editor(toolbar: HTMLElement, box: HTMLElement): EditComposer;
  editorNodes(text: string): DocumentFragment;
}

export interface EditBox {
  /** The toolbar (when there is a composer) and the box, in order. */
  parts: HTMLElement[];
  box: HTMLElement;
  /** Starts the composer, once the parts are on the page. */
  start(): void;
  /** The edited text, as tagged text when there is a composer. */
  read(): string;
  /** Ends the composer; call once the box has left the page or is about to. */
  destroy(): void;
}

export function openEditBox(doc: Document, raw: string, className: string, composers: EditComposers | undefined): EditBox {
  const box = doc.createElement('div');
  box.className = `rt-editor ${className}`;
  box.setAttribute('contenteditable', 'true');
  box.setAttribute('role', 'textbox');
  box.setAttribute('aria-label', 'Edit message');
  if (!composers) {
    box.textContent = raw;
    return { parts: [box], box, start: () => {}, read: () => box.innerText ?? box.textContent ?? '', destroy: () => {} };
  }
  box.append(composers.editorNodes(raw));
  const toolbar = doc.createElement('div');
  toolbar.className = 'fmt-toolbar rt-toolbar rt-edit-toolbar';
  toolbar.append(...formatToolbar(doc));
  let editor: EditComposer | null = null;
  const start = (): EditComposer => (editor ??= composers.editor(toolbar, box));
  return {
    parts: [toolbar, box],
    box,
    start: () => void start(),
    read: () => start().getTaggedText().text,
    destroy: () => editor?.destroy(),
  };
}
