// A colour or crown gifted to a room from the shop: confirmed, sent with the request id it keeps
// until any answer, and its outcome written on the tab's status line. The tab's room, list and
// last line are kept across the shop's redraws.
import { sendKey } from '../net/request-id';
import type { SocketPort } from '../net/socket-port';
import type { Clock } from '../util/clock';
import { DisposableStore } from '../util/disposable';
import { confirmSpend } from './confirm-spend';
import { cardName, type PayButtons, type UnansweredSends } from './shop-pay-button';
import { errorConcernsGift, giftRoomStatus, type GiftRoomOutcome } from './shop-rules';

const GIFT_WAIT_MS = 9000;

export interface RoomGiftDeps {
  doc: Document;
  clock: Clock;
  socket: Pick<SocketPort, 'emit' | 'on' | 'connected'>;
}

/** The shop a gift is sent from. */
export interface GiftingShop {
  months(): number;
  roomCode(): string | null;
  /** The status line of the shop drawn now, if any. */
  statusLine(): HTMLElement | null;
}

interface GiftRoomView {
  room: string;
  sub: string;
  line: { className: string; text: string } | null;
}

export class ShopRoomGifts {
  private view: GiftRoomView = { room: '', sub: 'color', line: null };

  constructor(
    private readonly deps: RoomGiftDeps,
    private readonly shop: GiftingShop,
    private readonly buttons: PayButtons,
    private readonly unanswered: UnansweredSends,
  ) {}

  /** A shop opened afresh starts on colours with no room chosen. */
  reset(): void {
    this.view = { room: '', sub: 'color', line: null };
  }

  roomChosen(room: string): void {
    this.view = { ...this.view, room, line: null };
  }

  listChosen(sub: string): void {
    this.view = { ...this.view, sub };
  }

  /** A redraw keeps the chosen room and the last gift's line. */
  restore(root: HTMLElement): void {
    const { view } = this;
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    const status = root.querySelector<HTMLElement>('.svc-giftroom-status');
    if (select && view.room && [...select.options].some((o) => o.value === view.room)) {
      select.value = view.room;
      select.dispatchEvent(new Event('change'));
    }
    root.querySelectorAll<HTMLElement>('.svc-giftroom-subtab').forEach((b) => b.classList.toggle('active', b.dataset.sub === this.view.sub));
    root.querySelectorAll<HTMLElement>('.svc-giftroom-subpanel').forEach((p) => { p.hidden = p.dataset.sub !== this.view.sub; });
    if (status && this.view.line) {
      status.className = this.view.line.className;
      status.textContent = this.view.line.text;
    }
  }

  async send(root: HTMLElement, button: HTMLButtonElement): Promise<void> {
    const { deps, shop, buttons } = this;
    const select = root.querySelector<HTMLSelectElement>('.svc-giftroom-select');
    const target = select?.value ?? '';
    if (!target || !root.querySelector('.svc-giftroom-status')) return;
    const crown = button.dataset.giftKind === 'room_crown';
    const tier = button.dataset.tier ?? '';
    const cost = Number(button.dataset.cost) || 0;
    const roomName = select?.selectedOptions[0]?.textContent ?? target;
    const label = [...button.childNodes];
    buttons.set(button, 'Gifting…', label);
    const yes = await confirmSpend(deps.doc, '🎁', `${cardName(button)} to ${roomName}`, 'Gift', cost, shop.months());
    if (!yes) {
      buttons.set(button, null, label);
      return;
    }
    // The line is written into whichever shop is drawn now: a redraw in between keeps it.
    const showLine = (className: string, text: string): void => {
      this.view = { ...this.view, room: target, line: { className, text } };
      const status = shop.statusLine();
      if (status) {
        status.className = className;
        status.textContent = text;
      }
    };
    showLine('svc-giftroom-status svc-giftroom-status--pending', '🎁 Sending your gift…');
    const months = shop.months();
    const event = crown ? 'gift-room-crown' : 'gift-room-color';
    const gift = { roomCode: target, tier, crown, roomName, cost };
    const key = sendKey([event, target, tier, months]);
    const requestId = this.unanswered.idFor(key);
    const stops = new DisposableStore();
    const end = (outcome: GiftRoomOutcome): void => {
      const line = giftRoomStatus(outcome, gift);
      if (!line) return;
      stops.dispose();
      // Only silence keeps the id: pressing again retries this same gift.
      if (outcome.kind !== 'timeout') this.unanswered.answered(key, requestId);
      buttons.set(button, null, label);
      showLine(`svc-giftroom-status svc-giftroom-status--${line.ok ? 'ok' : outcome.kind === 'timeout' ? 'pending' : 'err'}`, line.text);
    };
    stops.add(deps.socket.on(`${event}-sent`, (p) => end({ kind: 'sent', roomCode: p.roomCode, tier: p.tier })));
    stops.add(deps.socket.on(`${event}-insufficient`, (p) => end({ kind: 'insufficient', tier: p.tier, need: p.need })));
    stops.add(deps.socket.on('error-msg', (p) => {
      if (errorConcernsGift(p, event)) end({ kind: 'error', message: p });
    }));
    const timer = deps.clock.setTimeout(() => end({ kind: 'timeout' }), GIFT_WAIT_MS);
    stops.add(() => deps.clock.clearTimeout(timer));
    if (deps.socket.connected()) deps.socket.emit(event, { roomCode: target, tier, duration: months, channelCode: shop.roomCode(), requestId });
  }
}
