// The services shop in its pop-out, or over the page without a shell: it puts together its
// drawing, the clicks on it and its redraws as the balance, catalogue and settings change; the
// purchases, the gifts to rooms, the choices and the badge are classes of their own.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { SocketPort } from '../net/socket-port';
import { BUS, type WindowBus } from '../shell/bus';
import type { ServiceCatalog } from '../tiers/catalog';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { BalanceRecord } from '../wallet/wallet';
import { BadgeDisplay } from './shop-badges';
import { ShopChoices } from './shop-choices';
import { ShopClicks } from './shop-clicks';
import { ShopDrawing } from './shop-drawing';
import { SHOP_MODAL_ID } from './shop-frame';
import { PayButtons, UnansweredSends } from './shop-pay-button';
import { ShopPurchases } from './shop-purchase';
import { ShopRefresh } from './shop-refresh';
import { ShopRoomGifts } from './shop-room-gift';
import { HeldPress } from '../ui/held-press';

export interface ShopDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  /** The wallet's balance: the shop shows it and follows its changes. */
  balance: Pick<BalanceRecord, 'value' | 'totalCoins' | 'subscribe'>;
  bus: Pick<WindowBus, 'listen' | 'emit'>;
  socket: Pick<SocketPort, 'emit' | 'on' | 'connected'>;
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

export function setUpShop(deps: ShopDeps): Shop {
  const { doc, state } = deps;
  const store = new DisposableStore();
  const popout = state.isToolWindow && state.windowKind === 'services';
  const choices = new ShopChoices(deps.balance);
  const badges = new BadgeDisplay(deps);
  // A pay button freed again makes the redraw it held back.
  const buttons = new PayButtons(() => refresh.schedule());
  const unanswered = new UnansweredSends();
  const closeDrawn = (): void => {
    if (drawing.drawn()) drawing.close();
  };
  const purchases = new ShopPurchases(deps, { inPopout: popout, months: () => choices.months, roomCode: (): string | null => drawing.roomCode, closeDrawn }, buttons, unanswered);
  store.add(() => purchases.dispose());
  const roomGifts = new ShopRoomGifts(deps, {
    months: () => choices.months,
    roomCode: (): string | null => drawing.roomCode,
    statusLine: () => doc.querySelector<HTMLElement>(`#${SHOP_MODAL_ID} .svc-giftroom-status`),
  }, buttons, unanswered);
  const closeShop = (): void => {
    if (popout) deps.closeWindow();
    else drawing.close();
  };
  const clicks = new ShopClicks({ popout, choices, badges, buttons, roomGifts, purchases, close: closeShop, openTopUp: () => deps.openTopUp() });
  const drawing = new ShopDrawing(deps, { popout, choices, roomGifts, clicked: (root, event) => void clicks.route(root, event), closePressed: closeShop });
  const press = new HeldPress(doc);
  store.add(() => press.dispose());
  // The whole page: the in-page shop is redrawn over it, and a press beside it only delays that.
  store.add(press.watch(doc.documentElement));
  const refresh = new ShopRefresh(deps.clock, {
    drawn: () => drawing.drawn(),
    redraw: () => drawing.draw(drawing.roomCode, true),
    holdsRedraw: () => buttons.holdsRedraw(),
    pressHeld: () => press.isHeld,
  });

  store.add(deps.balance.subscribe((change) => {
    if (drawing.showBalance(change.totalCoins)) refresh.schedule();
  }));
  const schedule = (): void => refresh.schedule();
  // Both come after the tiers have taken the server's answer (a new catalogue once it has loaded).
  store.add(deps.events.on('subscriptionsChanged', schedule));
  store.add(deps.events.on('catalogChanged', schedule));
  // The shop's sales follow the setting.
  store.add(deps.events.on('serverSettingsChanged', schedule));
  store.add(deps.events.on('openServicesInPage', (code) => drawing.draw(code || null, false)));
  if (popout) {
    store.add(deps.events.on('toolWindowShown', (kind) => {
      if (kind !== 'services') return;
      deps.setWindowTitle('Services');
      const first = async (): Promise<void> => {
        if (deps.catalog().user.length === 0) await deps.loadCatalog();
        if (!drawing.drawn()) drawing.draw(state.query.room || null, false);
      };
      void first();
    }));
    store.add(deps.bus.listen(BUS.servicesRetarget, (payload) => {
      const code = payload.code || null;
      drawing.roomCode = code;
      drawing.draw(code, drawing.drawn());
    }));
  }
  store.add(() => {
    refresh.dispose();
    drawing.remove();
  });
  return { open: (code) => drawing.draw(code, false), dispose: () => store.dispose() };
}
