// The markup passes work on the raw text. Every fragment of finished HTML a pass produces (a tag, a
// whole image, a code block) goes into the text as a placeholder: a run of private-use characters
// that no pass pattern matches or splits. Only `finish` turns the text into HTML: the plain text
// between placeholders is escaped there, once, and each placeholder becomes its fragment. So no pass
// can rewrite the inside of a tag that an earlier pass made, and nothing is escaped twice.
import { escapeHtml } from '../util/escape-html';

const OPEN = 0xe000;
const CLOSE = 0xe001;
/** The sixteen digits of a placeholder's index. */
const DIGIT0 = 0xe002;

/** For character classes: every character a placeholder is made of. */
export const PLACEHOLDER_CHARS = '\\uE000-\\uE011';
const PLACEHOLDER_CHAR = /[\uE000-\uE011]/;
const PLACEHOLDER = /\uE000([\uE002-\uE011]+)\uE001/g;

export class Placeholders {
  private readonly html: string[] = [];

  /** A placeholder standing for `html`, which must already be safe HTML. */
  put(html: string): string {
    const index = this.html.length;
    this.html.push(html);
    let digits = '';
    for (const d of index.toString(16)) digits += String.fromCharCode(DIGIT0 + parseInt(d, 16));
    return String.fromCharCode(OPEN) + digits + String.fromCharCode(CLOSE);
  }

  /** The opening tag, the text as it stands (later passes still see it) and the closing tag. */
  wrap(open: string, inner: string, close: string): string {
    return this.put(open) + inner + this.put(close);
  }

  /**
   * The raw input made safe to work on: a character that could be taken for part of a
   * placeholder becomes a placeholder of its own character reference.
   */
  guard(text: string): string {
    if (!PLACEHOLDER_CHAR.test(text)) return text;
    return text.replace(/[\uE000-\uE011]/g, (ch) => this.put(`&#x${ch.charCodeAt(0).toString(16)};`));
  }

  /** The worked text as HTML. */
  finish(work: string): string {
    let out = '';
    let last = 0;
    for (const match of work.matchAll(PLACEHOLDER)) {
      out += escapeHtml(work.slice(last, match.index));
      out += this.html[this.indexOf(match[1]!)] ?? '';
      last = match.index! + match[0].length;
    }
    return out + escapeHtml(work.slice(last));
  }

  private indexOf(digits: string): number {
    let index = 0;
    for (const ch of digits) index = index * 16 + (ch.charCodeAt(0) - DIGIT0);
    return index;
  }
}

/** The plain text of a worked text, for an attribute value: placeholders are left out. */
export function withoutPlaceholders(work: string): string {
  return work.replace(PLACEHOLDER, '');
}

/** True when the text holds a character that placeholders are made of. */
export function hasPlaceholderChars(text: string): boolean {
  return PLACEHOLDER_CHAR.test(text);
}
