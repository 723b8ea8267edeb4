// What pasted or copied chat content becomes: the composer's safe subset of HTML, or plain text.
import { sanitizeChatColor } from '../markup/colors';
import { SIZE_PX } from './format';
import { emojiCodeOf } from './serialize';

const DROPPED = new Set(['SCRIPT', 'STYLE', 'IFRAME', 'OBJECT', 'EMBED', 'NOSCRIPT', 'TEMPLATE', 'LINK', 'META']);
const BLOCKS = new Set(['DIV', 'P', 'LI', 'TR', 'BLOCKQUOTE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'SECTION', 'ARTICLE']);
const KEPT = new Set(['B', 'STRONG', 'I', 'EM', 'U']);
const SIZES = new Set(Object.values(SIZE_PX));

/** The origin of a URL, or null when it is not an http(s) URL. */
function originOf(url: string): string | null {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.origin : null;
  } catch {
    // Not a URL.
    return null;
  }
}

/** True when the image comes from the chat server itself: its origin, not a text prefix, decides. */
function fromServer(src: string, serverUrl: string): boolean {
  const server = originOf(serverUrl);
  return server !== null && originOf(src) === server;
}

/** The styles of a pasted span that the composer keeps, or null when none remains. */
function keptStyle(el: HTMLElement): Record<string, string> | null {
  const style: Record<string, string> = {};
  const color = sanitizeChatColor(el.style.color || (el.tagName === 'FONT' ? el.getAttribute('color') : '') || '');
  if (color) style.color = color;
  const weight = el.style.fontWeight;
  if (weight === 'bold' || weight === 'bolder' || Number(weight) >= 600) style['font-weight'] = 'bold';
  if (el.style.fontStyle === 'italic') style['font-style'] = 'italic';
  if (`${el.style.textDecoration} ${el.style.textDecorationLine ?? ''}`.includes('underline')) style['text-decoration'] = 'underline';
  if (SIZES.has(el.style.fontSize)) style['font-size'] = el.style.fontSize;
  return Object.keys(style).length ? style : null;
}

/** `sanitizePastedHtml`: pasted HTML cut down to text, line breaks, emoji of the chat server and the kept styles. */
export function sanitizePastedHtml(html: string, serverUrl: string, doc: Document): string {
  let parsed: Document;
  try {
    parsed = new doc.defaultView!.DOMParser().parseFromString(html, 'text/html');
  } catch {
    // No parser: no HTML, so callers paste the plain text.
    return '';
  }
  if (!parsed.body) return '';
  const out = doc.createElement('div');
  const copy = (from: Node, into: Node): void => {
    for (const node of from.childNodes) {
      if (node.nodeType === 3) {
        into.appendChild(doc.createTextNode(node.nodeValue ?? ''));
        continue;
      }
      if (node.nodeType !== 1) continue;
      const el = node as HTMLElement;
      const tag = el.tagName;
      if (DROPPED.has(tag)) continue;
      if (tag === 'BR') into.appendChild(doc.createElement('br'));
      else if (tag === 'IMG') copyImage(el, into);
      else if (KEPT.has(tag)) copy(el, into.appendChild(doc.createElement(tag.toLowerCase())));
      else if (tag === 'SPAN' || tag === 'FONT') {
        const style = keptStyle(el);
        if (!style) copy(el, into);
        else {
          const span = doc.createElement('span');
          for (const [name, value] of Object.entries(style)) span.style.setProperty(name, value);
          copy(el, into.appendChild(span));
        }
      } else if (BLOCKS.has(tag)) {
        if (into.childNodes.length || out.childNodes.length) into.appendChild(doc.createElement('br'));
        copy(el, into);
      } else copy(el, into);
    }
  };
  const copyImage = (el: HTMLElement, into: Node): void => {
    if (!el.classList.contains('custom-emoji') && !el.classList.contains('yahoo-emoji')) return;
    const src = el.getAttribute('src') ?? '';
    if (!fromServer(src, serverUrl)) {
      const code = emojiCodeOf(el);
      if (code) into.appendChild(doc.createTextNode(code));
      return;
    }
    const img = doc.createElement('img');
    img.setAttribute('src', src);
    img.className = [...el.classList].filter((name) => /^[\w-]+$/.test(name)).join(' ');
    for (const name of ['alt', 'title']) {
      const value = el.getAttribute(name);
      if (value !== null) img.setAttribute(name, value);
    }
    into.appendChild(img);
  };
  copy(parsed.body, out);
  return out.innerHTML;
}

const LINE_BLOCKS = new Set(['DIV', 'P', 'LI', 'TR', 'BLOCKQUOTE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

/** `plainTextOf`: the text of a piece of a conversation as a user would type it. */
export function plainTextOf(root: Node): string {
  let text = '';
  const walk = (parent: Node): void => {
    for (const node of parent.childNodes) {
      if (node.nodeType === 3) {
        text += node.nodeValue ?? '';
        continue;
      }
      if (node.nodeType !== 1) continue;
      const el = node as HTMLElement;
      const tag = el.tagName;
      if (tag === 'SCRIPT' || tag === 'STYLE' || tag === 'BUTTON') continue;
      if (tag === 'BR') text += '\n';
      else if (tag === 'IMG') {
        if (el.classList.contains('custom-emoji') || el.classList.contains('yahoo-emoji')) text += emojiCodeOf(el);
      } else {
        walk(el);
        if (LINE_BLOCKS.has(tag) && text !== '' && !text.endsWith('\n')) text += '\n';
      }
    }
  };
  walk(root);
  return text.replace(/\n{3,}/g, '\n\n').trim();
}

/** Blanks and line breaks at both ends of copied HTML go. */
function trimHtml(html: string): string {
  return html.replace(/^(?:\s|&nbsp;|<br\s*\/?>)+/i, '').replace(/(?:\s|&nbsp;|<br\s*\/?>)+$/i, '');
}

/** `copyAsChatText`: a selection inside the list goes to the clipboard as chat text. */
export function copyAsChatText(event: ClipboardEvent, list: HTMLElement, serverUrl: string): void {
  const doc = list.ownerDocument;
  const selection = doc.getSelection();
  if (!selection || selection.isCollapsed || !selection.rangeCount || !event.clipboardData) return;
  const range = selection.getRangeAt(0);
  if (!list.contains(range.commonAncestorContainer)) return;
  const fragment = range.cloneContents();
  const plain = plainTextOf(fragment);
  if (!plain) return;
  const holder = doc.createElement('div');
  holder.append(fragment);
  const html = trimHtml(sanitizePastedHtml(holder.innerHTML, serverUrl, doc));
  event.preventDefault();
  event.clipboardData.setData('text/plain', plain);
  if (html) event.clipboardData.setData('text/html', html);
}
