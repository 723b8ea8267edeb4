// The Avatar tab of Room Options: the current picture, its upload through the cropping step, and
// its removal. Images are shown through their `src`, never as markup.
import { element } from '../../ui/element';
import { isPrivateRoom, type Channel } from '../../net/records';
import { button } from '../owner/modal';
import { openCropDialog } from './crop-dialog';
import type { RoomOptionsDeps } from './options-deps';

const STATUS_MS = 3000;
const ACCEPTED = 'image/jpeg,image/png,image/gif,image/webp';

/** The icon of a room without a picture: a lock, "#" without voice, else a speaker. */
export function placeholderIcon(channel: Channel | null): string {
  if (channel && isPrivateRoom(channel)) return '🔒';
  if (Number(channel?.voice_enabled) === 0 && channel?.voice_enabled !== undefined) return '#';
  return '🔊';
}

export function avatarTab(deps: RoomOptionsDeps, code: string): HTMLElement {
  const { doc, clock } = deps;
  const preview = element(doc, 'div', { className: 'room-avatar-preview', attrs: { id: 'room-options-avatar-preview' } });
  const status = element(doc, 'div', { className: 'room-avatar-status', attrs: { id: 'room-avatar-status' } });
  const input = element(doc, 'input', { className: 'room-avatar-file-input', attrs: { id: 'room-avatar-file-input', type: 'file', accept: ACCEPTED, hidden: '' } });
  const upload = button(doc, 'room-avatar-upload-btn', 'Upload Image');
  const actions = element(doc, 'div', { className: 'room-avatar-actions' }, [upload]);
  let remove: HTMLButtonElement | null = null;

  const showStatus = (text: string, error: boolean, hideAfter = false): void => {
    status.textContent = text;
    status.classList.toggle('error', error);
    if (hideAfter) clock.setTimeout(() => { if (status.textContent === text) status.textContent = ''; }, STATUS_MS);
  };
  const showPreview = (url: string | null): void => {
    if (url) {
      const img = element(doc, 'img', { className: 'room-avatar-image', attrs: { alt: 'Current avatar' } });
      img.src = url;
      preview.replaceChildren(img);
    } else {
      preview.replaceChildren(element(doc, 'span', { className: 'room-avatar-placeholder', text: placeholderIcon(deps.channel(code)) }));
    }
  };
  const addRemove = (): void => {
    if (remove) return;
    remove = button(doc, 'room-avatar-remove-btn', 'Remove');
    remove.id = 'room-avatar-remove-btn';
    remove.addEventListener('click', () => void removeAvatar());
    actions.append(remove);
  };
  const send = async (file: Blob, name: string): Promise<void> => {
    showStatus('Uploading…', false);
    const answer = await deps.uploadAvatar(code, file, name);
    if ('error' in answer) {
      showStatus(answer.error || 'Upload failed', true);
      return;
    }
    showStatus('Avatar updated!', false, true);
    showPreview(deps.imageUrl(answer.url));
    addRemove();
    deps.setRoomAvatar(code, answer.url);
  };
  const removeAvatar = async (): Promise<void> => {
    const failed = await deps.removeAvatar(code);
    if (failed) {
      showStatus(failed.error || 'Failed to remove avatar', true);
      return;
    }
    showPreview(null);
    remove?.remove();
    remove = null;
    showStatus('Avatar removed', false, true);
    deps.setRoomAvatar(code, null);
  };

  showPreview(deps.imageUrl(deps.channel(code)?.avatar));
  if (deps.channel(code)?.avatar) addRemove();
  upload.addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) openCropDialog(doc, file, (blob, name) => void send(blob, name));
  });
  return element(doc, 'div', { className: 'room-avatar-tab' }, [
    preview,
    actions,
    input,
    element(doc, 'div', { className: 'room-avatar-hint', text: 'JPEG, PNG, GIF or WebP · Max 2 MB' }),
    status,
  ]);
}
