// Gifts: the gift window and its pop-out, mic gifts and their effect, and received gifts.
import { setUpGifts, type Gifts } from '../../gifts/gifts';
import type { Tiers } from '../../tiers/tiers';
import type { FeatureContext } from './context';

export function wireGifts(ctx: FeatureContext, tiers: Tiers): Gifts {
  const { socket } = ctx;
  const gifts = setUpGifts({
    doc: ctx.doc,
    clock: ctx.clock,
    state: ctx.state,
    events: ctx.events,
    balance: ctx.balance,
    bus: ctx.bus,
    local: ctx.local,
    api: ctx.api,
    socket,
    notice: ctx.notice,
    popouts: ctx.popouts,
    catalog: () => tiers.catalog(),
    loadCatalog: () => tiers.loadCatalog(),
    crownBadge: (tier) => tiers.crownBadge(tier),
    setWindowTitle: ctx.setWindowTitle,
    hideWindow: () => ctx.windowAction('hide'),
    random: () => Math.random(),
  });
  ctx.teardown.add(gifts.dispose);
  return gifts;
}
