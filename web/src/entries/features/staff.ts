// The staff tool windows: Subscriptions and Audit Logs.
import { setUpStaffWindows } from '../../admin/admin';
import type { StaffWindow } from '../../admin/admin';
import { findTier } from '../../tiers/catalog';
import type { Tiers } from '../../tiers/tiers';
import type { FeatureContext } from './context';

/** Opens a staff tool window (nothing for other users). */
export const staffWindowOpener = (ctx: FeatureContext) => (kind: StaffWindow): void =>
  void (kind === 'subscriptions' ? ctx.popouts.openSubscriptions() : ctx.popouts.openAuditLogs());

export function wireStaffWindows(ctx: FeatureContext, tiers: Tiers): void {
  const { state } = ctx;
  ctx.teardown.add(setUpStaffWindows({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    socket: ctx.socket,
    api: (method, path) => ctx.api(method, path),
    dialog: ctx.dialog,
    windowAction: ctx.windowAction,
    setWindowTitle: ctx.setWindowTitle,
    openStaffWindow: staffWindowOpener(ctx),
    findTier: (kind, id) => findTier(tiers.catalog(), kind, id),
    ensureCatalog: () => {
      if (tiers.catalog().user.length === 0) void tiers.loadCatalog();
    },
  }));
}
