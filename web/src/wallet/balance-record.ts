// The balance a window shows has one owner: the wallet stores what the server pushes through
// `update`, which announces a real change once; the shop, gifts and the wallet's own displays
// subscribe, so none of them depends on being told before or after another.
import type { WindowState } from '../app/window-state';
import type { Disposer } from '../util/disposable';
import { walletOf, walletTotalCoins, type WalletBalance } from './wallet-rules';

/** `server`: the server told a new figure; `signedOut`: the account is gone and the wallet is empty. */
export type BalanceCause = 'server' | 'signedOut';

export interface BalanceChange {
  readonly value: WalletBalance;
  /** Whole coins, as every display shows them. */
  readonly totalCoins: number;
  readonly cause: BalanceCause;
}

export type BalanceListener = (change: BalanceChange) => void;

const same = (a: WalletBalance, b: WalletBalance): boolean =>
  a.balance === b.balance && a.coins === b.coins && a.conversionRate === b.conversionRate;

export class BalanceRecord {
  private readonly listeners = new Set<BalanceListener>();

  /** The value is kept in the account's state, so a new account starts from an empty wallet. */
  constructor(private readonly state: Pick<WindowState, 'account'>) {}

  get value(): WalletBalance {
    return walletOf(this.state.account.walletBalance);
  }

  get totalCoins(): number {
    return walletTotalCoins(this.value);
  }

  /** Stores the changed balance; says so only when it differs from the one held. */
  update(change: (current: WalletBalance) => WalletBalance, cause: BalanceCause = 'server'): WalletBalance {
    const current = this.value;
    const next = walletOf(change(current));
    if (same(current, next)) return current;
    this.state.account.walletBalance = next;
    const announced: BalanceChange = { value: next, totalCoins: walletTotalCoins(next), cause };
    for (const listener of [...this.listeners]) {
      try {
        listener(announced);
      } catch (err) {
        console.error('[balance] listener failed', err);
      }
    }
    return next;
  }

  /** Sign-out: the displays go back to an empty wallet. */
  clear(): void {
    this.update(() => walletOf(null), 'signedOut');
  }

  subscribe(listener: BalanceListener): Disposer {
    // The same function subscribed twice hears twice and is removed once per disposer.
    const entry: BalanceListener = (change) => listener(change);
    this.listeners.add(entry);
    return () => void this.listeners.delete(entry);
  }
}
