// One room message as an element: the author's pieces, the rendered content, marks, reactions.
import { renderContent } from '../../markup/render-content';
import { renderMessageAvatar, renderOnlineIndicator, renderRoleBadge, renderWhisperTag } from '../../messages/author';
import { element } from '../../ui/element';
import { messageTime } from '../../messages/grouping';
import { renderLinkPreview } from '../../messages/link-preview';
import { renderReactions } from '../../messages/reactions';
import { renderReplyBanner, type ReplyContext } from '../../messages/reply-banner';
import { authorColor, displayName } from '../../messages/view-options';
import type { Message } from '../../net/records';
import { sameId } from '../../net/records';
import type { LineContext } from './line-context';

const TIER = /^[\w-]+$/;
const SIX_DIGIT_COLOR = /^#[0-9a-fA-F]{6}$/;
const SIZE_PX: Record<number, number> = { 1: 11, 2: 13.5, 3: 17 };
const DEFAULT_SIZE_PX = 13.5;

/** The data attributes every line of the list carries. */
export function markLine(el: HTMLElement, message: Message): void {
  el.dataset.msgId = String(message.id ?? '');
  el.dataset.userId = String(message.user_id ?? '');
  const time = messageTime(message);
  el.dataset.timestamp = Number.isFinite(time) ? String(time) : '';
}

function highlightTierOf(message: Message, ctx: LineContext, own: boolean): string | null {
  let tier: unknown = message.highlightTier;
  if (!tier && !message.is_webhook && !message.imported_from) {
    tier = own ? ctx.ownHighlightTier : ctx.memberOf(message.user_id)?.highlightTier;
  }
  return typeof tier === 'string' && TIER.test(tier) ? tier : null;
}

interface MsgStyles {
  bold?: unknown;
  italic?: unknown;
  underline?: unknown;
  size?: unknown;
  font?: unknown;
  color?: unknown;
}

/** The sender's chosen styling of the content. */
function applyMessageStyles(content: HTMLElement, styles: MsgStyles | null | undefined, ctx: LineContext): void {
  if (!styles || typeof styles !== 'object') return;
  if (styles.bold) content.style.fontWeight = 'bold';
  if (styles.italic) content.style.fontStyle = 'italic';
  if (styles.underline) content.style.textDecoration = 'underline';
  const fontStack = styles.font ? ctx.chatFontStack : null;
  const base = SIZE_PX[Number(styles.size)];
  if (base !== undefined) {
    const px = fontStack ? base * 1.5 : base;
    if (px !== DEFAULT_SIZE_PX) content.style.fontSize = `${px}px`;
  }
  if (typeof styles.color === 'string' && SIX_DIGIT_COLOR.test(styles.color)) {
    content.style.color = styles.color;
    content.dataset.originalColor = styles.color;
  }
  if (fontStack) content.style.setProperty('font-family', fontStack);
}

/** The rendered content followed by "(edited)" when it was edited. */
export function fillContent(content: HTMLElement, raw: unknown, edited: boolean, ctx: LineContext): void {
  content.innerHTML = renderContent(raw, ctx.view);
  if (edited) content.append(editedTag(content.ownerDocument));
}

function editedTag(doc: Document): HTMLElement {
  return element(doc, 'span', { className: 'edited-tag', text: '(edited)', attrs: { title: 'Edited' } });
}

export function pinMark(doc: Document): HTMLElement {
  return element(doc, 'span', { className: 'message-pin-mark', text: '\u{1F4CC}', attrs: { title: 'Pinned' } });
}

export function shieldMark(doc: Document): HTMLElement {
  return element(doc, 'span', { className: 'message-archive-mark', text: '\u{1F6E1}\u{FE0F}', attrs: { title: 'Protected' } });
}

/** A message of someone the user blocked or ignores: an empty hidden line that keeps its place. */
export function messageElement(message: Message, ctx: LineContext): HTMLElement {
  const { view } = ctx;
  const doc = view.doc;
  const own = sameId(message.user_id, view.currentUserId);
  const whisper = !!message.is_whisper;
  const el = element(doc, 'div', { className: 'message' });
  // Drawn in full but hidden, so that lifting a block or ignore can show it again.
  if (!own && ctx.isHiddenUser(message.user_id)) el.classList.add('user-blocked-hidden');
  markLine(el, message);
  // Live profile changes leave the authors of relayed messages alone.
  if (message.is_webhook || message.imported_from) el.dataset.relayed = '1';
  el.dataset.rawContent = typeof message.content === 'string' ? message.content : '';
  if (message.pinned) {
    el.classList.add('pinned');
    el.dataset.pinned = '1';
  }
  if (message.is_archived) {
    el.classList.add('archived');
    el.dataset.archived = '1';
  }
  if (whisper) el.classList.add('whisper-message', own ? 'whisper-outgoing' : 'whisper-incoming');
  const tier = highlightTierOf(message, ctx, own);
  if (tier) {
    el.classList.add('premium-highlight');
    el.dataset.hlTier = tier;
    el.style.setProperty('--premium-highlight', `var(--hl--${tier}, #F5B301)`);
  }

  const time = messageTime(message);
  const timeEl = element(doc, 'span', { className: 'message-time', text: ctx.timeText(time) });
  if (!ctx.showTimestamps) timeEl.style.display = 'none';
  const header = element(doc, 'div', { className: 'message-header' }, [
    renderOnlineIndicator(message, ctx.code, view),
    element(doc, 'span', {
      className: 'message-author',
      text: displayName(view, message.user_id, message.username ?? '') || 'User',
      style: { color: authorColor(view, message) },
    }),
    renderRoleBadge(message, doc),
    timeEl,
    renderWhisperTag(message, view),
    message.pinned ? pinMark(doc) : null,
    message.is_archived ? shieldMark(doc) : null,
  ]);

  const content = element(doc, 'div', { className: 'message-content' });
  fillContent(content, message.content, !!message.edited_at, ctx);
  applyMessageStyles(content, message.msg_styles as MsgStyles | undefined, ctx);

  const body = element(doc, 'div', { className: 'message-body' }, [
    header,
    content,
    renderLinkPreview(message.link_preview, doc),
    whisper ? null : renderReactions(message.reactions, view, ctx.code),
  ]);
  el.append(
    ...[renderReplyBanner(message.replyContext as ReplyContext | undefined, view)].filter((x): x is HTMLElement => !!x),
    element(doc, 'div', { className: 'message-row' }, [renderMessageAvatar(message, view), body]),
  );
  return el;
}
