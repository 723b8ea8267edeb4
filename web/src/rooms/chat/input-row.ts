// The input row's bars: the reply bar, the whisper bar with the input's placeholder, and the
// pending attachment. Elements are found by id and room code.
import { element } from '../../ui/element';
import { cutText } from '../../messages/reply-banner';
import { MESSAGE_PLACEHOLDER } from './placeholder';

const REPLY_PREVIEW_CHARS = 60;

export function roomElement<T extends HTMLElement = HTMLElement>(doc: Document, base: string, code: string): T | null {
  return doc.getElementById(`${base}-${code}`) as T | null;
}

function showBar(bar: HTMLElement | null, shown: boolean): void {
  if (bar) bar.style.display = shown ? 'flex' : 'none';
}

export function showReplyBar(doc: Document, code: string, target: { username: string; text: string } | null): void {
  const bar = roomElement(doc, 'room-float-reply-bar', code);
  if (target) {
    const name = roomElement(doc, 'room-float-reply-name', code);
    const preview = roomElement(doc, 'room-float-reply-preview', code);
    if (name) name.textContent = target.username;
    if (preview) preview.textContent = cutText(target.text, REPLY_PREVIEW_CHARS);
  }
  showBar(bar, !!target);
}

function setInputPlaceholder(doc: Document, code: string, text: string): void {
  const input = roomElement(doc, 'room-float-input', code);
  if (!input) return;
  if (input instanceof doc.defaultView!.HTMLTextAreaElement || input instanceof doc.defaultView!.HTMLInputElement) input.placeholder = text;
  else input.dataset.placeholder = text;
}

export function showWhisperBar(doc: Document, code: string, username: string | null): void {
  const bar = roomElement(doc, 'room-float-whisper-bar', code);
  const name = roomElement(doc, 'room-float-whisper-name', code);
  if (username !== null && name) name.textContent = username;
  showBar(bar, username !== null);
  setInputPlaceholder(doc, code, username !== null ? `Whisper to ${username}…` : MESSAGE_PLACEHOLDER);
}

interface FileQueueActions {
  remove(): void;
  /** A click on an image's thumbnail: its preview in the image viewer. */
  preview(url: string): void;
  /** An object URL for the file, released by `release`. */
  objectUrl(file: File): string;
  release(url: string): void;
}

/** The pending attachment: an image as a thumbnail, anything else as a chip; "×" drops it. */
export function showFileQueue(doc: Document, code: string, file: File | null, actions: FileQueueActions): () => void {
  const bar = roomElement(doc, 'room-float-file-queue-bar', code);
  if (!bar) return () => {};
  bar.replaceChildren();
  if (!file) {
    showBar(bar, false);
    return () => {};
  }
  let thumbUrl: string | null = null;
  const chip = file.type.startsWith('image/')
    ? element(doc, 'img', { className: 'room-file-queue-thumb', attrs: { src: (thumbUrl = actions.objectUrl(file)), alt: file.name, title: file.name } })
    : element(doc, 'span', { className: 'room-file-queue-chip' }, [
      element(doc, 'span', { text: '\u{1F4CE}', attrs: { 'aria-hidden': 'true' } }),
      element(doc, 'span', { className: 'room-file-queue-name', text: file.name }),
    ]);
  if (thumbUrl) chip.addEventListener('click', () => actions.preview(actions.objectUrl(file)));
  const remove = element(doc, 'button', { className: 'room-file-queue-remove', text: '\u00D7', attrs: { type: 'button', title: 'Remove' } });
  remove.addEventListener('click', () => actions.remove());
  bar.append(chip, remove);
  showBar(bar, true);
  return () => {
    if (thumbUrl) actions.release(thumbUrl);
  };
}
