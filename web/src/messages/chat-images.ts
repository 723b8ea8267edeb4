// Chat images in a message list open the viewer on a click and the image menu on a right click; a
// video card becomes its player on a click, and the video plays.
import type { Disposer } from '../util/disposable';
import { closeImageMenu, type ImageMenu } from './image-menu';
import { closeLightbox, type Lightbox } from './lightbox';

/** Closes the page's image viewer and image menu, where open (sign-out); makes neither. */
export function closeImageViewers(doc: Document): void {
  closeLightbox(doc);
  closeImageMenu(doc);
}

function chatImageOf(list: HTMLElement, target: EventTarget | null): HTMLImageElement | null {
  const win = list.ownerDocument.defaultView!;
  if (!(target instanceof win.Element)) return null;
  const image = target.closest('img.chat-image');
  return image && list.contains(image) ? (image as HTMLImageElement) : null;
}

/** The video player in place of a card: the controls the card stood for, playing. */
export function playVideoCard(card: HTMLElement): HTMLVideoElement | null {
  const src = card.dataset.src;
  if (!src) return null;
  const video = card.ownerDocument.createElement('video');
  video.className = 'chat-video';
  video.controls = true;
  video.src = src;
  card.replaceWith(video);
  // A click is the gesture that lets it play; a refusal leaves the player with its controls.
  void video.play()?.catch(() => {});
  video.focus();
  return video;
}

export function wireChatImages(list: HTMLElement, viewer: { lightbox: Lightbox; menu: ImageMenu }): Disposer {
  const win = list.ownerDocument.defaultView!;
  const onClick = (event: MouseEvent): void => {
    const image = chatImageOf(list, event.target);
    if (image) viewer.lightbox.open(image.src);
    const card = event.target instanceof win.Element ? event.target.closest<HTMLElement>('.chat-video-card') : null;
    if (card && list.contains(card)) playVideoCard(card);
  };
  const onContextMenu = (event: MouseEvent): void => {
    const image = chatImageOf(list, event.target);
    if (image) viewer.menu.show(event, image.src);
  };
  list.addEventListener('click', onClick);
  list.addEventListener('contextmenu', onContextMenu);
  return () => {
    list.removeEventListener('click', onClick);
    list.removeEventListener('contextmenu', onContextMenu);
  };
}
