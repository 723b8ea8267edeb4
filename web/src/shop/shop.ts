// The services shop in its pop-out, or over the page without a shell: its tabs and durations, the
// purchases and gifts to rooms it sends, and the displayed badge. The buy button stays busy until
// the server has answered or 6 s have passed; a purchase keeps its request id until its receipt
// (a gift to a room until any answer), so pressing again retries the same one, which the server
// refuses to charge twice, and a late receipt still ends it.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { element } from '../ui/element';
import { newRequestId, sendKey } from '../net/request-id';
import { serverTime } from '../net/server-clock';
import type { AddSocketHandler, Emit } from '../net/socket-events';
import { BUS, type WindowBus } from '../shell/bus';
import { tierBadge, type ServiceCatalog, type ServiceTier } from '../tiers/catalog';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { canAfford, coinText, pulseWalletChip, type BalanceRecord } from '../wallet/wallet';
import { confirmSpend } from './confirm-spend';
import { buildShopPanels, durationBar } from './shop-view';
import { durationTotal, errorConcernsGift, giftRoomStatus, isRoomManager, periodText, type GiftRoomOutcome } from './shop-rules';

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

const MODAL_ID = 'room-services-modal';
const REFRESH_MS = 50;
const PURCHASE_WAIT_MS = 6000;
const GIFT_WAIT_MS = 9000;
const SAVED_MS = 2000;

export function setUpShop(deps: ShopDeps): Shop {
  const { doc, clock, state } = deps;
  const store = new DisposableStore();
  const inPopout = state.isToolWindow && state.windowKind === 'services';
  let roomCode: string | null = null;
  let tab = 'user';
  let months = 1;
  let multiplier = 1;
  let refreshTimer: TimerHandle | null = null;
  /** A purchase or gift under way: the shop is not redrawn under it. */
  let busy = false;
  /** A redraw that came while busy, made once the shop is free again. */
  let redrawOwed = false;
  let shopStore: DisposableStore | null = null;
  /** Purchases and room gifts not yet answered, by what they are: their request ids. */
  const unanswered = new Map<string, string>();
  /** The gift-to-a-room tab's room, colour or crown list and last outcome, kept across redraws. */
  let giftRoomView: { room: string; sub: string; line: { className: string; text: string } | null } = { room: '', sub: 'color', line: null };

  /** A changed balance the next drawing pulses the wallet chip for. */
  let pulseOwed = false;

  const wallet = () => deps.balance.value;
  const total = (): number => deps.balance.totalCoins;
  const mark = (tier: ServiceTier): HTMLElement | null => tierBadge(doc, state.serverUrl, tier.badge, tier.badgeScale);
  const channelOf = (code: string | null) => (code ? state.account.channels.find((c) => c.code === code) ?? null : null);

  const remove = (): void => {
    shopStore?.dispose();
    shopStore = null;
    doc.getElementById(MODAL_ID)?.remove();
  };

  /** `applyShopDuration`: every price but the IDs' follows the duration. */
  const applyDuration = (root: HTMLElement): void => {
    root.querySelectorAll<HTMLElement>('.svc-duration-pill').forEach((p) => p.classList.toggle('active', Number(p.dataset.months) === months));
    root.querySelectorAll<HTMLElement>('[data-base-cost]').forEach((el) => {
      if (el.classList.contains('svc-id-btn') || el.classList.contains('svc-id-price')) return;
      const sum = durationTotal(Number(el.dataset.baseCost), multiplier);
      el.querySelectorAll('.svc-tier-price-amount, .svc-tier-btn-cost, .svc-need-amount').forEach((n) => { n.textContent = sum.toLocaleString(); });
      el.querySelectorAll('.svc-tier-price-period').forEach((n) => { n.textContent = periodText(months); });
      if (el.classList.contains('svc-tier-btn-pay') && !el.classList.contains('svc-busy')) {
        const button = el as HTMLButtonElement;
        button.dataset.months = String(months);
        button.dataset.cost = String(sum);
        const ok = canAfford(wallet(), sum);
        button.disabled = !ok;
        button.style.opacity = ok ? '' : '0.45';
        button.title = ok ? '' : `Need ${sum.toLocaleString()} QN (Balance: ${total().toLocaleString()} QN)`;
      }
    });
  };

  const showTab = (root: HTMLElement, name: string): void => {
    const known = [...root.querySelectorAll<HTMLElement>('.svc-type-tab')].some((t) => t.dataset.tab === name);
    tab = known ? name : 'user';
    root.querySelectorAll<HTMLElement>('.svc-type-tab').forEach((t) => t.classList.toggle('active', t.dataset.tab === tab));
    root.querySelectorAll<HTMLElement>('.svc-type-panel').forEach((p) => { p.hidden = p.dataset.panel !== tab; });
    const bar = root.querySelector<HTMLElement>('.svc-duration-bar');
    if (bar) bar.hidden = tab === 'settings' || tab === 'id';
  };

  const render = (code: string | null, refresh: boolean): void => {
    if (doc.getElementById(MODAL_ID)) {
      remove();
      if (!refresh) {
        roomCode = null;
        return;
      }
    } else if (!refresh) {
      giftRoomView = { room: '', sub: 'color', line: null };
      tab = 'user';
      months = 1;
      multiplier = 1;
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
    const close = element(doc, 'button', { className: 'room-services-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
    const chip = element(doc, 'button', { className: 'svc-wallet-chip-btn', attrs: { id: 'svc-wallet-chip', type: 'button', title: 'My Wallet' } }, [
      '🪙 ', element(doc, 'span', { className: 'svc-wallet-balance', text: `${total().toLocaleString()} QN` }),
    ]);
    // A redraw keeps the pulse of the change that caused it; a shop opened afresh does not pulse.
    if (pulseOwed && refresh) chip.classList.add('wallet-chip-pulse');
    pulseOwed = false;
    const root = element(doc, 'div', { className: 'room-services-modal', attrs: { id: MODAL_ID } }, [
      element(doc, 'div', { className: 'room-services-card' }, [
        element(doc, 'div', { className: 'room-services-header', attrs: { 'data-drag-region': '' } }, [
          element(doc, 'h3', { className: 'room-services-title', text: '✨ Services' }), chip, close,
        ]),
        element(doc, 'div', { className: 'svc-type-tabs' }, tabs.map(([name, label]) => element(doc, 'button', { className: 'svc-type-tab', text: label, attrs: { type: 'button', 'data-tab': name } }))),
        durationBar(doc),
        element(doc, 'div', { className: 'room-services-body' }, panels),
      ]),
    ]);
    if (inPopout) root.classList.add('popout-modal-frame');
    doc.body.append(root);
    const local = new DisposableStore();
    shopStore = local;
    showTab(root, tab);
    const pill = [...root.querySelectorAll<HTMLElement>('.svc-duration-pill')].find((p) => Number(p.dataset.months) === months);
    multiplier = Number(pill?.dataset.multiplier ?? 1);
    applyDuration(root);
    restoreGiftRoom(root);
    local.add(listenDom(root, 'click', (event) => void onClick(root, event)));
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    if (select) local.add(listenDom(select, 'change', () => { giftRoomView = { ...giftRoomView, room: select.value, line: null }; }));
    local.add(listenDom(close, 'click', () => closeShop()));
    if (!refresh && deps.connected()) deps.emit('get-my-subscription');
  };

  /** A redraw keeps the chosen room and the last gift's line. */
  const restoreGiftRoom = (root: HTMLElement): void => {
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    const status = root.querySelector<HTMLElement>('.svc-giftroom-status');
    if (select && giftRoomView.room && [...select.options].some((o) => o.value === giftRoomView.room)) {
      select.value = giftRoomView.room;
      select.dispatchEvent(new Event('change'));
    }
    root.querySelectorAll<HTMLElement>('.svc-giftroom-subtab').forEach((b) => b.classList.toggle('active', b.dataset.sub === giftRoomView.sub));
    root.querySelectorAll<HTMLElement>('.svc-giftroom-subpanel').forEach((p) => { p.hidden = p.dataset.sub !== giftRoomView.sub; });
    if (status && giftRoomView.line) {
      status.className = giftRoomView.line.className;
      status.textContent = giftRoomView.line.text;
    }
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
    if (tabButton) return showTab(root, tabButton.dataset.tab ?? 'user');
    const sub = hit('.svc-crown-subtab, .svc-giftroom-subtab');
    if (sub) {
      const kind = sub.classList.contains('svc-crown-subtab') ? 'crown' : 'giftroom';
      root.querySelectorAll<HTMLElement>(`.svc-${kind}-subtab`).forEach((b) => b.classList.toggle('active', b === sub));
      root.querySelectorAll<HTMLElement>(`.svc-${kind}-subpanel`).forEach((p) => { p.hidden = p.dataset.sub !== sub.dataset.sub; });
      if (kind === 'giftroom') giftRoomView = { ...giftRoomView, sub: sub.dataset.sub ?? 'color' };
      return;
    }
    const pill = hit('.svc-duration-pill');
    if (pill) {
      months = Number(pill.dataset.months) || 1;
      multiplier = Number(pill.dataset.multiplier) || 1;
      return applyDuration(root);
    }
    if (hit('.svc-wallet-cashin-btn, .svc-wallet-chip-btn')) {
      if (!inPopout) closeShop();
      return deps.openTopUp();
    }
    const option = hit('.svc-my-badge-opt');
    if (option) return pickBadge(root, option);
    if (hit('.svc-my-save-btn')) return saveBadges(root);
    const pay = hit<HTMLButtonElement>('.svc-tier-btn-pay');
    if (!pay || pay.disabled || busy) return;
    if (pay.classList.contains('svc-giftroom-btn')) return giftRoom(root, pay);
    return buy(root, pay);
  };

  const cardName = (button: HTMLElement): string =>
    button.closest('.svc-tier-card, .svc-crown-item, .svc-badge-card, .svc-id-card, .svc-highlight-card')
      ?.querySelector('.svc-tier-name, .svc-crown-name, .svc-badge-name, .svc-id-name')?.textContent || button.dataset.tier || '';

  const setBusy = (button: HTMLButtonElement, text: string | null, label: Node[]): void => {
    busy = text !== null;
    button.classList.toggle('svc-busy', busy);
    button.disabled = busy;
    if (text !== null) button.textContent = text;
    else button.replaceChildren(...label);
    if (!busy && redrawOwed) {
      redrawOwed = false;
      scheduleRefresh();
    }
  };

  /** The request id of a send: the one still unanswered for the same thing, else a new one. */
  const requestIdFor = (key: string): string => {
    const kept = unanswered.get(key);
    if (kept) return kept;
    const id = newRequestId();
    unanswered.set(key, id);
    return id;
  };

  /** A purchase's answer, however late: the receipt of this item ends it and closes the shop. */
  const purchaseAnswered = (key: string, requestId: string, tier: string, subType: string): void => {
    const stops = new DisposableStore();
    const end = (): void => {
      stops.dispose();
      if (unanswered.get(key) === requestId) unanswered.delete(key);
    };
    stops.add(deps.addSocketHandler('wallet-purchase-success', (receipt) => {
      if (String(receipt.tier) !== tier || String(receipt.subType) !== subType) return;
      end();
      if (inPopout) {
        deps.bus.emit(BUS.servicesChanged, {});
        // The receipt is shown first; the window closes once it has been seen.
        clock.setTimeout(() => deps.closeWindow(), RECEIPT_GRACE_MS);
      } else if (doc.getElementById(MODAL_ID)) {
        remove();
        roomCode = null;
      }
    }));
    // A refusal keeps the id: the server charged nothing under it, and an error that was about
    // something else must not turn a retry into a second purchase.
    purchaseStops.add(() => stops.dispose());
  };
  const purchaseStops = new DisposableStore();
  store.add(() => purchaseStops.dispose());

  const buy = async (_root: HTMLElement, button: HTMLButtonElement): Promise<void> => {
    const tier = button.dataset.tier ?? '';
    const subType = button.dataset.subType ?? '';
    const cost = Number(button.dataset.cost) || 0;
    const chosen = subType === 'id' ? 1 : months;
    const label = [...button.childNodes];
    // Busy before the question: a second click cannot open a second purchase.
    setBusy(button, 'Processing…', label);
    const yes = await confirmSpend(doc, '✨', cardName(button), button.dataset.actionLabel || 'Get', cost, chosen);
    if (!yes || !deps.connected()) {
      setBusy(button, null, label);
      return;
    }
    const key = sendKey(['purchase', subType, tier, chosen, roomCode]);
    const retry = unanswered.has(key);
    const requestId = requestIdFor(key);
    if (!retry) purchaseAnswered(key, requestId, tier, subType);
    deps.emit('wallet-buy-subscription', { tier, subType, months: chosen, roomCode, requestId });
    let stop: Disposer = () => undefined;
    const timer = clock.setTimeout(() => {
      stop();
      if (button.isConnected) setBusy(button, null, label);
      else busy = false;
    }, PURCHASE_WAIT_MS);
    stop = deps.addSocketHandler('wallet-purchase-success', () => {
      stop();
      clock.clearTimeout(timer);
      if (button.isConnected) setBusy(button, null, label);
      else busy = false;
    });
  };

  const giftRoom = async (root: HTMLElement, button: HTMLButtonElement): Promise<void> => {
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    const target = select?.value ?? '';
    if (!target || !root.querySelector('.svc-giftroom-status')) return;
    const crown = button.dataset.giftKind === 'room_crown';
    const tier = button.dataset.tier ?? '';
    const cost = Number(button.dataset.cost) || 0;
    const roomName = select?.selectedOptions[0]?.textContent ?? target;
    const label = [...button.childNodes];
    setBusy(button, 'Gifting…', label);
    const yes = await confirmSpend(doc, '🎁', `${cardName(button)} to ${roomName}`, 'Gift', cost, months);
    if (!yes) {
      setBusy(button, null, label);
      return;
    }
    // The line is written into whichever shop is drawn now: a redraw in between keeps it.
    const showLine = (className: string, text: string): void => {
      giftRoomView = { ...giftRoomView, room: target, line: { className, text } };
      const status = doc.querySelector<HTMLElement>(`#${MODAL_ID} .svc-giftroom-status`);
      if (status) {
        status.className = className;
        status.textContent = text;
      }
    };
    showLine('svc-giftroom-status svc-giftroom-status--pending', '🎁 Sending your gift…');
    const event = crown ? 'gift-room-crown' : 'gift-room-color';
    const gift = { roomCode: target, tier, crown, roomName, cost };
    const key = sendKey([event, target, tier, months]);
    const requestId = requestIdFor(key);
    const stops = new DisposableStore();
    const end = (outcome: GiftRoomOutcome): void => {
      const line = giftRoomStatus(outcome, gift);
      if (!line) return;
      stops.dispose();
      // Only silence keeps the id: pressing again retries this same gift.
      if (outcome.kind !== 'timeout' && unanswered.get(key) === requestId) unanswered.delete(key);
      setBusy(button, null, label);
      showLine(`svc-giftroom-status svc-giftroom-status--${line.ok ? 'ok' : outcome.kind === 'timeout' ? 'pending' : 'err'}`, line.text);
    };
    stops.add(deps.addSocketHandler(`${event}-sent`, (p) => end({ kind: 'sent', roomCode: p.roomCode, tier: p.tier })));
    stops.add(deps.addSocketHandler(`${event}-insufficient`, (p) => end({ kind: 'insufficient', tier: p.tier, need: p.need })));
    stops.add(deps.addSocketHandler('error-msg', (p) => {
      if (errorConcernsGift(p, event)) end({ kind: 'error', message: p });
    }));
    const timer = clock.setTimeout(() => end({ kind: 'timeout' }), GIFT_WAIT_MS);
    stops.add(() => clock.clearTimeout(timer));
    if (deps.connected()) deps.emit(event, { roomCode: target, tier, duration: months, channelCode: roomCode, requestId });
  };

  const pickBadge = (root: HTMLElement, option: HTMLElement): void => {
    const wasOn = option.classList.contains('selected');
    root.querySelectorAll('.svc-my-badge-opt').forEach((o) => o.classList.remove('selected'));
    if (!wasOn) option.classList.add('selected');
    const count = root.querySelector('.svc-my-badge-count');
    if (count) count.textContent = `Badge Display (${wasOn ? 0 : 1} / 1 showing)`;
  };
  const saveBadges = (root: HTMLElement): void => {
    if (!deps.connected()) return;
    const badges = [...root.querySelectorAll<HTMLElement>('.svc-my-badge-opt.selected')].map((o) => o.dataset.badge ?? '').filter(Boolean);
    deps.emit('set-badge-display', { badges });
    const status = root.querySelector('.svc-my-badge-status');
    if (!status) return;
    status.textContent = '✅ Saved!';
    clock.setTimeout(() => { if (status.textContent === '✅ Saved!') status.textContent = ''; }, SAVED_MS);
  };

  /** `scheduleShopRefresh`. */
  const scheduleRefresh = (): void => {
    if (!doc.getElementById(MODAL_ID)) return;
    if (refreshTimer !== null) clock.clearTimeout(refreshTimer);
    refreshTimer = clock.setTimeout(() => {
      refreshTimer = null;
      if (!doc.getElementById(MODAL_ID)) return;
      if (busy) redrawOwed = true;
      else render(roomCode, true);
    }, REFRESH_MS);
  };
  /** `refreshWalletDisplays` for the shop's own figures now; the prices it allows once redrawn. */
  const balanceChanged = (coins: number): void => {
    const root = doc.getElementById(MODAL_ID);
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
        if (!doc.getElementById(MODAL_ID)) render(state.query.room || null, false);
      };
      void first();
    }));
    store.add(deps.bus.listen(BUS.servicesRetarget, (payload) => {
      roomCode = payload.code || null;
      if (doc.getElementById(MODAL_ID)) render(roomCode, true);
      else render(roomCode, false);
    }));
  }
  store.add(() => {
    if (refreshTimer !== null) clock.clearTimeout(refreshTimer);
    remove();
  });
  return { open: (code) => render(code, false), dispose: () => store.dispose() };
}

/** How long the purchase receipt stays before the services pop-out closes. */
const RECEIPT_GRACE_MS = 2500;
