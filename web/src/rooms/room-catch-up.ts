// After a connect or a regained network, each room shown here asks again for what it may have
// missed: its members, and its messages after the newest seen (or its whole history).
import type { ShownRoom, WindowState } from '../app/window-state';
import type { ClientEvents } from '../net/socket-events';
import type { SessionSocketPort } from '../net/socket-port';
import { DisposableStore, type Disposer } from '../util/disposable';

type AskMessages = (payload: ClientEvents['get-messages']) => void;

/**
 * Sends "get-messages" for a room and records what it waits for: what came after the newest
 * message once the room's history is drawn, else the whole history (`whole` always asks for it).
 */
export function askRoomMessages(room: ShownRoom, send: AskMessages, { whole = false } = {}): void {
  if (whole) room.historyDrawn = false;
  const after = room.historyDrawn ? room.newestMsgId : null;
  if (after !== null) {
    room.messagesAsked.push({ kind: 'catch-up', after });
    send({ code: room.code, after });
  } else {
    room.messagesAsked.push({ kind: 'history' });
    send({ code: room.code });
  }
}

export function catchUpShownRooms(socket: Pick<SessionSocketPort, 'emit' | 'onConnect' | 'onRegained'>, state: WindowState): Disposer {
  const send: AskMessages = (payload) => socket.emit('get-messages', payload);
  const catchUp = (): void => {
    for (const room of state.account.rooms.values()) {
      socket.emit('request-online-users', { code: room.code });
      askRoomMessages(room, send);
    }
  };
  const store = new DisposableStore();
  store.add(socket.onConnect(() => {
    // What was asked on the previous connection is never answered on this one.
    for (const room of state.account.rooms.values()) room.messagesAsked.length = 0;
    if (!state.isToolWindow) catchUp();
  }));
  store.add(socket.onRegained(catchUp));
  return () => store.dispose();
}
