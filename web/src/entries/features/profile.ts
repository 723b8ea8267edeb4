// Status, automatic away, Edit Profile, the profile card and live profile changes.
import { setUpProfile } from '../../profile/profile';
import { BUS } from '../../shell/bus';
import { shell } from '../../shell/bridge';
import type { Tiers } from '../../tiers/tiers';
import type { FeatureContext } from './context';

export function wireProfile(ctx: FeatureContext, tiers: Tiers, setLocalNickname: (userId: unknown, name: string) => Promise<void>): void {
  const { doc, state, realtime, events } = ctx;
  ctx.teardown.add(setUpProfile({
    doc,
    clock: ctx.clock,
    state,
    events,
    local: ctx.local,
    addSocketHandler: ctx.socket.on,
    emit: ctx.socket.emit,
    connected: ctx.socket.connected,
    api: ctx.api,
    notice: ctx.notice,
    updateUser: ctx.currentUser.update,
    takeToken(token) {
      ctx.store.setToken(token);
      realtime.setToken(token);
    },
    shareSession() {
      const token = ctx.store.token();
      if (token && state.account.currentUser) ctx.bus.emit(BUS.sessionSync, { token, user: state.account.currentUser });
    },
    async countOpenRooms() {
      const here = [...state.account.rooms.values()].filter((room) => room.visible).length;
      const windows = await shell.allWindows();
      return here + windows.filter((win) => typeof win.label === 'string' && win.label.startsWith('room-')).length;
    },
    leaveAllRooms: () => events.emit('closeAllRooms'),
    openEditProfile: () => void ctx.popouts.openEditProfile(),
    setLocalNickname,
    crownBadge: (tier) => tiers.crownBadge(tier),
    patronRank: (userId) => tiers.patronRank(userId),
    setWindowTitle: ctx.setWindowTitle,
    windowAction: ctx.windowAction,
  }));
}
