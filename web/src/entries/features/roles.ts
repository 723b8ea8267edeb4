// Roles: the signed-in user's own roles as the server changes them, and the role manager, the
// assignment window and the admin panel's roles section that other features open.
import { setUpRoles, type Roles } from '../../roles/roles';
import { nicknameStore } from '../../app/nicknames';
import { handleRolesUpdated } from '../../session/roles-updated';
import type { FeatureContext } from './context';

export function wireRoles(ctx: FeatureContext): Roles {
  const { state } = ctx;
  ctx.teardown.add(handleRolesUpdated({
    state,
    events: ctx.events,
    socket: ctx.socket,
    updateUser: ctx.currentUser.update,
  }));
  const nicknames = nicknameStore(ctx.local);
  const roles = setUpRoles({
    doc: ctx.doc,
    events: ctx.events,
    socket: ctx.socket,
    dialog: ctx.dialog,
    notice: ctx.notice,
    currentUser: () => state.account.currentUser,
    nickname: (userId) => nicknames.get(userId),
    // The service catalogue is not loaded in this client yet: no tiers to show.
    subscriptionTiers: async () => [],
    setTimeout: (fn, ms) => ctx.clock.setTimeout(fn, ms),
  });
  ctx.teardown.add(roles.dispose);
  return roles;
}
