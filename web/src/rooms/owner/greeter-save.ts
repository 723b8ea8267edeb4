// Saving the greeter. The server answers the save with nothing: it is done when the room's
// greeter comes back from the server as it was sent. Without that, after a while the editor says
// the result is not known yet rather than that it failed.
import type { ServerEvents } from '../../net/socket-events';
import type { Clock } from '../../util/clock';
import type { Disposer } from '../../util/disposable';
import { confirmsGreeter, type GreeterConfig } from './greeter-rules';

export const GREETER_CONFIRM_MS = 10_000;
export const NOT_CONNECTED = 'Not connected — your greeter was not saved. Try again when the connection is back.';
export const NOT_CONFIRMED = 'The server has not confirmed the greeter yet. It may still be saved: the room shows it when someone comes in.';

export interface GreeterSaveDeps {
  clock: Clock;
  connected(): boolean;
  emit(event: 'update-channel-greeter-settings', payload: Record<string, unknown>): void;
  /** Listens for "channel-greeter-settings-updated". */
  onUpdate(handler: (update: ServerEvents['channel-greeter-settings-updated']) => void): Disposer;
}

/** Sends the greeter; resolves null once the server has taken it, else with what to tell the user. */
export function saveGreeterSettings(deps: GreeterSaveDeps, channelId: unknown, enabled: boolean, config: GreeterConfig): Promise<string | null> {
  if (!deps.connected()) return Promise.resolve(NOT_CONNECTED);
  return new Promise((resolve) => {
    const finish = (result: string | null): void => {
      stop();
      deps.clock.clearTimeout(timer);
      resolve(result);
    };
    // Listening before the send: the update may come back at once.
    const stop = deps.onUpdate((update) => {
      if (confirmsGreeter(update, channelId, enabled, config)) finish(null);
    });
    const timer = deps.clock.setTimeout(() => finish(NOT_CONFIRMED), GREETER_CONFIRM_MS);
    deps.emit('update-channel-greeter-settings', { channelId, greeter_enabled: enabled, greeter_config: config });
  });
}
