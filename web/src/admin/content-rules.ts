// The content managers' pure rules: the emoji upload limit and its texts, emoji codes, sizes and
// search; the font rows, the label taken from a file name and the order moves.
import type { CustomEmoji } from '../markup/emoji';

export const EMOJI_SIZES = ['xxs', 'xs', 's', 'm', 'l', 'xl', 'xxl'] as const;
export type EmojiSize = (typeof EMOJI_SIZES)[number];
export const isEmojiSize = (value: unknown): value is EmojiSize => typeof value === 'string' && (EMOJI_SIZES as readonly string[]).includes(value);

/** `max_emoji_kb`, or 256 when it is no positive number. */
export function emojiLimitKb(setting: unknown): number {
  const n = Number(setting);
  return Number.isFinite(n) && n > 0 ? n : 256;
}

/** The files within the limit, and how many were skipped. */
export function withinLimit<T extends { size: number }>(files: readonly T[], limitKb: number): { kept: T[]; skipped: number } {
  const kept = files.filter((file) => file.size <= limitKb * 1024);
  return { kept, skipped: files.length - kept.length };
}

export const uploadingText = (n: number): string => `Uploading ${n} ${n === 1 ? 'emoji' : 'emojis'}...`;

/** The notice after an upload: a success when at least one emoji was uploaded. */
export function uploadedNotice(uploaded: number, skipped: number): { text: string; kind: 'success' | 'error' } {
  const skippedText = skipped > 0 ? ` (${skipped} skipped)` : '';
  return { text: `${uploaded} ${uploaded === 1 ? 'emoji' : 'emojis'} uploaded${skippedText}`, kind: uploaded > 0 ? 'success' : 'error' };
}

export const EMOJI_CODE_MAX = 20;

/** A typed emoji code without any white space, or the refusal. */
export function emojiCodeAnswer(raw: string): { code: string } | { error: string } {
  const code = raw.replace(/\s+/g, '');
  return code.length > EMOJI_CODE_MAX ? { error: `Code too long (max ${EMOJI_CODE_MAX})` } : { code };
}

/** The prompt's prefill: the code without the colons around it. */
export const codePrefill = (code: unknown): string => (typeof code === 'string' ? code.replace(/^:+|:+$/g, '') : '');

/** What shows for an emoji's code: the code, or ":name:". */
export const shownCode = (emoji: CustomEmoji): string => (emoji.code ? emoji.code : `:${emoji.name ?? ''}:`);

/** The emoji's size: its own, else the server's, else the local choice, else "m". */
export function emojiSizeOf(emoji: CustomEmoji, serverSize: unknown, localSize: unknown): EmojiSize {
  for (const size of [emoji.size, serverSize, localSize]) if (isEmojiSize(size)) return size;
  return 'm';
}

/** The emoji whose name or code holds the trimmed, lower-cased query. */
export function filterEmojis(list: readonly CustomEmoji[], query: string): CustomEmoji[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...list];
  return list.filter((e) => (e.name ?? '').toLowerCase().includes(q) || (e.code ?? '').toLowerCase().includes(q));
}

/** The categories menu is not offered for the built-in Yahoo set. */
export const hasCategoryMenu = (emoji: CustomEmoji): boolean => !(emoji.name ?? '').startsWith('yahoo_');

/** A font row as the manager reads it. */
export interface ManagedFont {
  key: string;
  label: string;
  family: string;
  fallback: string;
  format: string;
  isSystem: boolean;
  enabled: boolean;
  sortOrder: number;
}

const GENERIC_FALLBACKS = ['cursive', 'sans-serif', 'serif', 'monospace'] as const;
export const fontFallbackOf = (value: unknown): string => (GENERIC_FALLBACKS as readonly unknown[]).includes(value) ? (value as string) : 'cursive';

/** A server font record, or null without a key. */
export function managedFontOf(value: unknown): ManagedFont | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (typeof v.key !== 'string' || v.key === '') return null;
  const family = typeof v.family === 'string' ? v.family : '';
  return {
    key: v.key,
    label: typeof v.label === 'string' && v.label !== '' ? v.label : family || v.key,
    family,
    fallback: fontFallbackOf(v.fallback),
    format: typeof v.format === 'string' ? v.format : '',
    isSystem: v.is_system === true || v.is_system === 1,
    enabled: v.enabled !== false && v.enabled !== 0,
    sortOrder: Number.isFinite(Number(v.sort_order)) ? Number(v.sort_order) : 0,
  };
}

/** The row's meta line: "built-in" or "uploaded", then the format in capitals. */
export const fontMeta = (font: ManagedFont): string => [font.isSystem ? 'built-in' : 'uploaded', font.format.toUpperCase()].filter(Boolean).join(' · ');

export const FONT_LABEL_MAX = 40;

/** A font file's name as a label: no extension, "_" and "-" runs as a blank, trimmed, at most 40. */
export function labelFromFileName(name: string): string {
  return name.replace(/\.[^.]*$/, '').replace(/[_-]+/g, ' ').trim().slice(0, FONT_LABEL_MAX);
}

export const FONT_MAX_BYTES = 5 * 1024 * 1024;
export const FONT_STATUS_COLOURS = { error: '#e5534b', success: '#43b581' } as const;

/**
 * The `sort_order` writes that move the font at `index` one step: it swaps places with its
 * neighbour. When the orders cannot show the swap (equal, or repeated elsewhere), the whole list
 * is numbered afresh in its new order, so the move always lands.
 */
export function fontMoves(fonts: readonly ManagedFont[], index: number, step: -1 | 1): Array<{ key: string; sortOrder: number }> {
  const other = index + step;
  if (index < 0 || other < 0 || other >= fonts.length) return [];
  const a = fonts[index]!;
  const b = fonts[other]!;
  const orders = fonts.map((f) => f.sortOrder);
  if (a.sortOrder !== b.sortOrder && new Set(orders).size === orders.length) {
    return [{ key: a.key, sortOrder: b.sortOrder }, { key: b.key, sortOrder: a.sortOrder }];
  }
  const moved = [...fonts];
  moved[index] = b;
  moved[other] = a;
  return moved.map((font, i) => ({ key: font.key, sortOrder: i + 1 })).filter((write, i) => moved[i]!.sortOrder !== write.sortOrder);
}

/** The fonts in their shown order. */
export const sortedFonts = (fonts: readonly ManagedFont[]): ManagedFont[] => [...fonts].sort((x, y) => x.sortOrder - y.sortOrder);

/** A sound may be deleted only when it is one of the server's uploads. */
export const deletableSound = (url: unknown): boolean => typeof url === 'string' && url.startsWith('/uploads/');

export const SOUND_NAME_MAX = 32;
export const WEBHOOK_NAME_MAX = 32;
