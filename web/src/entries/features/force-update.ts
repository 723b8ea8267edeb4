// Administrators' update notices and forced reloads, in every window.
import { handleForceUpdates } from '../../update/force-notice';
import type { FeatureContext } from './context';

export function wireForceUpdates(ctx: FeatureContext): void {
  ctx.teardown.add(handleForceUpdates({
    doc: ctx.doc,
    clock: ctx.clock,
    socket: ctx.socket,
    notice: ctx.notice,
    reload: () => ctx.doc.defaultView?.location.reload(),
  }));
}
