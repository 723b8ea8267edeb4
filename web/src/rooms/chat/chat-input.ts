// The room's message input as the chat reads and writes it, and what a paste into it becomes.
import { roomElement } from './input-row';

/** The rich-text composer of a room's input, when the room window made one. */
export interface InputComposer {
  getTaggedText(): { text: string };
  clearKeepingStyle(): void;
}

export interface ChatInput {
  /** The input's text, as written. */
  read(code: string): string;
  /** Empties the input; its styling stays. */
  clear(code: string): void;
  focus(code: string): void;
  /** Inserts text at the caret. */
  insertText(code: string, text: string): void;
  /** Inserts the composer's safe HTML at the caret. */
  insertHtml(code: string, html: string): void;
}

/** The input is the frame's editable element (or a plain text field). */
export function editableInput(doc: Document, composerOf: (code: string) => InputComposer | null = () => null): ChatInput {
  const inputOf = (code: string): HTMLElement | null => roomElement(doc, 'room-float-input', code);
  const isField = (el: HTMLElement): el is HTMLTextAreaElement | HTMLInputElement =>
    el instanceof doc.defaultView!.HTMLTextAreaElement || el instanceof doc.defaultView!.HTMLInputElement;
  return {
    read(code) {
      const input = inputOf(code);
      if (!input) return '';
      const composer = composerOf(code);
      if (composer) return composer.getTaggedText().text;
      return isField(input) ? input.value : input.innerText ?? input.textContent ?? '';
    },
    clear(code) {
      const input = inputOf(code);
      if (!input) return;
      const composer = composerOf(code);
      if (composer) composer.clearKeepingStyle();
      else if (isField(input)) input.value = '';
      else input.replaceChildren();
      input.classList.add('is-empty');
    },
    focus(code) {
      inputOf(code)?.focus();
    },
    insertText(code, text) {
      const input = inputOf(code);
      if (!input) return;
      input.focus();
      if (isField(input)) {
        const at = input.selectionStart ?? input.value.length;
        input.setRangeText(text, at, input.selectionEnd ?? at, 'end');
      } else if (!doc.execCommand('insertText', false, text)) {
        input.append(doc.createTextNode(text));
      }
      input.classList.toggle('is-empty', (isField(input) ? input.value : input.textContent ?? '') === '');
    },
    insertHtml(code, html) {
      const input = inputOf(code);
      if (!input || isField(input)) return;
      input.focus();
      if (!doc.execCommand('insertHTML', false, html)) input.insertAdjacentHTML('beforeend', html);
      input.classList.remove('is-empty');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    },
  };
}

type PastePlan =
  | { kind: 'file'; file: File }
  /** `fromHtml`: the paste's HTML, made safe, goes in with its formats; the text is its fallback. */
  | { kind: 'text'; text: string; fromHtml?: boolean }
  /** Leave the paste to the input. */
  | { kind: 'default' };

const GIF_SOURCE = /\.gif(?:\?.*)?$/i;

/**
 * A pasted image becomes the pending file (a GIF first); pasted HTML whose first image is a GIF
 * (not a custom emoji) goes in as that image's address; other HTML goes in made safe; otherwise
 * the plain text.
 */
export function pastePlan(files: readonly File[], html: string, plain: string, parse: (html: string) => Document): PastePlan {
  const images = files.filter((f) => f.type.startsWith('image/'));
  const file = images.find((f) => f.type === 'image/gif') ?? images[0];
  if (file) return { kind: 'file', file };
  if (html) {
    // Parsed inert: nothing in the pasted HTML runs or loads.
    const image = parse(html).querySelector('img');
    const src = image?.getAttribute('src') ?? '';
    if (image && !image.classList.contains('custom-emoji') && !image.classList.contains('yahoo-emoji') && GIF_SOURCE.test(src)) {
      return { kind: 'text', text: src };
    }
  }
  if (html) return { kind: 'text', text: plain, fromHtml: true };
  return plain ? { kind: 'text', text: plain } : { kind: 'default' };
}
