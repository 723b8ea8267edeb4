// The conversation inside a room window: the message list and the input row. The room frame
// calls these operations; message routing hands room messages to them.
import type { Message } from '../../session/records';

export interface Announcement {
  id: unknown;
  senderName?: unknown;
  content?: unknown;
  createdAt?: unknown;
  bannerUrl?: unknown;
}

export interface RoomChat {
  renderRoomHistory(messages: Message[], code: string): void;
  appendRoomCatchup(messages: Message[], code: string): void;
  onRoomMessage(message: Message, code: string): void;
  showAnnouncement(code: string, announcement: Announcement): void;
  sendRoomMessage(code: string): void;
  startReply(code: string, target: { id: unknown; username: string }): void;
  cancelReply(code: string): void;
  startWhisper(code: string, target: { id: unknown; username: string }): void;
  cancelWhisper(code: string): void;
  queueRoomFile(file: File, code: string): void;
  markRoomRead(code: string, messageId: unknown): void;
  memberColorOf(code: string, userId: unknown): string;
  /** The room's window is gone: its list, timers and listeners go with it. */
  dropRoom(code: string): void;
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
    markRoomRead: nothing,
    memberColorOf: () => 'var(--text-muted)',
    dropRoom: nothing,
  };
}
