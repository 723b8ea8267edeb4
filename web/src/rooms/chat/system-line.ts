// System lines: notices, gift lines, the away pill and join/leave lines. Names are coloured by
// building spans from text pieces, so a name or a text never becomes markup.
import { awayStatusEmoji } from '../../messages/author';
import { element } from '../../ui/element';
import type { Message } from '../../net/records';
import { safeColor } from '../../util/colors';
import { absoluteUrl } from '../../util/urls';
import type { LineContext } from './line-context';
import { markLine } from './message-element';
import { isJoinLeaveText, systemTextPieces, withoutGiftSign, type TextPiece } from './system-text';

function pieceNodes(pieces: readonly TextPiece[], message: Message, ctx: LineContext): Node[] {
  const doc = ctx.view.doc;
  const badgeSrc = absoluteUrl(ctx.view.serverUrl, message.badge_icon);
  return pieces.map((piece) => {
    if (piece.kind === 'text') return doc.createTextNode(piece.text);
    if (piece.kind === 'name') {
      return element(doc, 'span', { className: 'system-name', text: piece.text, style: { 'font-weight': '600', color: piece.color } });
    }
    return element(doc, 'img', { className: 'system-badge-icon', attrs: { src: badgeSrc ?? '', alt: '' }, style: { height: '1em' } });
  });
}

export function systemLineElement(message: Message, ctx: LineContext): HTMLElement {
  const doc = ctx.view.doc;
  const raw = typeof message.content === 'string' ? message.content : '';
  const gift = !!message.gift_event;
  const text = gift ? withoutGiftSign(raw) : raw;
  const el = element(doc, 'div', { className: 'system-message' });
  markLine(el, message);
  if (gift) el.classList.add('gift-message');
  if (message.mic_gift) el.classList.add('mic-gift-message');
  if (isJoinLeaveText(raw)) el.classList.add('join-leave-msg');

  const away = awayStatusEmoji(raw);
  if (away) {
    el.classList.add('system-presence');
    const rest = raw.slice(away.length).trimStart();
    el.append(element(doc, 'span', { className: 'presence-pill' }, [
      element(doc, 'span', { className: 'presence-sign', text: away }),
      element(doc, 'span', { className: 'presence-text', text: rest }),
    ]));
    return el;
  }

  const pieces = systemTextPieces({
    text,
    nameColors: message.name_colors,
    username: message.username,
    lineColor: safeColor(message.sub_color) ?? safeColor(message.role_color) ?? 'var(--text-muted)',
    badge: !!absoluteUrl(ctx.view.serverUrl, message.badge_icon),
  });
  if (gift) el.append(element(doc, 'span', { className: 'gift-icon', text: '\u{1F381}', attrs: { 'aria-hidden': 'true' } }));
  el.append(element(doc, 'span', { className: 'system-text' }, pieceNodes(pieces, message, ctx)));
  return el;
}
