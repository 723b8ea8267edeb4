// A window's state and its collaborators for tests of the realtime client and the session.
import { defaultSeams, type FeatureSeams } from '../../../../web/src/app/seams.ts';
import { freshAccountState, type WindowState } from '../../../../web/src/app/window-state.ts';
import { freshConnectionState } from '../../../../web/src/net/connection-state.ts';
import { readPageQuery } from '../../../../web/src/boot/page-query.ts';
import { readWindowKind } from '../../../../web/src/boot/window-kind.ts';
import { RealtimeClient } from '../../../../web/src/net/realtime.ts';
import type { ConnectionView } from '../../../../web/src/net/connection-ui.ts';
import { bannerStateAfter } from '../../../../web/src/net/connection-ui.ts';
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

/** Seams that record their calls as "name arg…". */
export function recordingSeams(calls: string[]): FeatureSeams {
  const seams = defaultSeams();
  for (const key of Object.keys(seams) as Array<keyof FeatureSeams>) {
    const original = seams[key] as (...args: unknown[]) => unknown;
    (seams as unknown as Record<string, unknown>)[key] = (...args: unknown[]) => {
      calls.push([key, ...args.filter((a) => typeof a === 'string' || typeof a === 'boolean')].join(' '));
      return original(...args);
    };
  }
  return seams;
}

export function realtimeWindow(query = '', { token = 'tok' as string | null } = {}) {
  const clock = new FakeClock();
  const state = windowState(query);
  const library = fakeLibrary();
  const ui: string[] = [];
  const notices: Array<[string, string]> = [];
  const seamCalls: string[] = [];
  const outcomes: string[] = [];
  const view: ConnectionView = {
    setDot: (dot, title) => void ui.push(`dot ${dot ?? '-'} ${title}`),
    setBanners: (kind, text) => {
      ui.push(`banners ${kind}${text ? ` ${text}` : ''}`);
      return bannerStateAfter(kind);
    },
  };
  const session = { token };
  const client = new RealtimeClient({
    state,
    clock,
    view,
    seams: recordingSeams(seamCalls),
    loadLibrary: async () => library.io,
    token: () => session.token,
    tabId: () => 'tab-1',
    notice: (message, kind) => void notices.push([kind, message]),
    logoutExpired: () => void outcomes.push(`logout expired${state.connection.maintenanceLogout ? ' (maintenance)' : ''}`),
    loadRoomsOverRest: () => void outcomes.push('rooms over REST'),
    applyDarkThemeSetting: (value) => void outcomes.push(`dark theme ${String(value)}`),
  });
  return { clock, state, library, ui, notices, seamCalls, outcomes, client, session };
}
