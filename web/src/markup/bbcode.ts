// BBCode tags, the composer's formatting. A pair whose value is refused stays as written, and
// every tag left over afterwards is dropped, keeping its text.
import { escapeHtml } from '../util/escape-html';
import { sanitizeChatColor } from './colors';
import { PLACEHOLDER_CHARS, type Placeholders } from './placeholders';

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

/**
 * A tag's value: placeholder characters are never part of one, so removing a tag never removes
 * HTML that an earlier pass made; nor is "[", so a run of openings cannot each scan the rest.
 */
const VALUE = `[^\\[\\]${PLACEHOLDER_CHARS}]`;

interface Pair {
  pattern: RegExp;
  closing: RegExp;
}

const pair = (tag: string, value = ''): Pair => ({
  pattern: new RegExp(`\\[${tag}${value}\\]([\\s\\S]*?)\\[\\/${tag}\\]`, 'gi'),
  closing: new RegExp(`\\[\\/${tag}\\]`, 'gi'),
});

const PLAIN_PAIRS = PLAIN_TAGS.map(([tag, open, close]) => [pair(tag), open, close] as const);
const BG = pair('bg', `=(${VALUE}{1,30})`);
const COLOR = pair('color', `=(${VALUE}{1,30})`);
const SIZE = pair('size', '=([sml])');
const FONT = pair('font', '=([A-Za-z0-9-]+)');
/** A font stack from the server goes into a style attribute: family names, quotes, commas only. */
const FONT_STACK = /^[\w\s,'".-]+$/;
const LEFT_OVER = new RegExp(`\\[\\/?(?:b|i|u|sup|sub|bg|color|size|font)(?:=${VALUE}*)?\\]`, 'gi');

/**
 * The pairs of one tag replaced. An opening after the last closing tag has no pair, so the
 * pattern runs only up to that closing tag: no opening scans the rest of the text in vain.
 */
function replacePairs(work: string, { pattern, closing }: Pair, replace: (all: string, ...groups: string[]) => string): string {
  let end = -1;
  for (const match of work.matchAll(closing)) end = match.index! + match[0].length;
  return end < 0 ? work : work.slice(0, end).replace(pattern, replace) + work.slice(end);
}

export function renderBbcode(work: string, slots: Placeholders, sources: BbcodeSources): string {
  for (const [tag, open, close] of PLAIN_PAIRS) {
    work = replacePairs(work, tag, (_all, inner) => slots.wrap(open, inner, close));
  }
  work = replacePairs(work, BG, (all, value, inner) => {
    const color = sanitizeChatColor(value);
    return color ? slots.wrap(`<mark class="chat-highlight" style="background-color:${escapeHtml(color)}">`, inner, '</mark>') : all;
  });
  work = replacePairs(work, COLOR, (all, value, inner) => {
    const color = sanitizeChatColor(value);
    if (!color) return all;
    return slots.wrap(`<span class="chat-colored-text" style="color:${escapeHtml(sources.readableTextColor(color))}">`, inner, '</span>');
  });
  work = replacePairs(work, SIZE, (_all, size, inner) =>
    slots.wrap(`<span class="chat-sized-text" style="font-size:${SIZES[size.toLowerCase()]}">`, inner, '</span>'));
  work = replacePairs(work, FONT, (all, key, inner) => {
    const stack = sources.chatFontStacks?.get(key.toLowerCase());
    return stack && FONT_STACK.test(stack) ? slots.wrap(`<span class="chat-cursive-text" style="font-family:${escapeHtml(stack)}">`, inner, '</span>') : all;
  });
  return work.replace(LEFT_OVER, '');
}
