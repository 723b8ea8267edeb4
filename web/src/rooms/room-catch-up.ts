// After a connect or a regained network, each room shown here asks again for what it may have
// missed: its members, and its messages after the newest seen (or its whole history).
import type { WindowState } from '../app/window-state';
import type { RealtimeClient } from '../net/realtime';
import { DisposableStore, type Disposer } from '../util/disposable';

export function catchUpShownRooms(realtime: Pick<RealtimeClient, 'emit' | 'onConnect' | 'onRegained'>, state: WindowState): Disposer {
  const catchUp = (): void => {
    for (const room of state.account.rooms.values()) {
      realtime.emit('request-online-users', { code: room.code });
      if (room.newestMsgId !== null) {
        room.pendingCatchup = true;
        realtime.emit('get-messages', { code: room.code, after: room.newestMsgId });
      } else {
        room.pendingHistory = true;
        realtime.emit('get-messages', { code: room.code });
      }
    }
  };
  const store = new DisposableStore();
  store.add(realtime.onConnect(() => {
    if (!state.isToolWindow) catchUp();
  }));
  store.add(realtime.onRegained(catchUp));
  return () => store.dispose();
}
