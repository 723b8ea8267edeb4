// The emoji rules without a page: categories and picker tabs, recents, favourites, search and the
// ":" suggestions, and the one-pass replacement of emoji codes in shown text.
import { findCustomEmoji, type CustomEmoji } from '../markup/emoji';
import { escapeHtml } from '../util/escape-html';
import { STANDARD_EMOJI } from './standard';

export interface EmojiCategory {
  key: string;
  name?: string;
  icon?: string;
  is_system?: boolean;
}

export const DEFAULT_CATEGORIES: readonly EmojiCategory[] = [
  { key: 'Yahoo', name: 'Yahoo', icon: '=))' },
  { key: 'cuties', name: 'Cuties', icon: ':biggrin:' },
  { key: 'whities', name: 'Whities', icon: ':jump:' },
  { key: 'Others', name: 'Others', icon: ':bilis:' },
];

export const FAVORITES_TAB = '__picks';

/** The tab a custom emoji shows under. */
export function categoryOf(emoji: CustomEmoji, categories: readonly EmojiCategory[]): string {
  const category = emoji.category ?? '';
  if (category === '' || category === 'others') return 'Others';
  if (category === 'ym') return 'Yahoo';
  return categories.some((c) => c.key === category) ? category : 'Others';
}

export interface PickerTab {
  key: string;
  label: string;
  icon: string;
  emojis: CustomEmoji[];
}

/** `pickerTabs`: Favorites when any remain, then each category that holds an emoji. */
export function pickerTabs(emojis: readonly CustomEmoji[], categories: readonly EmojiCategory[], favorites: readonly string[]): PickerTab[] {
  const tabs: PickerTab[] = [];
  const picks = favorites.map((name) => emojis.find((e) => e.name === name)).filter((e): e is CustomEmoji => !!e);
  if (picks.length) tabs.push({ key: FAVORITES_TAB, label: 'Favorites', icon: '\u2605', emojis: picks });
  for (const category of categories) {
    const inside = emojis.filter((e) => categoryOf(e, categories) === category.key);
    if (inside.length) tabs.push({ key: category.key, label: category.name || category.key, icon: category.icon ?? '', emojis: inside });
  }
  return tabs;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * Where a picker goes beside the button that opened it, in the same coordinates as the boxes:
 * above the button when it fits there, else below it when it fits there, else on the roomier
 * side; its left edge at the button's, kept inside `bounds` by `margin`.
 */
export function pickerPlacement(anchor: Box, size: { width: number; height: number }, bounds: Box, gap = 6, margin = 4): { left: number; top: number } {
  const above = anchor.top - gap - (bounds.top + margin);
  const below = bounds.top + bounds.height - margin - (anchor.top + anchor.height + gap);
  const onTop = size.height <= above || (size.height > below && above >= below);
  const wanted = onTop ? anchor.top - gap - size.height : anchor.top + anchor.height + gap;
  const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(value, Math.max(low, high)));
  return {
    left: clamp(anchor.left, bounds.left + margin, bounds.left + bounds.width - margin - size.width),
    top: clamp(wanted, bounds.top + margin, bounds.top + bounds.height - margin - size.height),
  };
}

export const RECENTS_KEY = 'jorvo_global_recent_emojis';
const RECENT_MAX = 10;

export function readRecentEmojis(storage: Pick<Storage, 'getItem'> | null): string[] {
  try {
    const list: unknown = JSON.parse(storage?.getItem(RECENTS_KEY) ?? '[]');
    return Array.isArray(list) ? list.filter((t): t is string => typeof t === 'string').slice(0, RECENT_MAX) : [];
  } catch {
    // Unreadable or blocked: no recents.
    return [];
  }
}

/** The text a pick inserts and the recents record: the emoji, else the custom code, else ":name:". */
export function tokenOf(pick: string | CustomEmoji): string {
  return typeof pick === 'string' ? pick : pick.code || `:${pick.name ?? ''}:`;
}

export function addRecentEmoji(storage: Pick<Storage, 'getItem' | 'setItem'> | null, pick: string | CustomEmoji): void {
  const token = tokenOf(pick);
  const list = [token, ...readRecentEmojis(storage).filter((t) => t !== token)].slice(0, RECENT_MAX);
  try {
    storage?.setItem(RECENTS_KEY, JSON.stringify(list));
  } catch {
    // Recents are a convenience.
  }
}

/** The favourites with the name added, or removed when it is there. */
export function toggledFavorites(names: readonly string[], name: string): string[] {
  return names.includes(name) ? names.filter((n) => n !== name) : [...names, name];
}

/** A picker search: standard emoji by keyword in table order, then custom emoji by name or code. */
export function searchEmoji(query: string, emojis: readonly CustomEmoji[]): Array<string | CustomEmoji> {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const seen = new Set<string>();
  const standard = STANDARD_EMOJI.filter((row) => row.keywords.includes(q) && !seen.has(row.emoji) && seen.add(row.emoji)).map((row) => row.emoji);
  const custom = emojis.filter((e) => (e.name ?? '').toLowerCase().includes(q) || (e.code ?? '').toLowerCase().includes(q));
  return [...standard, ...custom];
}

export interface Suggestion {
  /** What is inserted. */
  value: string;
  name: string;
  /** Shown beside the name: the custom value, or ":" + name + ":". */
  code: string;
  custom: CustomEmoji | null;
}

export interface SuggestionQuery {
  matches: Suggestion[];
  /** Characters from the trigger to the caret. */
  triggerBack: number;
}

const STANDARD_LIMIT = 20;
const SHOWN = 10;

/** The ":" suggestions for the text before the caret, or null when the list hides. */
export function emojiSuggestions(before: string | null, emojis: readonly CustomEmoji[]): SuggestionQuery | null {
  if (before === null) return null;
  const trigger = before.lastIndexOf(':');
  if (trigger < 0) return null;
  const query = before.slice(trigger + 1);
  if (/\s/.test(query) || query.length < 2) return null;
  const q = query.toLowerCase();
  const matches: Suggestion[] = [];
  for (const emoji of emojis) {
    const name = emoji.name ?? '';
    if (name.startsWith('=') || !name.toLowerCase().includes(q)) continue;
    const value = emoji.code || `:${name}:`;
    matches.push({ value, name, code: value, custom: emoji });
  }
  for (const row of STANDARD_EMOJI) {
    if (matches.length >= STANDARD_LIMIT) break;
    if (!row.keywords.includes(q)) continue;
    const name = row.keywords.split(' ')[0]!;
    matches.push({ value: row.emoji, name, code: `:${name}:`, custom: null });
  }
  return matches.length ? { matches: matches.slice(0, SHOWN), triggerBack: query.length + 1 } : null;
}

/** The next active index, wrapping at both ends. */
export function movedIndex(index: number, by: 1 | -1, count: number): number {
  return count ? (index + by + count) % count : 0;
}

/** A custom emoji's image as the live replacement writes it. */
export function customEmojiHtml(emoji: CustomEmoji, src: string): string {
  const name = (emoji.name ?? '').replace(/`/g, '');
  const size = emoji.size && /^(?:xxs|xs|s|m|l|xl|xxl)$/.test(emoji.size) ? emoji.size : 'm';
  return `<img class="custom-emoji size-${size}" src="${escapeHtml(src)}" alt="${escapeHtml(`:${name}:`)}" title="${escapeHtml(emoji.code || `:${name}:`)}">`;
}

const escapeRegExp = (text: string): string => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * A text as HTML with each token of the given emoji replaced by its image, in one pass: the tokens
 * are tried longest first at each place, and no later token ever reads the markup made for an
 * earlier one. Null when no token occurs.
 */
export function replaceTokens(text: string, images: ReadonlyMap<string, string>): string | null {
  if (!images.size) return null;
  const tokens = [...images.keys()].sort((a, b) => b.length - a.length);
  const pattern = new RegExp(tokens.map(escapeRegExp).join('|'), 'g');
  let found = false;
  let html = '';
  let at = 0;
  for (const match of text.matchAll(pattern)) {
    found = true;
    html += escapeHtml(text.slice(at, match.index)) + images.get(match[0])!;
    at = match.index! + match[0].length;
  }
  return found ? html + escapeHtml(text.slice(at)) : null;
}

/** Tokens of the named custom emoji (":name:" and its code) to their images. */
export function tokenImages(names: readonly string[], emojis: readonly CustomEmoji[], srcOf: (emoji: CustomEmoji) => string | null): Map<string, string> {
  const images = new Map<string, string>();
  for (const name of names) {
    const emoji = findCustomEmoji(`:${name}:`, emojis);
    const src = emoji && srcOf(emoji);
    if (!emoji || !src) continue;
    const html = customEmojiHtml(emoji, src);
    images.set(`:${emoji.name}:`, html);
    if (emoji.code) images.set(emoji.code, html);
  }
  return images;
}
