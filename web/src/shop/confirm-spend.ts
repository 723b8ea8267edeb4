// The spending confirmation: one at a time, over every room window; Escape, the backdrop and
// Cancel answer no.
import { element } from '../ui/element';
import { dialogZIndex } from '../ui/native-dialog';
import { confirmTexts } from './shop-rules';

const ID = 'svc-confirm-modal';

export function confirmSpend(doc: Document, icon: string, name: string, action = 'Confirm', cost = 0, months = 1): Promise<boolean> {
  doc.getElementById(ID)?.dispatchEvent(new Event('svc-replaced'));
  doc.getElementById(ID)?.remove();
  const texts = confirmTexts(name, action, cost, months);
  return new Promise((resolve) => {
    const no = element(doc, 'button', { className: 'svc-confirm-no', text: 'Cancel', attrs: { type: 'button' } });
    const yes = element(doc, 'button', { className: 'svc-confirm-yes', text: texts.yes, attrs: { type: 'button' } });
    const overlay = element(doc, 'div', { className: 'svc-confirm-overlay', attrs: { id: ID, role: 'dialog' } }, [
      element(doc, 'div', { className: 'svc-confirm' }, [
        element(doc, 'div', { className: 'svc-confirm-icon', text: icon }),
        element(doc, 'h3', { className: 'svc-confirm-title', text: texts.title }),
        element(doc, 'p', { className: 'svc-confirm-body', text: texts.body }),
        element(doc, 'div', { className: 'svc-confirm-actions' }, [no, yes]),
      ]),
    ]);
    const done = (answer: boolean): void => {
      doc.removeEventListener('keydown', onKey, true);
      overlay.remove();
      resolve(answer);
    };
    const onKey = (event: KeyboardEvent): void => {
      if (event.key === 'Escape') done(false);
    };
    doc.addEventListener('keydown', onKey, true);
    overlay.addEventListener('svc-replaced', () => done(false));
    overlay.addEventListener('click', (event) => {
      if (event.target === overlay) done(false);
    });
    no.addEventListener('click', () => done(false));
    yes.addEventListener('click', () => done(true));
    doc.body.append(overlay);
    overlay.style.zIndex = String(dialogZIndex(doc, overlay));
  });
}
