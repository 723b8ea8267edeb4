// The server's own notices on the socket: "error-msg" texts and "toast" messages.
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { RealtimeClient } from './realtime';
import type { ServerError } from './session-events';

/** Confirmations the server sends on the error channel. */
const SUCCESS_OPENING = /^(?:Banned|Unbanned|Invited|Added|Removed|Kicked|Muted|Unmuted|Promoted|Demoted|Deleted user|Server code accepted)\b/;

/** The notice for an "error-msg", or null when it is not a non-empty text. */
export function errorMsgNotice(payload: ServerError): { message: string; kind: NoticeKind } | null {
  if (typeof payload !== 'string' || payload === '') return null;
  return { message: payload, kind: SUCCESS_OPENING.test(payload) ? 'success' : 'error' };
}

export { toastNotice } from './session-events';

/** Shows the server's notices of this window's connection; the disposer stops. */
export function showServerNotices(
  realtime: Pick<RealtimeClient, 'addSocketHandler'>,
  notice: (message: string, kind: NoticeKind) => void,
): Disposer {
  const store = new DisposableStore();
  store.add(realtime.addSocketHandler('error-msg', (payload) => {
    const entry = errorMsgNotice(payload);
    if (entry) notice(entry.message, entry.kind);
  }));
  store.add(realtime.addSocketHandler('toast', ({ message, kind }) => notice(message, kind as NoticeKind)));
  return () => store.dispose();
}
