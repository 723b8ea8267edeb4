// The category section's rules without a page: the manager's count line, a row's icon, the order
// after a move, and the texts of its questions and failures.
import { findCustomEmoji, type CustomEmoji } from '../markup/emoji';
import type { EmojiCategory } from './rules';

export const CATEGORY_NAME_MAX = 30;
export const TAB_ICON_PROMPT = 'Tab icon — a custom emoji code (e.g. :biggrin:) or =)) or a plain emoji. Leave blank to clear.';

/** `renderEmojiCount`: "3 emojis · 2 categories"; null (hidden) without custom emoji. */
export function emojiCountText(emojis: number, categories: number): string | null {
  if (emojis <= 0) return null;
  const count = `${emojis} emoji${emojis === 1 ? '' : 's'}`;
  if (categories <= 0) return count;
  return `${count} · ${categories} ${categories === 1 ? 'category' : 'categories'}`;
}

export type CategoryIcon = { emoji: CustomEmoji } | { text: string };

/** A row's icon: the custom emoji its code names, else the icon text, else the name's first letter. */
export function categoryIcon(category: EmojiCategory, emojis: readonly CustomEmoji[]): CategoryIcon {
  const icon = typeof category.icon === 'string' ? category.icon.trim() : '';
  const emoji = icon ? findCustomEmoji(icon, emojis) : null;
  if (emoji) return { emoji };
  if (icon) return { text: icon };
  return { text: [...(category.name || category.key || '?')][0] ?? '?' };
}

/** The keys after the one at `index` swaps with its neighbour (`step` −1 up, +1 down); null at an end. */
export function movedOrder(keys: readonly string[], index: number, step: -1 | 1): string[] | null {
  const other = index + step;
  if (index < 0 || index >= keys.length || other < 0 || other >= keys.length) return null;
  const order = [...keys];
  [order[index], order[other]] = [order[other]!, order[index]!];
  return order;
}

/** A typed name worth sending: trimmed, not empty and not the current one; else null. */
export function renamedTo(typed: string, current: string): string | null {
  const name = typed.trim().slice(0, CATEGORY_NAME_MAX);
  return name && name !== current ? name : null;
}

export const deleteQuestion = (key: string): string => `Delete category "${key}"? Its emojis move to Others.`;

/** An add's outcome: the server may refuse by status or by an `error` in a success answer. */
export function addFailure(result: { ok: boolean; error: string | null; data: unknown }): string | null {
  const error = (result.data as { error?: unknown } | null)?.error;
  const said = typeof error === 'string' && error ? error : result.error;
  if (result.ok && !said) return null;
  return said || 'Failed to add category';
}

export const categoryPath = (key: string): string => `/api/emoji-categories/${encodeURIComponent(key)}`;
