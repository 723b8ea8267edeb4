// The room chat of one page: every room window's message list and input row. The window's
// frame calls these operations; the socket handlers (room-chat-events.ts) hand it the server's
// room messages.
import { contentPlainText } from '../../markup/render-content';
import { emitAck, type AckAnswer } from '../../net/emit-ack';
import { EDIT_CONFIRM_TIMEOUT_MS, PendingEdits, refusesEdit } from '../../messages/pending-edits';
import type { RealtimeSocket } from '../../net/socket-types';
import { insertLinkPreview, type LinkPreview } from '../../messages/link-preview';
import { renderReactions, type Reaction } from '../../messages/reactions';
import type { MessageViewOptions } from '../../messages/view-options';
import { hasPermission, isModerator } from '../../session/permissions';
import type { Message, User } from '../../net/records';
import { sameId } from '../../net/records';
import type { NoticeKind } from '../../ui/notices';
import type { NativeDialogOptions } from '../../ui/native-dialog';
import type { Clock } from '../../util/clock';
import { announcementElement, hasAnnouncementId } from './announcement-element';
import { BANNER_TYPES } from './banner-upload';
import { pastePlan, type ChatInput } from './chat-input';
import { greeterElement } from './greeter-element';
import { incomingPlan, lineKindOf } from './incoming-rules';
import { EDITING_CLASS, openInlineEdit } from './inline-edit';
import { roomElement, showFileQueue, showReplyBar, showWhisperBar, PREVIEW_URL_LIFETIME_MS } from './input-row';
import { shortTime, type LineContext, type RoomMember } from './line-context';
import { idKey, raisedNewest } from './list-rules';
import { memberNameColor } from './member-color';
import { fillContent, messageElement, pinMark, shieldMark } from './message-element';
import { MessageList } from './message-list';
import { openMessageMenu, openQuickReactions } from './message-menu';
import { PopupSlot } from './popup';
import type { Announcement, RoomChat } from './room-chat';
import { planSend } from './send-plan';
import { systemLineElement } from './system-line';

/** What the chat reads and writes of a room window's state record. */
export interface ChatRoomState {
  code: string;
  newestMsgId: number | null;
  replyingTo?: { id: unknown; username: string } | null;
  whisperTarget?: { id: unknown; username: string } | null;
  pendingFile?: File | null;
  unreadCount?: number;
  showTimestamps?: boolean;
  scrollFrozen?: boolean;
  visible?: boolean;
  minimized?: boolean;
}

export type ViewBase = Omit<MessageViewOptions, 'doc' | 'currentUserId' | 'currentUsername'>;

export interface RoomChatDeps {
  doc: Document;
  clock: Clock;
  room(code: string): ChatRoomState | undefined;
  rooms(): Iterable<ChatRoomState>;
  currentUser(): User | null;
  socket(): RealtimeSocket | null;
  /** The message display's settings: server, custom emoji, fonts, nicknames. */
  view(): ViewBase;
  members(code: string): readonly RoomMember[];
  isHiddenUser(userId: unknown): boolean;
  pageHidden(): boolean;
  input: ChatInput;
  notice(message: string, kind: NoticeKind): void;
  confirm(options: NativeDialogOptions): Promise<boolean>;
  /** True once the text is on the clipboard. */
  copyText(text: string): Promise<boolean>;
  playMentionSound(): void;
  /** One more unread message of the room in the room lists. */
  addRoomUnread(code: string): void;
  shareMusic(code: string, query: string): void;
  /** A game's line goes to its game. */
  gameLine(kind: 'name-that-tune' | 'trivia', code: string, message: Message): void;
  /** Uploads a file and sends it through `send`; the sent content, or null after a shown failure. */
  uploadAttachment(file: File, code: string, send: (payload: { code: string; content: string }) => void): Promise<string | null>;
  uploadBanner(file: File): Promise<string | null>;
  openImage(url: string): void;
  /** The chat font's family stack, when the user chose one. */
  chatFontStack(): string | null;
  /** Runs `fn` after two animation frames. */
  afterLayout?(fn: () => void): void;
  objectUrl?(file: File): string;
  releaseObjectUrl?(url: string): void;
  topZ?(): number;
}

export interface RealRoomChat extends RoomChat {
  /** "message-edited" for a shown room; an edit being made here is left alone. */
  applyEdit(code: string, messageId: unknown, content: string): void;
  removeMessage(code: string, messageId: unknown): void;
  updateReactions(code: string, messageId: unknown, reactions: Reaction[]): void;
  markPinned(code: string, messageId: unknown, pinned: boolean): void;
  markArchived(code: string, messageId: unknown, archived: boolean): void;
  /** "global-announcement": every visible room shows it. */
  showGlobalAnnouncement(announcement: unknown): void;
  /** "global-announcement-rescinded": gone from every room. */
  removeAnnouncement(id: unknown): void;
  /** "link-preview-ready": the card under the message, in every room that shows it. */
  addLinkPreview(messageId: unknown, preview: LinkPreview | null | undefined): void;
}

const COPIED = 'Copied!';

/** What a message showed before an edit. */
interface EditBefore {
  raw: string;
  edited: boolean;
}

export function createRoomChat(deps: RoomChatDeps): RealRoomChat {
  const { doc, clock } = deps;
  const win = doc.defaultView!;
  const lists = new Map<string, MessageList>();
  const fileQueueRelease = new Map<string, () => void>();
  const menuSlot = new PopupSlot(clock);
  const reactSlot = new PopupSlot(clock);
  const afterLayout = deps.afterLayout ?? ((fn: () => void) => win.requestAnimationFrame(() => win.requestAnimationFrame(fn)));
  const objectUrl = deps.objectUrl ?? ((file: File) => URL.createObjectURL(file));
  const releaseObjectUrl = deps.releaseObjectUrl ?? ((url: string) => URL.revokeObjectURL(url));
  const pending = new PendingEdits<EditBefore>((code, messageId, before, reason) => {
    rollBackEdit(code, messageId, before);
    deps.notice(reason ? `Edit not saved: ${reason}` : 'Edit not saved: the server did not confirm it.', 'error');
  }, { clock, ms: EDIT_CONFIRM_TIMEOUT_MS });

  const emit = (event: string, payload: unknown): void => {
    deps.socket()?.emit(event, payload);
  };

  const viewOptions = (): MessageViewOptions => {
    const user = deps.currentUser();
    return {
      ...deps.view(),
      doc,
      currentUserId: user?.id,
      currentUsername: typeof user?.username === 'string' ? user.username : null,
      memberColorOf: (code, userId) => {
        const member = memberOf(code, userId);
        return member ? memberNameColor(member) : null;
      },
      roomMemberOf: (code, userId) => memberOf(code, userId),
    };
  };

  const memberOf = (code: string, userId: unknown): RoomMember | null =>
    deps.members(code).find((m) => sameId(m?.id, userId)) ?? null;

  const lineContext = (code: string): LineContext => ({
    view: viewOptions(),
    code,
    showTimestamps: deps.room(code)?.showTimestamps !== false,
    ownHighlightTier: deps.currentUser()?.highlightTier,
    memberOf: (userId) => memberOf(code, userId),
    isHiddenUser: (userId) => deps.isHiddenUser(userId),
    chatFontStack: deps.chatFontStack(),
    timeText: shortTime,
  });

  const lineOf = (code: string) => (message: Message): HTMLElement => {
    const ctx = lineContext(code);
    if (message.system && Array.isArray(message.greeter_segments)) return greeterElement(message, ctx);
    if (message.system) return systemLineElement(message, ctx);
    return messageElement(message, ctx);
  };

  /** The room's list, made over its element the first time; null while the frame has none. */
  const listOf = (code: string): MessageList | null => {
    const el = roomElement(doc, 'room-float-messages', code);
    if (!el) return null;
    const known = lists.get(code);
    if (known?.list === el) return known;
    const list = new MessageList(el, { lineOf: lineOf(code), afterLayout });
    lists.set(code, list);
    return list;
  };

  const frozen = (code: string): boolean => deps.room(code)?.scrollFrozen === true;

  // ---- edits ----

  function rollBackEdit(code: string, messageId: string, before: EditBefore): void {
    const el = lists.get(code)?.messageElement(messageId);
    const content = el?.querySelector<HTMLElement>('.message-content');
    if (!el || !content) return;
    el.classList.remove('edit-pending');
    el.dataset.rawContent = before.raw;
    fillContent(content, before.raw, before.edited, lineContext(code));
  }

  const startEdit = (code: string, el: HTMLElement): void => {
    const messageId = el.dataset.msgId ?? '';
    const raw = el.dataset.rawContent ?? '';
    openInlineEdit(el, raw, {
      cancel: () => {},
      save: (text) => {
        const content = el.querySelector<HTMLElement>('.message-content');
        if (!content) return;
        const before: EditBefore = { raw, edited: !!content.querySelector('.edited-tag') };
        const seq = pending.start(code, messageId, before);
        // Shown as sent, marked as waiting until the server's edit arrives.
        el.classList.add('edit-pending');
        fillContent(content, text, false, lineContext(code));
        const socket = deps.socket();
        if (!socket) {
          pending.refuse(code, messageId, seq, 'not connected');
          return;
        }
        socket.emit('edit-message', { code, messageId: Number(messageId), content: text }, (answer: unknown) => {
          const refusal = refusalOf(answer);
          if (refusal !== null) pending.refuse(code, messageId, seq, refusal);
        });
      },
    });
  };

  // ---- announcements ----

  const canAnnounce = (): boolean => hasPermission(deps.currentUser(), 'announcement');

  const rescind = (id: unknown): void => {
    const buttons = (): HTMLButtonElement[] => [...lists.values()].flatMap((list) =>
      list.announcementElements(id).flatMap((el) => [...el.querySelectorAll<HTMLButtonElement>('.announcement-rescind-btn')]));
    for (const btn of buttons()) btn.disabled = true;
    void emitAck(deps.socket(), clock, 'rescind-announcement', { id }).then((answer) => {
      if (answer.success) return;
      for (const btn of buttons()) btn.disabled = false;
    });
  };

  const showAnnouncement = (code: string, announcement: Announcement): void => {
    const list = listOf(code);
    if (!list || !announcement || typeof announcement !== 'object') return;
    if (hasAnnouncementId(announcement) && list.announcementElements(announcement.id).length) return;
    const el = announcementElement(announcement, { doc, markup: viewOptions(), canRescind: canAnnounce(), timeText: shortTime });
    el.querySelector('.announcement-rescind-btn')?.addEventListener('click', () => rescind(announcement.id));
    list.appendAnnouncement(el, frozen(code));
  };

  const announce = async (code: string, text: string, file: File | null): Promise<void> => {
    const room = deps.room(code);
    let bannerUrl: string | null = null;
    if (file) {
      if (!BANNER_TYPES.has(file.type)) return;
      bannerUrl = await deps.uploadBanner(file);
      if (!bannerUrl) return;
      if (room?.pendingFile === file) setPendingFile(code, null);
    }
    const answer = emitAck(deps.socket(), clock, 'post-announcement', bannerUrl ? { message: text, bannerUrl } : { message: text });
    deps.input.clear(code);
    deps.input.focus(code);
    const result = await answer;
    if (result.success) deps.notice('Announcement posted', 'success');
    else deps.notice(`Failed to post announcement: ${result.error || 'unknown error'}`, 'error');
  };

  // ---- input row ----

  const setPendingFile = (code: string, file: File | null): void => {
    const room = deps.room(code);
    if (room) room.pendingFile = file;
    fileQueueRelease.get(code)?.();
    fileQueueRelease.delete(code);
    const release = showFileQueue(doc, code, file, {
      remove: () => setPendingFile(code, null),
      preview: (url) => {
        deps.openImage(url);
        clock.setTimeout(() => releaseObjectUrl(url), PREVIEW_URL_LIFETIME_MS);
      },
      objectUrl,
      release: releaseObjectUrl,
    });
    fileQueueRelease.set(code, release);
  };

  const cancelReply = (code: string): void => {
    const room = deps.room(code);
    if (room) room.replyingTo = null;
    showReplyBar(doc, code, null);
  };

  const cancelWhisper = (code: string): void => {
    const room = deps.room(code);
    if (room) room.whisperTarget = null;
    showWhisperBar(doc, code, null);
  };

  const chat: RealRoomChat = {
    renderRoomHistory(messages, code) {
      const room = deps.room(code);
      const list = Array.isArray(messages) ? messages.filter((m) => m && typeof m === 'object') : [];
      listOf(code)?.renderHistory(list);
      const last = list.at(-1);
      if (room && last) room.newestMsgId = raisedNewest(null, [last.id]);
    },

    appendRoomCatchup(messages, code) {
      const room = deps.room(code);
      const list = Array.isArray(messages) ? messages.filter((m) => m && typeof m === 'object') : [];
      listOf(code)?.appendCatchup(list, frozen(code));
      if (room) room.newestMsgId = raisedNewest(room.newestMsgId, list.map((m) => m.id));
    },

    onRoomMessage(message, code) {
      if (!message || typeof message !== 'object') return;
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
        if (kind === 'name-that-tune' || kind === 'trivia') deps.gameLine(kind, code, message);
        else {
          const list = listOf(code);
          if (kind === 'greeter') list?.replaceGreeter(message, frozen(code));
          // A message delivered twice is one message: no second sound, read mark or count.
          else if (list && !list.appendLive(message, frozen(code))) return;
          if (room) room.newestMsgId = raisedNewest(room.newestMsgId, [message.id]);
        }
      }
      if (plan.playMention) deps.playMentionSound();
      if (plan.markRead) chat.markRoomRead(code, message.id);
      if (plan.bumpWindowUnread && room) {
        room.unreadCount = (room.unreadCount ?? 0) + 1;
        const dot = roomElement(doc, 'room-float-unread-dot', code);
        if (dot) {
          dot.textContent = String(room.unreadCount);
          dot.style.display = 'inline-block';
        }
      }
      if (plan.bumpRoomList) deps.addRoomUnread(code);
    },

    showAnnouncement,

    sendRoomMessage(code) {
      const room = deps.room(code);
      if (!room) return;
      const file = room.pendingFile ?? null;
      const whisper = room.whisperTarget ?? null;
      const plan = planSend({ markup: deps.input.read(code), hasFile: !!file, canAnnounce: canAnnounce(), whispering: !!whisper });
      if (plan.kind === 'nothing') return;
      if (plan.kind === 'play') {
        deps.shareMusic(code, plan.query);
        deps.input.clear(code);
        return;
      }
      if (plan.kind === 'announce') {
        void announce(code, plan.text, file);
        return;
      }
      // A whisper's file is whispered too: it never goes to the whole room.
      const send = whisper
        ? (content: string) => emit('whisper-message', { code, targetUserId: numericId(whisper.id), content })
        : (content: string, replyTo?: unknown) => emit('send-message', replyTo === undefined ? { code, content } : { code, content, replyTo });
      if (plan.text) {
        if (whisper) {
          send(plan.text);
        } else {
          send(plan.text, room.replyingTo ? room.replyingTo.id : undefined);
          cancelReply(code);
        }
        deps.input.clear(code);
      }
      if (file) {
        setPendingFile(code, null);
        void deps.uploadAttachment(file, code, (payload) => send(payload.content));
      }
      if (whisper) cancelWhisper(code);
      deps.input.focus(code);
    },

    startReply(code, target) {
      const room = deps.room(code);
      if (!room) return;
      cancelWhisper(code);
      room.replyingTo = { id: target.id, username: target.username };
      showReplyBar(doc, code, { username: target.username, text: target.text ?? '' });
      deps.input.focus(code);
    },
    cancelReply,

    startWhisper(code, target) {
      const room = deps.room(code);
      if (!room) return;
      cancelReply(code);
      room.whisperTarget = { id: target.id, username: target.username };
      showWhisperBar(doc, code, target.username);
      deps.input.focus(code);
    },
    cancelWhisper,

    queueRoomFile(file, code) {
      if (file) setPendingFile(code, file);
    },

    pasteIntoInput(event, code) {
      const data = event.clipboardData;
      if (!data) return;
      const plan = pastePlan([...data.files], data.getData('text/html'), data.getData('text/plain'),
        (html) => new win.DOMParser().parseFromString(html, 'text/html'));
      if (plan.kind === 'default') return;
      event.preventDefault();
      if (plan.kind === 'file') setPendingFile(code, plan.file);
      else deps.input.insertText(code, plan.text);
    },

    openMessageMenu(x, y, messageEl, code) {
      if (messageEl.classList.contains('whisper-message') || messageEl.dataset.msgId === undefined) return;
      const user = deps.currentUser();
      const messageId = messageEl.dataset.msgId;
      const raw = messageEl.dataset.rawContent ?? '';
      const own = sameId(messageEl.dataset.userId, user?.id);
      reactSlot.close();
      openMessageMenu(menuSlot, doc, x, y, { messageId, raw, own, moderator: isModerator(user) }, {
        react: (anchor) => {
          chat.openQuickReactions(anchor, code, messageId);
          menuSlot.close();
        },
        quote: () => {
          const author = messageEl.querySelector('.message-author')?.textContent || 'User';
          chat.startReply(code, { id: messageId, username: author, text: contentPlainText(raw, viewOptions(), doc) });
        },
        copy: () => {
          void deps.copyText(raw).then((ok) => {
            if (ok) deps.notice(COPIED, 'success');
          });
        },
        edit: () => startEdit(code, messageEl),
        delete: () => {
          void deps.confirm({ title: 'Delete Message', text: 'Delete this message?', okLabel: 'Delete', danger: true }).then((ok) => {
            if (ok) emit('delete-message', { code, messageId: numericId(messageId) });
          });
        },
      }, deps.topZ);
    },

    openQuickReactions(anchor, code, messageId) {
      openQuickReactions(reactSlot, anchor, (emoji) => {
        emit('toggle-reaction', { code, messageId: numericId(messageId), emoji });
      }, deps.topZ);
    },

    markRoomRead(code, messageId) {
      emit('mark-read', { code, messageId });
    },

    memberColorOf(code, userId) {
      return memberNameColor(memberOf(code, userId));
    },

    dropRoom(code) {
      pending.forget(code);
      fileQueueRelease.get(code)?.();
      fileQueueRelease.delete(code);
      lists.delete(code);
      menuSlot.close();
      reactSlot.close();
    },

    applyEdit(code, messageId, content) {
      const el = listOf(code)?.messageElement(messageId);
      const key = idKey(messageId) ?? '';
      pending.confirm(code, key);
      if (!el || el.classList.contains(EDITING_CLASS)) return;
      const target = el.querySelector<HTMLElement>('.message-content');
      if (!target) return;
      el.classList.remove('edit-pending');
      el.dataset.rawContent = content;
      fillContent(target, content, true, lineContext(code));
    },

    removeMessage(code, messageId) {
      pending.forget(code, idKey(messageId) ?? '');
      listOf(code)?.messageElement(messageId)?.remove();
    },

    updateReactions(code, messageId, reactions) {
      const el = listOf(code)?.messageElement(messageId);
      const body = el?.querySelector('.message-body');
      if (!el || !body || el.classList.contains('whisper-message')) return;
      body.querySelector(':scope > .reactions-row')?.remove();
      const row = renderReactions(reactions, viewOptions(), code);
      if (row) body.append(row);
    },

    markPinned(code, messageId, pinned) {
      const el = listOf(code)?.messageElement(messageId);
      if (el) toggleMark(el, 'pinned', pinned, '.message-pin-mark', () => pinMark(doc));
    },

    markArchived(code, messageId, archived) {
      const el = listOf(code)?.messageElement(messageId);
      if (el) toggleMark(el, 'archived', archived, '.message-archive-mark', () => shieldMark(doc));
    },

    showGlobalAnnouncement(announcement) {
      if (!announcement || typeof announcement !== 'object') return;
      const content = (announcement as Announcement).content;
      if (typeof content !== 'string' || content.trim() === '') return;
      for (const room of deps.rooms()) {
        if (room.visible) showAnnouncement(room.code, announcement as Announcement);
      }
    },

    addLinkPreview(messageId, preview) {
      for (const code of [...lists.keys()]) {
        const list = listOf(code);
        if (list) insertLinkPreview(list.list, messageId, preview, doc);
      }
    },

    removeAnnouncement(id) {
      for (const code of [...lists.keys()]) {
        for (const el of listOf(code)?.announcementElements(id) ?? []) el.remove();
      }
    },
  };
  return chat;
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

const numericId = (id: unknown): unknown => {
  const n = Number(id);
  return Number.isFinite(n) && id !== '' && id !== null ? n : id;
};

/** A refusal's text from an acknowledgement, else null (no answer is no refusal). */
function refusalOf(answer: unknown): string | null {
  if (!answer || typeof answer !== 'object') return null;
  const ack = answer as AckAnswer;
  if (!refusesEdit(ack)) return null;
  return typeof ack.error === 'string' && ack.error !== '' ? ack.error : 'refused';
}

