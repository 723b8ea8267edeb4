// Puts the decisions of the staff and control rules on a room window's elements.
import type { ControlState, StaffVisibility } from './staff-rules';
import { roomEl } from './room-frame';

function enable(el: HTMLElement | null, on: boolean): void {
  if (!el) return;
  if ('disabled' in el) (el as HTMLButtonElement).disabled = !on;
  el.classList.toggle('room-setting-disabled', !on);
}

function showEl(el: HTMLElement | null, on: boolean): void {
  if (el) el.style.display = on ? '' : 'none';
}

/** `applyRoomSettings` and `applyOwnRestrictions` together: one state for every control. */
export function applyControlState(doc: Document, code: string, state: ControlState, hasSettings: boolean): void {
  const el = (id: string): HTMLElement | null => roomEl(doc, id, code);
  if (hasSettings) showEl(el('room-float-voice-join'), false);
  enable(el('room-float-sb-lock'), state.lock);
  enable(el('room-float-sb-selfmute'), state.selfmute);
  enable(el('room-float-sb-raise'), state.raise);
  const input = el('room-float-input');
  if (input) {
    input.setAttribute('contenteditable', state.text ? 'true' : 'false');
    input.setAttribute('aria-readonly', state.text ? 'false' : 'true');
    input.dataset.placeholder = state.placeholder;
    input.setAttribute('aria-placeholder', state.placeholder);
  }
  enable(el('room-float-send-btn'), state.text);
  enable(el('room-float-emoji-btn'), state.text);
  enable(el('room-float-attach-btn'), state.attach);
  enable(el('room-float-tb-cam'), state.camera);
  enable(el('room-float-tb-screen'), state.screen);
  showEl(el('room-float-tb-screen'), state.screenShown);
  enable(el('room-float-tb-karaoke'), state.karaoke);
  enable(el('room-float-tb-ytmusic'), state.music);
  enable(el('room-float-tb-ntt'), state.ntt);
  enable(el('room-float-tb-trivia'), state.trivia);
}

/** `updateStaffControls`. */
export function applyStaffVisibility(doc: Document, code: string, visible: StaffVisibility): void {
  const root = doc.getElementById(`room-float-modal-${code}`);
  showEl(roomEl(doc, 'room-float-tb-owner', code), visible.roomOptions);
  showEl(roomEl(doc, 'room-float-tb-ntt', code), visible.ntt);
  showEl(roomEl(doc, 'room-float-tb-trivia', code), visible.trivia);
  showEl(root?.querySelector<HTMLElement>('.room-menu-action-set-topic') ?? null, visible.setTopic);
  showEl(root?.querySelector<HTMLElement>('.room-menu-action-greeter') ?? null, visible.greeter);
  showEl(root?.querySelector<HTMLElement>('.room-menu-action-greeter-sep') ?? null, visible.greeter);
}
