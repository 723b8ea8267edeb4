// The main window's home screen and the rooms directory, My Connections and DM list it holds.
import { setUpHome } from '../../home/home';
import { setRoomUnread } from '../../rooms/room-unread';
import type { Tiers } from '../../tiers/tiers';
import type { FeatureContext } from './context';

export function wireHome(ctx: FeatureContext, tiers: Pick<Tiers, 'crowns'>): void {
  const { doc, state, clock, events, popouts } = ctx;
  ctx.teardown.add(setUpHome({
    doc,
    state,
    clock,
    events,
    storage: ctx.local,
    socket: ctx.socket,
    notice: ctx.notice,
    dialog: ctx.dialog,
    openRoomWindow(channel) {
      setRoomUnread(state, events, channel.code, 0);
      void popouts.openRoomWindow(channel);
    },
    openDmWindow: (channel) => void popouts.openDmPopout(channel),
    openTool: (kind) => void popouts.openTool(kind),
    openExternal: ctx.openExternal,
    openServerPage: ctx.openServerPage,
    updateUser: ctx.currentUser.update,
    setWindowTitle: ctx.setWindowTitle,
    windowAction: ctx.windowAction,
    crowns: () => tiers.crowns(),
  }).dispose);
}
