// A window's state and its collaborators for tests of the realtime client, the session and the
// features' parts in the connection.
import { WindowEvents, type WindowEventMap } from '../../../../web/src/app/window-events.ts';
import { freshAccountState, type WindowState } from '../../../../web/src/app/window-state.ts';
import { freshConnectionState } from '../../../../web/src/net/connection-state.ts';
import { readPageQuery } from '../../../../web/src/boot/page-query.ts';
import { readWindowKind } from '../../../../web/src/boot/window-kind.ts';
import { RealtimeClient } from '../../../../web/src/net/realtime.ts';
import type { ConnectionView } from '../../../../web/src/net/connection-ui.ts';
import { FakeClock } from './fake-clock.ts';
import { fakeLibrary } from './fake-socket.ts';

export function windowState(query = ''): WindowState {
  return {
    ...readWindowKind(query),
    query: readPageQuery(query),
    serverUrl: 'http://127.0.0.1:1',
    clientPlatform: 'other',
    installedVersion: '4.3.4',
    offeredVersion: null,
    popoutRendered: false,
    giftRendered: false,
    account: freshAccountState(),
    connection: freshConnectionState(),
  };
}

/** Window events that also record each one raised, as "name arg" (text and flag arguments only). */
export function recordingEvents(calls: string[]): WindowEvents {
  const events = new WindowEvents();
  const emit = events.emit.bind(events);
  events.emit = (<K extends keyof WindowEventMap>(event: K, ...payload: unknown[]) => {
    calls.push([event, ...payload.filter((a) => typeof a === 'string' || typeof a === 'boolean')].join(' '));
    (emit as (event: K, ...rest: unknown[]) => void)(event, ...payload);
  }) as WindowEvents['emit'];
  return events;
}

export function realtimeWindow(query = '', { token = 'tok' as string | null } = {}) {
  const clock = new FakeClock();
  const state = windowState(query);
  const library = fakeLibrary();
  const ui: string[] = [];
  const notices: Array<[string, string]> = [];
  const eventLog: string[] = [];
  const events = recordingEvents(eventLog);
  const outcomes: string[] = [];
  const view: ConnectionView = {
    setDot: (dot, title) => void ui.push(`dot ${dot ?? '-'} ${title}`),
  };
  const session = { token };
  const client = new RealtimeClient({
    connection: state.connection,
    serverUrl: () => state.serverUrl,
    clock,
    view,
    loadLibrary: async () => library.io,
    token: () => session.token,
    tabId: () => 'tab-1',
    notice: (message, kind) => void notices.push([kind, message]),
    logoutExpired: () => void outcomes.push(`logout expired${state.connection.maintenanceLogout ? ' (maintenance)' : ''}`),
  });
  client.onUnreachable(() => void outcomes.push('unreachable'));
  client.onBanner((kind, text) => void ui.push(`banners ${kind} ${text}`));
  return { clock, state, library, ui, notices, events, eventLog, outcomes, client, session };
}
