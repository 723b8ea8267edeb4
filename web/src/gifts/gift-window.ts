// The gift window: a tier and a duration of one gift kind for one user, its total against the
// balance, and the send. It fills the gift pop-out, or floats over the page where there is no
// shell. The server does not acknowledge a gift: it counts as sent when the balance shows the
// charge, as refused on "gift-…-insufficient"; until then the button stays busy.
import { element } from '../ui/element';
import type { ServiceCatalog } from '../tiers/catalog';
import type { Clock } from '../util/clock';
import { dialogZIndex } from '../ui/native-dialog';
import { HeldPress } from '../ui/held-press';
import { absoluteUrl } from '../util/urls';
import { inkOn } from '../util/colors';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import {
  GIFT_DURATIONS, giftDragPlace, giftFooter, giftKindOf, giftTiers, isImageRef, targetIdOf, type GiftDuration, type GiftKind, type GiftTier,
} from './gift-rules';
import { sendKey as paidSendKey } from '../net/request-id';
import { STILL_PENDING_TEXT, UNKNOWN_TEXT, type PendingPhase } from './paid-send-rules';
import type { PaidSends, SendEnd } from './paid-sends';

export interface GiftWindowTarget {
  kind: string;
  uid: string;
  name: string;
  tier: string;
  code: string;
}

export interface GiftWindowDeps {
  doc: Document;
  clock: Clock;
  serverUrl(): string;
  /** The window is the gift pop-out: the view fills it and closing hides it. */
  inPopout: boolean;
  catalog(): ServiceCatalog;
  balance(): number;
  /** The sends not yet confirmed, shared by every gift view of the window. */
  sends: PaidSends;
  send(event: GiftKind['event'], payload: { targetUserId: number; tier: string; duration: string | number; channelCode: string | null; requestId: string }): void;
  /** The pop-out's own ending (hide, else close). */
  hideWindow(): void;
}

const OVERLAY_ID = 'gift-window-overlay';
/** How long "sent" shows before the window goes. */
const SENT_SHOWN_MS = 900;

export class GiftWindow {
  private target: GiftWindowTarget | null = null;
  private chosenTier: string | null = null;
  private chosenDuration: GiftDuration = GIFT_DURATIONS[2]!;
  private sending = false;
  /** The drawn view's send controls, and the key of the gift its choice would send. */
  private view: { go: HTMLButtonElement; hint: HTMLElement; win: HTMLElement; kind: GiftKind; key: () => string | null; update(): void } | null = null;
  /** The last refusal, shown for its gift until the choice changes or it is sent again: a redraw keeps it. */
  private refusal: { key: string; text: string } | null = null;
  /** The drag of the in-page window under way; its disposer ends it. */
  private drag: Disposer | null = null;
  /** Unwires the bar of the window drawn last, and ends its drag. */
  private undrag: Disposer = () => {};
  private readonly press: HeldPress;

  constructor(private readonly deps: GiftWindowDeps) {
    deps.sends.watch((key, phase) => this.follow(key, phase));
    this.press = new HeldPress(deps.doc);
  }

  /** The send of the view's chosen gift moved on: busy, unknown, sent or refused. */
  private follow(key: string, phase: PendingPhase | SendEnd): void {
    const view = this.view;
    if (!view || !view.win.isConnected || view.key() !== key) return;
    const { go, hint, win, kind } = view;
    if (phase === 'sending' || phase === 'unknown') {
      this.sending = true;
      go.disabled = true;
      go.textContent = 'Gifting…';
      win.classList.remove('short');
      if (phase === 'unknown') hint.textContent = UNKNOWN_TEXT;
      return;
    }
    if (phase.kind === 'sent') {
      // Still busy until it closes: a redraw must not bring the button back.
      this.sending = true;
      go.disabled = true;
      go.textContent = 'Sent';
      hint.textContent = '🎉 Gift sent!';
      const target = this.target;
      this.deps.clock.setTimeout(() => {
        if (this.target === target) this.close();
      }, SENT_SHOWN_MS);
      return;
    }
    this.sending = false;
    go.disabled = false;
    go.textContent = kind.button;
    win.classList.add('short');
    hint.textContent = phase.text;
    this.refusal = { key, text: phase.text };
  }

  /** A redraw waits while the user moves the window. */
  isDragging(): boolean {
    return this.drag !== null;
  }

  /** A redraw waits for a held press to be released. */
  isPressed(): boolean {
    return this.press.isHeld;
  }

  /** A left press on the bar, not on a button, pins the window where it is and moves it with the pointer. */
  private wireDrag(bar: HTMLElement, win: HTMLElement): Disposer {
    const { doc } = this.deps;
    return listenDom(bar, 'pointerdown', (event) => {
      if (event.button !== 0 || (event.target as Element | null)?.closest('button')) return;
      event.preventDefault();
      this.endDrag();
      const rect = win.getBoundingClientRect();
      Object.assign(win.style, { position: 'fixed', margin: '0', left: `${rect.left}px`, top: `${rect.top}px` });
      win.classList.add('dragging');
      const dx = event.clientX - rect.left;
      const dy = event.clientY - rect.top;
      const view = doc.defaultView;
      const listeners = new DisposableStore();
      listeners.add(listenDom(doc, 'pointermove', (move) => {
        const place = giftDragPlace(move.clientX - dx, move.clientY - dy, rect, { width: view?.innerWidth ?? 0, height: view?.innerHeight ?? 0 });
        win.style.left = `${place.left}px`;
        win.style.top = `${place.top}px`;
      }));
      const end = (): void => this.endDrag();
      listeners.add(listenDom(doc, 'pointerup', end));
      listeners.add(listenDom(doc, 'pointercancel', end));
      listeners.add(() => win.classList.remove('dragging'));
      this.drag = () => listeners.dispose();
    });
  }

  private unwireBar(): void {
    const undrag = this.undrag;
    this.undrag = () => {};
    undrag();
  }

  private endDrag(): void {
    const stop = this.drag;
    this.drag = null;
    stop?.();
  }

  isOpen(): boolean {
    return this.target !== null && !!this.deps.doc.getElementById(OVERLAY_ID);
  }

  isSending(): boolean {
    return this.sending;
  }

  current(): GiftWindowTarget | null {
    return this.target;
  }

  /** `renderGiftWindow`; a re-render keeps the duration and a tier that is still open to choose. */
  render(target: GiftWindowTarget, keepChoice = false): void {
    const { doc } = this.deps;
    this.unwireBar();
    doc.getElementById(OVERLAY_ID)?.remove();
    if (!keepChoice || this.target?.uid !== target.uid || this.target?.kind !== target.kind) {
      this.chosenTier = null;
      this.chosenDuration = GIFT_DURATIONS[2]!;
    }
    this.target = target;
    this.sending = false;
    const kind = giftKindOf(target.kind);
    const tiers = giftTiers(this.deps.catalog(), kind, target.tier);
    const balance = this.deps.balance();

    const total = element(doc, 'span', { className: 'gift-window-total-value', text: '— QN' });
    const hint = element(doc, 'span', { className: 'gift-window-total-hint', text: kind.kind === 'badge' ? 'Pick a badge to see the price' : 'Pick a tier to see the price' });
    const go = element(doc, 'button', { className: 'gift-window-go', text: kind.button, attrs: { type: 'button', 'data-act': 'go', disabled: '' } });
    const cancel = element(doc, 'button', { className: 'gift-window-cancel', text: 'Cancel', attrs: { type: 'button', 'data-act': 'cancel' } });
    const close = element(doc, 'button', { className: 'gift-window-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
    const win = element(doc, 'div', { className: 'gift-window' });

    const tierButtons = tiers.map((tier) => this.tierButton(tier, kind));
    const durationButtons = GIFT_DURATIONS.map((d) => element(doc, 'button', {
      className: `gift-dur${d === this.chosenDuration ? ' active' : ''}`,
      attrs: { type: 'button', 'data-dur': String(d.value) },
    }, [element(doc, 'span', { text: d.label }), d.small ? element(doc, 'small', { text: d.small }) : null]));

    const update = (): void => {
      if (this.refusal !== null && this.refusal.key !== keyOf()) this.refusal = null;
      const tier = tiers.find((t) => t.id === this.chosenTier && !t.owned) ?? null;
      tierButtons.forEach((b) => b.classList.toggle('active', b.dataset.tier === tier?.id));
      durationButtons.forEach((b) => b.classList.toggle('active', b.dataset.dur === String(this.chosenDuration.value)));
      win.classList.remove('short');
      if (!tier) {
        this.chosenTier = null;
        this.sending = false;
        go.textContent = kind.button;
        total.textContent = '— QN';
        hint.textContent = kind.kind === 'badge' ? 'Pick a badge to see the price' : 'Pick a tier to see the price';
        go.disabled = true;
        win.style.removeProperty('--gift-accent');
        win.style.removeProperty('--gift-accent-ink');
        return;
      }
      win.style.setProperty('--gift-accent', tier.color);
      win.style.setProperty('--gift-accent-ink', inkOn(tier.color));
      const foot = giftFooter(tier, kind, this.chosenDuration, balance);
      const refused = this.refusal?.text ?? null;
      total.textContent = `${foot.total} QN`;
      hint.textContent = refused ?? foot.hint;
      win.classList.toggle('short', foot.short || refused !== null);
      go.disabled = foot.short;
      go.textContent = kind.button;
      this.sending = false;
      // A gift of this choice still on its way keeps the button busy, whichever view sent it.
      const key = this.view?.key();
      const phase = key ? this.deps.sends.phaseOf(key) : null;
      if (key && phase) this.follow(key, phase);
    };
    tierButtons.forEach((b) => listenDom(b, 'click', () => {
      if (b.disabled) return;
      this.chosenTier = b.dataset.tier ?? null;
      update();
    }));
    durationButtons.forEach((b) => listenDom(b, 'click', () => {
      this.chosenDuration = GIFT_DURATIONS.find((d) => String(d.value) === b.dataset.dur) ?? this.chosenDuration;
      update();
    }));

    const meta = element(doc, 'div', { className: 'gift-window-meta' });
    if (kind.kind === 'color') {
      const current = tiers.find((t) => t.id === target.tier);
      meta.append(element(doc, 'span', { className: 'gift-window-current' }, ['Current · ', current
        ? element(doc, 'span', { className: 'gift-window-chip', text: current.name, style: { color: current.color } })
        : element(doc, 'span', { text: target.tier || 'none' })]));
    }
    meta.append(element(doc, 'span', { className: 'gift-window-balance', text: `Balance · 🪙 ${balance.toLocaleString()} QN` }));

    const bar = element(doc, 'div', { className: 'gift-window-bar', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'span', { className: 'gift-window-icon', text: kind.icon }),
        element(doc, 'div', { className: 'gift-window-heading' }, [
          element(doc, 'div', { className: 'gift-window-title', text: kind.title }),
          element(doc, 'div', { className: 'gift-window-to', text: `to ${target.name || 'this user'}` }),
        ]),
        close,
      ]);
    win.append(
      bar,
      meta,
      element(doc, 'div', { className: 'gift-window-group' }, tiers.length
        ? [element(doc, 'div', { className: 'gift-window-label', text: kind.kind === 'badge' ? 'Choose a badge' : 'Choose a tier' }), element(doc, 'div', { className: 'gift-window-tiers' }, tierButtons)]
        : [element(doc, 'div', { className: 'gift-window-empty', text: 'Nothing available to gift yet.' })]),
      element(doc, 'div', { className: 'gift-window-group' }, [
        element(doc, 'div', { className: 'gift-window-label', text: 'Duration' }),
        element(doc, 'div', { className: 'gift-window-durs' }, durationButtons),
      ]),
      element(doc, 'div', { className: 'gift-window-foot' }, [
        element(doc, 'div', { className: 'gift-window-total' }, [element(doc, 'span', { text: 'Total' }), total, hint]),
        element(doc, 'div', { className: 'gift-window-actions' }, [cancel, go]),
      ]),
    );
    const overlay = element(doc, 'div', { className: 'gift-window-overlay', attrs: { id: OVERLAY_ID } }, [win]);
    if (this.deps.inPopout) overlay.classList.add('popout-modal-frame');
    doc.body.append(overlay);
    if (!this.deps.inPopout) {
      overlay.style.zIndex = String(dialogZIndex(doc, overlay));
      // In the pop-out the bar is the window's own drag region instead.
      const undrag = this.wireDrag(bar, win);
      this.undrag = () => {
        undrag();
        this.endDrag();
      };
    }

    listenDom(close, 'click', () => this.close());
    listenDom(cancel, 'click', () => this.close());
    listenDom(overlay, 'mousedown', (event) => {
      if (event.target === overlay) this.close();
    });
    this.press.watch(overlay);
    const keyOf = (): string | null => {
      const tier = tiers.find((t) => t.id === this.chosenTier && !t.owned);
      const uid = targetIdOf(target.uid);
      return tier && uid !== null ? paidSendKey([kind.event, uid, tier.id, this.chosenDuration.value]) : null;
    };
    this.view = { go, hint, win, kind, key: keyOf, update };
    listenDom(go, 'click', () => {
      const tier = tiers.find((t) => t.id === this.chosenTier && !t.owned);
      if (tier && !go.disabled) this.sendGift(kind, tier, hint);
    });
    update();
  }

  private tierButton(tier: GiftTier, kind: GiftKind): HTMLButtonElement {
    const { doc } = this.deps;
    let mark: HTMLElement;
    if (kind.kind === 'color' || kind.kind === 'highlight') {
      mark = element(doc, 'span', { className: 'gift-tier-swatch', style: { background: tier.color } });
    } else if (isImageRef(tier.icon)) {
      mark = element(doc, 'img', { className: 'gift-tier-img', attrs: { src: absoluteUrl(this.deps.serverUrl(), tier.icon) ?? '', alt: '' } });
    } else {
      mark = element(doc, 'span', { className: 'gift-tier-icon', text: tier.icon || kind.icon });
    }
    const button = element(doc, 'button', { className: `gift-tier${tier.owned ? ' owned' : ''}`, attrs: { type: 'button', 'data-tier': tier.id } }, [
      mark,
      element(doc, 'span', { className: 'gift-tier-name', text: tier.name }),
      element(doc, 'span', { className: 'gift-tier-cost', text: `${tier.cost} QN/mo` }),
      tier.owned ? element(doc, 'span', { className: 'gift-tier-owned', text: 'Owned' }) : null,
    ]);
    button.style.setProperty('--tier-color', tier.color);
    button.disabled = tier.owned;
    return button;
  }

  private sendGift(kind: GiftKind, tier: GiftTier, hint: HTMLElement): void {
    const target = this.target;
    const targetUserId = targetIdOf(target?.uid);
    if (!target || targetUserId === null) {
      hint.textContent = "Couldn't send that gift. Try again.";
      return;
    }
    const duration = this.chosenDuration.value;
    const key = paidSendKey([kind.event, targetUserId, tier.id, duration]);
    const cost = giftFooter(tier, kind, this.chosenDuration, this.deps.balance()).total;
    this.refusal = null;
    const started = this.deps.sends.start(key, cost, (requestId) => {
      this.deps.send(kind.event, { targetUserId, tier: tier.id, duration, channelCode: target.code || null, requestId });
    });
    if (!started) hint.textContent = STILL_PENDING_TEXT;
  }

  close(): void {
    this.unwireBar();
    this.target = null;
    this.view = null;
    this.sending = false;
    this.press.release();
    this.deps.doc.getElementById(OVERLAY_ID)?.remove();
    if (this.deps.inPopout) this.deps.hideWindow();
  }
}
