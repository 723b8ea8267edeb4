// The ":" suggestion list under a composer: shown on every input, moved with the arrow keys,
// picked with Enter or a click, dismissed with Escape.
import { replaceBeforeCaret, textBeforeCaret } from '../composer/composers';
import { element } from '../ui/element';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { emojiSuggestions, movedIndex, type Suggestion } from './rules';
import type { EmojiStore } from './store';

export interface SuggestionDeps {
  store: EmojiStore;
  /** The image address of a custom emoji. */
  srcOf(emoji: NonNullable<Suggestion['custom']>): string | null;
}

function hide(list: HTMLElement): void {
  list.style.display = 'none';
  list.hidden = true;
}

/** `updateEmojiSuggestions`. */
export function updateEmojiSuggestions(list: HTMLElement, box: HTMLElement, kind: 'room' | 'dm', deps: SuggestionDeps): void {
  const found = emojiSuggestions(textBeforeCaret(box), deps.store.customEmojis);
  if (!found) return hide(list);
  const doc = list.ownerDocument;
  const items = found.matches.map((match, i) => {
    const src = match.custom ? deps.srcOf(match.custom) : null;
    const preview = src
      ? element(doc, 'img', { className: 'emoji-ac-preview custom-emoji', attrs: { src, alt: match.name } })
      : element(doc, 'span', { className: 'emoji-ac-preview', text: match.value });
    const item = element(doc, 'button', { className: `emoji-ac-item ${kind}-emoji-ac-item${i === 0 ? ' active' : ''}`, attrs: { type: 'button', 'data-index': String(i) } }, [
      preview,
      element(doc, 'span', { className: 'emoji-ac-name', text: match.name }),
      element(doc, 'span', { className: 'emoji-ac-code', text: match.code }),
      element(doc, 'span', { className: 'emoji-ac-hint', text: '\u21B5\u00A0enter' }),
    ]);
    item.addEventListener('mousedown', (event) => event.preventDefault());
    item.addEventListener('click', () => pickEmojiSuggestion(list, box, i));
    return item;
  });
  list.replaceChildren(
    element(doc, 'div', { className: 'emoji-ac-header' }, [
      element(doc, 'span', { text: '\u{1F642}' }), element(doc, 'span', { text: 'Emoji suggestions' }),
      element(doc, 'span', { className: 'emoji-ac-count', text: String(found.matches.length) }),
    ]),
    ...items,
    element(doc, 'div', { className: 'emoji-ac-footer', text: '\u2191 \u2193 navigate \u00B7 \u21B5 select \u00B7 esc dismiss' }),
  );
  list.dataset.matches = JSON.stringify(found.matches.map((m) => m.value));
  list.dataset.triggerBack = String(found.triggerBack);
  list.hidden = false;
  list.style.display = 'block';
}

const shown = (list: HTMLElement): boolean => !list.hidden && list.style.display === 'block';

/** `moveEmojiSuggestion`. */
export function moveEmojiSuggestion(list: HTMLElement, by: 1 | -1): void {
  const items = [...list.querySelectorAll<HTMLElement>('.emoji-ac-item')];
  const at = items.findIndex((item) => item.classList.contains('active'));
  const next = movedIndex(at, by, items.length);
  items.forEach((item, i) => item.classList.toggle('active', i === next));
  items[next]?.scrollIntoView?.({ block: 'nearest' });
}

/** `pickEmojiSuggestion`: the trigger and query become the value and a blank. */
export function pickEmojiSuggestion(list: HTMLElement, box: HTMLElement, index: number): void {
  let values: unknown;
  try {
    values = JSON.parse(list.dataset.matches ?? '[]');
  } catch {
    // Unreadable: nothing to pick.
    values = [];
  }
  const value = Array.isArray(values) ? values[index] : undefined;
  if (typeof value !== 'string') return;
  replaceBeforeCaret(box, Number(list.dataset.triggerBack) || 0, `${value} `);
  hide(list);
  box.dispatchEvent(new Event('input', { bubbles: true }));
}

/** The list's keys and updates on a composer; they run before the window's own Enter and Escape. */
export function wireEmojiSuggestions(box: HTMLElement, list: HTMLElement, kind: 'room' | 'dm', deps: SuggestionDeps): Disposer {
  const store = new DisposableStore();
  store.add(listenDom(box, 'input', () => updateEmojiSuggestions(list, box, kind, deps)));
  store.add(listenDom(box, 'keydown', (event) => {
    if (!shown(list)) return;
    const handled = (): void => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      handled();
      moveEmojiSuggestion(list, event.key === 'ArrowDown' ? 1 : -1);
    } else if (event.key === 'Enter' && !event.shiftKey) {
      handled();
      const items = [...list.querySelectorAll('.emoji-ac-item')];
      pickEmojiSuggestion(list, box, Math.max(0, items.findIndex((item) => item.classList.contains('active'))));
    } else if (event.key === 'Escape') {
      handled();
      hide(list);
    }
  }, { capture: true }));
  return () => store.dispose();
}
