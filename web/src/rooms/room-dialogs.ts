// The refusal dialogs of rooms, created on demand. A new dialog of a kind replaces the old one.
import { element } from '../ui/element';
import type { Clock } from '../util/clock';
import { ACCESS_DENIED_MS, type AccessDeniedContent, type LimitContent, type Segment } from './refusals';

const DENIED_ID = 'room-access-denied-modal';
const LIMIT_ID = 'room-limit-modal';

function segments(doc: Document, parts: Segment[]): Node[] {
  return parts.map((part) => (part.bold ? element(doc, 'b', { text: part.text }) : doc.createTextNode(part.text)));
}

/** Closes once, on OK, a click on the backdrop, or after 10 s; `closed` runs then. */
export function showAccessDeniedDialog(doc: Document, clock: Clock, content: AccessDeniedContent, closed: () => void): () => void {
  doc.getElementById(DENIED_ID)?.dispatchEvent(new Event('room-dialog-replace'));
  doc.getElementById(DENIED_ID)?.remove();
  const ok = element(doc, 'button', { className: 'room-access-denied-ok', text: 'OK', attrs: { type: 'button' } });
  const card = element(doc, 'div', { className: 'room-access-denied-card', attrs: { role: 'alertdialog', 'aria-modal': 'true' } }, [
    element(doc, 'div', { className: 'room-access-denied-icon', text: content.icon, attrs: { 'aria-hidden': 'true' } }),
    element(doc, 'h2', { className: 'room-access-denied-title', text: content.title }),
    content.room !== null && element(doc, 'p', { className: 'room-access-denied-room', text: content.room }),
    content.reason !== null && element(doc, 'p', { className: 'room-access-denied-reason', text: content.reason }),
    element(doc, 'div', { className: 'room-access-denied-actions' }, [ok]),
  ]);
  const overlay = element(doc, 'div', { className: 'room-access-denied-overlay', attrs: { id: DENIED_ID } }, [card]);
  let done = false;
  const timer = clock.setTimeout(() => close(), ACCESS_DENIED_MS);
  const close = (): void => {
    if (done) return;
    done = true;
    clock.clearTimeout(timer);
    overlay.remove();
    closed();
  };
  const replaced = (): void => {
    // A newer dialog took its place: it stops without its closing action.
    done = true;
    clock.clearTimeout(timer);
  };
  ok.addEventListener('click', close);
  overlay.addEventListener('click', (event) => { if (event.target === overlay) close(); });
  overlay.addEventListener('room-dialog-replace', replaced);
  doc.body.append(overlay);
  ok.focus();
  return close;
}

/** The room limit dialog; `closeAndOpen` is offered only with exactly one current room. */
export function showRoomLimitDialog(doc: Document, content: LimitContent, actions: { dismissed(): void; closeAndOpen(): void }): void {
  doc.getElementById(LIMIT_ID)?.remove();
  const button = (text: string, primary: boolean): HTMLButtonElement =>
    element(doc, 'button', { className: `room-limit-btn${primary ? ' primary' : ''}`, text, attrs: { type: 'button' } });
  const buttons = content.closeAndOpen ? [button('Close & Open', true), button('Cancel', false)] : [button('OK', true)];
  const card = element(doc, 'div', { className: 'room-limit-card', attrs: { role: 'alertdialog', 'aria-modal': 'true' } }, [
    element(doc, 'div', { className: 'room-limit-icon', text: content.icon, attrs: { 'aria-hidden': 'true' } }),
    element(doc, 'h2', { className: 'room-limit-title', text: content.title }),
    element(doc, 'p', { className: 'room-limit-text' }, segments(doc, content.lines[0])),
    element(doc, 'p', { className: 'room-limit-text' }, segments(doc, content.lines[1])),
    element(doc, 'div', { className: 'room-limit-actions' }, buttons),
  ]);
  const overlay = element(doc, 'div', { className: 'room-limit-overlay', attrs: { id: LIMIT_ID } }, [card]);
  let done = false;
  const finish = (action: () => void): void => {
    if (done) return;
    done = true;
    overlay.remove();
    action();
  };
  if (content.closeAndOpen) {
    buttons[0]!.addEventListener('click', () => finish(actions.closeAndOpen));
    buttons[1]!.addEventListener('click', () => finish(actions.dismissed));
  } else {
    buttons[0]!.addEventListener('click', () => finish(actions.dismissed));
  }
  overlay.addEventListener('click', (event) => { if (event.target === overlay) finish(actions.dismissed); });
  doc.body.append(overlay);
  buttons[0]!.focus();
}

const OVERLAY_CLASS = 'room-disabled-overlay';

/** `setDisabledOverlay`: the "disabled in this room" cover over the room's window. */
export function setDisabledOverlay(doc: Document, code: string, on: boolean): void {
  const root = doc.getElementById(`room-float-modal-${code}`);
  if (!root) return;
  const existing = root.querySelector(`:scope > .${OVERLAY_CLASS}`);
  if (!on) {
    existing?.remove();
    return;
  }
  if (existing) return;
  root.append(element(doc, 'div', { className: OVERLAY_CLASS, attrs: { role: 'alert' } }, [
    element(doc, 'div', { className: 'room-disabled-overlay-icon', text: '⛔', attrs: { 'aria-hidden': 'true' } }),
    element(doc, 'div', { className: 'room-disabled-overlay-title', text: 'You have been disabled in this room' }),
    element(doc, 'div', { className: 'room-disabled-overlay-text', text: 'A moderator has restricted your ability to interact in this room.' }),
  ]));
}
