// The services shop: its pop-out, the shop over the page without a shell, and its purchases.
import { setUpShop } from '../../shop/shop';
import type { Tiers } from '../../tiers/tiers';
import type { Wallet } from '../../wallet/wallet';
import type { FeatureContext } from './context';

export function wireShop(ctx: FeatureContext, tiers: Tiers, wallet: Wallet): void {
  const { socket, state } = ctx;
  const shop = setUpShop({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    balance: ctx.balance,
    bus: ctx.bus,
    socket,
    catalog: () => tiers.catalog(),
    loadCatalog: () => tiers.loadCatalog(),
    crownBadge: (tier) => tiers.crownBadge(tier),
    // The shop's window holds no room's enforcer lists: the room's creator manages it.
    seniorEnforcers: () => [],
    openTopUp: () => wallet.openTopUp(),
    setWindowTitle: ctx.setWindowTitle,
    closeWindow: () => ctx.windowAction('close'),
  });
  ctx.teardown.add(shop.dispose);
}
