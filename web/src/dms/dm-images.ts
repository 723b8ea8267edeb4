// Encrypted images in a DM list: each stand-in is replaced by the image once its file has been
// fetched and decrypted, or says that it could not be.
import { element } from '../messages/element';

const PENDING = '.e2e-image-pending:not([data-e2e-busy])';

/** `open` gives the decrypted image of an "e2e-img:" text, or null. */
export function revealEncryptedImages(list: HTMLElement, open: (text: string) => Promise<Blob | null>): void {
  const doc = list.ownerDocument;
  for (const holder of list.querySelectorAll<HTMLElement>(PENDING)) {
    holder.dataset.e2eBusy = '1';
    void open(holder.dataset.e2eImage ?? '').catch(() => null).then((blob) => {
      if (!holder.isConnected) return;
      if (!blob) {
        holder.className = 'e2e-image-failed';
        holder.textContent = '\u{1F512} Encrypted image — unable to decrypt';
        return;
      }
      const url = doc.defaultView!.URL.createObjectURL(blob);
      holder.replaceWith(element(doc, 'img', { className: 'chat-image e2e-image', attrs: { src: url, alt: '', decoding: 'async' } }));
    });
  }
}
