// The mic-gift picker: one card per mic gift for whoever holds a room's microphone, the chosen one
// sent once with an acknowledgement that may never come (the balance showing the charge confirms
// it as well), and the refusal kept in the footer.
import { element } from '../ui/element';
import { NOT_CONNECTED, NO_RESPONSE } from '../net/emit-ack';
import type { AckAnswer } from '../net/socket-events';
import type { Clock } from '../util/clock';
import { dialogZIndex } from '../ui/native-dialog';
import { DisposableStore, listenDom } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { micGiftFailure, type MicGift } from './gift-rules';
import { sendKey as paidSendKey } from '../net/request-id';
import { STILL_PENDING_TEXT, UNKNOWN_TEXT } from './paid-send-rules';
import type { PaidSends } from './paid-sends';

export interface MicGiftPickerDeps {
  doc: Document;
  clock: Clock;
  serverUrl(): string;
  gifts(): MicGift[];
  balance(): number;
  sends: PaidSends;
  send(payload: { code: string; giftId: string; targetUserId: number; requestId: string }): Promise<AckAnswer>;
}

const OVERLAY_ID = 'mic-gift-overlay';
const CLOSE_AFTER_SENT_MS = 650;
const FADE_MS = 200;

export class MicGiftPicker {
  private open: { overlay: HTMLElement; store: DisposableStore; balanceChanged(): void } | null = null;

  constructor(private readonly deps: MicGiftPickerDeps) {}

  /** `openMicGiftPicker`; `name` is the holder's shown name when known. */
  show(code: string, targetUserId: number, name: string | null): void {
    const { doc } = this.deps;
    this.remove();
    const balance = this.deps.balance();
    const store = new DisposableStore();
    let chosen: MicGift | null = null;
    const footText = element(doc, 'div', { className: 'mic-gift-foot-text', text: 'Select a gift to send' });
    const send = element(doc, 'button', { className: 'mic-gift-send', text: 'Send', attrs: { type: 'button', disabled: '' } });
    const close = element(doc, 'button', { className: 'mic-gift-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
    const keyOf = (gift: MicGift): string => paidSendKey(['mic-gift-send', code, gift.id, targetUserId]);
    const balanceText = element(doc, 'span', { className: 'mic-gift-balance', text: `🪙 ${balance.toLocaleString()} QN`, attrs: { title: 'Your balance' } });
    /** Shows the send of the chosen gift as it stands: idle, on its way, or not known yet. */
    const showPhase = (): void => {
      const phase = chosen ? this.deps.sends.phaseOf(keyOf(chosen)) : null;
      if (!chosen) return;
      if (phase) {
        send.disabled = true;
        send.textContent = 'Sending…';
        if (phase === 'unknown') footText.textContent = UNKNOWN_TEXT;
        return;
      }
      send.disabled = false;
      send.textContent = 'Send';
    };
    const cards = this.deps.gifts().map((gift) => {
      const art = gift.iconUrl
        ? element(doc, 'img', { className: 'mic-gift-card-img', attrs: { src: absoluteUrl(this.deps.serverUrl(), gift.iconUrl) ?? '', alt: '' } })
        : element(doc, 'span', { className: 'mic-gift-card-emoji', text: gift.emoji || '🎁' });
      const card = element(doc, 'button', { className: 'mic-gift-card', attrs: { type: 'button', 'data-gift-id': gift.id } }, [
        art,
        element(doc, 'span', { className: 'mic-gift-card-name', text: gift.name }),
        element(doc, 'span', { className: 'mic-gift-card-cost', text: `${gift.cost} QN` }),
      ]);
      card.disabled = gift.cost > balance;
      store.add(listenDom(card, 'click', () => {
        if (card.disabled) return;
        chosen = gift;
        grid.querySelectorAll('.mic-gift-card').forEach((c) => c.classList.toggle('selected', c === card));
        footText.textContent = this.deps.sends.phaseOf(keyOf(gift)) ? STILL_PENDING_TEXT : `Send ${gift.name} for ${gift.cost} QN?`;
        showPhase();
      }));
      return card;
    });
    const grid = element(doc, 'div', { className: 'mic-gift-grid' }, cards);
    const panel = element(doc, 'div', { className: 'mic-gift-panel', attrs: { role: 'dialog', 'aria-label': 'Send a Gift' } }, [
      element(doc, 'div', { className: 'mic-gift-head' }, [
        element(doc, 'span', { className: 'mic-gift-head-icon', text: '🎁' }),
        element(doc, 'div', { className: 'mic-gift-head-text' }, [
          element(doc, 'div', { className: 'mic-gift-title', text: 'Send a Gift' }),
          element(doc, 'div', { className: 'mic-gift-to', text: `to ${name || `User #${targetUserId}`}` }),
        ]),
        balanceText,
        close,
      ]),
      grid,
      element(doc, 'div', { className: 'mic-gift-foot' }, [footText, send]),
    ]);
    const overlay = element(doc, 'div', { className: 'mic-gift-overlay', attrs: { id: OVERLAY_ID } }, [panel]);
    doc.body.append(overlay);
    overlay.style.zIndex = String(dialogZIndex(doc, overlay));
    // The balance shown is the server's: every balance event redraws it and the cards it allows.
    const balanceChanged = (): void => {
      const now = this.deps.balance();
      balanceText.textContent = `🪙 ${now.toLocaleString()} QN`;
      cards.forEach((card, i) => { card.disabled = (this.deps.gifts()[i]?.cost ?? 0) > now; });
    };
    this.open = { overlay, store, balanceChanged };

    store.add(listenDom(close, 'click', () => this.close()));
    store.add(listenDom(overlay, 'click', (event) => {
      if (event.target === overlay) this.close();
    }));
    store.add(listenDom(doc, 'keydown', (event) => {
      if (event.key === 'Escape') this.close();
    }));
    store.add(this.deps.sends.watch((key, phase) => {
      const gift = chosen;
      if (!gift || key !== keyOf(gift) || this.open?.overlay !== overlay) return;
      if (phase === 'sending' || phase === 'unknown') return showPhase();
      if (phase.kind === 'sent') {
        footText.textContent = `🎉 Sent ${gift.name}!`;
        send.textContent = 'Send';
        grid.classList.add('flash');
        this.deps.clock.setTimeout(() => {
          if (this.open?.overlay === overlay) this.close();
        }, CLOSE_AFTER_SENT_MS);
        return;
      }
      showPhase();
      footText.textContent = phase.text;
    }));
    store.add(listenDom(send, 'click', () => {
      const gift = chosen;
      if (!gift || send.disabled) return;
      const key = keyOf(gift);
      const started = this.deps.sends.start(key, gift.cost, (requestId) => {
        void this.deps.send({ code, giftId: gift.id, targetUserId, requestId }).then((answer) => {
          if (answer.ok === true) return this.deps.sends.end(key, { kind: 'sent' });
          // No answer yet is not a refusal: the balance or a later answer still settles it.
          if (answer.error === NO_RESPONSE) return;
          const text = answer.error === NOT_CONNECTED ? `Couldn't send that gift: ${NOT_CONNECTED}` : micGiftFailure(answer);
          this.deps.sends.end(key, { kind: 'refused', text });
        });
      });
      if (!started) footText.textContent = STILL_PENDING_TEXT;
    }));
  }

  /** A new balance from the server. */
  balanceChanged(): void {
    this.open?.balanceChanged();
  }

  /** Fades out, then goes. */
  close(): void {
    const open = this.open;
    if (!open) return;
    this.open = null;
    open.store.dispose();
    open.overlay.classList.add('closing');
    this.deps.clock.setTimeout(() => open.overlay.remove(), FADE_MS);
  }

  private remove(): void {
    const open = this.open;
    this.open = null;
    open?.store.dispose();
    open?.overlay.remove();
    this.deps.doc.getElementById(OVERLAY_ID)?.remove();
  }
}
