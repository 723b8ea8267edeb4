// The format at a point of the composer's box, read from the elements around it.
import { fontKeyOf, hexColor, sizeOfPx, type ChatFont, type TextFormat } from './format';

function isBold(el: HTMLElement): boolean {
  if (el.tagName === 'B' || el.tagName === 'STRONG') return true;
  const weight = el.style.fontWeight;
  return weight === 'bold' || weight === 'bolder' || Number(weight) >= 600;
}

const isItalic = (el: HTMLElement): boolean => el.tagName === 'I' || el.tagName === 'EM' || el.style.fontStyle === 'italic';

function isUnderline(el: HTMLElement): boolean {
  if (el.tagName === 'U') return true;
  return `${el.style.textDecoration} ${el.style.textDecorationLine ?? ''}`.includes('underline');
}

/** The size, colour and font an element's own style sets. */
export function ownStyle(el: HTMLElement, fonts: readonly ChatFont[]): Pick<TextFormat, 'size' | 'color' | 'font'> {
  const size = sizeOfPx(el.style.fontSize);
  const color = el.style.color && el.style.color !== 'inherit' ? hexColor(el.style.color) : null;
  return {
    size: size === 'm' || size === 'l' ? size : null,
    color,
    font: el.style.fontFamily ? fontKeyOf(el.style.fontFamily, fonts) : null,
  };
}

/** `styleAt`: from the node's element up to the box; the box's own size, colour and font fill the gaps. */
export function styleAt(node: Node, box: HTMLElement, fonts: readonly ChatFont[]): TextFormat {
  const format: TextFormat = { size: null, color: null, font: null, bold: false, italic: false, underline: false };
  let el: HTMLElement | null = node.nodeType === 1 ? (node as HTMLElement) : node.parentElement;
  while (el && el !== box && box.contains(el)) {
    format.bold ||= isBold(el);
    format.italic ||= isItalic(el);
    format.underline ||= isUnderline(el);
    const own = ownStyle(el, fonts);
    format.color ??= own.color;
    format.size ??= own.size;
    format.font ??= own.font;
    el = el.parentElement;
  }
  const own = ownStyle(box, fonts);
  format.color ??= own.color;
  format.size ??= own.size;
  format.font ??= own.font;
  return format;
}
