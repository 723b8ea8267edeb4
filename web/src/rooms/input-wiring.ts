// Wires a room window's conversation inputs to the room chat: send, Enter and Escape, the
// attachment, drops, reactions, the message menu and the images of the list.
import type { ShownRoom } from '../app/window-state';
import type { ImageMenu } from '../messages/image-menu';
import type { Lightbox } from '../messages/lightbox';
import { copyAsChatText } from '../composer/clipboard';
import { wireChatImages } from '../messages/chat-images';
import type { EmitPayload } from '../net/socket-events';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { RoomChat } from './chat/room-chat';
import { roomEl } from './room-frame';

const TYPING_EVERY_MS = 2000;

interface InputWiringDeps {
  doc: Document;
  clock: Clock;
  chat: RoomChat;
  room(): ShownRoom;
  emit: EmitPayload;
  connected(): boolean;
  serverUrl(): string;
  imageViewer(): { lightbox: Lightbox; menu: ImageMenu };
}

/** Whether "typing" may go out now: at most once every 2 s per window. */
function typingDue(last: number | null, now: number): boolean {
  return last === null || now - last >= TYPING_EVERY_MS;
}

function visible(el: HTMLElement | null): boolean {
  return !!el && el.style.display !== 'none' && el.childElementCount > 0;
}

const hasFiles = (event: DragEvent): boolean => [...(event.dataTransfer?.types ?? [])].includes('Files');

export function wireRoomInputs(code: string, deps: InputWiringDeps): Disposer {
  const { doc, chat, clock } = deps;
  const el = <T extends HTMLElement = HTMLElement>(id: string): T | null => roomEl<T>(doc, id, code);
  const listeners = new DisposableStore();
  const on = <K extends keyof HTMLElementEventMap>(target: HTMLElement | null, type: K, handler: (event: HTMLElementEventMap[K]) => void): void => {
    if (target) listeners.add(listenDom(target, type, handler));
  };
  const input = el('room-float-input');
  const completion = el('room-float-emoji-ac');
  const closeCompletion = (): void => {
    if (completion) completion.style.display = 'none';
  };
  let lastTyping: number | null = null;

  on(el('room-float-send-btn'), 'click', () => chat.sendRoomMessage(code));
  on(el('room-float-reply-cancel'), 'click', () => chat.cancelReply(code));
  on(el('room-float-whisper-cancel'), 'click', () => chat.cancelWhisper(code));
  on(input, 'keydown', (event) => {
    if (event.key === 'Escape') {
      const room = deps.room();
      if (visible(completion)) closeCompletion();
      else if (room.replyingTo) chat.cancelReply(code);
      else if (room.whisperTarget) chat.cancelWhisper(code);
      else return;
      event.preventDefault();
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
      event.preventDefault();
      closeCompletion();
      chat.sendRoomMessage(code);
    }
  });
  on(input, 'input', () => {
    input!.classList.toggle('is-empty', (input!.textContent ?? '').trim() === '' && !input!.querySelector('img'));
    const now = clock.now();
    if (!deps.connected() || !typingDue(lastTyping, now)) return;
    lastTyping = now;
    deps.emit('typing', { code });
  });
  on(input, 'paste', (event) => chat.pasteIntoInput(event, code));

  const fileInput = el<HTMLInputElement>('room-float-file-input');
  on(el('room-float-attach-btn'), 'click', () => fileInput?.click());
  on(fileInput, 'change', () => {
    const file = fileInput!.files?.[0];
    if (file) chat.queueRoomFile(file, code);
    fileInput!.value = '';
  });

  const body = el('room-float-body');
  on(body, 'dragover', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    body!.classList.add('drag-over');
  });
  on(body, 'dragleave', () => body!.classList.remove('drag-over'));
  on(body, 'drop', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    body!.classList.remove('drag-over');
    const file = event.dataTransfer?.files?.[0];
    if (file) chat.queueRoomFile(file, code);
  });

  const list = el('room-float-messages');
  on(list, 'click', (event) => {
    const badge = (event.target as Element | null)?.closest<HTMLElement>('.reaction-badge');
    const message = badge?.closest<HTMLElement>('[data-msg-id]');
    const messageId = Number(message?.dataset.msgId);
    if (!badge || !message || !Number.isFinite(messageId) || !badge.dataset.emoji) return;
    if (deps.connected()) deps.emit('toggle-reaction', { code, messageId, emoji: badge.dataset.emoji });
  });
  on(list, 'contextmenu', (event) => {
    const target = event.target as Element | null;
    if (target?.closest('img.chat-image')) return;
    const message = target?.closest<HTMLElement>('.message');
    if (!message || message.classList.contains('whisper-message')) return;
    event.preventDefault();
    chat.openMessageMenu(event.clientX, event.clientY, message, code);
  });
  if (list) listeners.add(wireChatImages(list, deps.imageViewer()));
  on(list, 'copy', (event) => copyAsChatText(event, list!, deps.serverUrl()));

  listeners.add(listenDom(doc, 'click', (event) => {
    const target = event.target as Node | null;
    for (const id of ['room-float-emoji-picker', 'room-float-emoji-ac']) {
      const popup = el(id);
      if (popup && target && !popup.contains(target) && !el('room-float-emoji-btn')?.contains(target)) popup.style.display = 'none';
    }
  }));
  return () => listeners.dispose();
}
