// The chat server's settings as this window last heard them: replaced whole by "server-settings",
// changed key by key by "server-setting-changed". Features that follow a setting listen for
// `serverSettingsChanged`.
import type { WindowEvents } from '../app/window-events';
import type { ConnectionState } from '../net/connection-state';
import type { RealtimeClient } from '../net/realtime';
import { DisposableStore, type Disposer } from '../util/disposable';

export function keepServerSettings(
  connection: ConnectionState,
  realtime: Pick<RealtimeClient, 'addSocketHandler'>,
  events: WindowEvents,
): Disposer {
  const store = new DisposableStore();
  store.add(realtime.addSocketHandler('server-settings', (settings) => {
    if (settings && typeof settings === 'object' && !Array.isArray(settings)) {
      connection.serverSettings = { ...(settings as Record<string, unknown>) };
    }
    events.emit('serverSettingsChanged', null);
  }));
  store.add(realtime.addSocketHandler('server-setting-changed', (payload) => {
    const key = payload?.key;
    if (typeof key !== 'string' || key === '') return;
    connection.serverSettings = { ...connection.serverSettings, [key]: payload?.value };
    events.emit('serverSettingsChanged', key);
  }));
  return () => store.dispose();
}

/** Calls `apply` with the dark-theme switch whenever the server sends it. */
export function followDarkThemeSetting(connection: ConnectionState, events: WindowEvents, apply: (value: unknown) => void): Disposer {
  return events.on('serverSettingsChanged', (key) => {
    if (key !== null && key !== 'dark_theme_enabled') return;
    const value = connection.serverSettings.dark_theme_enabled;
    if (value !== undefined && value !== null) apply(value);
  });
}
