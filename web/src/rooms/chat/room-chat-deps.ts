// What the room chat reads and drives of its page: the window state of each room, the connection
// and the page's services. Every part of the chat (list, edits, reactions, sending,
// announcements) takes these.
import type { EditComposers } from '../../composer/edit-box';
import type { MessageViewOptions } from '../../messages/view-options';
import type { Message, User } from '../../net/records';
import type { ClientEvents, PayloadEvent } from '../../net/socket-events';
import type { SocketPort } from '../../net/socket-port';
import type { NativeDialogOptions } from '../../ui/native-dialog';
import type { NoticeKind } from '../../ui/notices';
import type { Clock } from '../../util/clock';
import type { ChatInput } from './chat-input';
import type { RoomMember } from './line-context';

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
  /** The window's socket. */
  socket: Pick<SocketPort, 'emit' | 'request'>;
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
  /** A room's history was drawn (the games read whether one is on). */
  historyShown(code: string, messages: Message[]): void;
  /** Uploads a file and sends it through `send`; the sent content, or null after a shown failure. */
  uploadAttachment(file: File, code: string, send: (payload: { code: string; content: string }) => void): Promise<string | null>;
  uploadBanner(file: File): Promise<string | null>;
  openImage(url: string): void;
  /** The chat font's family stack, when the user chose one. */
  chatFontStack(): string | null;
  /** The window's composers for editing in place; a plain box without them. */
  editComposers?(): EditComposers | null;
  /** Runs `fn` after two animation frames. */
  afterLayout?(fn: () => void): void;
  objectUrl?(file: File): string;
  releaseObjectUrl?(url: string): void;
  topZ?(): number;
}

/** Sends an event without waiting for an answer; nothing while there is no socket. */
export function emitTo<E extends PayloadEvent>(deps: Pick<RoomChatDeps, 'socket'>, event: E, payload: ClientEvents[E]): void {
  (deps.socket.emit as (event: E, payload: ClientEvents[E]) => void)(event, payload);
}

/** A message or user id as the server stores it: a number when it is one. */
export const numericId = (id: unknown): unknown => {
  const n = Number(id);
  return Number.isFinite(n) && id !== '' && id !== null ? n : id;
};
