// The user's action menu over the room windows' member lists, and the report dialog of the rooms'
// Help menu.
import { relationshipOf } from '../../friends/friends-data';
import { nicknameStore } from '../../app/nicknames';
import { setUpUserMenu, type UserMenuFeature } from '../../usermenu/usermenu';
import type { FeatureContext } from './context';
import type { RemoteLinks } from './remote';
import type { RoomsForMenu } from './rooms';

export function wireUserMenu(ctx: FeatureContext, rooms: RoomsForMenu, remote: RemoteLinks | null): UserMenuFeature {
  const { doc, clock, state, events, popouts } = ctx;
  const idOf = (userId: unknown): number => Number(userId);
  const menu = setUpUserMenu({
    doc,
    clock,
    currentUser: () => state.account.currentUser,
    serverSettings: () => state.connection.serverSettings,
    channels: () => state.account.channels,
    relationshipOf: (userId) => relationshipOf(state.account.friends, userId),
    blocked: (userId) => state.account.blockedIds.has(idOf(userId)),
    ignored: (userId) => state.account.ignoredIds.has(idOf(userId)),
    socket: ctx.socket,
    dialog: ctx.dialog,
    nicknames: nicknameStore(ctx.local),
    nicknamesChanged: () => {
      events.emit('friendsChanged');
      rooms.redrawMembers();
    },
    room: rooms.port,
    openProfile: (userId, name, color, crown, subTier) => void popouts.openProfile(userId, name, color, crown, subTier),
    openDm: (userId) => events.emit('openDmWith', userId),
    startWhisper: (code, target) => rooms.startWhisper(code, target),
    openCamera: (code, userId) => rooms.openCameraWindow(code, userId),
    openGift: (kind, target, code) => void popouts.openGiftWindow(kind, target.userId, target.name, target.subTier, code),
    prewarmGift: () => void popouts.prewarmGiftWindow(),
    // Only where remote control runs: the main window and the room windows.
    requestRemoteControl: remote ? (target) => remote.requestRemoteControl(target) : undefined,
  });
  rooms.setMenu({
    openUserMenu: (code, userId, event) => menu.open(event, userId, code),
    openReport: (kind, code, target) => menu.openReportDialog(kind, { targetUsername: target, channelCode: code }),
  });
  ctx.teardown.add(menu.dispose);
  return menu;
}
