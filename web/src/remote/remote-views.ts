// Remote control's DOM: the inline cards in a room's message list, the request modal, the
// controller's window and the controlled side's banner. Names and other outside text go in as
// text only.
import { element } from '../ui/element';
import { dropEmptyNote, restoreEmptyNote, roomWindow } from '../rooms/setup';
import { scrollToEnd } from '../messages/scroll-end';
import { dialogZIndex } from '../ui/native-dialog';
import type { Clock } from '../util/clock';
import { CARD_LINGER_MS, CARD_LIST_LIMIT, STOP_CHORD_TEXT } from './remote-rules';

function button(doc: Document, className: string, text: string, onClick: () => void): HTMLButtonElement {
  const el = element(doc, 'button', { className, text, attrs: { type: 'button' } });
  el.addEventListener('click', onClick);
  return el;
}

/** A card in a room's message list; `finish` gives it its last text and removes it a little later. */
export interface RoomCard {
  readonly el: HTMLElement;
  setCountdown(text: string): void;
  finish(text: string): void;
  remove(): void;
}

export function roomList(doc: Document, code: string): HTMLElement | null {
  return roomWindow(doc, code).part('messages');
}

/** `showRoomCard`: null when the room has no message list in this window. */
export function showRoomCard(
  doc: Document, clock: Clock, code: string,
  content: { title: string; sub: string; countdown?: string; actions?: HTMLElement[] },
): RoomCard | null {
  const list = roomList(doc, code);
  if (!list) return null;
  dropEmptyNote(list);
  const title = element(doc, 'div', { className: 'remote-control-inline-title', text: content.title });
  const sub = element(doc, 'div', { className: 'remote-control-inline-sub', text: content.sub });
  const countdown = element(doc, 'div', { className: 'remote-control-inline-countdown', text: content.countdown ?? '' });
  if (content.countdown === undefined) countdown.style.display = 'none';
  const actions = element(doc, 'div', { className: 'remote-control-inline-actions' }, content.actions ?? []);
  if (!content.actions?.length) actions.style.display = 'none';
  const card = element(doc, 'div', { className: 'system-message remote-control-inline-card' }, [title, sub, countdown, actions]);
  list.append(card);
  while (list.children.length > CARD_LIST_LIMIT) list.firstElementChild?.remove();
  // In a room without messages the card stood in for "No messages yet", which comes back after it.
  const leave = (): void => {
    if (!card.isConnected) return;
    card.remove();
    restoreEmptyNote(list);
  };
  doc.defaultView?.requestAnimationFrame(() => scrollToEnd(list));
  return {
    el: card,
    setCountdown: (text) => {
      countdown.textContent = text;
    },
    finish(text) {
      title.textContent = text;
      sub.style.display = 'none';
      countdown.style.display = 'none';
      actions.style.display = 'none';
      clock.setTimeout(() => leave(), CARD_LINGER_MS);
    },
    remove: () => leave(),
  };
}

export interface PromptTexts {
  title: string;
  sub: string;
  countdown: string;
}

/** The prompt's decline and accept buttons. */
export function promptButtons(doc: Document, decide: (accepted: boolean) => void): HTMLElement[] {
  return [
    button(doc, 'remote-control-decline-btn', 'Decline', () => decide(false)),
    button(doc, 'remote-control-accept-btn', 'Accept', () => decide(true)),
  ];
}

/** The request modal for a window that does not show the room; answers the element and its countdown line. */
export function showRequestModal(doc: Document, texts: PromptTexts, actions: HTMLElement[]): { el: HTMLElement; countdown: HTMLElement } {
  const countdown = element(doc, 'div', { className: 'remote-control-request-countdown', text: texts.countdown });
  const box = element(doc, 'div', { className: 'remote-control-request-box' }, [
    element(doc, 'div', { className: 'remote-control-request-title', text: texts.title }),
    element(doc, 'div', { className: 'remote-control-request-sub', text: texts.sub }),
    countdown,
    element(doc, 'div', { className: 'remote-control-request-actions' }, actions),
  ]);
  const el = element(doc, 'div', { className: 'remote-control-request-modal', attrs: { role: 'dialog' } }, [box]);
  doc.body.append(el);
  el.style.zIndex = String(dialogZIndex(doc, el));
  return { el, countdown };
}

export interface ControllerWindow {
  el: HTMLElement;
  video: HTMLVideoElement;
  setStatus(text: string | null): void;
}

/** The controller's window with the remote picture. */
export function showControllerWindow(doc: Document, targetName: string, stop: () => void): ControllerWindow {
  const video = element(doc, 'video', { className: 'remote-control-video' });
  video.autoplay = true;
  video.playsInline = true;
  video.muted = true;
  video.tabIndex = 0;
  const status = element(doc, 'div', { className: 'remote-control-status', text: 'Connecting…' });
  const header = element(doc, 'div', { className: 'remote-control-modal-header' }, [
    element(doc, 'span', { className: 'remote-control-modal-title', text: `Controlling ${targetName}’s screen` }),
    button(doc, 'remote-control-stop-btn', 'Stop', stop),
  ]);
  const wrap = element(doc, 'div', { className: 'remote-control-video-wrap' }, [video, status]);
  const el = element(doc, 'div', { className: 'remote-control-modal' }, [element(doc, 'div', { className: 'remote-control-modal-inner' }, [header, wrap])]);
  doc.body.append(el);
  el.style.zIndex = String(dialogZIndex(doc, el));
  return {
    el,
    video,
    setStatus(text) {
      status.textContent = text ?? '';
      status.style.display = text === null ? 'none' : '';
    },
  };
}

/** The controlled side's banner; the grant button shows only while input is not trusted. */
export function showBanner(doc: Document, controllerName: string, trusted: boolean, actions: { grant(): void; stop(): void }): HTMLElement {
  const children: HTMLElement[] = [
    element(doc, 'span', { className: 'remote-control-banner-dot' }),
    element(doc, 'span', { className: 'remote-control-banner-text', text: `Being controlled by ${controllerName}` }),
    element(doc, 'span', { className: 'remote-control-banner-hint', text: `Hold Esc or press ${STOP_CHORD_TEXT} to stop` }),
  ];
  if (!trusted) children.push(button(doc, 'remote-control-banner-grant', 'Enable Mouse/Keyboard Control…', actions.grant));
  children.push(button(doc, 'remote-control-banner-stop', 'Stop', actions.stop));
  const el = element(doc, 'div', { className: 'remote-control-banner', attrs: { role: 'status' } }, children);
  doc.body.append(el);
  el.style.zIndex = String(dialogZIndex(doc, el));
  return el;
}
