// The message lists of a page's room windows: each made over its frame's element the first time,
// drawn with the room's line context, and the incoming messages, read marks and unread counts
// that go with them.
import { clockText } from '../../messages/clock-text';
import { insertLinkPreview, type LinkPreview } from '../../messages/link-preview';
import type { MessageViewOptions } from '../../messages/view-options';
import { sameId, type Message } from '../../net/records';
import { greeterElement } from './greeter-element';
import { incomingPlan, lineKindOf } from './incoming-rules';
import { roomElement } from './input-row';
import type { LineContext, RoomMember } from './line-context';
import { raisedNewest } from './list-rules';
import { memberNameColor } from './member-color';
import { messageElement, pinMark, shieldMark } from './message-element';
import { MessageList } from './message-list';
import { emitTo, type RoomChatDeps } from './room-chat-deps';
import { systemLineElement } from './system-line';

export class RoomLists {
  private readonly lists = new Map<string, MessageList>();
  private readonly afterLayout: (fn: () => void) => void;

  constructor(private readonly deps: RoomChatDeps) {
    const win = deps.doc.defaultView!;
    this.afterLayout = deps.afterLayout ?? ((fn) => win.requestAnimationFrame(() => win.requestAnimationFrame(fn)));
  }

  viewOptions(): MessageViewOptions {
    const user = this.deps.currentUser();
    return {
      ...this.deps.view(),
      doc: this.deps.doc,
      currentUserId: user?.id,
      currentUsername: typeof user?.username === 'string' ? user.username : null,
      memberColorOf: (code, userId) => {
        const member = this.memberOf(code, userId);
        return member ? memberNameColor(member) : null;
      },
      roomMemberOf: (code, userId) => this.memberOf(code, userId),
    };
  }

  memberOf(code: string, userId: unknown): RoomMember | null {
    return this.deps.members(code).find((m) => sameId(m?.id, userId)) ?? null;
  }

  lineContext(code: string): LineContext {
    return {
      view: this.viewOptions(),
      code,
      showTimestamps: this.deps.room(code)?.showTimestamps !== false,
      ownHighlightTier: this.deps.currentUser()?.highlightTier,
      memberOf: (userId) => this.memberOf(code, userId),
      isHiddenUser: (userId) => this.deps.isHiddenUser(userId),
      chatFontStack: this.deps.chatFontStack(),
      timeText: clockText,
    };
  }

  private lineOf(code: string): (message: Message) => HTMLElement {
    return (message) => {
      const ctx = this.lineContext(code);
      if (message.system && Array.isArray(message.greeter_segments)) return greeterElement(message, ctx);
      if (message.system) return systemLineElement(message, ctx);
      return messageElement(message, ctx);
    };
  }

  /** The room's list, made over its element the first time; null while the frame has none. */
  listOf(code: string): MessageList | null {
    const el = roomElement(this.deps.doc, 'room-float-messages', code);
    if (!el) return null;
    const known = this.lists.get(code);
    if (known?.list === el) return known;
    const list = new MessageList(el, { lineOf: this.lineOf(code), afterLayout: this.afterLayout, clock: this.deps.clock });
    this.lists.set(code, list);
    return list;
  }

  /** The list made for the room so far, without looking for its element again. */
  made(code: string): MessageList | undefined {
    return this.lists.get(code);
  }

  /** Every list made so far, each over its frame's current element. */
  all(): MessageList[] {
    return [...this.lists.keys()].flatMap((code) => this.listOf(code) ?? []);
  }

  frozen(code: string): boolean {
    return this.deps.room(code)?.scrollFrozen === true;
  }

  /**
   * With `keepLive`, lines that came live after the server took the history stay after it;
   * `historyFollows` marks the room's opening empty list, whose history is on its way.
   */
  renderHistory(messages: Message[], code: string, keepLive = false, historyFollows = false): void {
    const room = this.deps.room(code);
    const list = Array.isArray(messages) ? messages.filter((m) => m && typeof m === 'object') : [];
    const shown = this.listOf(code);
    const kept = shown?.renderHistory(list, keepLive) ?? [];
    if (historyFollows) shown?.awaitHistory();
    else shown?.historyCame();
    const last = list.at(-1);
    if (room && (last || kept.length)) room.newestMsgId = raisedNewest(null, [last?.id, ...kept]);
    this.deps.historyShown(code, list);
  }

  appendCatchup(messages: Message[], code: string): void {
    const room = this.deps.room(code);
    const list = Array.isArray(messages) ? messages.filter((m) => m && typeof m === 'object') : [];
    this.listOf(code)?.appendCatchup(list, this.frozen(code));
    if (room) room.newestMsgId = raisedNewest(room.newestMsgId, list.map((m) => m.id));
  }

  /** A live message: shown (or handed to its game), then the sound, read mark and unread counts. */
  receive(message: Message, code: string): void {
    if (!message || typeof message !== 'object') return;
    const { deps } = this;
    const room = deps.room(code);
    const user = deps.currentUser();
    const plan = incomingPlan(message, {
      currentUserId: user?.id,
      currentUsername: typeof user?.username === 'string' ? user.username : null,
      visible: room?.visible === true,
      minimized: room?.minimized === true,
      pageHidden: deps.pageHidden(),
    });
    if (plan.show) {
      const kind = lineKindOf(message);
      if (kind === 'name-that-tune' || kind === 'trivia') {
        // A game line is a line of the chat like any other: the empty state goes.
        this.listOf(code)?.removeEmptyState();
        deps.gameLine(kind, code, message);
      } else {
        const list = this.listOf(code);
        if (kind === 'greeter') list?.replaceGreeter(message, this.frozen(code));
        // A message delivered twice is one message: no second sound, read mark or count.
        else if (list && !list.appendLive(message, this.frozen(code))) return;
        if (room) room.newestMsgId = raisedNewest(room.newestMsgId, [message.id]);
      }
    }
    if (plan.playMention) deps.playMentionSound();
    if (plan.markRead) this.markRead(code, message.id);
    if (plan.bumpWindowUnread && room) {
      room.unreadCount = (room.unreadCount ?? 0) + 1;
      const dot = roomElement(deps.doc, 'room-float-unread-dot', code);
      if (dot) {
        dot.textContent = String(room.unreadCount);
        dot.style.display = 'inline-block';
      }
    }
    if (plan.bumpRoomList) deps.addRoomUnread(code);
  }

  markRead(code: string, messageId: unknown): void {
    emitTo(this.deps, 'mark-read', { code, messageId });
  }

  remove(code: string, messageId: unknown): void {
    this.listOf(code)?.messageElement(messageId)?.remove();
  }

  markPinned(code: string, messageId: unknown, pinned: boolean): void {
    const el = this.listOf(code)?.messageElement(messageId);
    if (el) toggleMark(el, 'pinned', pinned, '.message-pin-mark', () => pinMark(this.deps.doc));
  }

  markArchived(code: string, messageId: unknown, archived: boolean): void {
    const el = this.listOf(code)?.messageElement(messageId);
    if (el) toggleMark(el, 'archived', archived, '.message-archive-mark', () => shieldMark(this.deps.doc));
  }

  /** The card under the message, in every room that shows it. */
  addLinkPreview(messageId: unknown, preview: LinkPreview | null | undefined): void {
    for (const list of this.all()) insertLinkPreview(list.list, messageId, preview, this.deps.doc);
  }

  drop(code: string): void {
    this.lists.delete(code);
  }

  dropAll(): void {
    this.lists.clear();
  }
}

/** The class, the data attribute ("1") and the header's mark of a pinned or archived message. */
function toggleMark(el: HTMLElement, name: 'pinned' | 'archived', on: boolean, markSelector: string, mark: () => HTMLElement): void {
  el.classList.toggle(name, on);
  if (on) el.dataset[name] = '1';
  else delete el.dataset[name];
  const header = el.querySelector('.message-header');
  const existing = header?.querySelector(markSelector);
  if (on && header && !existing) header.append(mark());
  if (!on) existing?.remove();
}
