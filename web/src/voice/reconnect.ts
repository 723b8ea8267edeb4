// Room voice across the connection's life: a loss ends the voice sessions of this window, and a
// connect or a regained network joins again the rooms that were in voice or want to be.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { RealtimeClient } from '../net/realtime';
import { switchOn } from '../net/records';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

export const VOICE_REJOIN_AFTER_CONNECT_MS = 500;
export const VOICE_REJOIN_AFTER_REGAINED_MS = 1900;
export const VOICE_REJOIN_AFTER_FOCUS_MS = 900;

/** The room voice sessions of this window. */
export interface VoiceSessions {
  /** Rejoins a room's voice after a reconnect; false when it could not. */
  rejoin(code: string): Promise<boolean>;
  rejoined(code: string): void;
  /** Joins a room's voice without telling the user. */
  joinSilently(code: string): void;
}

/** No voice sessions: nothing joins, so a waiting room leaves silently. */
export const noVoiceSessions: VoiceSessions = {
  rejoin: () => Promise.resolve(false),
  rejoined: () => {},
  joinSilently: () => {},
};

export interface VoiceReconnectDeps {
  state: WindowState;
  clock: Clock;
  realtime: Pick<RealtimeClient, 'connected' | 'emit' | 'onConnect' | 'onLost' | 'onRegained'>;
  events: Pick<WindowEvents, 'emit'>;
  sessions: VoiceSessions;
  /** The window whose focus makes a room pop-out rejoin; null for none. */
  focusTarget: Window | null;
}

export function keepVoiceAcrossReconnects(deps: VoiceReconnectDeps): Disposer {
  const { state, clock, realtime, events, sessions } = deps;
  const store = new DisposableStore();
  const leave = (code: string): void => events.emit('leaveVoice', { code, silent: true });

  /** Every room shown here that is not in voice joins it silently, unless voice is off there. */
  const rejoinAll = (): void => {
    if (!realtime.connected || !state.account.currentUser) return;
    for (const room of state.account.rooms.values()) {
      if (room.inVoice) continue;
      const channel = state.account.channels.find((c) => c.code === room.code);
      if (channel && !switchOn(channel.voice_enabled)) continue;
      sessions.joinSilently(room.code);
    }
  };

  /** Voice sessions that waited for the connection rejoin their rooms. */
  const rejoinWaiting = (): void => {
    for (const room of state.account.rooms.values()) {
      if (!room.voiceWaitingReconnect) continue;
      room.voiceWaitingReconnect = false;
      void sessions.rejoin(room.code).then((joined) => {
        if (!joined) return leave(room.code);
        sessions.rejoined(room.code);
        realtime.emit('request-voice-users', { code: room.code });
        realtime.emit('request-online-users', { code: room.code });
      }, () => leave(room.code));
    }
  };

  store.add(realtime.onConnect(() => {
    if (state.isToolWindow) return;
    rejoinWaiting();
    clock.setTimeout(rejoinAll, VOICE_REJOIN_AFTER_CONNECT_MS);
  }));
  store.add(realtime.onLost(() => {
    for (const room of state.account.rooms.values()) {
      if (!room.inVoice) continue;
      leave(room.code);
      events.emit('voicePanelChanged', room.code);
    }
  }));
  store.add(realtime.onRegained(() => {
    rejoinAll();
    clock.setTimeout(rejoinAll, VOICE_REJOIN_AFTER_REGAINED_MS);
  }));
  if (deps.focusTarget && state.isPopout && state.windowKind === 'room') {
    store.add(listenDom(deps.focusTarget, 'focus', () => clock.setTimeout(rejoinAll, VOICE_REJOIN_AFTER_FOCUS_MS)));
  }
  return () => store.dispose();
}
