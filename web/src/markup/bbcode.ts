// BBCode tags, the composer's formatting. A pair whose value is refused stays as written, and
// every tag left over afterwards is dropped, keeping its text.
import { escapeHtml } from '../util/escape-html';
import { sanitizeChatColor } from './colors';
import type { Placeholders } from './placeholders';

interface BbcodeSources {
  /** Chat font key (lower case) → CSS font stack. */
  chatFontStacks?: ReadonlyMap<string, string>;
  readableTextColor: (color: string) => string;
}

const SIZES: Readonly<Record<string, string>> = { s: '13.5px', m: '17.55px', l: '22.82px' };

const PLAIN_TAGS: ReadonlyArray<[string, string, string]> = [
  ['b', '<strong>', '</strong>'],
  ['i', '<em>', '</em>'],
  ['u', '<u class="chat-underline">', '</u>'],
  ['sup', '<sup>', '</sup>'],
  ['sub', '<sub>', '</sub>'],
];

const pair = (tag: string, value = ''): RegExp => new RegExp(`\\[${tag}${value}\\]([\\s\\S]*?)\\[\\/${tag}\\]`, 'gi');

const PLAIN_PAIRS = PLAIN_TAGS.map(([tag, open, close]) => [pair(tag), open, close] as const);
const BG = pair('bg', '=([^\\]]{1,30})');
const COLOR = pair('color', '=([^\\]]{1,30})');
const SIZE = pair('size', '=([sml])');
const FONT = pair('font', '=([A-Za-z0-9-]+)');
/** A font stack from the server goes into a style attribute: family names, quotes, commas only. */
const FONT_STACK = /^[\w\s,'".-]+$/;
const LEFT_OVER = /\[\/?(?:b|i|u|sup|sub|bg|color|size|font)(?:=[^\]]*)?\]/gi;

export function renderBbcode(work: string, slots: Placeholders, sources: BbcodeSources): string {
  for (const [pattern, open, close] of PLAIN_PAIRS) {
    work = work.replace(pattern, (_all, inner: string) => slots.wrap(open, inner, close));
  }
  work = work.replace(BG, (all, value: string, inner: string) => {
    const color = sanitizeChatColor(value);
    return color ? slots.wrap(`<mark class="chat-highlight" style="background-color:${escapeHtml(color)}">`, inner, '</mark>') : all;
  });
  work = work.replace(COLOR, (all, value: string, inner: string) => {
    const color = sanitizeChatColor(value);
    if (!color) return all;
    return slots.wrap(`<span class="chat-colored-text" style="color:${escapeHtml(sources.readableTextColor(color))}">`, inner, '</span>');
  });
  work = work.replace(SIZE, (_all, size: string, inner: string) =>
    slots.wrap(`<span class="chat-sized-text" style="font-size:${SIZES[size.toLowerCase()]}">`, inner, '</span>'));
  work = work.replace(FONT, (all, key: string, inner: string) => {
    const stack = sources.chatFontStacks?.get(key.toLowerCase());
    return stack && FONT_STACK.test(stack) ? slots.wrap(`<span class="chat-cursive-text" style="font-family:${escapeHtml(stack)}">`, inner, '</span>') : all;
  });
  return work.replace(LEFT_OVER, '');
}
