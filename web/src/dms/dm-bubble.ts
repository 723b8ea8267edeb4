// One element of a DM list: a bubble, a gift notice, or an empty stand-in for a system message or
// a hidden user's message (kept so that ids, paging and grouping still see it).
import { DECRYPT_FAILED_TEXT, renderContent } from '../markup/render-content';
import { element, initialOf } from '../ui/element';
import { paintLetterBubble } from '../ui/letter-bubble';
import type { HtmlBatch } from '../messages/html-batch';
import { messageTime } from '../messages/grouping';
import { renderReactions, type Reaction } from '../messages/reactions';
import { displayName, type MessageViewOptions } from '../messages/view-options';
import { IMAGE_PREFIX, isEncrypted } from '../e2e/codec';
import { sameId, type Message, type User } from '../net/records';
import { nameColorOf } from '../util/colors';
import { markEncrypted } from './e2e-marks';
import { absoluteUrl } from '../util/urls';
import { clockText } from '../messages/clock-text';

export const MUTED_NAME_COLOR = 'var(--text-muted)';

export interface BubbleContext {
  view: MessageViewOptions;
  currentUser: User | null;
  partner: Partial<User> | null;
  /** Blocked or ignored by the current user. */
  isHiddenUser(userId: unknown): boolean;
  /** Binds the message menu to a bubble. */
  bindMenu?(wrap: HTMLElement, message: Message, raw: string): void;
}

/** `isEncrypted`: at least 20 characters of JSON with `v` 1 or 2 and non-empty `iv` and `ct`. */
export const isEnvelope = isEncrypted;

/** The stand-in of an encrypted image until its file is decrypted (see dm-images.ts). */
function encryptedImage(view: MessageViewOptions, text: string): HTMLElement {
  return element(view.doc, 'span', { className: 'e2e-image-pending', text: '\u{1F512} Encrypted image', attrs: { 'data-e2e-image': text } });
}

/** The text a bubble shows: the content, unless it is an object or an envelope. */
export function shownText(content: unknown): string {
  if (content !== null && typeof content === 'object') return DECRYPT_FAILED_TEXT;
  const text = typeof content === 'string' ? content : '';
  return isEnvelope(text) ? DECRYPT_FAILED_TEXT : text;
}

function idAttrs(message: Message): Record<string, string> {
  return { 'data-msg-id': String(message.id ?? '') };
}

/**
 * Fills a content element: the grouped time label stays first, the rendered text follows. With a
 * batch, the text is parsed when the batch is, with the rest of its page.
 */
export function fillContent(content: HTMLElement, text: string, edited: boolean, view: MessageViewOptions, batch?: HtmlBatch): void {
  const label = content.querySelector(':scope > .dm-float-grouped-time');
  content.replaceChildren(...(label ? [label] : []));
  const tag = edited ? element(view.doc, 'span', { className: 'dm-edited-tag', text: '(edited)' }) : null;
  if (tag) content.append(tag);
  if (text.startsWith(IMAGE_PREFIX)) {
    content.insertBefore(encryptedImage(view, text), tag);
    return;
  }
  // renderContent escapes every piece of the text; this is its one way into the page.
  const html = renderContent(text, view);
  if (batch) batch.add(content, html, tag);
  else if (tag) tag.insertAdjacentHTML('beforebegin', html);
  else content.insertAdjacentHTML('beforeend', html);
}

function giftNotice(message: Message, ctx: BubbleContext): HTMLElement {
  const { doc, serverUrl } = ctx.view;
  const text = typeof message.content === 'string' ? message.content : '';
  const icon = absoluteUrl(serverUrl, message.badge_icon);
  const parts = icon ? text.split('{{badge_icon}}') : [text];
  const span = element(doc, 'span', { className: 'dm-gift-notice-text' });
  parts.forEach((part, i) => {
    if (i) span.append(element(doc, 'img', { attrs: { src: icon!, alt: '' }, style: { height: '1em', width: 'auto', 'vertical-align': 'middle' } }));
    span.append(part);
  });
  return element(doc, 'div', {
    className: 'dm-float-msg-wrap dm-gift-notice',
    attrs: { ...idAttrs(message), 'data-timestamp': String(messageTime(message)) },
  }, [span]);
}

function avatarColumn(message: Message, own: boolean, grouped: boolean, ctx: BubbleContext): HTMLElement {
  const { doc, serverUrl } = ctx.view;
  const column = element(doc, 'div', { className: 'dm-float-av-col' });
  if (grouped) return column;
  const avatar = own ? ctx.currentUser?.avatar : 'avatar' in message ? message.avatar : ctx.partner?.avatar;
  const src = absoluteUrl(serverUrl, avatar);
  const circle = element(doc, 'div', { className: 'dm-float-av-circle' });
  if (src) {
    circle.append(element(doc, 'img', { className: 'dm-float-av-img', attrs: { src, alt: '', draggable: 'false' } }));
  } else {
    const name = displayName(ctx.view, message.user_id, message.username || 'User');
    circle.textContent = initialOf(name, '?');
    paintLetterBubble(circle, nameColorOf(message));
  }
  column.append(circle);
  return column;
}

/** `renderDmBubble`. With a batch, the bubble's text is filled in when the batch is parsed. */
export function renderDmBubble(message: Message, grouped: boolean, ctx: BubbleContext, batch?: HtmlBatch): HTMLElement {
  const { doc } = ctx.view;
  if (message.system && message.gift_event) return giftNotice(message, ctx);
  if (message.system) return element(doc, 'div', { className: 'dm-float-msg-wrap dm-system-hidden', attrs: idAttrs(message), style: { display: 'none' } });
  const own = sameId(message.user_id, ctx.view.currentUserId);
  const time = messageTime(message);
  const classes = ['dm-float-msg-wrap'];
  // Drawn in full but hidden, so that lifting a block or ignore can show it again.
  if (!own && ctx.isHiddenUser(message.user_id)) classes.push('user-blocked-hidden');
  if (own) classes.push('dm-float-msg-wrap-own');
  if (grouped) classes.push('dm-float-msg-wrap-grouped');
  if (message.is_buzz) classes.push('dm-float-msg-wrap-buzz');
  const wrap = element(doc, 'div', {
    className: classes.join(' '),
    attrs: { ...idAttrs(message), 'data-user-id': String(message.user_id ?? ''), 'data-timestamp': String(time) },
  });
  const tier = typeof message.highlightTier === 'string' && message.highlightTier
    ? message.highlightTier
    : own && typeof ctx.currentUser?.highlightTier === 'string' ? ctx.currentUser.highlightTier : null;
  if (tier && /^[\w-]+$/.test(tier) && !message.is_buzz) {
    wrap.classList.add('premium-highlight');
    wrap.dataset.hlTier = tier;
    wrap.style.setProperty('--premium-highlight', `var(--hl--${tier}, #F5B301)`);
  }
  const bubble = element(doc, 'div', { className: own ? 'dm-float-msg dm-float-msg-own' : 'dm-float-msg' });
  const shownTime = clockText(time);
  if (!grouped) {
    const color = nameColorOf(message);
    bubble.append(element(doc, 'div', { className: 'dm-float-msg-meta' }, [
      element(doc, 'span', {
        className: 'dm-float-msg-name',
        text: displayName(ctx.view, message.user_id, message.username || 'User'),
        style: color !== MUTED_NAME_COLOR ? { color } : {},
      }),
      element(doc, 'span', { className: 'dm-float-msg-time', text: shownTime }),
    ]));
  }
  const content = element(doc, 'div', { className: 'dm-float-msg-content' });
  if (grouped) content.append(element(doc, 'span', { className: 'dm-float-grouped-time', text: shownTime }));
  const text = shownText(message.content);
  fillContent(content, text, !!message.edited_at, ctx.view, batch);
  bubble.append(content);
  // `_e2e` is this window's own flag (the DM socket handlers drop one that came from the server).
  if (message._e2e === true || isEnvelope(message.content)) markEncrypted(wrap, bubble);
  wrap.dataset.rawContent = text;
  const reactions = renderReactions(message.reactions as Reaction[] | undefined, ctx.view);
  if (reactions) bubble.append(reactions);
  ctx.bindMenu?.(wrap, message, text);
  const column = avatarColumn(message, own, grouped, ctx);
  if (own) wrap.append(bubble, column);
  else wrap.append(column, bubble);
  return wrap;
}
