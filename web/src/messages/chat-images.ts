// Chat images in a message list open the viewer on a click and the image menu on a right click.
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

export function wireChatImages(list: HTMLElement, viewer: { lightbox: Lightbox; menu: ImageMenu }): Disposer {
  const onClick = (event: MouseEvent): void => {
    const image = chatImageOf(list, event.target);
    if (image) viewer.lightbox.open(image.src);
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
