// Roles: the signed-in user's own roles as the server changes them, and the role manager, the
// assignment window and the admin panel's roles section that other features open.
import { setUpRoles, type Roles } from '../../roles/roles';
import { nicknameStore } from '../../app/nicknames';
import { handleRolesUpdated } from '../../session/roles-updated';
import { offered, tierName } from '../../tiers/catalog';
import type { Tiers } from '../../tiers/tiers';
import type { FeatureContext } from './context';

export function wireRoles(ctx: FeatureContext, tiers: Tiers): Roles {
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
    subscriptionTiers: async () => {
      if (tiers.catalog().user.length === 0) await tiers.loadCatalog();
      return offered(tiers.catalog().user, 'user').map((tier) => ({ name: tierName(tier), color: tier.color }));
    },
    setTimeout: (fn, ms) => ctx.clock.setTimeout(fn, ms),
  });
  ctx.teardown.add(roles.dispose);
  return roles;
}
