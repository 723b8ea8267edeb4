// Encrypted images in a DM list: each stand-in is replaced by the image once its file has been
// fetched and decrypted, or says that it could not be. The decrypted bytes live behind an object
// URL, which is released when its image leaves the page (the message deleted or edited, the list
// drawn again) and when the DM feature of the window goes.
import { element } from '../ui/element';

const PENDING = '.e2e-image-pending:not([data-e2e-busy])';

/** The object URLs of the decrypted images shown in one window. */
export class DecryptedImageUrls {
  private readonly urls = new Map<HTMLImageElement, string>();
  private readonly observers = new Map<HTMLElement, MutationObserver>();

  constructor(private readonly win: Window & typeof globalThis) {}

  get size(): number {
    return this.urls.size;
  }

  /** An object URL for `blob`, shown by `img` inside `list`. */
  create(list: HTMLElement, img: HTMLImageElement, blob: Blob): string {
    const url = this.win.URL.createObjectURL(blob);
    this.urls.set(img, url);
    if (!this.observers.has(list)) {
      const observer = new this.win.MutationObserver(() => this.sweep());
      observer.observe(list, { childList: true, subtree: true });
      this.observers.set(list, observer);
    }
    return url;
  }

  /** Releases the URL of every image that is no longer in the page. */
  sweep(): void {
    for (const [img, url] of this.urls) {
      if (img.isConnected) continue;
      this.win.URL.revokeObjectURL(url);
      this.urls.delete(img);
    }
    for (const [list, observer] of this.observers) {
      if (list.isConnected) continue;
      observer.disconnect();
      this.observers.delete(list);
    }
  }

  releaseAll(): void {
    for (const url of this.urls.values()) this.win.URL.revokeObjectURL(url);
    this.urls.clear();
    for (const observer of this.observers.values()) observer.disconnect();
    this.observers.clear();
  }
}

/** `open` gives the decrypted image of an "e2e-img:" text, or null. */
export function revealEncryptedImages(list: HTMLElement, open: (text: string) => Promise<Blob | null>, urls: DecryptedImageUrls): void {
  const doc = list.ownerDocument;
  for (const holder of list.querySelectorAll<HTMLElement>(PENDING)) {
    holder.dataset.e2eBusy = '1';
    void open(holder.dataset.e2eImage ?? '').catch(() => null /* shown as failed below */).then((blob) => {
      if (!holder.isConnected) return;
      if (!blob) {
        holder.className = 'e2e-image-failed';
        holder.textContent = '\u{1F512} Encrypted image — unable to decrypt';
        return;
      }
      const img = element(doc, 'img', { className: 'chat-image e2e-image', attrs: { alt: '', decoding: 'async' } });
      img.src = urls.create(list, img, blob);
      holder.replaceWith(img);
    });
  }
}
