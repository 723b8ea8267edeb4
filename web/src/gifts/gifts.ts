// Gifts in every window: the gift window (in its pop-out, or in the page without a shell), the
// mic-gift picker and its effect over a room, and what a received gift shows. Other features open
// a gift through `openGift`.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { micGiftOf } from '../messages/routing';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { SocketCatchUp, SocketPort } from '../net/socket-port';
import type { PopoutManager } from '../popout/popouts';
import { roomWindow } from '../rooms/setup';
import { giftTitle } from '../popout/kinds';
import { BUS, type GiftTarget, type WindowBus } from '../shell/bus';
import type { ServiceCatalog } from '../tiers/catalog';
import type { NoticeKind } from '../ui/notices';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { BalanceRecord } from '../wallet/wallet';
import { GiftEffects, type FxPayload } from './gift-effects';

export type { FxPayload } from './gift-effects';
import {
  builtInMicGifts, giftSeenKey, isReceivedKind, micGiftsFrom, receivedColor, receivedLabel, receivedNotice,
  type MicGift, type ReceivedGift, type ReceivedKind,
} from './gift-rules';
import { GiftWindow, type GiftWindowTarget } from './gift-window';
import { MicGiftPicker } from './mic-gift-picker';
import { PaidSends } from './paid-sends';

export interface GiftsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  /** The wallet's balance: what a gift costs is checked against it, and its drop confirms a send. */
  balance: Pick<BalanceRecord, 'totalCoins' | 'subscribe'>;
  bus: Pick<WindowBus, 'listen'>;
  local: Storage | null;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  socket: SocketPort & Pick<SocketCatchUp, 'onConnect'>;
  notice(message: string, kind: NoticeKind): void;
  popouts: Pick<PopoutManager, 'openGiftWindow' | 'prewarmGiftWindow'>;
  catalog(): ServiceCatalog;
  loadCatalog(): Promise<void>;
  crownBadge(tier: unknown): HTMLElement | null;
  setWindowTitle(title: string): void;
  hideWindow(): void;
  random(): number;
}

/** Whom a gift from another feature's menu is for. */
export interface GiftRequest {
  kind: 'color' | 'badge' | 'crown' | 'highlight';
  userId: unknown;
  name?: string | null;
  /** The receiver's current user tier (colour gifts lock it and those below). */
  tier?: string | null;
  /** The room the gift is made from, if any. */
  code?: string | null;
}

export interface Gifts {
  openGift(request: GiftRequest): void;
  /** The gift manager's preview: the effect over the given element, a chosen file shown from its object URL. */
  previewMicGift(payload: FxPayload, host: HTMLElement, localIcon?: string): void;
  /** Makes the hidden gift window ahead of a first gift. */
  prewarm(): void;
  dispose: Disposer;
}

const REFRESH_MS = 60;
const SEEN_FOR_MS = 8000;
/** A mic gift's acknowledgement is waited for this long; the balance confirms it as well. */
const MIC_ACK_WAIT_MS = 120_000;

type ReceivedEvent = 'gift-color-received' | 'gift-badge-received' | 'gift-crown-received' | 'gift-highlight-received'
  | 'gift-room-color-received' | 'gift-room-crown-received';
const RECEIVED_EVENTS: ReadonlyArray<[ReceivedEvent, ReceivedKind]> = [
  ['gift-color-received', 'color'], ['gift-badge-received', 'badge'], ['gift-crown-received', 'crown'],
  ['gift-highlight-received', 'highlight'], ['gift-room-color-received', 'room_color'], ['gift-room-crown-received', 'room_crown'],
];
const REFUSALS = ['gift-color-insufficient', 'gift-badge-insufficient', 'gift-crown-insufficient', 'gift-highlight-insufficient'] as const;


export function setUpGifts(deps: GiftsDeps): Gifts {
  const { doc, clock, state } = deps;
  const store = new DisposableStore();
  const inGiftWindow = state.isToolWindow && state.windowKind === 'gift';
  let handedBalance = 0;
  let micGifts: MicGift[] = builtInMicGifts();
  let refreshTimer: TimerHandle | null = null;

  const balance = (): number => {
    const own = deps.balance.totalCoins;
    return inGiftWindow && own === 0 ? handedBalance : own;
  };
  /** A room's window in this page, when it is shown and not minimized. */
  const shownRoom = (code: unknown): HTMLElement | null => {
    if (typeof code !== 'string' || code === '') return null;
    const host = roomWindow(doc, code).root();
    if (!host || host.style.display === 'none' || host.hidden || state.account.rooms.get(code)?.minimized === true) return null;
    return host;
  };

  const sends = new PaidSends({ clock, balance });
  store.add(() => sends.dispose());
  const window = new GiftWindow({
    doc,
    clock,
    serverUrl: () => state.serverUrl,
    inPopout: inGiftWindow,
    catalog: deps.catalog,
    balance,
    sends,
    send: (event, payload) => deps.socket.emit(event, payload),
    hideWindow: deps.hideWindow,
  });
  const effects = new GiftEffects({ doc, clock, serverUrl: () => state.serverUrl, random: deps.random });
  const picker = new MicGiftPicker({
    doc,
    clock,
    serverUrl: () => state.serverUrl,
    gifts: () => micGifts,
    balance,
    sends,
    send: (payload) => deps.socket.request('mic-gift-send', payload, { timeoutMs: MIC_ACK_WAIT_MS }),
  });

  const render = async (target: GiftWindowTarget, keepChoice = false): Promise<void> => {
    if (deps.catalog().user.length === 0) await deps.loadCatalog();
    window.render(target, keepChoice);
  };
  const fromHandOver = (target: GiftTarget): GiftWindowTarget => ({
    kind: target.kind || 'color', uid: target.uid ?? '', name: target.name || 'this user', tier: target.tier ?? '', code: target.code ?? '',
  });

  /** `refreshGiftWindow`: 60 ms after the last call, keeping the choice. */
  const refresh = (): void => {
    if (refreshTimer !== null) clock.clearTimeout(refreshTimer);
    refreshTimer = clock.setTimeout(() => {
      refreshTimer = null;
      const target = window.current();
      if (!target || !window.isOpen() || window.isSending() || window.isDragging()) return;
      // A press held on the window would lose its click to the redraw: it comes after the release.
      if (window.isPressed()) refresh();
      else window.render(target, true);
    }, REFRESH_MS);
  };

  const loadMicGifts = async (): Promise<void> => {
    const result = await deps.api('GET', '/api/gifts');
    const list = result.ok ? micGiftsFrom(result.data) : null;
    if (list) micGifts = list;
  };

  const mark = (kind: ReceivedKind, gift: ReceivedGift): HTMLElement | null => {
    switch (kind) {
      case 'badge': return effects.badgeMark(gift.emoji);
      case 'crown':
      case 'room_crown': return deps.crownBadge(gift.tier) ?? effects.badgeMark('👑');
      default: return effects.swatch(receivedColor(gift.color));
    }
  };
  /** `showGiftReceived`. */
  const showReceived = (kind: ReceivedKind, gift: ReceivedGift): void => {
    if (gift.fromDm === true) return;
    let host: HTMLElement | null = null;
    if (gift.channelCode !== undefined) {
      host = shownRoom(gift.channelCode);
      if (!host) return;
    }
    const key = giftSeenKey(kind, gift);
    if (deps.local?.getItem(key)) return;
    try {
      deps.local?.setItem(key, String(clock.now()));
    } catch {
      // Storage full or denied: the popup still shows here.
    }
    clock.setTimeout(() => deps.local?.removeItem(key), SEEN_FOR_MS);
    effects.showGiftPopup(mark(kind, gift), gift, receivedLabel(deps.catalog(), kind, gift.tier), host);
  };

  const on = deps.socket.on;
  for (const [event, kind] of RECEIVED_EVENTS) {
    store.add(on(event, (gift) => {
      const text = receivedNotice(event, gift);
      if (text) deps.notice(text, 'success');
      if (isReceivedKind(kind)) showReceived(kind, gift);
    }));
  }
  for (const event of REFUSALS) {
    store.add(on(event, ({ need = 0, have = 0 }) => {
      deps.notice(`Insufficient QN — need ${need}, have ${have}.`, 'error');
      // The refusal names no send: it ends the oldest pending gift of its kind.
      const sentAs = `${event.replace(/^gift-/, 'gift-user-').replace(/-insufficient$/, '')}|`;
      sends.refuseFirst((key) => key.startsWith(sentAs), `Not enough QN — need ${need} QN`);
    }));
  }
  store.add(on('mic-gift-fx', (fx) => effects.playMicGiftFx(fx, shownRoom(fx.channelCode))));
  // The room's own line of a mic gift plays it too; within 1.5 s of the broadcast it plays once.
  store.add(on('new-message', ({ channelCode: code, message }) => {
    const fx = micGiftOf(code, message);
    if (fx) effects.playMicGiftFx({ ...fx, channelCode: code }, shownRoom(code));
  }));
  store.add(on('gifts-updated', () => void loadMicGifts()));
  // Every new balance: the shown figures follow, and the sends it shows charged are done (an
  // empty wallet at sign-out charged nothing).
  store.add(deps.balance.subscribe((change) => {
    if (change.cause === 'server') sends.balanceChanged();
    picker.balanceChanged();
    refresh();
  }));
  store.add(deps.socket.onConnect((first) => {
    if (!first) sends.resend();
  }));
  store.add(deps.events.on('catalogChanged', refresh));
  if (!state.isToolWindow) store.add(deps.socket.onConnect(() => void loadMicGifts()));

  store.add(deps.events.on('openGiftInPage', (target) => void render(fromHandOver(target))));
  store.add(deps.events.on('openMicGift', ({ code, userId, name }) => {
    const id = Number(userId);
    if (Number.isSafeInteger(id) && id > 0) picker.show(code, id, name);
  }));

  if (inGiftWindow) {
    let started = false;
    store.add(deps.events.on('toolWindowShown', (kind) => {
      if (kind !== 'gift' || started) return;
      started = true;
      const q = state.query;
      deps.setWindowTitle(giftTitle(q.giftKind));
      handedBalance = Math.trunc(Number(q.bal)) || 0;
      void render({ kind: q.giftKind || 'color', uid: q.targetUserId ?? '', name: q.name || 'this user', tier: q.tier, code: q.room }).then(() => {
        state.giftRendered = true;
      });
    }));
    store.add(deps.bus.listen(BUS.giftRetarget, (target) => {
      if (target.kind) deps.setWindowTitle(giftTitle(target.kind));
      const bal = Math.trunc(Number(target.bal));
      handedBalance = Number.isFinite(bal) ? bal : handedBalance;
      void render(fromHandOver(target));
    }));
  }

  store.add(() => {
    if (refreshTimer !== null) clock.clearTimeout(refreshTimer);
  });
  return {
    openGift: (request) => void deps.popouts.openGiftWindow(request.kind, request.userId, request.name ?? null, request.tier ?? null, request.code ?? null),
    prewarm: () => void deps.popouts.prewarmGiftWindow(true),
    previewMicGift: (payload, host, localIcon) => void effects.playMicGiftFx(payload, host, localIcon),
    dispose: () => store.dispose(),
  };
}
