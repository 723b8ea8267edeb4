// A purchase from the shop: confirmed first, sent with the request id it keeps until its receipt,
// and the buy button busy until the server has answered or 6 s have passed. A late receipt still
// ends it and closes the shop.
import { sendKey } from '../net/request-id';
import type { SocketPort } from '../net/socket-port';
import { BUS, type WindowBus } from '../shell/bus';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { confirmSpend } from './confirm-spend';
import { cardName, type PayButtons, type UnansweredSends } from './shop-pay-button';

const PURCHASE_WAIT_MS = 6000;
/** How long the purchase receipt stays before the services pop-out closes. */
const RECEIPT_GRACE_MS = 2500;

export interface PurchaseDeps {
  doc: Document;
  clock: Clock;
  bus: Pick<WindowBus, 'emit'>;
  socket: Pick<SocketPort, 'emit' | 'on' | 'connected'>;
  closeWindow(): void;
}

/** The shop a purchase is made from. */
export interface PurchaseShop {
  inPopout: boolean;
  months(): number;
  roomCode(): string | null;
  /** Closes the shop drawn over the page, if it is. */
  closeDrawn(): void;
}

export class ShopPurchases {
  private readonly receipts = new DisposableStore();

  constructor(
    private readonly deps: PurchaseDeps,
    private readonly shop: PurchaseShop,
    private readonly buttons: PayButtons,
    private readonly unanswered: UnansweredSends,
  ) {}

  async buy(button: HTMLButtonElement): Promise<void> {
    const { deps, buttons, shop } = this;
    const tier = button.dataset.tier ?? '';
    const subType = button.dataset.subType ?? '';
    const cost = Number(button.dataset.cost) || 0;
    const chosen = subType === 'id' ? 1 : shop.months();
    const label = [...button.childNodes];
    // Busy before the question: a second click cannot open a second purchase.
    buttons.set(button, 'Processing…', label);
    const yes = await confirmSpend(deps.doc, '✨', cardName(button), button.dataset.actionLabel || 'Get', cost, chosen);
    if (!yes || !deps.socket.connected()) {
      buttons.set(button, null, label);
      return;
    }
    const roomCode = shop.roomCode();
    const key = sendKey(['purchase', subType, tier, chosen, roomCode]);
    const retry = this.unanswered.has(key);
    const requestId = this.unanswered.idFor(key);
    if (!retry) this.awaitReceipt(key, requestId, tier, subType);
    deps.socket.emit('wallet-buy-subscription', { tier, subType, months: chosen, roomCode, requestId });
    const free = (): void => {
      if (button.isConnected) buttons.set(button, null, label);
      else buttons.busy = false;
    };
    let stop: Disposer = () => undefined;
    const timer = deps.clock.setTimeout(() => {
      stop();
      free();
    }, PURCHASE_WAIT_MS);
    stop = deps.socket.on('wallet-purchase-success', () => {
      stop();
      deps.clock.clearTimeout(timer);
      free();
    });
  }

  dispose(): void {
    this.receipts.dispose();
  }

  /** A purchase's answer, however late: the receipt of this item ends it and closes the shop. */
  private awaitReceipt(key: string, requestId: string, tier: string, subType: string): void {
    const { deps, shop } = this;
    const stops = new DisposableStore();
    const end = (): void => {
      stops.dispose();
      this.unanswered.answered(key, requestId);
    };
    stops.add(deps.socket.on('wallet-purchase-success', (receipt) => {
      if (String(receipt.tier) !== tier || String(receipt.subType) !== subType) return;
      end();
      if (shop.inPopout) {
        deps.bus.emit(BUS.servicesChanged, {});
        // The receipt is shown first; the window closes once it has been seen.
        deps.clock.setTimeout(() => deps.closeWindow(), RECEIPT_GRACE_MS);
      } else {
        shop.closeDrawn();
      }
    }));
    // A refusal keeps the id: the server charged nothing under it, and an error that was about
    // something else must not turn a retry into a second purchase.
    this.receipts.add(() => stops.dispose());
  }
}
