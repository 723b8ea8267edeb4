// The room chat of a page, over the window's state and connection: the real operations and
// their socket handlers. Features that are not part of the chat (sounds, room lists, music,
// games, custom emoji) plug in through the optional hooks.
import type { WindowState } from '../../app/window-state';
import type { RoutedDm } from '../../messages/routing';
import { uploadAttachment } from '../../messages/upload';
import type { RestContext } from '../../net/rest';
import type { SocketPort } from '../../net/socket-port';
import type { Message } from '../../net/records';
import type { EditComposers } from '../../composer/edit-box';
import type { NoticeKind } from '../../ui/notices';
import type { NativeDialogOptions } from '../../ui/native-dialog';
import type { Clock } from '../../util/clock';
import type { Disposer } from '../../util/disposable';
import { uploadBanner } from './banner-upload';
import { editableInput, type InputComposer } from './chat-input';
import { createRoomChat, type RealRoomChat } from './create-room-chat';
import type { ChatRoomState, ViewBase } from './room-chat-deps';
import type { RoomMember } from './line-context';
import { wireRoomChatEvents } from './room-chat-events';

interface StartRoomChatOptions {
  doc: Document;
  clock: Clock;
  state: WindowState;
  socket: Pick<SocketPort, 'emit' | 'request' | 'on'>;
  rest: RestContext;
  notice(message: string, kind: NoticeKind): void;
  /** The page's confirm dialog: true for OK. */
  dialog(options: NativeDialogOptions): Promise<unknown>;
  openImage(url: string): void;
  /** The room's member list as the server last sent it. */
  members?(code: string): readonly RoomMember[];
  /** Custom emoji, chat fonts, nicknames: what the message display reads beyond the server. */
  viewExtras?(): Partial<ViewBase>;
  chatFontStack?(): string | null;
  /** The room's rich-text composer, once its window made one. */
  composerOf?(code: string): InputComposer | null;
  editComposers?(): EditComposers | null;
  playMentionSound?(): void;
  addRoomUnread?(code: string): void;
  shareMusic?(code: string, query: string): void;
  gameLine?(kind: 'name-that-tune' | 'trivia', code: string, message: Message): void;
  historyShown?(code: string, messages: Message[]): void;
  topZ?(): number;
}

export function startRoomChat(options: StartRoomChatOptions): { chat: RealRoomChat; dispose: Disposer } {
  const { doc, clock, state } = options;
  const nothing = (): void => {};
  const account = () => state.account;
  const chat = createRoomChat({
    doc,
    clock,
    room: (code) => account().rooms.get(code) as ChatRoomState | undefined,
    rooms: () => account().rooms.values() as Iterable<ChatRoomState>,
    currentUser: () => account().currentUser,
    socket: options.socket,
    view: () => ({ serverUrl: state.serverUrl, ...(options.viewExtras?.() ?? {}) }),
    members: (code) => options.members?.(code) ?? [],
    isHiddenUser: (userId) => {
      const id = Number(userId);
      return account().blockedIds.has(id) || account().ignoredIds.has(id);
    },
    pageHidden: () => doc.hidden,
    input: editableInput(doc, (code) => options.composerOf?.(code) ?? null),
    notice: options.notice,
    confirm: async (dialog) => (await options.dialog(dialog)) === true,
    copyText: async (text) => {
      try {
        await doc.defaultView!.navigator.clipboard.writeText(text);
        return true;
      } catch {
        // The caller tells the user the copy failed.
        return false;
      }
    },
    playMentionSound: options.playMentionSound ?? nothing,
    addRoomUnread: options.addRoomUnread ?? nothing,
    shareMusic: options.shareMusic ?? nothing,
    gameLine: options.gameLine ?? nothing,
    historyShown: options.historyShown ?? nothing,
    uploadAttachment: (file, code, send) => uploadAttachment(file, code, {
      rest: options.rest,
      serverSettings: state.connection.serverSettings,
      channels: account().channels,
      currentUser: account().currentUser,
      e2e: null,
      send,
      notice: options.notice,
    }),
    uploadBanner: (file) => uploadBanner(options.rest, file),
    openImage: options.openImage,
    chatFontStack: options.chatFontStack ?? (() => null),
    editComposers: options.editComposers,
    topZ: options.topZ,
  });
  const dispose = wireRoomChatEvents(options.socket, chat, () => ({
    channels: account().channels,
    knownDmCodes: account().knownDmCodes,
    currentUserId: account().currentUser?.id,
    room: (code) => account().rooms.get(code),
    // Only whether a DM is shown here is read of it.
    dm: (code) => account().dms.get(code) as RoutedDm | undefined,
  }));
  return { chat, dispose };
}
