// The wallet: the home chip, its pop-out, and the balance every window shows.
import { setUpWallet, type Wallet } from '../../wallet/wallet';
import type { FeatureContext } from './context';

export function wireWallet(ctx: FeatureContext): Wallet {
  const { socket, state } = ctx;
  const wallet = setUpWallet({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    balance: ctx.balance,
    bus: ctx.bus,
    api: ctx.api,
    socket,
    notice: ctx.notice,
    openers: ctx.openers,
    windowAction: ctx.windowAction,
    setWindowTitle: ctx.setWindowTitle,
    copyText: ctx.copyText,
    openWalletWindow: () => void ctx.popouts.openWallet(),
    servicesWindowOpen: () => ctx.popouts.servicesOpen(),
  });
  ctx.teardown.add(wallet.dispose);
  return wallet;
}
