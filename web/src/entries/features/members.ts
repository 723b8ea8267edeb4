// The All Members window and the home screen's button that opens it.
import { setUpMembers } from '../../members/members';
import type { Roles } from '../../roles/roles';
import { nicknameStore } from '../../app/nicknames';
import type { UserMenuFeature } from '../../usermenu/usermenu';
import type { FeatureContext } from './context';

export function wireMembers(ctx: FeatureContext, roles: Roles, menu: UserMenuFeature): void {
  const { state } = ctx;
  ctx.teardown.add(setUpMembers({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    socket: ctx.socket,
    api: ctx.api,
    notice: ctx.notice,
    dialog: ctx.dialog,
    nicknames: nicknameStore(ctx.local),
    openDm: (userId) => ctx.events.emit('openDmWith', userId),
    openRoleAssignment: (userId) => roles.openRoleAssignment(userId),
    editUsername: (userId, username, name, changed) => menu.editUsername(userId, username, name, changed),
    editCoinBalance: (userId, name, balance, applied) => menu.editCoinBalance(userId, name, balance, applied),
    setLocalNickname: (userId, name) => menu.setLocalNickname(userId, name),
    windowAction: ctx.windowAction,
    setWindowTitle: ctx.setWindowTitle,
    openMembersWindow: () => void ctx.popouts.openMembers(),
  }));
}
