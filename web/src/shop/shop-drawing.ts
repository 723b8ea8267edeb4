// The shop as drawn on the page: drawn afresh for a room or redrawn in place with the chosen tab,
// duration and gift line kept, removed with its listeners, and the wallet figures it shows.
import type { WindowState } from '../app/window-state';
import { serverTime } from '../net/server-clock';
import type { SocketPort } from '../net/socket-port';
import { tierBadge, type ServiceCatalog, type ServiceTier } from '../tiers/catalog';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom } from '../util/disposable';
import { canAfford, coinText, pulseWalletChip, type BalanceRecord } from '../wallet/wallet';
import { drawShopFrame, SHOP_MODAL_ID } from './shop-frame';
import type { ShopChoices } from './shop-choices';
import type { ShopRoomGifts } from './shop-room-gift';
import { isRoomManager } from './shop-rules';
import { buildShopPanels } from './shop-view';

export interface ShopDrawingDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  balance: Pick<BalanceRecord, 'value' | 'totalCoins'>;
  socket: Pick<SocketPort, 'emit' | 'connected'>;
  catalog(): ServiceCatalog;
  crownBadge(tier: unknown): HTMLElement | null;
  /** A room's senior enforcers where this window knows them. */
  seniorEnforcers(code: string): unknown[];
}

/** What the drawing hands on: the kept choices, and where its clicks and close button go. */
export interface ShopDrawingParts {
  popout: boolean;
  choices: ShopChoices;
  roomGifts: ShopRoomGifts;
  clicked(root: HTMLElement, event: MouseEvent): void;
  closePressed(): void;
}

export class ShopDrawing {
  /** The room the shop is for, while drawn or about to be. */
  roomCode: string | null = null;
  private listeners: DisposableStore | null = null;
  /** A changed balance the next drawing pulses the wallet chip for. */
  private pulseOwed = false;

  constructor(private readonly deps: ShopDrawingDeps, private readonly parts: ShopDrawingParts) {}

  drawn(): boolean {
    return this.deps.doc.getElementById(SHOP_MODAL_ID) !== null;
  }

  /** Draws the shop for `code`; a shop drawn already closes instead, unless this is a redraw. */
  draw(code: string | null, refresh: boolean): void {
    const { deps, parts } = this;
    const { doc, state } = deps;
    if (this.drawn()) {
      this.remove();
      if (!refresh) {
        this.roomCode = null;
        return;
      }
    } else if (!refresh) {
      parts.roomGifts.reset();
      parts.choices.reset();
    }
    this.roomCode = code;
    const me = state.account.currentUser;
    const channel = code ? state.account.channels.find((c) => c.code === code) ?? null : null;
    const roomManager = !!code && isRoomManager(channel, me?.id, deps.seniorEnforcers(code));
    const salesOn = String(state.connection.serverSettings.services_enabled) === 'true';
    const wallet = () => deps.balance.value;
    const mark = (tier: ServiceTier): HTMLElement | null => tierBadge(doc, state.serverUrl, tier.badge, tier.badgeScale);
    const { tabs, panels } = buildShopPanels({
      doc, now: serverTime(state.connection.serverTime, deps.clock), catalog: deps.catalog(), subs: state.account.subscriptions, wallet: wallet(), totalCoins: deps.balance.totalCoins,
      salesOn, roomManager, roomCode: code, channels: state.account.channels, myId: me?.id,
      badgeDisplay: Array.isArray(me?.badgeDisplay) ? me.badgeDisplay : [],
      mark, crownIcon: (tier) => deps.crownBadge(tier.id), canAfford: (sum) => canAfford(wallet(), sum),
    });
    // A redraw keeps the pulse of the change that caused it; a shop opened afresh does not pulse.
    const { root, close } = drawShopFrame(doc, { tabs, panels, totalCoins: deps.balance.totalCoins, pulse: this.pulseOwed && refresh, popout: parts.popout });
    this.pulseOwed = false;
    doc.body.append(root);
    const local = new DisposableStore();
    this.listeners = local;
    parts.choices.drawn(root);
    parts.roomGifts.restore(root);
    local.add(listenDom(root, 'click', (event) => parts.clicked(root, event)));
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    if (select) local.add(listenDom(select, 'change', () => parts.roomGifts.roomChosen(select.value)));
    local.add(listenDom(close, 'click', () => parts.closePressed()));
    if (!refresh && deps.socket.connected()) deps.socket.emit('get-my-subscription');
  }

  remove(): void {
    this.listeners?.dispose();
    this.listeners = null;
    this.deps.doc.getElementById(SHOP_MODAL_ID)?.remove();
  }

  /** Removed, and for no room. */
  close(): void {
    this.remove();
    this.roomCode = null;
  }

  /** `refreshWalletDisplays` for the shop's own figures now; the next drawing pulses the chip. */
  showBalance(coins: number): boolean {
    const root = this.deps.doc.getElementById(SHOP_MODAL_ID);
    if (!root) return false;
    root.querySelectorAll<HTMLElement>('.svc-wallet-balance, .svc-my-wallet-bal').forEach((el) => { el.textContent = coinText(coins); });
    root.querySelectorAll<HTMLElement>('.svc-wallet-chip-btn').forEach(pulseWalletChip);
    this.pulseOwed = true;
    return true;
  }
}
