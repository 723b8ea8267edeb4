// The composer's box as the tagged text messages carry, and a sent text back as the box's content.
import { readableTextColor as canvasReadable, sanitizeChatColor } from '../markup/colors';
import { fontStack, sameFormat, SIZE_PX, type ChatFont, type TextFormat } from './format';
import { styleAt } from './style-at';

interface Run {
  text: string;
  format: TextFormat;
}

const isEmojiImage = (el: Element): boolean => el.classList.contains('custom-emoji') || el.classList.contains('yahoo-emoji');

/** A code as written: ":name:", or a classic "=" code such as "=))". */
const wrapped = (text: string): boolean => (text.length > 1 && text.startsWith(':') && text.endsWith(':')) || (text.length > 1 && text.startsWith('='));

/** `emojiCodeOf`: the title or alt when it is a code, else ":" + title or alt + ":". */
export function emojiCodeOf(img: Element): string {
  const title = (img.getAttribute('title') ?? '').trim();
  const alt = (img.getAttribute('alt') ?? '').trim();
  if (wrapped(title)) return title;
  if (wrapped(alt)) return alt;
  const name = title || alt;
  return name ? `:${name}:` : '';
}

const URL_ONLY = /^\s*https?:\/\/\S+\s*$/i;

function tagged(run: Run): string {
  if (URL_ONLY.test(run.text)) return run.text;
  const f = run.format;
  let text = run.text;
  if (f.bold) text = `[b]${text}[/b]`;
  if (f.italic) text = `[i]${text}[/i]`;
  if (f.underline) text = `[u]${text}[/u]`;
  if (f.color) text = `[color=${f.color}]${text}[/color]`;
  if (f.size) text = `[size=${f.size}]${text}[/size]`;
  if (f.font) text = `[font=${f.font}]${text}[/font]`;
  return text;
}

/** `serializeEditor`: the box's text with its formats as tags; `hasStyling` when any run has colour, bold, italic or underline. */
export function serializeEditor(box: HTMLElement, fonts: readonly ChatFont[]): { text: string; hasStyling: boolean } {
  const lines: Run[][] = [[]];
  const add = (text: string, node: Node): void => {
    if (!text) return;
    const format = styleAt(node, box, fonts);
    const line = lines[lines.length - 1]!;
    const last = line[line.length - 1];
    if (last && sameFormat(last.format, format)) last.text += text;
    else line.push({ text, format });
  };
  const walk = (parent: Node): void => {
    for (const node of parent.childNodes) {
      if (node.nodeType === 3) {
        // The editable box writes a no-break space where a typed blank would collapse.
        add((node.nodeValue ?? '').replace(/\u200B/g, '').replace(/\u00A0/g, ' '), node);
        continue;
      }
      if (node.nodeType !== 1) continue;
      const el = node as HTMLElement;
      if (el.tagName === 'BR') lines.push([]);
      else if (el.tagName === 'IMG') {
        if (isEmojiImage(el)) add(emojiCodeOf(el), el);
      } else {
        if ((el.tagName === 'DIV' || el.tagName === 'P') && el.previousSibling) lines.push([]);
        walk(el);
      }
    }
  };
  walk(box);
  const runs = lines.flat();
  return {
    text: lines.map((line) => line.map(tagged).join('')).join('\n'),
    hasStyling: runs.some((run) => !!run.format.color || run.format.bold || run.format.italic || run.format.underline),
  };
}

const TAG = /\[(\/?)(b|i|u|color|size|font)(?:=([^\]\n]{0,40}))?\]/gi;

interface Token {
  index: number;
  length: number;
  closing: boolean;
  name: string;
  value: string;
  paired: boolean;
}

/** An opening whose value the box can show; a refused colour or size stays as written. */
function acceptedOpening(token: Token): boolean {
  switch (token.name) {
    case 'color': return sanitizeChatColor(token.value) !== null;
    case 'size': return /^[sml]$/i.test(token.value);
    case 'font': return token.value !== '';
    default: return token.value === '';
  }
}

/** The tags of a text, each marked whether it has its partner (openings and closings nest). */
function tokens(text: string): Token[] {
  const found: Token[] = [];
  const open = new Map<string, Token[]>();
  for (const match of text.matchAll(TAG)) {
    const token: Token = { index: match.index!, length: match[0].length, closing: match[1] === '/', name: match[2]!.toLowerCase(), value: match[3] ?? '', paired: false };
    if (token.closing ? token.value !== '' : !acceptedOpening(token)) continue;
    found.push(token);
    const stack = open.get(token.name) ?? [];
    open.set(token.name, stack);
    if (!token.closing) stack.push(token);
    else {
      const opening = stack.pop();
      if (opening) opening.paired = token.paired = true;
    }
  }
  return found.filter((token) => token.paired);
}

export interface EditorHtmlSources {
  fonts: readonly ChatFont[];
  /** The readability adjustment of a message colour; the page's canvas check by default. */
  readableTextColor?: (color: string) => string;
}

/** The element a tag becomes in the box, or null to keep only its text. */
function tagElement(doc: Document, token: Token, sources: EditorHtmlSources): HTMLElement | null {
  switch (token.name) {
    case 'b': return doc.createElement('strong');
    case 'i': return doc.createElement('em');
    case 'u': return doc.createElement('u');
    case 'size': {
      const px = SIZE_PX[token.value.toLowerCase() as keyof typeof SIZE_PX];
      if (!px) return null;
      const span = doc.createElement('span');
      span.style.fontSize = px;
      return span;
    }
    case 'font': {
      const font = sources.fonts.find((f) => f.key === token.value.toLowerCase());
      const stack = font && fontStack(font);
      if (!stack) return null;
      const span = doc.createElement('span');
      span.style.fontFamily = stack;
      return span;
    }
    default: {
      const color = sanitizeChatColor(token.value);
      if (!color) return null;
      const span = doc.createElement('span');
      span.style.color = (sources.readableTextColor ?? canvasReadable)(color);
      return span;
    }
  }
}

/**
 * The box's content for a sent text: every formatted span of it, nested as written, each style
 * set through the element's style object. Lines become line breaks; a tag without its partner
 * stays as text.
 */
export function taggedTextToEditorNodes(text: string, doc: Document, sources: EditorHtmlSources): DocumentFragment {
  const root = doc.createDocumentFragment();
  const stack: Array<{ name: string; el: ParentNode; made: HTMLElement | null }> = [{ name: '', el: root, made: null }];
  const top = (): ParentNode => stack[stack.length - 1]!.el;
  const addText = (part: string): void => {
    part.split('\n').forEach((line, i) => {
      if (i > 0) top().appendChild(doc.createElement('br'));
      if (line) top().appendChild(doc.createTextNode(line));
    });
  };
  let at = 0;
  for (const token of tokens(text)) {
    addText(text.slice(at, token.index));
    at = token.index + token.length;
    if (!token.closing) {
      const el = tagElement(doc, token, sources);
      if (el) top().appendChild(el);
      stack.push({ name: token.name, el: el ?? top(), made: el });
      continue;
    }
    // A closing tag closes its opening and every tag opened inside it; those that cross it
    // open again after it, so each span keeps its own formats.
    const depth = stack.map((entry) => entry.name).lastIndexOf(token.name);
    if (depth <= 0) continue;
    const reopen = stack.splice(depth).slice(1);
    for (const entry of reopen) {
      const copy = entry.made ? (entry.made.cloneNode(false) as HTMLElement) : null;
      if (copy) top().appendChild(copy);
      stack.push({ name: entry.name, el: copy ?? top(), made: copy });
    }
  }
  addText(text.slice(at));
  return root;
}

/** `taggedTextToEditorHtml`: the same content as HTML text. */
export function taggedTextToEditorHtml(text: string, doc: Document, sources: EditorHtmlSources): string {
  const holder = doc.createElement('div');
  holder.append(taggedTextToEditorNodes(text, doc, sources));
  return holder.innerHTML;
}
