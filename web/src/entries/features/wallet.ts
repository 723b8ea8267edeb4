// The wallet: the home chip, its pop-out, and the balance every window shows.
import type { OutgoingEvent } from '../../net/socket-events';
import { setUpWallet, type Wallet } from '../../wallet/wallet';
import type { FeatureContext } from './context';

export function wireWallet(ctx: FeatureContext): Wallet {
  const { realtime, state } = ctx;
  const wallet = setUpWallet({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    balance: ctx.balance,
    bus: ctx.bus,
    api: ctx.api,
    addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
    onConnect: (listener) => realtime.onConnect(listener),
    connected: () => state.connection.liveSocket?.connected === true,
    emit: (...event: OutgoingEvent) => realtime.emit(...event),
    notice: ctx.notice,
    openers: ctx.openers,
    windowAction: ctx.windowAction,
    setWindowTitle: ctx.setWindowTitle,
    copyText: ctx.copyText,
    openWalletWindow: () => void ctx.popouts.openWallet(),
  });
  ctx.teardown.add(wallet.dispose);
  return wallet;
}
