// The message list of a DM window: whole renders, appends under the 150-element cap, pages of
// older messages, and the updates of single bubbles. Bubbles are found by comparing their
// `data-msg-id` as text, never through a selector built from server data.
import { dmListEntries, groupsWith, localDateText, messageTime, type GroupAnchor } from '../messages/grouping';
import { renderReactions, type Reaction } from '../messages/reactions';
import type { Message } from '../net/records';
import { element } from '../ui/element';
import { HtmlBatch } from '../messages/html-batch';
import { scrollToEnd } from '../messages/scroll-end';
import { renderDmBubble, fillContent, type BubbleContext } from './dm-bubble';
import { oldestShownId, overCap } from './list-rules';

const LIST_CAP = 150;
const FIRST_PAGE = 100;

function emptyState(doc: Document): HTMLElement {
  return element(doc, 'div', { className: 'dm-float-empty' }, [
    element(doc, 'div', { className: 'dm-float-empty-icon', text: '\u{1F4AC}' }),
    element(doc, 'div', { className: 'dm-float-empty-title', text: 'No messages yet' }),
    element(doc, 'div', { className: 'dm-float-empty-sub', text: 'Say hello! 👋' }),
  ]);
}

/** `makeUnreadMarker`. */
export function makeUnreadMarker(doc: Document): HTMLElement {
  return element(doc, 'div', { className: 'dm-float-unread-marker' }, [
    element(doc, 'span', { className: 'dm-float-unread-marker-label', text: 'New Messages' }),
  ]);
}

export function messageElements(list: HTMLElement): HTMLElement[] {
  return [...list.children].filter((el): el is HTMLElement => (el as HTMLElement).dataset?.msgId !== undefined);
}

export function findMessage(list: HTMLElement, messageId: unknown): HTMLElement | null {
  const id = String(messageId);
  return messageElements(list).find((el) => el.dataset.msgId === id) ?? null;
}

/** Entries of a page built into one fragment; the divider goes before the message holding the mark. */
function buildPage(messages: readonly Message[], ctx: BubbleContext, mark: string | null): { fragment: DocumentFragment; divider: HTMLElement | null } {
  const { doc } = ctx.view;
  const fragment = doc.createDocumentFragment();
  const batch = new HtmlBatch();
  let divider: HTMLElement | null = null;
  for (const entry of dmListEntries(messages)) {
    if (entry.kind === 'date') {
      fragment.append(element(doc, 'div', { className: 'dm-float-date-sep', text: entry.text }));
      continue;
    }
    if (mark !== null && !divider && String(entry.message.id) === mark) {
      divider = makeUnreadMarker(doc);
      fragment.append(divider);
    }
    fragment.append(renderDmBubble(entry.message, entry.grouped, ctx, batch));
  }
  batch.parse(doc);
  return { fragment, divider };
}

interface Paging {
  oldestMsgId: Message['id'] | null;
  noMoreHistory: boolean;
}

/** `renderDmHistory`: the whole list; the divider, when the mark is among the messages. */
export function renderDmHistory(list: HTMLElement, messages: readonly Message[], ctx: BubbleContext, paging: Paging, mark: string | null): HTMLElement | null {
  list.replaceChildren();
  if (!messages.length) {
    list.append(emptyState(ctx.view.doc));
    paging.oldestMsgId = null;
    paging.noMoreHistory = false;
    return null;
  }
  paging.oldestMsgId = messages[0]!.id;
  paging.noMoreHistory = messages.length < FIRST_PAGE;
  const { fragment, divider } = buildPage(messages, ctx, mark);
  list.append(fragment);
  return divider;
}

function lastAnchor(list: HTMLElement): GroupAnchor | null {
  const last = messageElements(list).at(-1);
  if (!last || last.classList.contains('dm-system-hidden') || last.classList.contains('dm-gift-notice')) return null;
  const userId = last.dataset.userId;
  const time = Number(last.dataset.timestamp);
  return userId === undefined ? null : { userId, time };
}

/** Takes "No messages yet" out of a DM's list before its first content goes in. */
export function dropDmEmptyState(list: HTMLElement): void {
  list.querySelector(':scope > .dm-float-empty')?.remove();
}

/**
 * `appendDmMessage`. Older elements go from the top while the list holds more than the cap; then
 * paging continues from the oldest message still shown, and there is older history again.
 */
export function appendDmMessage(list: HTMLElement, message: Message, ctx: BubbleContext, paging: Paging, cap = LIST_CAP): HTMLElement {
  dropDmEmptyState(list);
  const grouped = groupsWith(lastAnchor(list), message);
  const el = renderDmBubble(message, grouped, ctx);
  list.append(el);
  const excess = overCap(list.children.length, cap);
  if (excess > 0) {
    for (let i = 0; i < excess; i++) list.firstElementChild?.remove();
    const oldest = oldestShownId(messageElements(list).map((m) => m.dataset.msgId ?? ''));
    if (oldest !== null) {
      paging.oldestMsgId = oldest;
      paging.noMoreHistory = false;
    }
  }
  scrollToEnd(list);
  return el;
}

/** `prependDmHistory`: the page goes on top, and the view stays on the same message. */
export function prependDmHistory(list: HTMLElement, messages: readonly Message[], ctx: BubbleContext): void {
  if (!messages.length) return;
  const { fragment } = buildPage(messages, ctx, null);
  const oldHeight = list.scrollHeight;
  const oldTop = list.scrollTop;
  // The page ends on the day the list starts with: that day's separator now stands inside the page.
  const top = list.firstElementChild;
  const lastTime = messageTime(messages.at(-1)!);
  if (top?.classList.contains('dm-float-date-sep') && Number.isFinite(lastTime) && top.textContent === localDateText(lastTime)) top.remove();
  list.prepend(fragment);
  list.scrollTop = list.scrollHeight - oldHeight + oldTop;
}

/** `updateDmReactions`. */
export function updateDmReactions(list: HTMLElement, messageId: unknown, reactions: unknown, ctx: BubbleContext): void {
  const wrap = findMessage(list, messageId);
  const bubble = wrap?.querySelector('.dm-float-msg');
  if (!bubble) return;
  bubble.querySelector(':scope > .reactions-row')?.remove();
  const row = renderReactions(Array.isArray(reactions) ? (reactions as Reaction[]) : [], ctx.view);
  if (row) bubble.append(row);
}

/** A server edit shown in a bubble, unless the bubble is being edited here. */
export function showEdit(list: HTMLElement, messageId: unknown, text: string, ctx: BubbleContext): boolean {
  const wrap = findMessage(list, messageId);
  const content = wrap?.querySelector<HTMLElement>('.dm-float-msg-content');
  if (!wrap || !content || wrap.classList.contains('dm-editing')) return false;
  wrap.classList.remove('dm-edit-pending');
  fillContent(content, text, true, ctx.view);
  wrap.dataset.rawContent = text;
  return true;
}

export function removeMessage(list: HTMLElement, messageId: unknown): boolean {
  const wrap = findMessage(list, messageId);
  wrap?.remove();
  return !!wrap;
}
