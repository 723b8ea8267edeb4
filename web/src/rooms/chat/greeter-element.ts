// The room's greeter: the owner's welcome, in styled segments, with an optional banner.
import { replaceEmojiCodes } from '../../markup/emoji';
import { element } from '../../ui/element';
import type { Message } from '../../net/records';
import { absoluteUrl } from '../../util/urls';
import type { LineContext } from './line-context';
import { markLine } from './message-element';

interface GreeterSegment {
  text?: unknown;
  color?: unknown;
  bold?: unknown;
  italic?: unknown;
  underline?: unknown;
}

const SIX_DIGIT_COLOR = /^#[0-9a-fA-F]{6}$/;

function segmentElement(segment: GreeterSegment, ctx: LineContext): HTMLElement {
  const span = element(ctx.view.doc, 'span', { className: 'greeter-segment' });
  // Escaped text with emoji codes made emoji: the markup renderer's own helper.
  span.innerHTML = replaceEmojiCodes(typeof segment.text === 'string' ? segment.text : '', ctx.view);
  if (typeof segment.color === 'string' && SIX_DIGIT_COLOR.test(segment.color)) span.style.color = segment.color;
  if (segment.bold) span.style.fontWeight = 'bold';
  if (segment.italic) span.style.fontStyle = 'italic';
  if (segment.underline) span.style.textDecoration = 'underline';
  return span;
}

export function greeterElement(message: Message, ctx: LineContext): HTMLElement {
  const doc = ctx.view.doc;
  const segments = Array.isArray(message.greeter_segments) ? (message.greeter_segments as GreeterSegment[]) : [];
  const banner = absoluteUrl(ctx.view.serverUrl, message.greeter_image);
  const el = element(doc, 'div', { className: 'greeter-announcement' }, [
    element(doc, 'div', { className: 'greeter-head' }, [
      element(doc, 'span', { className: 'greeter-icon', text: '\u{1F44B}', attrs: { 'aria-hidden': 'true' } }),
      element(doc, 'span', { className: 'greeter-tag', text: 'Greeter' }),
    ]),
    element(doc, 'div', { className: 'greeter-text' }, segments.filter((s) => s && typeof s === 'object').map((s) => segmentElement(s, ctx))),
    banner ? element(doc, 'img', { className: 'greeter-banner chat-image', attrs: { src: banner, alt: '', loading: 'lazy' } }) : null,
  ]);
  markLine(el, message);
  return el;
}
