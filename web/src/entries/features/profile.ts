// Status, automatic away, Edit Profile, the profile card and live profile changes.
import { setUpProfile } from '../../profile/profile';
import { BUS } from '../../shell/bus';
import { shell } from '../../shell/bridge';
import type { Tiers } from '../../tiers/tiers';
import type { UserMenuFeature } from '../../usermenu/usermenu';
import type { FeatureContext } from './context';

/** The user menu's nickname prompt, which the profile card opens. */
export type NicknamePrompt = Pick<UserMenuFeature, 'setLocalNickname'>;

export interface ProfileLinks {
  attachUserMenu(menu: NicknamePrompt): void;
}

export function wireProfile(ctx: FeatureContext, tiers: Tiers): ProfileLinks {
  const { doc, state, realtime, events } = ctx;
  // Late: the user menu reads the room windows, wired after this; the card asks it only on a click.
  let menu: NicknamePrompt | null = null;
  ctx.teardown.add(setUpProfile({
    doc,
    clock: ctx.clock,
    state,
    events,
    local: ctx.local,
    socket: ctx.socket,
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
    setLocalNickname: (userId, name) => menu?.setLocalNickname(userId, name) ?? Promise.resolve(),
    crownBadge: (tier) => tiers.crownBadge(tier),
    patronRank: (userId) => tiers.patronRank(userId),
    setWindowTitle: ctx.setWindowTitle,
    windowAction: ctx.windowAction,
  }));
  return {
    attachUserMenu: (given) => {
      menu = given;
    },
  };
}
