// An administrator's update notice as this window takes it: an optional one is a notice; a
// mandatory one covers the window; with auto-refresh a countdown runs, then the page reloads.
import { element } from '../ui/element';
import type { ServerEvents } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

const COUNTDOWN_MIN = 3;
const COUNTDOWN_MAX = 60;
const DEFAULT_MESSAGE = 'A new version of Velmorin is available. Please refresh to continue.';

export interface ForceNotice {
  mandatory: boolean;
  message: string;
  autoRefresh: boolean;
  /** Held to 3-60 s. */
  countdownSecs: number;
}

export function readForceNotice(payload: ServerEvents['force-update']): ForceNotice {
  const secs = payload.countdownSecs;
  return {
    mandatory: payload.updateType !== 'optional',
    message: payload.message?.trim() || DEFAULT_MESSAGE,
    autoRefresh: payload.autoRefresh === true,
    countdownSecs: secs === undefined ? 10 : Math.min(COUNTDOWN_MAX, Math.max(COUNTDOWN_MIN, Math.trunc(secs))),
  };
}

export interface ForceNoticeDeps {
  doc: Document;
  clock: Clock;
  socket: Pick<SocketPort, 'on'>;
  notice(message: string, kind: NoticeKind): void;
  reload(): void;
}

export function handleForceUpdates(deps: ForceNoticeDeps): Disposer {
  const store = new DisposableStore();
  let timer: unknown = null;
  const stop = (): void => {
    if (timer !== null) deps.clock.clearTimeout(timer as never);
    timer = null;
  };
  store.add(stop);

  function cover(notice: ForceNotice): HTMLElement {
    const { doc } = deps;
    doc.getElementById('force-update-overlay')?.remove();
    const count = element(doc, 'p', { className: 'force-update-countdown', attrs: { id: 'force-update-countdown' } });
    const refresh = element(doc, 'button', { className: 'btn-primary', text: 'Refresh now', attrs: { id: 'force-update-refresh-btn', type: 'button' } });
    store.add(listenDom(refresh, 'click', () => deps.reload()));
    const overlay = element(doc, 'div', { className: 'force-update-overlay', attrs: { id: 'force-update-overlay' } }, [
      element(doc, 'div', { className: 'force-update-card' }, [
        element(doc, 'h3', { text: 'Update Required' }),
        element(doc, 'p', { className: 'force-update-message', attrs: { id: 'force-update-message' }, text: notice.message }),
        count, refresh,
      ]),
    ]);
    doc.body.append(overlay);
    return count;
  }

  store.add(deps.socket.on('force-update', (payload) => {
    const notice = readForceNotice(payload);
    stop();
    if (!notice.mandatory && !notice.autoRefresh) {
      deps.notice(notice.message, 'info');
      return;
    }
    const count = cover(notice);
    if (!notice.autoRefresh) return;
    let left = notice.countdownSecs;
    const tick = (): void => {
      count.textContent = `Refreshing in ${left} s…`;
      if (left <= 0) return deps.reload();
      left -= 1;
      timer = deps.clock.setTimeout(tick, 1000);
    };
    tick();
  }));
  return () => store.dispose();
}
