// The room staff's dialogs: one of each id in a page, above every room window. Opening one that is
// open closes it instead; the backdrop and the close button close it.
import { element } from '../../ui/element';
import { dialogZIndex } from '../../ui/native-dialog';

export interface Modal {
  overlay: HTMLElement;
  card: HTMLElement;
  close(): void;
}

/** A dialog with a title and a close button, or null when it was open (it is closed then). */
export function toggleModal(doc: Document, id: string, prefix: string, title: (string | Node)[], onClose: () => void = () => {}): Modal | null {
  const open = doc.getElementById(id);
  if (open) {
    open.dispatchEvent(new Event('modal-close'));
    open.remove();
    return null;
  }
  const closeBtn = element(doc, 'button', { className: `${prefix}close`, text: '×', attrs: { type: 'button', 'aria-label': 'Close' } });
  const card = element(doc, 'div', { className: `${prefix}card`, attrs: { role: 'dialog', 'aria-modal': 'true' } }, [
    element(doc, 'div', { className: `${prefix}header` }, [element(doc, 'h2', { className: `${prefix}title` }, title), closeBtn]),
  ]);
  const overlay = element(doc, 'div', { className: `${prefix}overlay room-staff-modal`, attrs: { id } }, [card]);
  let closed = false;
  const close = (): void => {
    if (closed) return;
    closed = true;
    overlay.remove();
    onClose();
  };
  overlay.addEventListener('modal-close', () => {
    closed = true;
    onClose();
  });
  closeBtn.addEventListener('click', close);
  overlay.addEventListener('click', (event) => { if (event.target === overlay) close(); });
  doc.body.append(overlay);
  overlay.style.zIndex = String(dialogZIndex(doc, overlay));
  return { overlay, card, close };
}

export const button = (doc: Document, className: string, text: string): HTMLButtonElement =>
  element(doc, 'button', { className, text, attrs: { type: 'button' } });
