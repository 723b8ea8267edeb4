// What every wallet dialog shares: the overlay, its card, closing, and the numbered steps of the
// transfer dialogs. Server text only ever goes in as text.
import { element } from '../ui/element';
import { dialogZIndex } from '../ui/native-dialog';
import { listenDom } from '../util/disposable';

export interface WalletHost {
  doc: Document;
  /** This window is the wallet pop-out: its dialogs fill it, and closing one closes the window. */
  inWalletWindow: boolean;
  closeWindow(): void;
  minimizeWindow(): void;
}

export interface WalletOverlay {
  overlay: HTMLElement;
  card: HTMLElement;
  close(): void;
}

/** A fresh overlay with this id (an older copy goes), closed by a click on its backdrop. */
export function openOverlay(host: WalletHost, id: string, onClose: () => void = () => undefined): WalletOverlay {
  const { doc } = host;
  doc.getElementById(id)?.remove();
  const card = element(doc, 'div', { className: 'wallet-modal' });
  const overlay = element(doc, 'div', { className: 'wallet-modal-overlay', attrs: { id } }, [card]);
  // In the wallet window a dialog with no other beneath it (the top-up, or the payment that
  // follows it) is the window itself: it fills it rather than sit on a dark scrim over nothing.
  const alone = !doc.querySelector('.wallet-modal-overlay');
  if (host.inWalletWindow && (id === 'wallet-cashin-modal' || alone)) overlay.classList.add('popout-modal-frame');
  doc.body.append(overlay);
  overlay.style.zIndex = String(dialogZIndex(doc, overlay));
  const result: WalletOverlay = {
    overlay,
    card,
    close() {
      onClose();
      closeWalletDialog(host, overlay);
    },
  };
  listenDom(overlay, 'click', (event) => {
    if (event.target === overlay) result.close();
  });
  return result;
}

/** `closeWalletDialog`: in the wallet pop-out the whole window goes. */
export function closeWalletDialog(host: WalletHost, overlay: HTMLElement): void {
  if (host.inWalletWindow) host.closeWindow();
  else overlay.remove();
}

export function closeButton(doc: Document, close: () => void): HTMLButtonElement {
  const button = element(doc, 'button', { className: 'wallet-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
  listenDom(button, 'click', close);
  return button;
}

/** A dialog's header: an icon (text or image element), the title and the close button. */
export function dialogHeader(doc: Document, icon: Node | string, title: string, close: () => void): HTMLElement {
  return element(doc, 'div', { className: 'wallet-modal-header' }, [
    element(doc, 'span', { className: 'wallet-modal-icon' }, [icon]),
    element(doc, 'h3', { className: 'wallet-modal-title', text: title }),
    closeButton(doc, close),
  ]);
}

/** One numbered step of a transfer dialog. */
export function step(doc: Document, n: number, label: string, body: Array<Node | string | null>): HTMLElement {
  return element(doc, 'div', { className: 'gcash-step-box' }, [
    element(doc, 'span', { className: 'gcash-step-num', text: String(n) }),
    element(doc, 'div', { className: 'gcash-step-body' }, [element(doc, 'div', { className: 'gcash-step-label', text: label }), ...body]),
  ]);
}

/** A server image shown only as an image, and only from an http(s) URL; null for none. */
export function serverImage(doc: Document, src: string | null, className: string, alt = ''): HTMLImageElement | null {
  if (!src || !/^https?:\/\//i.test(src)) return null;
  const img = element(doc, 'img', { className, attrs: { alt, src } });
  listenDom(img, 'error', () => img.remove());
  return img;
}

export function button(doc: Document, text: string, className: string, run: () => void): HTMLButtonElement {
  const el = element(doc, 'button', { className, text, attrs: { type: 'button' } });
  listenDom(el, 'click', run);
  return el;
}
