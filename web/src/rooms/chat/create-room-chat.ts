// The room chat of one page: every room window's message list and input row. The window's
// frame calls these operations; the socket handlers (room-chat-events.ts) hand it the server's
// room messages. The parts: the lists, edits, reactions, sending and announcements.
import { contentPlainText } from '../../markup/render-content';
import type { LinkPreview } from '../../messages/link-preview';
import type { Reaction } from '../../messages/reactions';
import { sameId } from '../../net/records';
import { isModerator } from '../../session/permissions';
import { memberNameColor } from './member-color';
import { openMessageMenu } from './message-menu';
import { PopupSlot } from './popup';
import { RoomAnnouncements } from './room-announcements';
import type { RoomChat } from './room-chat';
import { emitTo, numericId, type RoomChatDeps } from './room-chat-deps';
import { RoomEdits } from './room-edits';
import { RoomLists } from './room-lists';
import { RoomReactions } from './room-reactions';
import { RoomSending } from './room-sending';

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

export function createRoomChat(deps: RoomChatDeps): RealRoomChat {
  const { doc } = deps;
  const lists = new RoomLists(deps);
  const edits = new RoomEdits(deps, lists);
  const reactions = new RoomReactions(deps, lists);
  const announcements = new RoomAnnouncements(deps, lists);
  const sending = new RoomSending(deps, announcements);
  const menuSlot = new PopupSlot(deps.clock);

  return {
    renderRoomHistory: (messages, code, options) => lists.renderHistory(messages, code, options?.keepLive === true, options?.historyFollows === true),
    appendRoomCatchup: (messages, code) => lists.appendCatchup(messages, code),
    onRoomMessage: (message, code) => lists.receive(message, code),
    markRoomRead: (code, messageId) => lists.markRead(code, messageId),
    memberColorOf: (code, userId) => memberNameColor(lists.memberOf(code, userId)),
    markPinned: (code, messageId, pinned) => lists.markPinned(code, messageId, pinned),
    markArchived: (code, messageId, archived) => lists.markArchived(code, messageId, archived),
    addLinkPreview: (messageId, preview) => lists.addLinkPreview(messageId, preview),

    showAnnouncement: (code, announcement) => announcements.show(code, announcement),
    showGlobalAnnouncement: (announcement) => announcements.showGlobal(announcement),
    removeAnnouncement: (id) => announcements.remove(id),

    sendRoomMessage: (code) => sending.send(code),
    startReply: (code, target) => sending.startReply(code, target),
    cancelReply: (code) => sending.cancelReply(code),
    startWhisper: (code, target) => sending.startWhisper(code, target),
    cancelWhisper: (code) => sending.cancelWhisper(code),
    queueRoomFile: (file, code) => sending.queueFile(file, code),
    pasteIntoInput: (event, code) => sending.paste(event, code),

    openQuickReactions: (anchor, code, messageId) => reactions.open(anchor, code, messageId),
    updateReactions: (code, messageId, list) => reactions.update(code, messageId, list),
    applyEdit: (code, messageId, content) => edits.apply(code, messageId, content),

    openMessageMenu(x, y, messageEl, code) {
      if (messageEl.classList.contains('whisper-message') || messageEl.dataset.msgId === undefined) return;
      const user = deps.currentUser();
      const messageId = messageEl.dataset.msgId;
      const raw = messageEl.dataset.rawContent ?? '';
      const own = sameId(messageEl.dataset.userId, user?.id);
      reactions.close();
      openMessageMenu(menuSlot, doc, x, y, { messageId, raw, own, moderator: isModerator(user) }, {
        react: (anchor) => {
          reactions.open(anchor, code, messageId);
          menuSlot.close();
        },
        quote: () => {
          const author = messageEl.querySelector('.message-author')?.textContent || 'User';
          sending.startReply(code, { id: messageId, username: author, text: contentPlainText(raw, lists.viewOptions(), doc) });
        },
        copy: () => {
          void deps.copyText(raw).then((ok) => {
            deps.notice(ok ? COPIED : 'Could not copy the message.', ok ? 'success' : 'error');
          });
        },
        edit: () => edits.start(code, messageEl),
        delete: () => {
          void deps.confirm({ title: 'Delete Message', text: 'Delete this message?', okLabel: 'Delete', danger: true }).then((ok) => {
            if (ok) emitTo(deps, 'delete-message', { code, messageId: numericId(messageId) });
          });
        },
      }, deps.topZ);
    },

    removeMessage(code, messageId) {
      edits.forget(code, messageId);
      lists.remove(code, messageId);
    },

    dropRoom(code) {
      edits.forgetRoom(code);
      sending.drop(code);
      lists.drop(code);
      menuSlot.close();
      reactions.close();
    },

    dropAll() {
      edits.forgetAll();
      sending.dropAll();
      lists.dropAll();
      menuSlot.close();
      reactions.close();
    },
  };
}
