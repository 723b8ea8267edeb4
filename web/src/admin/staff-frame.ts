// The frame the staff tool windows share: the view block with its header, filling its own
// window, or shown over the page elsewhere (where a click on the backdrop hides it).
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';

export interface StaffFrameOptions {
  doc: Document;
  id: string;
  title: string;
  subtitle: string;
  minimizeId: string;
  /** This page is the view's own window. */
  ownWindow: boolean;
  close(): void;
  minimize(): void;
  /** Buttons placed before the window buttons. */
  actions?: HTMLElement[];
}

export interface StaffFrame {
  root: HTMLElement;
  card: HTMLElement;
  body: HTMLElement;
}

export function buildStaffFrame(options: StaffFrameOptions): StaffFrame {
  const { doc } = options;
  doc.getElementById(options.id)?.remove();
  const button = (text: string, title: string, id: string | null, run: () => void): HTMLButtonElement => {
    const el = element(doc, 'button', { className: 'staff-window-btn', text, attrs: { type: 'button', title, 'aria-label': title, ...(id ? { id } : {}) } });
    listenDom(el, 'click', run);
    return el;
  };
  const body = element(doc, 'div', { className: 'staff-body' });
  const card = element(doc, 'div', { className: 'staff-card' }, [
    element(doc, 'header', { className: 'staff-header', attrs: { 'data-drag-region': '' } }, [
      element(doc, 'div', { className: 'staff-titles', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'h2', { className: 'staff-title', text: options.title }),
        element(doc, 'p', { className: 'staff-subtitle', text: options.subtitle }),
      ]),
      ...(options.actions ?? []),
      button('–', 'Minimize', options.minimizeId, options.minimize),
      button('✕', 'Close', null, options.close),
    ]),
    body,
  ]);
  const root = element(doc, 'div', { className: 'staff-modal', attrs: { id: options.id } }, [card]);
  if (options.ownWindow) root.classList.add('popout-modal-frame');
  else {
    listenDom(root, 'click', (event) => {
      if (event.target === root) root.style.display = 'none';
    });
  }
  doc.body.append(root);
  return { root, card, body };
}
