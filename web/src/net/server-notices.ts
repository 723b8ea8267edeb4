// The server's own notices on the socket: "error-msg" texts and "toast" messages.
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { RealtimeClient } from './realtime';

/** Confirmations the server sends on the error channel. */
const SUCCESS_OPENING = /^(?:Banned|Unbanned|Invited|Added|Removed|Kicked|Muted|Unmuted|Promoted|Demoted|Deleted user|Server code accepted)\b/;

/** The notice for an "error-msg", or null when it is not a non-empty text. */
export function errorMsgNotice(payload: unknown): { message: string; kind: NoticeKind } | null {
  if (typeof payload !== 'string' || payload === '') return null;
  return { message: payload, kind: SUCCESS_OPENING.test(payload) ? 'success' : 'error' };
}

/** The notice for a "toast": a text is info; an object gives its message and type. */
export function toastNotice(payload: unknown): { message: string; kind: string } | null {
  if (typeof payload === 'string') return payload === '' ? null : { message: payload, kind: 'info' };
  if (!payload || typeof payload !== 'object') return null;
  const { message, type } = payload as { message?: unknown; type?: unknown };
  if (typeof message !== 'string' || message === '') return null;
  return { message, kind: typeof type === 'string' && type !== '' ? type : 'info' };
}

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
  store.add(realtime.addSocketHandler('toast', (payload) => {
    const entry = toastNotice(payload);
    if (entry) notice(entry.message, entry.kind as NoticeKind);
  }));
  return () => store.dispose();
}
