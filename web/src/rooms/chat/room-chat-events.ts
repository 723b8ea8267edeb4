// The server's message events, as far as they concern the rooms of this window. The DM view
// registers its own handlers for the same events and acts on DM targets only; here only the
// targets that routing names as rooms are acted on.
import { routeMessageHistory, routeNewMessage, routeWhisper, shownTargetOf, type RoutingWorld, type ShownMessageEvent } from '../../messages/routing';
import type { Reaction } from '../../messages/reactions';
import type { ServerEvent, ServerEvents, ServerHandler } from '../../net/socket-events';
import type { SocketPort } from '../../net/socket-port';
import { DisposableStore, type Disposer } from '../../util/disposable';
import type { RealRoomChat } from './create-room-chat';

const MARKS: Record<string, (chat: RealRoomChat, code: string, id: unknown) => void> = {
  'message-pinned': (chat, code, id) => chat.markPinned(code, id, true),
  'message-unpinned': (chat, code, id) => chat.markPinned(code, id, false),
  'message-archived': (chat, code, id) => chat.markArchived(code, id, true),
  'message-unarchived': (chat, code, id) => chat.markArchived(code, id, false),
};

export function wireRoomChatEvents(socket: Pick<SocketPort, 'on'>, chat: RealRoomChat, world: () => RoutingWorld): Disposer {
  const store = new DisposableStore();
  const on = <E extends ServerEvent>(event: E, handler: ServerHandler<E>): void => {
    store.add(socket.on(event, handler));
  };

  on('new-message', (payload) => {
    const { target } = routeNewMessage(payload, world());
    if (target.kind === 'room') chat.onRoomMessage(target.message, target.code);
  });
  on('whisper-message', (payload) => {
    const target = routeWhisper(payload, world());
    if (target.kind === 'room') chat.onRoomMessage(target.message, target.code);
  });
  on('message-history', (payload) => {
    const w = world();
    const code = payload.channelCode;
    // A DM's answer is the DM view's: routing it here would consume its paging state.
    if (w.dm(code) || !w.room(code)) return;
    for (const step of routeMessageHistory(payload, w)) {
      if (step.kind === 'room-catch-up') chat.appendRoomCatchup(step.messages, step.code);
      else if (step.kind === 'room-history') chat.renderRoomHistory(step.messages, step.code, { keepLive: true });
    }
  });

  const shown = <E extends ShownMessageEvent>(event: E, act: (code: string, id: unknown, payload: ServerEvents[E]) => void): void => {
    on(event, (payload) => {
      const target = shownTargetOf(event, payload, world());
      if (target?.view === 'room') act(target.code, target.messageId, payload);
    });
  };
  shown('message-edited', (code, id, payload) => chat.applyEdit(code, id, String(payload.content)));
  shown('message-deleted', (code, id) => chat.removeMessage(code, id));
  shown('reactions-updated', (code, id, payload) =>
    chat.updateReactions(code, id, Array.isArray(payload.reactions) ? (payload.reactions as Reaction[]) : []));
  for (const [event, mark] of Object.entries(MARKS)) {
    shown(event as ShownMessageEvent, (code, id) => mark(chat, code, id));
  }

  on('link-preview-ready', ({ messageId, preview }) => chat.addLinkPreview(messageId, preview));
  on('global-announcement', (announcement) => chat.showGlobalAnnouncement(announcement));
  on('global-announcement-rescinded', ({ id }) => chat.removeAnnouncement(id));
  return () => store.dispose();
}
