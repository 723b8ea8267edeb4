// An avatar box: the image when there is one, and the letter again when it fails to load.
import { element } from '../ui/element';
import { absoluteUrl } from '../util/urls';

/** Fills `box` with the image of `url` (made absolute against the server), else with `letter`. */
export function fillAvatar(box: HTMLElement, serverUrl: string, url: unknown, letter: string): HTMLElement {
  const doc = box.ownerDocument;
  const src = absoluteUrl(serverUrl, url);
  // A redraw with the same picture keeps the loaded image.
  if (src && box.querySelector('img')?.getAttribute('src') === src) return box;
  box.replaceChildren();
  box.textContent = letter;
  if (!src) return box;
  const img = element(doc, 'img', { attrs: { src, alt: '', loading: 'lazy' } });
  img.addEventListener('error', () => {
    img.remove();
    box.textContent = letter;
  }, { once: true });
  box.replaceChildren(img);
  return box;
}

export function avatarBox(doc: Document, className: string, serverUrl: string, url: unknown, letter: string): HTMLElement {
  return fillAvatar(element(doc, 'div', { className, attrs: { 'aria-hidden': 'true' } }), serverUrl, url, letter);
}
