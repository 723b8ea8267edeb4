// The services shop in its pop-out, or over the page without a shell: its drawing, tabs and
// durations, and the displayed badge, redrawn as the balance, catalogue and settings change; the
// purchases and the gifts to rooms it sends are classes of their own.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { serverTime } from '../net/server-clock';
import type { AddSocketHandler, Emit } from '../net/socket-events';
import { BUS, type WindowBus } from '../shell/bus';
import { tierBadge, type ServiceCatalog, type ServiceTier } from '../tiers/catalog';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { canAfford, coinText, pulseWalletChip, type BalanceRecord } from '../wallet/wallet';
import { BadgeDisplay } from './shop-badges';
import { drawShopFrame, SHOP_MODAL_ID } from './shop-frame';
import { ShopChoices } from './shop-choices';
import { PayButtons, UnansweredSends } from './shop-pay-button';
import { ShopPurchases } from './shop-purchase';
import { ShopRoomGifts } from './shop-room-gift';
import { buildShopPanels } from './shop-view';
import { isRoomManager } from './shop-rules';

export interface ShopDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  /** The wallet's balance: the shop shows it and follows its changes. */
  balance: Pick<BalanceRecord, 'value' | 'totalCoins' | 'subscribe'>;
  bus: Pick<WindowBus, 'listen' | 'emit'>;
  addSocketHandler: AddSocketHandler;
  emit: Emit;
  connected(): boolean;
  catalog(): ServiceCatalog;
  loadCatalog(): Promise<void>;
  crownBadge(tier: unknown): HTMLElement | null;
  /** A room's senior enforcers where this window knows them. */
  seniorEnforcers(code: string): unknown[];
  openTopUp(): void;
  setWindowTitle(title: string): void;
  closeWindow(): void;
}

export interface Shop {
  open(roomCode: string | null): void;
  dispose: Disposer;
}

const REFRESH_MS = 50;

export function setUpShop(deps: ShopDeps): Shop {
  const { doc, clock, state } = deps;
  const store = new DisposableStore();
  const inPopout = state.isToolWindow && state.windowKind === 'services';
  let roomCode: string | null = null;
  const choices = new ShopChoices(deps.balance);
  const badges = new BadgeDisplay(deps);
  let refreshTimer: TimerHandle | null = null;
  let shopStore: DisposableStore | null = null;
  const buttons = new PayButtons(() => scheduleRefresh());
  const unanswered = new UnansweredSends();
  const closeDrawn = (): void => {
    if (!doc.getElementById(SHOP_MODAL_ID)) return;
    remove();
    roomCode = null;
  };
  const purchases = new ShopPurchases(deps, { inPopout, months: () => choices.months, roomCode: () => roomCode, closeDrawn }, buttons, unanswered);
  store.add(() => purchases.dispose());
  const roomGifts = new ShopRoomGifts(deps, {
    months: () => choices.months,
    roomCode: () => roomCode,
    statusLine: () => doc.querySelector<HTMLElement>(`#${SHOP_MODAL_ID} .svc-giftroom-status`),
  }, buttons, unanswered);

  /** A changed balance the next drawing pulses the wallet chip for. */
  let pulseOwed = false;

  const wallet = () => deps.balance.value;
  const total = (): number => deps.balance.totalCoins;
  const mark = (tier: ServiceTier): HTMLElement | null => tierBadge(doc, state.serverUrl, tier.badge, tier.badgeScale);
  const channelOf = (code: string | null) => (code ? state.account.channels.find((c) => c.code === code) ?? null : null);

  const remove = (): void => {
    shopStore?.dispose();
    shopStore = null;
    doc.getElementById(SHOP_MODAL_ID)?.remove();
  };

  const render = (code: string | null, refresh: boolean): void => {
    if (doc.getElementById(SHOP_MODAL_ID)) {
      remove();
      if (!refresh) {
        roomCode = null;
        return;
      }
    } else if (!refresh) {
      roomGifts.reset();
      choices.reset();
    }
    roomCode = code;
    const me = state.account.currentUser;
    const channel = channelOf(code);
    const roomManager = !!code && isRoomManager(channel, me?.id, deps.seniorEnforcers(code));
    const salesOn = String(state.connection.serverSettings.services_enabled) === 'true';
    const { tabs, panels } = buildShopPanels({
      doc, now: serverTime(state.connection.serverTime, clock), catalog: deps.catalog(), subs: state.account.subscriptions, wallet: wallet(), totalCoins: total(),
      salesOn, roomManager, roomCode: code, channels: state.account.channels, myId: me?.id,
      badgeDisplay: Array.isArray(me?.badgeDisplay) ? me.badgeDisplay : [],
      mark, crownIcon: (tier) => deps.crownBadge(tier.id), canAfford: (sum) => canAfford(wallet(), sum),
    });
    // A redraw keeps the pulse of the change that caused it; a shop opened afresh does not pulse.
    const { root, close } = drawShopFrame(doc, { tabs, panels, totalCoins: total(), pulse: pulseOwed && refresh, popout: inPopout });
    pulseOwed = false;
    doc.body.append(root);
    const local = new DisposableStore();
    shopStore = local;
    choices.drawn(root);
    roomGifts.restore(root);
    local.add(listenDom(root, 'click', (event) => void onClick(root, event)));
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    if (select) local.add(listenDom(select, 'change', () => roomGifts.roomChosen(select.value)));
    local.add(listenDom(close, 'click', () => closeShop()));
    if (!refresh && deps.connected()) deps.emit('get-my-subscription');
  };

  const closeShop = (): void => {
    if (inPopout) {
      deps.closeWindow();
      return;
    }
    remove();
    roomCode = null;
  };

  const onClick = async (root: HTMLElement, event: MouseEvent): Promise<void> => {
    const target = event.target as HTMLElement;
    if (target === root && !inPopout) return closeShop();
    const hit = <T extends HTMLElement>(selector: string): T | null => target.closest<T>(selector);
    const tabButton = hit('.svc-type-tab');
    if (tabButton) return choices.showTab(root, tabButton.dataset.tab ?? 'user');
    const sub = hit('.svc-crown-subtab, .svc-giftroom-subtab');
    if (sub) {
      const kind = sub.classList.contains('svc-crown-subtab') ? 'crown' : 'giftroom';
      root.querySelectorAll<HTMLElement>(`.svc-${kind}-subtab`).forEach((b) => b.classList.toggle('active', b === sub));
      root.querySelectorAll<HTMLElement>(`.svc-${kind}-subpanel`).forEach((p) => { p.hidden = p.dataset.sub !== sub.dataset.sub; });
      if (kind === 'giftroom') roomGifts.listChosen(sub.dataset.sub ?? 'color');
      return;
    }
    const pill = hit('.svc-duration-pill');
    if (pill) return choices.pickDuration(root, pill);
    if (hit('.svc-wallet-cashin-btn, .svc-wallet-chip-btn')) {
      if (!inPopout) closeShop();
      return deps.openTopUp();
    }
    const option = hit('.svc-my-badge-opt');
    if (option) return badges.pick(root, option);
    if (hit('.svc-my-save-btn')) return badges.save(root);
    const pay = hit<HTMLButtonElement>('.svc-tier-btn-pay');
    if (!pay || pay.disabled || buttons.busy) return;
    if (pay.classList.contains('svc-giftroom-btn')) return roomGifts.send(root, pay);
    return purchases.buy(pay);
  };

  /** `scheduleShopRefresh`. */
  const scheduleRefresh = (): void => {
    if (!doc.getElementById(SHOP_MODAL_ID)) return;
    if (refreshTimer !== null) clock.clearTimeout(refreshTimer);
    refreshTimer = clock.setTimeout(() => {
      refreshTimer = null;
      if (!doc.getElementById(SHOP_MODAL_ID)) return;
      if (!buttons.holdsRedraw()) render(roomCode, true);
    }, REFRESH_MS);
  };
  /** `refreshWalletDisplays` for the shop's own figures now; the prices it allows once redrawn. */
  const balanceChanged = (coins: number): void => {
    const root = doc.getElementById(SHOP_MODAL_ID);
    if (!root) return;
    root.querySelectorAll<HTMLElement>('.svc-wallet-balance, .svc-my-wallet-bal').forEach((el) => { el.textContent = coinText(coins); });
    root.querySelectorAll<HTMLElement>('.svc-wallet-chip-btn').forEach(pulseWalletChip);
    pulseOwed = true;
    scheduleRefresh();
  };
  store.add(deps.balance.subscribe((change) => balanceChanged(change.totalCoins)));
  // Both come after the tiers have taken the server's answer (a new catalogue once it has loaded).
  store.add(deps.events.on('subscriptionsChanged', scheduleRefresh));
  store.add(deps.events.on('catalogChanged', scheduleRefresh));
  // The shop's sales follow the setting.
  store.add(deps.events.on('serverSettingsChanged', scheduleRefresh));
  store.add(deps.events.on('openServicesInPage', (code) => render(code || null, false)));
  if (inPopout) {
    store.add(deps.events.on('toolWindowShown', (kind) => {
      if (kind !== 'services') return;
      deps.setWindowTitle('Services');
      const first = async (): Promise<void> => {
        if (deps.catalog().user.length === 0) await deps.loadCatalog();
        if (!doc.getElementById(SHOP_MODAL_ID)) render(state.query.room || null, false);
      };
      void first();
    }));
    store.add(deps.bus.listen(BUS.servicesRetarget, (payload) => {
      roomCode = payload.code || null;
      if (doc.getElementById(SHOP_MODAL_ID)) render(roomCode, true);
      else render(roomCode, false);
    }));
  }
  store.add(() => {
    if (refreshTimer !== null) clock.clearTimeout(refreshTimer);
    remove();
  });
  return { open: (code) => render(code, false), dispose: () => store.dispose() };
}
