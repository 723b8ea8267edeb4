// Whether each DM message was encrypted, as the user sees it: a lock on every encrypted message,
// an open lock on the clear ones of a conversation that holds encrypted messages, and one line in
// the conversation when the user's messages there start going out in the clear.
import { element } from '../ui/element';

const ENCRYPTED = 'dm-msg-encrypted';
const CLEAR = 'dm-msg-clear';
export const ENCRYPTED_LABEL = 'Encrypted';
export const CLEAR_LABEL = 'Not encrypted';
/** The line before the first message sent in the clear where encrypted messages were sent before. */
export const CLEAR_SEND_TEXT = 'Encryption is off for your account now: this message and the next ones you send here are not encrypted.';

function mark(doc: Document, encrypted: boolean): HTMLElement {
  const label = encrypted ? ENCRYPTED_LABEL : CLEAR_LABEL;
  return element(doc, 'span', {
    className: `dm-e2e-mark ${encrypted ? 'dm-e2e-mark-on' : 'dm-e2e-mark-off'}`,
    text: encrypted ? '\u{1F512}' : '\u{1F513}',
    attrs: { title: label, 'aria-label': label, role: 'img' },
  });
}

/** Marks a bubble of an encrypted message. */
export function markEncrypted(wrap: HTMLElement, bubble: HTMLElement): void {
  wrap.classList.add(ENCRYPTED);
  bubble.append(mark(wrap.ownerDocument, true));
}

/** The list holds at least one encrypted message. */
export const holdsEncrypted = (list: HTMLElement): boolean => list.querySelector(`:scope > .${ENCRYPTED}`) !== null;

/** The lists whose clear messages are marked: each new clear message there is marked alone. */
const marking = new WeakSet<HTMLElement>();

function markClear(wrap: HTMLElement): void {
  const bubble = wrap.querySelector(':scope > .dm-float-msg');
  if (!bubble || wrap.classList.contains(ENCRYPTED) || wrap.classList.contains(CLEAR)) return;
  if (wrap.classList.contains('dm-gift-notice') || wrap.classList.contains('dm-system-hidden')) return;
  wrap.classList.add(CLEAR);
  bubble.append(mark(wrap.ownerDocument, false));
}

/** In a list that holds encrypted messages, every message shown without a mark gets the clear one. */
export function markClearMessages(list: HTMLElement): void {
  if (!holdsEncrypted(list)) {
    marking.delete(list);
    return;
  }
  marking.add(list);
  for (const wrap of list.querySelectorAll<HTMLElement>(`:scope > .dm-float-msg-wrap[data-msg-id]:not(.${ENCRYPTED}):not(.${CLEAR})`)) markClear(wrap);
}

/** The same for one appended message, without going through the whole list each time. */
export function markAppended(list: HTMLElement, wrap: HTMLElement): void {
  if (wrap.classList.contains(ENCRYPTED)) {
    if (!marking.has(list)) markClearMessages(list);
  } else if (marking.has(list)) {
    markClear(wrap);
  }
}

/**
 * Tells, once per change, that what the user sends in this conversation now goes in the clear. The
 * conversation's last send counts; before any, whether the list holds encrypted messages.
 */
export class ClearSendNotice {
  private readonly lastEncrypted = new Map<string, boolean>();

  /** Runs before a send of `code`; appends the line when this send is the change to clear text. */
  beforeSend(code: string, encrypted: boolean, list: HTMLElement | null): void {
    const before = this.lastEncrypted.get(code) ?? (list ? holdsEncrypted(list) : false);
    this.lastEncrypted.set(code, encrypted);
    if (encrypted || !before || !list) return;
    list.append(element(list.ownerDocument, 'div', { className: 'dm-e2e-clear-notice', attrs: { role: 'status' }, text: `\u{1F513} ${CLEAR_SEND_TEXT}` }));
  }

  forget(code: string): void {
    this.lastEncrypted.delete(code);
  }
}
