// The admin panel's building blocks: sections, rows, hints and controls with the ids the wiring reads.
import { element } from '../ui/element';

type Child = Node | string | null;

export interface SectionKit {
  section(id: string, title: string, children: Child[]): HTMLElement;
  hint(text: string): HTMLElement;
  row(label: string, control: HTMLElement, hintText?: string): HTMLElement;
  checkbox(id: string, label: string, hintText?: string): HTMLElement;
  input(id: string, attrs?: Record<string, string>): HTMLInputElement;
  select(id: string, options: Array<[string, string]>): HTMLSelectElement;
  button(id: string, label: string, className?: string): HTMLButtonElement;
}

export function sectionKit(doc: Document): SectionKit {
  const hint = (text: string): HTMLElement => element(doc, 'p', { className: 'admin-hint', text });
  return {
    section: (id, title, children) => element(doc, 'section', { className: 'settings-section admin-settings', attrs: { id } }, [
      element(doc, 'h3', { className: 'settings-section-title', text: title }), ...children,
    ]),
    hint,
    row: (label, control, hintText) => element(doc, 'label', { className: 'admin-row' }, [
      element(doc, 'span', { className: 'admin-label', text: label }), control, hintText ? hint(hintText) : null,
    ]),
    checkbox(id, label, hintText) {
      return element(doc, 'label', { className: 'admin-row admin-toggle-row' }, [
        element(doc, 'input', { attrs: { id, type: 'checkbox' } }),
        element(doc, 'span', { className: 'admin-label', text: label }),
        hintText ? hint(hintText) : null,
      ]);
    },
    input: (id, attrs = {}) => element(doc, 'input', { className: 'admin-input', attrs: { id, type: 'text', ...attrs } }),
    select: (id, options) => element(doc, 'select', { className: 'admin-input', attrs: { id } },
      options.map(([value, label]) => element(doc, 'option', { text: label, attrs: { value } }))),
    button: (id, label, className = 'btn-accent') => element(doc, 'button', { className: `admin-btn ${className}`, text: label, attrs: { id, type: 'button' } }),
  };
}
