// The banner above a reply: who was answered, and the start of what they wrote.
import { contentPlainText } from '../markup/render-content';
import type { RoleRef } from '../net/records';
import { nameColorOf } from '../util/colors';
import { element } from '../ui/element';
import { displayName, type MessageViewOptions } from './view-options';

export interface ReplyContext {
  id?: unknown;
  user_id?: unknown;
  username?: string;
  subColor?: unknown;
  role?: RoleRef | null;
  content?: unknown;
}

const REPLY_PREVIEW_LENGTH = 80;

/** The first `limit` characters (whole code points), with "…" when the text was longer. */
export function cutText(text: string, limit: number): string {
  const chars = [...text];
  return chars.length > limit ? `${chars.slice(0, limit).join('')}…` : text;
}

export function renderReplyBanner(ctx: ReplyContext | null | undefined, options: MessageViewOptions): HTMLElement | null {
  if (!ctx || typeof ctx !== 'object') return null;
  const { doc } = options;
  const color = nameColorOf(ctx);
  const preview = cutText(contentPlainText(ctx.content, options, doc), REPLY_PREVIEW_LENGTH);
  return element(doc, 'div', { className: 'reply-banner', attrs: { 'data-reply-msg-id': String(ctx.id ?? '') } }, [
    element(doc, 'div', { className: 'reply-line', style: { background: color } }),
    element(doc, 'span', { className: 'reply-author', text: displayName(options, ctx.user_id, ctx.username ?? ''), style: { color } }),
    element(doc, 'span', { className: 'reply-preview', text: preview }),
  ]);
}
