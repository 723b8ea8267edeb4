// The user's friends list as the server last sent it, kept in every window.
import type { WindowState } from '../app/window-state';
import type { RealtimeClient } from '../net/realtime';
import type { Disposer } from '../util/disposable';
import { sameId } from '../net/records';

export type Relationship = 'accepted' | 'pending_sent' | 'pending_received' | 'none';

const PENDING: Readonly<Record<string, Relationship>> = { sent: 'pending_sent', received: 'pending_received' };

/**
 * `relationshipOf`: "accepted" for an accepted entry, a pending entry by its direction, and "none"
 * for anything else (no entry, a missing or unknown status or direction).
 */
export function relationshipOf(friends: readonly unknown[], userId: unknown): Relationship {
  for (const entry of friends) {
    const friend = entry as { friend_id?: unknown; status?: unknown; direction?: unknown } | null;
    if (!friend || !sameId(friend.friend_id, userId)) continue;
    if (friend.status === 'accepted') return 'accepted';
    if (friend.status === 'pending' && typeof friend.direction === 'string') return PENDING[friend.direction] ?? 'none';
    return 'none';
  }
  return 'none';
}

/** Tool windows other than Add Friend keep no friends list and never ask for one. */
export function asksForFriends(state: Pick<WindowState, 'isToolWindow' | 'windowKind'>): boolean {
  return !state.isToolWindow || state.windowKind === 'addfriend';
}

/** The friends, blocked and ignored lists, asked for on every connect of a window that shows them. */
export function requestFriendsOnConnect(realtime: Pick<RealtimeClient, 'onConnect' | 'emit'>, state: WindowState): Disposer {
  if (!asksForFriends(state)) return () => {};
  return realtime.onConnect(() => {
    realtime.emit('get-friends');
    realtime.emit('get-blocked-users');
    realtime.emit('get-ignored-users');
  });
}
