// The staff tool windows: Subscriptions and Audit Logs.
import { setUpStaffWindows } from '../../admin/admin';
import type { StaffWindow } from '../../admin/admin';
import type { FeatureContext } from './context';

/** Opens a staff tool window (nothing for other users). */
export const staffWindowOpener = (ctx: FeatureContext) => (kind: StaffWindow): void =>
  void (kind === 'subscriptions' ? ctx.popouts.openSubscriptions() : ctx.popouts.openAuditLogs());

export function wireStaffWindows(ctx: FeatureContext): void {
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
    // The service catalogue is not loaded yet: tiers show by their ids.
    findTier: () => null,
  }));
}
