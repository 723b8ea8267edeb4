// Requests on connect for the server settings, and for data whose features are not built yet:
// the subscription, the preferences, the notifications and a status chosen while offline, and the tool windows
// that only ask. A feature that is built registers its own requests, and its lines leave here.
import type { WindowState } from '../app/window-state';
import type { OutgoingEvent } from '../net/socket-events';
import type { SessionSocketPort } from '../net/socket-port';
import type { Disposer } from '../util/disposable';

type ConnectSocket = Pick<SessionSocketPort, 'onConnect' | 'emit' | 'request'>;

/** Each tool window's requests on a connect. */
export function toolWindowRequests(kind: string, ctx: { ownId: unknown; code: string | null }): OutgoingEvent[] {
  switch (kind) {
    case 'services':
      return [['get-server-settings'], ['get-my-subscription'], ['get-wallet-balance'], ['get-channels']];
    case 'settings':
      return [['get-server-settings'], ['get-my-subscription']];
    case 'editprofile':
      return [['get-user-profile', { userId: ctx.ownId }]];
    case 'profile':
      return [['get-user-profile', { userId: Number(ctx.code) }]];
    default:
      return [];
  }
}

/** The requests of this window on every connect; the disposer stops them. */
export function requestOnConnect(socket: ConnectSocket, state: WindowState, notifications?: (answer: unknown) => void): Disposer {
  return socket.onConnect(() => {
    if (state.isToolWindow) {
      const ctx = { ownId: state.account.currentUser?.id, code: state.windowCode };
      for (const request of toolWindowRequests(state.windowKind ?? '', ctx)) socket.emit(...request);
      return;
    }
    socket.emit('get-server-settings');
    socket.emit('get-my-subscription');
    socket.emit('get-preferences');
    void socket.request('get-notifications', { limit: 50, includeRead: true }).then((answer) => notifications?.(answer));
    const pending = state.account.pendingStatus;
    if (pending) {
      socket.emit('set-status', pending);
      state.account.pendingStatus = null;
    }
  });
}
