// The conversation inside a room window: the message list and the input row. The room frame
// calls these operations; message routing hands room messages to them.
import type { Message } from '../../net/records';

export interface Announcement {
  id: unknown;
  senderName?: unknown;
  content?: unknown;
  createdAt?: unknown;
  bannerUrl?: unknown;
}

export interface RoomChat {
  /**
   * Replaces the list; with `keepLive` (an answer from the server) the lines newer than the history
   * stay; `historyFollows` marks the empty list a room opens with, before its history.
   */
  renderRoomHistory(messages: Message[], code: string, options?: { keepLive?: boolean; historyFollows?: boolean }): void;
  appendRoomCatchup(messages: Message[], code: string): void;
  onRoomMessage(message: Message, code: string): void;
  showAnnouncement(code: string, announcement: Announcement): void;
  sendRoomMessage(code: string): void;
  /** `text`: the quoted message's plain text, for the reply bar's preview. */
  startReply(code: string, target: { id: unknown; username: string; text?: string }): void;
  cancelReply(code: string): void;
  startWhisper(code: string, target: { id: unknown; username: string }): void;
  cancelWhisper(code: string): void;
  queueRoomFile(file: File, code: string): void;
  /** The input's paste: an image becomes the pending file; a GIF's address goes in as text. */
  pasteIntoInput(event: ClipboardEvent, code: string): void;
  /** The message menu of a message element of the list (right click; not for whispers). */
  openMessageMenu(x: number, y: number, messageEl: HTMLElement, code: string): void;
  /** Eight quick reactions next to `anchor`; a choice sends "toggle-reaction" for that conversation. */
  openQuickReactions(anchor: HTMLElement, code: string, messageId: unknown): void;
  markRoomRead(code: string, messageId: unknown): void;
  memberColorOf(code: string, userId: unknown): string;
  /** The room's window is gone: its list, timers and listeners go with it. */
  dropRoom(code: string): void;
  /** Sign-out: every room's list, timers and open menus go. */
  dropAll(): void;
}

/** Until the chat is wired: every operation does nothing. */
export function silentRoomChat(): RoomChat {
  const nothing = (): void => {};
  return {
    renderRoomHistory: nothing,
    appendRoomCatchup: nothing,
    onRoomMessage: nothing,
    showAnnouncement: nothing,
    sendRoomMessage: nothing,
    startReply: nothing,
    cancelReply: nothing,
    startWhisper: nothing,
    cancelWhisper: nothing,
    queueRoomFile: nothing,
    pasteIntoInput: nothing,
    openMessageMenu: nothing,
    openQuickReactions: nothing,
    markRoomRead: nothing,
    memberColorOf: () => 'var(--text-muted)',
    dropRoom: nothing,
    dropAll: nothing,
  };
}
