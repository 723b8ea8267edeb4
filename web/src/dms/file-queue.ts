// The file waiting in a DM's input row: a thumbnail for an image, a chip for anything else, each
// with a remove button.
import { element } from '../ui/element';
import { PREVIEW_URL_LIFETIME_MS } from '../messages/upload';
import type { Clock } from '../util/clock';


interface FileQueueDeps {
  doc: Document;
  clock: Clock;
  remove(): void;
  /** Opens the image viewer on an object URL. */
  preview(url: string): void;
}

/** `renderDmFileQueue`. */
export function renderDmFileQueue(bar: HTMLElement, file: File | null, deps: FileQueueDeps): void {
  const { doc } = deps;
  bar.replaceChildren();
  if (!file) {
    bar.style.display = 'none';
    bar.hidden = true;
    return;
  }
  bar.hidden = false;
  bar.style.display = '';
  const urls = doc.defaultView!.URL;
  const remove = (className: string): HTMLButtonElement => {
    const button = element(doc, 'button', { className, text: '×', attrs: { type: 'button', title: 'Remove', 'aria-label': 'Remove' } });
    button.addEventListener('click', () => deps.remove());
    return button;
  };
  if (file.type.startsWith('image/')) {
    const url = urls.createObjectURL(file);
    const image = element(doc, 'img', { attrs: { src: url, alt: file.name } });
    image.addEventListener('load', () => urls.revokeObjectURL(url), { once: true });
    const thumb = element(doc, 'div', { className: 'dm-float-file-thumb', attrs: { title: 'Click to preview' } }, [image, remove('dm-float-file-remove')]);
    thumb.addEventListener('click', (event) => {
      if ((event.target as Element).closest('button')) return;
      const fresh = urls.createObjectURL(file);
      deps.preview(fresh);
      deps.clock.setTimeout(() => urls.revokeObjectURL(fresh), PREVIEW_URL_LIFETIME_MS);
    });
    bar.append(thumb);
    return;
  }
  bar.append(element(doc, 'div', { className: 'dm-float-file-chip' }, [
    element(doc, 'span', { className: 'dm-float-file-chip-icon', text: '\u{1F4CE}' }),
    element(doc, 'span', { className: 'dm-float-file-chip-name', text: file.name }),
    remove('dm-float-file-chip-remove'),
  ]));
}
