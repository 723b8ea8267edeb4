// The window's channel list (rooms, sub-rooms and DMs) and the live user counts, kept current
// from the server's events; room events ask for a fresh list, at most once per 450 ms.
import type { WindowState } from '../app/window-state';
import { sameId, type Channel } from '../net/records';
import type { AddSocketHandler, ServerEvent, ServerEvents } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import { TimerSlot, type Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';

const CHANNEL_REFRESH_MS = 450;

/** Room events that only say "the list changed". */
const REFRESH_EVENTS: readonly ServerEvent[] = [
  'channel-renamed', 'channel-deleted', 'channel-topic-changed', 'temp-channel-created', 'channel-code-rotated',
];

interface ChannelListDeps {
  state: WindowState;
  clock: Clock;
  socket: Pick<SocketPort, 'connected' | 'emit'>;
  /** Everything that shows channels draws again. */
  changed(): void;
  /** A room the user just created (the main window opens it). */
  created(channel: Channel): void;
  /** The favourite mark of a room changed. */
  favoriteChanged(channel: Channel): void;
}

export class ChannelList {
  private readonly refresh: TimerSlot;

  constructor(private readonly deps: ChannelListDeps) {
    this.refresh = new TimerSlot(deps.clock);
  }

  private get account() {
    return this.deps.state.account;
  }

  get channels(): Channel[] {
    return this.account.channels;
  }

  /** "channels-list": the whole list. */
  replace(list: Channel[]): void {
    this.account.channels = list;
    for (const channel of list) {
      if (channel.is_dm === true) this.account.knownDmCodes.add(channel.code);
    }
    this.deps.changed();
  }

  /** "channel-created": the user is a member of the new room. */
  add(channel: Channel): void {
    const created: Channel = { ...channel, is_member: true };
    const list = this.account.channels;
    const at = list.findIndex((entry) => entry.code === created.code);
    this.account.channels = at >= 0 ? list.map((entry, index) => (index === at ? created : entry)) : [...list, created];
    this.deps.changed();
    this.deps.created(created);
  }

  setCounts(counts: Map<string, number>): void {
    this.account.channelUserCounts = counts;
    this.deps.changed();
  }

  setFavorite({ channelId }: ServerEvents['room-favorited'], on: boolean): void {
    const channel = this.account.channels.find((entry) => sameId(entry.id, channelId));
    if (!channel) return;
    channel.isFavorite = on;
    this.deps.favoriteChanged(channel);
  }

  /** `scheduleChannelRefresh`. */
  scheduleRefresh(): void {
    this.refresh.start(CHANNEL_REFRESH_MS, () => {
      const { socket } = this.deps;
      if (!socket.connected()) return;
      socket.emit('get-channels');
      socket.emit('get-welcome-room-counts');
    });
  }

  listen(addHandler: AddSocketHandler): Disposer {
    const listeners = new DisposableStore();
    listeners.add(addHandler('channels-list', (payload) => this.replace(payload)));
    listeners.add(addHandler('channel-created', (payload) => this.add(payload)));
    listeners.add(addHandler('channel-user-counts', (payload) => this.setCounts(payload)));
    for (const event of REFRESH_EVENTS) listeners.add(addHandler(event, () => this.scheduleRefresh()));
    listeners.add(addHandler('room-favorited', (payload) => this.setFavorite(payload, true)));
    listeners.add(addHandler('room-unfavorited', (payload) => this.setFavorite(payload, false)));
    listeners.add(() => this.refresh.stop());
    return () => listeners.dispose();
  }
}
