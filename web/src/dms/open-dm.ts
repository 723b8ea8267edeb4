// Starting and announcing DMs: `openDmWith` a user, the server's "dm-opened" and "offline-dms",
// and the confirmation before a conversation is deleted.
import { NOT_CONNECTED } from '../net/emit-ack';
import { sameId, shownName, type Channel, type User } from '../net/records';
import type { ServerEvents } from '../net/socket-events';
import type { DmDeps } from './dm-deps';
import { emit, isConnected, settingOff } from './dm-deps';
import { chimeUnlessMuted } from './dm-sound';

export const CHANNEL_REFRESH_MS = 1000;

/** The notice for DMs that arrived while away, naming the last thread's partner. */
export function offlineDmsText(threads: ReadonlyArray<{ dm_target?: Partial<User> | null }>): string {
  const name = shownName(threads.at(-1)?.dm_target) || 'someone';
  const others = threads.length - 1;
  if (others <= 0) return `New message from ${name}`;
  return `New messages from ${name} and ${others} other${others > 1 ? 's' : ''}`;
}

export class DmStarter {
  /** The user the current user has just asked to message. */
  private startingWith: unknown = null;

  constructor(private readonly deps: DmDeps) {}

  private refreshChannels(): void {
    this.deps.clock.setTimeout(() => emit(this.deps, 'get-channels'), CHANNEL_REFRESH_MS);
  }

  /** `openDmWith`: the known DM's window, else asks the server to start one. */
  openDmWith(userId: unknown): void {
    const { deps } = this;
    if (!isConnected(deps)) {
      deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    const known = deps.state.account.channels.find((c) => c.is_dm && sameId(c.dm_target?.id, userId));
    if (known) {
      void deps.popouts.openDmPopout(known, true);
      return;
    }
    this.startingWith = userId;
    emit(deps, 'start-dm', { targetUserId: userId });
    this.refreshChannels();
  }

  /** "dm-opened". */
  opened(payload: ServerEvents['dm-opened']): void {
    const { deps } = this;
    const account = deps.state.account;
    if (payload?.is_dm && typeof payload.code === 'string' && payload.code !== '') {
      const code = payload.code;
      account.knownDmCodes.add(code);
      const fields: Channel = {
        code,
        id: payload.id as Channel['id'],
        name: typeof payload.name === 'string' ? payload.name : undefined,
        is_dm: true,
        dm_target: payload.dm_target ?? null,
      };
      const index = account.channels.findIndex((c) => c.code === code);
      const channel: Channel = index >= 0 ? { ...account.channels[index]!, ...fields } : { ...fields, unreadCount: 0 };
      if (index >= 0) account.channels[index] = channel;
      else account.channels = [...account.channels, channel];
      const partnerId = payload.dm_target?.id;
      if (this.startingWith !== null && sameId(partnerId, this.startingWith)) {
        this.startingWith = null;
        void deps.popouts.openDmPopout(channel, true);
      } else if (!payload.silent && !deps.state.isPopout && !settingOff(deps, 'dm_auto_popup')) {
        void deps.popouts.openDmPopout(channel, false);
      }
    }
    emit(deps, 'get-channels');
  }

  /** "offline-dms". */
  offline(payload: ServerEvents['offline-dms']): void {
    const { deps } = this;
    const { threads } = payload;
    if (!threads.length) return;
    for (const thread of threads) {
      if (typeof thread?.code === 'string') deps.state.account.knownDmCodes.add(thread.code);
    }
    emit(deps, 'get-channels');
    chimeUnlessMuted(deps);
    if (settingOff(deps, 'dm_auto_popup') || deps.state.isPopout) deps.notice(offlineDmsText(threads), 'info');
  }

  /** Sign-out forgets the DM being started. */
  drop(): void {
    this.startingWith = null;
  }
}
