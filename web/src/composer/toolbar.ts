// The composer's toolbar: its buttons, built as elements, and their state at the caret.
import { element } from '../ui/element';
import type { TextFormat } from './format';

export type SizeTitles = readonly [string, string, string];
/** The edit-in-place toolbar's size titles; the window templates title theirs "Small", "Normal", "Large". */
export const EDIT_SIZE_TITLES: SizeTitles = ['Normal text', 'Large text', 'Extra large text'];
export const WINDOW_SIZE_TITLES: SizeTitles = ['Small text', 'Normal text', 'Large text'];

const button = (doc: Document, className: string, title: string, attrs: Record<string, string>, children: Array<Node | string>): HTMLButtonElement =>
  element(doc, 'button', { className, attrs: { type: 'button', title, 'aria-label': title, ...attrs } }, children);

/** `formatToolbarHtml`, as elements: bold, italic, underline, font, three sizes and the colour. */
export function formatToolbar(doc: Document, titles: SizeTitles = EDIT_SIZE_TITLES, activeSize: 's' | 'm' | 'l' = 's'): HTMLElement[] {
  return [
    button(doc, 'fmt-btn', 'Bold', { 'data-cmd': 'bold' }, [element(doc, 'b', { text: 'B' })]),
    button(doc, 'fmt-btn', 'Italic', { 'data-cmd': 'italic' }, [element(doc, 'i', { text: 'I' })]),
    button(doc, 'fmt-btn', 'Underline', { 'data-cmd': 'underline' }, [element(doc, 'u', { text: 'U' })]),
    button(doc, 'fmt-btn rt-cursive-btn', 'Font', {}, ['Aa']),
    ...(['s', 'm', 'l'] as const).map((size, i) =>
      button(doc, `fmt-btn rt-size-btn${size === activeSize ? ' active' : ''}`, titles[i]!, { 'data-size': size }, [size.toUpperCase()])),
    button(doc, 'fmt-btn rt-color-btn', 'Text color', {}, ['A', element(doc, 'span', { className: 'fmt-color-bar' })]),
  ];
}

/** Puts the buttons into a toolbar that has none yet, before anything it already holds. */
export function ensureToolbar(toolbar: HTMLElement, titles: SizeTitles): void {
  if (toolbar.querySelector('.fmt-btn[data-cmd]')) return;
  toolbar.prepend(...formatToolbar(toolbar.ownerDocument, titles, 'm'));
}

export interface ToolbarState {
  /** The format at the caret, else the pending one. */
  at: TextFormat;
  fontStack: string | null;
  /** The colour bar: caret, else pending, else standing; null for the muted text colour. */
  color: string | null;
}

export function drawToolbar(toolbar: HTMLElement, state: ToolbarState): void {
  for (const cmd of ['bold', 'italic', 'underline'] as const) {
    toolbar.querySelector(`[data-cmd="${cmd}"]`)?.classList.toggle('active', state.at[cmd]);
  }
  const size = state.at.size ?? 's';
  toolbar.querySelectorAll<HTMLElement>('.rt-size-btn').forEach((btn) => btn.classList.toggle('active', btn.dataset.size === size));
  const font = toolbar.querySelector<HTMLElement>('.rt-cursive-btn');
  if (font) {
    font.classList.toggle('active', !!state.at.font);
    if (state.at.font) font.dataset.font = state.at.font;
    else delete font.dataset.font;
    font.style.fontFamily = state.fontStack ?? "'Great Vibes', cursive";
  }
  const bar = toolbar.querySelector<HTMLElement>('.fmt-color-bar');
  if (bar) bar.style.background = state.color ?? 'var(--text-muted, #888)';
}
