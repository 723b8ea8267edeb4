// The wallet of every window: the balance the server pushes and every element that shows it, the
// wallet pop-out with its top-up, the payment flows, receipts and the history.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { SessionSocketPort } from '../net/socket-port';
import { BUS, type WindowBus } from '../shell/bus';
import { openInBrowser, type BrowserOpeners } from '../shell/open-browser';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { BalanceRecord } from './balance-record';
import { pulseWalletChip } from './chip-pulse';
import { PaymentFlows } from './payment-flows';
import { renderWalletHistory, showPurchaseReceipt } from './receipt-history';
import { TopUpDialog, type Api } from './top-up';
import type { WalletHost } from './wallet-dialog';
import { applyBalance, coinText, coinsCreditedText, creditedText, insufficientText, withField } from './wallet-rules';

export { canAfford, coinText, walletOf, walletTotalCoins, type WalletBalance } from './wallet-rules';
export { BalanceRecord, type BalanceChange } from './balance-record';
export { pulseWalletChip } from './chip-pulse';

export interface WalletDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  /** The balance: the wallet stores what the server pushes; every display follows it. */
  balance: BalanceRecord;
  bus: Pick<WindowBus, 'listen'>;
  api: Api;
  socket: Pick<SessionSocketPort, 'emit' | 'on' | 'connected' | 'onConnect'>;
  notice(message: string, kind: NoticeKind): void;
  openers: BrowserOpeners;
  windowAction(action: 'close' | 'minimize'): void;
  setWindowTitle(title: string): void;
  copyText(text: string): Promise<boolean>;
  /** Opens or focuses the wallet pop-out. */
  openWalletWindow(): void;
  /** Whether the services pop-out is open: it shows the receipts of what is bought there. */
  servicesWindowOpen(): Promise<boolean>;
}

export interface Wallet {
  openTopUp(): void;
  dispose: Disposer;
}

const INSUFFICIENT_TOP_UP_MS = 600;

/**
 * The balance is asked on every connect of the main and conversation windows, of the wallet
 * pop-out, and of the gift pop-out: a gift there is confirmed by the balance the server sends, and
 * a credit event names only one of its two pools.
 */
export function askWalletOnConnect(socket: Pick<SessionSocketPort, 'onConnect' | 'emit'>, state: Pick<WindowState, 'isToolWindow' | 'windowKind'>): Disposer {
  const inWalletWindow = state.isToolWindow && state.windowKind === 'wallet';
  const inGiftWindow = state.isToolWindow && state.windowKind === 'gift';
  return socket.onConnect(() => {
    if (state.isToolWindow && !inWalletWindow && !inGiftWindow) return;
    socket.emit('get-wallet-balance');
    if (inWalletWindow) socket.emit('get-my-subscription');
  });
}

export function setUpWallet(deps: WalletDeps): Wallet {
  const { doc, state, clock } = deps;
  const store = new DisposableStore();
  const inWalletWindow = state.isToolWindow && state.windowKind === 'wallet';
  const host: WalletHost = {
    doc,
    inWalletWindow,
    closeWindow: () => deps.windowAction('close'),
    minimizeWindow: () => deps.windowAction('minimize'),
  };
  const { balance } = deps;
  const balanceText = (): string => coinText(balance.totalCoins);

  /** `refreshWalletDisplays` for the wallet's own: the home chip and the open top-up. */
  const showBalance = (coins: number): void => {
    const text = coinText(coins);
    const chipBalance = doc.getElementById('home-wallet-balance');
    if (chipBalance) chipBalance.textContent = text;
    topUp.setBalance(text);
    const chip = doc.getElementById('home-wallet-btn');
    if (chip) pulseWalletChip(chip);
  };

  const openPaymentUrl = (url: string): void => {
    void openInBrowser(url, deps.openers, 'openPaymentUrl').then((opened) => {
      if (!opened) deps.notice(`Could not open the browser. Copy this link: ${url}`, 'error');
    });
  };
  const flows = new PaymentFlows({ host, clock, api: deps.api, serverUrl: () => state.serverUrl, openPaymentUrl, copyText: deps.copyText });
  const topUp = new TopUpDialog({
    host,
    clock,
    api: deps.api,
    serverUrl: () => state.serverUrl,
    balanceText,
    showHistory(panel) {
      const list = doc.createElement('div');
      list.id = 'wallet-history-list';
      list.className = 'wallet-history-list';
      panel.replaceChildren(list);
      if (!deps.socket.connected()) {
        list.textContent = 'Not connected.';
        return;
      }
      list.textContent = 'Loading…';
      deps.socket.emit('get-wallet-history');
    },
    started: (start, url) => flows.started(start, url),
  });

  store.add(balance.subscribe((change) => showBalance(change.totalCoins)));
  store.add(deps.socket.on('wallet-balance', (payload) => void balance.update((now) => applyBalance(now, payload))));
  store.add(deps.socket.on('wallet-credited', (payload) => {
    balance.update((now) => withField(now, 'balance', payload.balance));
    deps.notice(creditedText(payload.amount), 'success');
  }));
  store.add(deps.socket.on('wallet-coins-credited', (payload) => {
    balance.update((now) => withField(now, 'coins', payload.coins));
    deps.notice(coinsCreditedText(payload.amount), 'success');
  }));
  store.add(deps.socket.on('wallet-coins-updated', (payload) => void balance.update((now) => withField(now, 'coins', payload.coins))));
  store.add(deps.socket.on('wallet-purchase-success', (receipt) => {
    balance.update((now) => withField(withField(now, 'balance', receipt.balance), 'coins', receipt.coins));
    const newBalance = balance.totalCoins;
    // One receipt: the services window's, where purchases are made; the main window's when that
    // window is not open (the shop in the page); never again in the app's other windows.
    const shows = state.isPopout ? Promise.resolve(state.windowKind === 'services') : deps.servicesWindowOpen().then((open) => !open);
    void shows.then((here) => {
      if (here) showPurchaseReceipt(host, clock, receipt, newBalance, deps.copyText);
    });
  }));
  store.add(deps.socket.on('wallet-insufficient', (payload) => {
    deps.notice(insufficientText(payload), 'error');
    clock.setTimeout(() => topUp.open(), INSUFFICIENT_TOP_UP_MS);
  }));
  store.add(deps.socket.on('wallet-history', (rows) => {
    const list = doc.querySelector<HTMLElement>('#wtp-history #wallet-history-list');
    if (list) renderWalletHistory(doc, list, rows);
  }));
  store.add(deps.socket.on('gcash-payment-rejected', () => {
    deps.notice('Your GCash deposit could not be verified. Please contact support.', 'error');
  }));

  store.add(askWalletOnConnect(deps.socket, state));
  if (!state.isPopout) {
    store.add(deps.bus.listen(BUS.servicesChanged, () => {
      deps.socket.emit('get-wallet-balance');
      deps.socket.emit('get-my-subscription');
    }));
  }
  store.add(deps.events.on('toolWindowShown', (kind) => {
    if (kind !== 'wallet') return;
    deps.setWindowTitle('QN Coins');
    topUp.open();
  }));
  // The account's state is replaced after this event; the empty wallet is announced now.
  store.add(deps.events.on('signedOut', () => balance.clear()));
  const chip = doc.getElementById('home-wallet-btn');
  if (chip) store.add(listenDom(chip, 'click', () => deps.openWalletWindow()));
  return { openTopUp: () => topUp.open(), dispose: () => store.dispose() };
}
