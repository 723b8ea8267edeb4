// A DM window is the page's `dm-float-modal` template cloned once per conversation code. Every
// part's id carries the code, and parts are found by id, never through a selector built from the
// code: a code may hold characters that selectors treat specially.

const DM_TEMPLATE_ID = 'dm-float-modal';
const PART_PREFIX = 'dm-float-';

const dmWindowId = (code: string): string => `${DM_TEMPLATE_ID}-${code}`;
const dmPartId = (part: string, code: string): string => `${PART_PREFIX}${part}-${code}`;

export function dmWindowOf(doc: Document, code: string): HTMLElement | null {
  return doc.getElementById(dmWindowId(code));
}

/** A part of a code's window, as `messages` for `dm-float-messages-<code>`. */
export function dmPart<T extends HTMLElement = HTMLElement>(doc: Document, part: string, code: string): T | null {
  return doc.getElementById(dmPartId(part, code)) as T | null;
}

/**
 * `cloneDmWindow`: the code's window, cloned from the template the first time. The clone starts
 * hidden; a pop-out's carries class `standalone`. Null when the page has no template.
 */
export function cloneDmWindow(doc: Document, code: string, standalone: boolean): HTMLElement | null {
  const existing = dmWindowOf(doc, code);
  if (existing) return existing;
  const template = doc.getElementById(DM_TEMPLATE_ID);
  if (!template) return null;
  const clone = template.cloneNode(true) as HTMLElement;
  clone.id = dmWindowId(code);
  clone.style.display = 'none';
  clone.removeAttribute('hidden');
  if (standalone) clone.classList.add('standalone');
  for (const el of clone.querySelectorAll<HTMLElement>('[id]')) {
    if (el.id.startsWith(PART_PREFIX)) el.id = `${el.id}-${code}`;
  }
  doc.body.append(clone);
  return clone;
}
