// Emoji in messages: the emoji-only test, custom emoji lookup and the emoji code pass.
import { escapeHtml } from '../util/escape-html';
import { absoluteUrl } from '../util/urls';
import { hasPlaceholderChars, Placeholders } from './placeholders';

/** A custom emoji as the server lists it. */
export interface CustomEmoji {
  name?: string;
  url?: string;
  size?: string;
  code?: string;
  category?: string;
}

export interface EmojiSources {
  /** The chat server's base URL; emoji images may be server paths. */
  serverUrl: string;
  customEmojis?: readonly CustomEmoji[];
  /** Standard emoji by shortcode (lower case). */
  emojiShortcodes?: ReadonlyMap<string, string>;
}

const EMOJI_ONLY_LIMIT = 24;
const EMOJI_OR_BLANK = /[\u{1F300}-\u{1FAFF}\u{2600}-\u{27BF}\u{2190}-\u{21FF}\u{2B00}-\u{2BFF}\u{FE0F}\u{200D}\s]/gu;

/** True for a short text made only of emoji (flags, keycaps and custom codes do not count). */
export function isEmojiOnly(text: unknown): boolean {
  if (typeof text !== 'string') return false;
  const trimmed = text.trim();
  if (trimmed === '' || trimmed.length > EMOJI_ONLY_LIMIT) return false;
  return trimmed.replace(EMOJI_OR_BLANK, '') === '';
}

const sameName = (emoji: CustomEmoji, name: string): boolean =>
  typeof emoji.name === 'string' && emoji.name.toLowerCase() === name.toLowerCase();

/** The custom emoji a token names (":name:", a "=" code, or a bare name or code body); first in list order wins. */
export function findCustomEmoji(token: unknown, emojis: readonly CustomEmoji[] | undefined): CustomEmoji | null {
  if (typeof token !== 'string' || token === '' || !emojis?.length) return null;
  if (token.length > 2 && token.startsWith(':') && token.endsWith(':')) {
    const inner = token.slice(1, -1);
    return emojis.find((e) => e.code === token || sameName(e, inner)) ?? null;
  }
  if (token.startsWith('=')) return emojis.find((e) => e.code === token) ?? null;
  return emojis.find((e) => e.code === `=${token}=` || sameName(e, token)) ?? null;
}

const SIZES: ReadonlySet<string> = new Set(['xxs', 'xs', 's', 'm', 'l', 'xl', 'xxl']);

/** The emoji's size class: one of the seven sizes, "m" for anything else. */
function emojiSizeOf(emoji: CustomEmoji): string {
  return typeof emoji.size === 'string' && SIZES.has(emoji.size) ? emoji.size : 'm';
}

/** The image of a custom emoji, or null when it has no image. */
function customEmojiImage(emoji: CustomEmoji, serverUrl: string, label: string, title: string): string | null {
  const src = absoluteUrl(serverUrl, emoji.url);
  if (!src) return null;
  return `<img class="custom-emoji size-${emojiSizeOf(emoji)}" src="${escapeHtml(src)}" alt="${escapeHtml(label)}" title="${escapeHtml(title)}">`;
}

// The "=" codes longest first, worked out once per emoji list.
const literalOrder = new WeakMap<readonly CustomEmoji[], CustomEmoji[]>();

function literalCodes(emojis: readonly CustomEmoji[]): CustomEmoji[] {
  let order = literalOrder.get(emojis);
  if (!order) {
    // A code holding placeholder characters could reach into a placeholder; no real code does.
    order = emojis
      .filter((e) => typeof e.code === 'string' && e.code.startsWith('=') && !hasPlaceholderChars(e.code))
      .sort((a, b) => b.code!.length - a.code!.length);
    literalOrder.set(emojis, order);
  }
  return order;
}

const CUSTOM_TOKEN = /:([\w+-]+):/g;
const SHORTCODE = /:([\w-]+):/g;

/**
 * The emoji pass over worked text: ":name:" custom emoji, then standard shortcodes, then the
 * literal "=" codes. Codes are matched in the raw text, so a code holding characters that
 * escaping changes (such as "=>") still renders.
 */
export function emojiPass(work: string, slots: Placeholders, sources: EmojiSources): string {
  const emojis = sources.customEmojis ?? [];
  if (emojis.length) {
    work = work.replace(CUSTOM_TOKEN, (token) => {
      const emoji = findCustomEmoji(token, emojis);
      const label = emoji?.name || token;
      const html = emoji && customEmojiImage(emoji, sources.serverUrl, label, label);
      return html ? slots.put(html) : token;
    });
  }
  const shortcodes = sources.emojiShortcodes;
  if (shortcodes?.size) {
    work = work.replace(SHORTCODE, (token, name: string) => shortcodes.get(name.toLowerCase()) ?? token);
  }
  for (const emoji of literalCodes(emojis)) {
    const code = emoji.code!;
    if (!work.includes(code)) continue;
    const html = customEmojiImage(emoji, sources.serverUrl, emoji.name || code, code);
    if (html) work = work.split(code).join(slots.put(html));
  }
  return work;
}

/** A raw text as HTML with its emoji codes turned into emoji and custom emoji images. */
export function replaceEmojiCodes(text: unknown, sources: EmojiSources): string {
  const slots = new Placeholders();
  const work = slots.guard(text === null || text === undefined ? '' : String(text));
  return slots.finish(emojiPass(work, slots, sources));
}
