// A profile change made by a user (or the server for them), as it applies to what this window
// holds and shows. Only the keys present in the change apply.
import type { ProfileChangeEvent } from '../app/window-events';
import { element, initialOf } from '../ui/element';
import { absoluteUrl } from '../util/urls';

export type ProfileChange = ProfileChangeEvent;

/** Whether what a list draws of the user (name, picture, frame) changed. */
export function changesLook(change: ProfileChange): boolean {
  return change.displayName !== undefined || change.avatar !== undefined || change.avatarShape !== undefined;
}

export interface RenderedAuthor {
  doc: Document;
  serverUrl: string;
  displayNameOf(userId: unknown, fallback: string): string;
}

/** `refreshRenderedAuthor`: the user's messages already drawn take the new name, picture and frame. */
export function refreshRenderedAuthor(view: RenderedAuthor, change: ProfileChange): void {
  const { doc } = view;
  const id = String(change.userId);
  const src = change.avatar === undefined ? undefined : absoluteUrl(view.serverUrl, change.avatar);
  doc.querySelectorAll<HTMLElement>('.message[data-user-id]').forEach((el) => {
    if (el.dataset.userId !== id || el.dataset.relayed === '1') return;
    const author = el.querySelector<HTMLElement>('.message-author');
    if (author && change.displayName !== undefined) author.textContent = view.displayNameOf(change.userId, change.displayName) || 'User';
    const old = el.querySelector<HTMLElement>('.message-avatar');
    if (!old || (change.avatar === undefined && change.avatarShape === undefined && change.displayName === undefined)) return;
    const shape = change.avatarShape ? `avatar-${change.avatarShape}` : [...old.classList].find((c) => c.startsWith('avatar-')) ?? 'avatar-circle';
    const image = src === undefined ? (old instanceof doc.defaultView!.HTMLImageElement ? old.getAttribute('src') : null) : src;
    const name = view.displayNameOf(change.userId, change.displayName ?? author?.textContent ?? '');
    const initial = initialOf(name, '?');
    const next = image
      ? element(doc, 'img', { className: `message-avatar message-avatar-img ${shape}`, attrs: { src: image, alt: initial, loading: 'lazy' } })
      : element(doc, 'div', { className: `message-avatar ${shape}`, text: initial, style: { background: old.style.background, color: old.style.color } });
    old.replaceWith(next);
  });
  if (change.avatar === undefined && change.displayName === undefined) return;
  doc.querySelectorAll<HTMLElement>('.dm-float-msg-wrap[data-user-id]').forEach((el) => {
    if (el.dataset.userId !== id) return;
    const circle = el.querySelector<HTMLElement>('.dm-float-av-circle');
    if (!circle) return;
    const image = src === undefined ? circle.querySelector('img')?.getAttribute('src') ?? null : src;
    if (image) {
      circle.replaceChildren(element(doc, 'img', { className: 'dm-float-av-img', attrs: { src: image, alt: '', draggable: 'false' } }));
    } else {
      circle.replaceChildren();
      circle.textContent = initialOf(view.displayNameOf(change.userId, change.displayName ?? ''), '?');
    }
  });
}
