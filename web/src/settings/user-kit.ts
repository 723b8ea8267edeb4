// The building blocks of the user sections: a section with its title, rows, switches, status lines
// and buttons, all built as elements with their text as text.
import { element } from '../ui/element';
import type { ApiResult } from '../net/rest';
import { listenDom } from '../util/disposable';

type Child = Node | string | null | false;

export const NETWORK_ERROR = 'Network error — please try again.';

export interface UserKit {
  doc: Document;
  section(id: string, title: string, children: Child[]): HTMLElement;
  hint(text: string, className?: string): HTMLElement;
  row(label: string, control: HTMLElement, hintText?: string): HTMLElement;
  /** A switch and its row. */
  toggle(id: string, label: string, hintText?: string): [box: HTMLInputElement, row: HTMLElement];
  button(id: string, label: string, onClick: (event: MouseEvent) => void, className?: string): HTMLButtonElement;
  input(id: string, attrs: Record<string, string>): HTMLInputElement;
  status(id: string): Status;
  area(id: string, children: Child[]): HTMLElement;
}

export interface Status {
  el: HTMLElement;
  show(text: string, kind?: 'error' | 'success' | ''): void;
  /** A failed request's text: the server's error, else `fallback`; a request that got no answer says so. */
  failed(result: ApiResult, fallback: string): void;
}

export const showArea = (el: HTMLElement, on: boolean): void => {
  el.style.display = on ? '' : 'none';
};

export function userKit(doc: Document): UserKit {
  const hint = (text: string, className = 'settings-hint'): HTMLElement => element(doc, 'p', { className, text });
  const rowOf = (label: string, control: HTMLElement, hintText?: string): HTMLElement => element(doc, 'label', { className: 'settings-row' }, [
    element(doc, 'span', { className: 'settings-row-label', text: label }), control, hintText ? hint(hintText) : null,
  ]);
  const kit: UserKit = {
    doc,
    section: (id, title, children) => element(doc, 'section', { className: 'settings-section', attrs: { id } }, [
      element(doc, 'h3', { className: 'settings-section-title', text: title }), ...children,
    ]),
    hint,
    row: rowOf,
    toggle(id, label, hintText) {
      const box = element(doc, 'input', { className: 'settings-toggle', attrs: { id, type: 'checkbox' } });
      return [box, rowOf(label, box, hintText)];
    },
    button(id, label, onClick, className = 'btn btn-accent') {
      const button = element(doc, 'button', { className, text: label, attrs: { id, type: 'button' } });
      listenDom(button, 'click', onClick);
      return button;
    },
    input: (id, attrs) => element(doc, 'input', { className: 'settings-input', attrs: { id, ...attrs } }),
    status(id) {
      const el = element(doc, 'p', { className: 'settings-status', attrs: { id, role: 'status' } });
      const show = (text: string, kind: 'error' | 'success' | '' = ''): void => {
        el.textContent = text;
        el.className = kind ? `settings-status settings-status-${kind}` : 'settings-status';
      };
      return {
        el,
        show,
        failed: (result, fallback) => show(result.status === 0 ? NETWORK_ERROR : result.error ?? fallback, 'error'),
      };
    },
    area: (id, children) => element(doc, 'div', { className: 'settings-area', attrs: { id } }, children),
  };
  return kit;
}
