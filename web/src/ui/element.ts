// The one way views build DOM from data: text goes in as text, attributes through
// setAttribute and styles through the style object, so no server value is ever parsed as HTML
// or as a style sheet.

interface ElementInit {
  id?: string;
  className?: string;
  text?: string;
  attrs?: Record<string, string>;
  /** CSS property → value; a value the engine refuses is dropped. */
  style?: Record<string, string>;
}

type Child = Node | string | null | undefined | false;

export function element<K extends keyof HTMLElementTagNameMap>(
  doc: Document, tag: K, init: ElementInit = {}, children: Child[] = [],
): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (init.id) el.id = init.id;
  if (init.className) el.className = init.className;
  for (const [name, value] of Object.entries(init.attrs ?? {})) el.setAttribute(name, value);
  for (const [name, value] of Object.entries(init.style ?? {})) el.style.setProperty(name, value);
  if (init.text !== undefined) el.textContent = init.text;
  for (const child of children) {
    if (child) el.append(child);
  }
  return el;
}

/** The first character of a text (a whole code point), or the fallback. */
export function initialOf(text: unknown, fallback: string): string {
  if (typeof text !== 'string' || text === '') return fallback;
  return [...text][0]!.toUpperCase();
}
