// Learns the server's clock from the live events it stamps as it sends them (a room or DM message,
// a notification) and shares what it learns with the app's other windows, since a pop-out such as
// the shop may see no such event. Expiries the server dates are judged against `serverTime`.
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { noteSample, noteStamp, serverNow, type ServerTime } from './server-clock-rules';
import type { AddSocketHandler } from './socket-events';

/** The channel the windows of the app tell one another the server's clock on. */
export const SERVER_TIME_CHANNEL = 'velmorin-server-time';

/** The server's time now, by what `time` has learned: the one clock server-dated expiries use. */
export function serverTime(time: ServerTime, clock: Pick<Clock, 'now'>): number {
  return serverNow(time, clock.now());
}

type Channel = Pick<BroadcastChannel, 'postMessage' | 'close'> & EventTarget;

/**
 * Takes the stamps of this window's live events; with a channel, tells each sample to the other
 * windows, takes theirs, and at start asks them for what they know.
 */
export function learnServerTime(on: AddSocketHandler, time: ServerTime, clock: Pick<Clock, 'now'>, channel: Channel | null): Disposer {
  const store = new DisposableStore();
  const take = (stamp: unknown): void => {
    const sample = noteStamp(time, stamp, clock.now());
    if (sample !== null) channel?.postMessage({ samples: [sample] });
  };
  store.add(on('new-message', (payload) => take((payload?.message as { created_at?: unknown } | null | undefined)?.created_at)));
  store.add(on('notification:new', (item) => take(item.createdAt)));
  if (channel) {
    const heard = (event: Event): void => {
      const data = (event as MessageEvent).data as { samples?: unknown; ask?: unknown } | null;
      if (Array.isArray(data?.samples)) for (const sample of data.samples) noteSample(time, sample);
      else if (data?.ask === true && time.samples.length) channel.postMessage({ samples: [...time.samples] });
    };
    channel.addEventListener('message', heard);
    store.add(() => channel.removeEventListener('message', heard));
    channel.postMessage({ ask: true });
    store.add(() => channel.close());
  }
  return () => store.dispose();
}
