// A dialog of the menu: one overlay by id (a new one replaces an open one), closed by its backdrop,
// Escape or its own buttons, placed over every window and modal.
import { element } from '../ui/element';
import { dialogZIndex } from '../ui/native-dialog';
import { DisposableStore, listenDom } from '../util/disposable';

export interface DialogFrame {
  root: HTMLElement;
  card: HTMLElement;
  close(): void;
  readonly closed: boolean;
}

export function openDialogFrame(doc: Document, id: string, prefix: string, children: Array<Node | null>, minZ = 0): DialogFrame {
  doc.getElementById(id)?.remove();
  const card = element(doc, 'div', { className: `um-dialog ${prefix}card`, attrs: { role: 'dialog', 'aria-modal': 'true' } }, children);
  const root = element(doc, 'div', { className: `modal-overlay ${prefix}overlay`, attrs: { id }, style: { display: 'flex' } }, [card]);
  const listeners = new DisposableStore();
  let closed = false;
  const frame: DialogFrame = {
    root,
    card,
    close() {
      if (closed) return;
      closed = true;
      listeners.dispose();
      root.remove();
    },
    get closed() {
      return closed;
    },
  };
  listeners.add(listenDom(root, 'click', (event) => { if (event.target === root) frame.close(); }));
  // Heard on the document: a click on the card's text takes the focus out of its fields.
  listeners.add(listenDom(doc, 'keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    frame.close();
  }));
  doc.body.append(root);
  root.style.zIndex = String(Math.max(minZ, dialogZIndex(doc, root)));
  return frame;
}

export const dialogButton = (doc: Document, text: string, className: string): HTMLButtonElement =>
  element(doc, 'button', { className: `um-btn ${className}`, text, attrs: { type: 'button' } });

/** A labelled field. */
export const field = (doc: Document, label: string, input: HTMLElement, prefix: string): HTMLElement =>
  element(doc, 'label', { className: `um-field ${prefix}field` }, [element(doc, 'span', { className: `${prefix}label`, text: label }), input]);

/** A line with one bold name inside it. */
export const withBoldName = (doc: Document, before: string, name: string, after: string, className: string): HTMLElement =>
  element(doc, 'p', { className }, [before, element(doc, 'strong', { text: name }), after]);
