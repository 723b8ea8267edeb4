// The composer's text, pasting into it, and copying a message's text. The composer is an editable
// block; pasted HTML goes in only as the composer's safe subset.
import { sanitizePastedHtml } from '../composer/clipboard';
import { markupToPlainText } from './compose-rules';
import { copyText, type ClipboardLike } from '../ui/clipboard';

/** The composer's text, lines kept. */
export function composerText(input: HTMLElement): string {
  if ('value' in input && typeof (input as HTMLTextAreaElement).value === 'string') return (input as HTMLTextAreaElement).value;
  return (input.innerText ?? input.textContent ?? '').replace(/\u00a0/g, ' ');
}

export function clearComposer(input: HTMLElement): void {
  if ('value' in input) (input as HTMLTextAreaElement).value = '';
  else input.replaceChildren();
  input.classList.add('is-empty');
}

function insertText(input: HTMLElement, text: string): void {
  const doc = input.ownerDocument;
  input.focus();
  // execCommand keeps the editor's undo history; the manual path is for engines without it.
  if (!doc.execCommand?.('insertText', false, text)) {
    const selection = doc.getSelection();
    const range = selection && selection.rangeCount ? selection.getRangeAt(0) : null;
    if (range && input.contains(range.commonAncestorContainer)) {
      range.deleteContents();
      range.insertNode(doc.createTextNode(text));
      range.collapse(false);
    } else {
      input.append(text);
    }
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }
}

/** The composer's safe HTML at the caret; false where the engine cannot insert HTML. */
function insertHtml(input: HTMLElement, html: string): boolean {
  input.focus();
  if (!input.ownerDocument.execCommand?.('insertHTML', false, html)) return false;
  input.classList.remove('is-empty');
  return true;
}

const GIF_SRC = /\.gif(?:\?.*)?$/i;

/** The first image of pasted HTML when it is a GIF that is not a custom emoji, else null. */
function pastedGifUrl(html: string, doc: Document): string | null {
  if (!html) return null;
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const image = parsed.querySelector('img');
  void doc;
  if (!image) return null;
  const classes = image.getAttribute('class') ?? '';
  const src = image.getAttribute('src') ?? '';
  if (classes.includes('custom-emoji') || classes.includes('yahoo-emoji') || !GIF_SRC.test(src) || !/^https?:\/\//i.test(src)) return null;
  return src;
}

interface PasteDeps {
  serverUrl(): string;
  attachmentsOff(): boolean;
  queue(file: File): void;
  warn(message: string): void;
}

/**
 * `onDmPaste`: a clipboard image is queued, a pasted GIF goes in as its link, other HTML goes in
 * made safe with its formats, anything else as text.
 */
export function onDmPaste(event: ClipboardEvent, input: HTMLElement, deps: PasteDeps): void {
  const data = event.clipboardData;
  if (!data) return;
  const files = [...data.files].filter((file) => file.type.startsWith('image/'));
  const file = files.find((f) => f.type === 'image/gif') ?? files[0];
  if (file) {
    event.preventDefault();
    event.stopPropagation();
    if (deps.attachmentsOff()) deps.warn('Attachments are disabled in DMs');
    else deps.queue(file);
    return;
  }
  const html = data.getData('text/html');
  const gif = pastedGifUrl(html, input.ownerDocument);
  event.preventDefault();
  if (gif) {
    insertText(input, gif);
    return;
  }
  const safe = html ? sanitizePastedHtml(html, deps.serverUrl(), input.ownerDocument) : '';
  if (safe && insertHtml(input, safe)) return;
  const text = data.getData('text/plain');
  if (text) insertText(input, text);
}

/** `copyMessageText`: false when the message has no text to copy or the copy failed. */
export async function copyMessageText(raw: unknown, clipboard: ClipboardLike | null, doc: Document): Promise<boolean> {
  const plain = markupToPlainText(raw).trim();
  if (!plain) return false;
  return copyText(doc, plain, clipboard);
}
