// The room lists' unread count of each room, as this window keeps it: put back to 0 when a room
// is shown, one more for a message that arrives for a room no window shows.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { unreadOf } from '../net/records';
import { popoutLabel } from '../popout/kinds';
import type { Bridge } from '../shell/bridge';

/** `setRoomUnread`: the count of the room in this window's channel list; the room lists redraw. */
export function setRoomUnread(state: WindowState, events: WindowEvents, code: string, count: number): void {
  const channel = state.account.channels.find((c) => c.code === code);
  if (!channel || unreadOf(channel) === count) return;
  channel.unreadCount = count;
  events.emit('roomsChanged', state.account.channels);
}

/**
 * One more unread message of a room, unless the room's own window is open: what that window
 * shows is read there, so its count does not grow in the lists of the other windows.
 */
export async function addRoomUnread(deps: { state: WindowState; events: WindowEvents; bridge: Pick<Bridge, 'lookupWindow'> }, code: string): Promise<void> {
  const { state, events, bridge } = deps;
  if (await bridge.lookupWindow(popoutLabel('room', code)).catch(() => null)) return; // unknown: count it unread
  const channel = state.account.channels.find((c) => c.code === code);
  if (channel) setRoomUnread(state, events, code, unreadOf(channel) + 1);
}
