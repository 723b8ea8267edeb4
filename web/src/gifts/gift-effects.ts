// What a gift looks like when it lands: the mic-gift effect over a room's window (glow, ring,
// confetti, the art and sparkles) and the "Gift Received!" popup. Names, labels and room names
// are text; every colour is a checked one.
import { element } from '../ui/element';
import type { Clock } from '../util/clock';
import { safeColor } from '../util/colors';
import { absoluteUrl } from '../util/urls';
import { listenDom } from '../util/disposable';
import { confettiPiece, fxScale, fxSeconds, isImageRef, receivedParts, type ReceivedGift } from './gift-rules';

export interface EffectsDeps {
  doc: Document;
  clock: Clock;
  serverUrl(): string;
  random(): number;
}

const DEDUPE_MS = 1500;
const FX_OUT_MS = 500;
const CONFETTI = 28;
const POPUP_CONFETTI = 14;
const POPUP_SHOW_MS = 3000;
const POPUP_OPEN_MS = 200;
const POPUP_DISMISS_MS = 320;

export interface FxPayload {
  channelCode?: unknown;
  giftId?: unknown;
  name?: unknown;
  emoji?: unknown;
  iconUrl?: unknown;
  fxAnimate?: unknown;
  fxConfetti?: unknown;
  fxSize?: unknown;
  fxDuration?: unknown;
}

export class GiftEffects {
  private lastPlay: { key: string; at: number } | null = null;

  constructor(private readonly deps: EffectsDeps) {}

  private art(source: { iconUrl?: unknown; emoji?: unknown }, className: string, localIcon?: string): HTMLElement {
    const { doc } = this.deps;
    const icon = source.iconUrl;
    if (localIcon) return element(doc, 'img', { className, attrs: { src: localIcon, alt: '' } });
    if (isImageRef(icon)) return element(doc, 'img', { className, attrs: { src: absoluteUrl(this.deps.serverUrl(), icon) ?? '', alt: '' } });
    return element(doc, 'span', { className, text: typeof source.emoji === 'string' && source.emoji ? source.emoji : '🎁' });
  }

  /**
   * `playMicGiftFx` over a shown host; the same room and gift within 1.5 s plays once. A preview
   * may show a file not uploaded yet, as the page's own object URL.
   */
  playMicGiftFx(payload: FxPayload, host: HTMLElement | null, localIcon?: string): boolean {
    const { doc, clock } = this.deps;
    const code = typeof payload.channelCode === 'string' ? payload.channelCode : '';
    if (!code || !host) return false;
    const key = `${code}|${String(payload.giftId ?? payload.emoji ?? '')}`;
    const now = clock.now();
    if (this.lastPlay && this.lastPlay.key === key && now - this.lastPlay.at < DEDUPE_MS) return false;
    this.lastPlay = { key, at: now };
    const fx = element(doc, 'div', { className: 'mic-gift-fx', attrs: { 'aria-hidden': 'true' } });
    if (payload.fxAnimate === false) fx.classList.add('mic-gift-fx-steady');
    fx.style.setProperty('--mgfx-scale', String(fxScale(payload.fxSize)));
    fx.append(element(doc, 'div', { className: 'mic-gift-fx-glow' }), element(doc, 'div', { className: 'mic-gift-fx-ring' }));
    if (payload.fxConfetti !== false) fx.append(this.confetti(CONFETTI, 'mic-gift-fx-confetti'));
    fx.append(this.art(payload, 'mic-gift-fx-art', localIcon));
    for (let i = 0; i < 4; i++) fx.append(element(doc, 'span', { className: `mic-gift-fx-sparkle s${i}`, text: '✦' }));
    host.append(fx);
    clock.setTimeout(() => {
      fx.classList.add('out');
      clock.setTimeout(() => fx.remove(), FX_OUT_MS);
    }, fxSeconds(payload.fxDuration) * 1000);
    return true;
  }

  private confetti(count: number, className: string): HTMLElement {
    const { doc } = this.deps;
    const box = element(doc, 'div', { className });
    for (let i = 0; i < count; i++) {
      const r = Array.from({ length: 6 }, () => this.deps.random());
      const p = confettiPiece(i, r);
      box.append(element(doc, 'span', {
        className: `${className}-piece${p.round ? ' round' : ''}`,
        style: {
          '--x': `${p.x}px`, '--y': `${p.y + 120}px`, '--mx': `${p.midX}px`, '--my': `${p.midY}px`,
          '--r': `${p.rotate}deg`, '--mr': `${Math.round(p.rotate * 0.4)}deg`,
          background: p.color, width: `${p.width}px`, height: `${p.height}px`, 'animation-delay': `${p.delay}s`,
        },
      }));
    }
    return box;
  }

  /**
   * `showGiftPopup`: inside the room window when given, else in the page's container. In a room
   * window the popups stand over its top in a container of their own, so the window's own
   * layout does not move while they show.
   */
  showGiftPopup(mark: HTMLElement | null, gift: ReceivedGift, label: string, host: HTMLElement | null): HTMLElement {
    const { doc, clock } = this.deps;
    let container = host ? host.querySelector<HTMLElement>(':scope > .gift-popup-container') : doc.getElementById('gift-popup-container');
    if (!container) {
      container = host
        ? element(doc, 'div', { className: 'gift-popup-container gift-popup-container--room' })
        : element(doc, 'div', { className: 'gift-popup-container', attrs: { id: 'gift-popup-container' } });
      (host ?? doc.body).append(container);
    }
    const text = element(doc, 'div', { className: 'gift-popup-text' }, receivedParts(label, gift).map((part) => (part.bold ? element(doc, 'b', { text: part.text }) : part.text)));
    const dismiss = element(doc, 'button', { className: 'gift-popup-dismiss', text: '×', attrs: { type: 'button', 'aria-label': 'Dismiss', title: 'Dismiss' } });
    const bar = element(doc, 'div', { className: 'gift-popup-progress' });
    const popup = element(doc, 'div', { className: 'gift-popup', attrs: { role: 'status' } }, [
      element(doc, 'div', { className: 'gift-popup-ring' }),
      this.confetti(POPUP_CONFETTI, 'gift-popup-confetti'),
      element(doc, 'div', { className: 'gift-popup-mark' }, [mark]),
      element(doc, 'div', { className: 'gift-popup-body' }, [element(doc, 'div', { className: 'gift-popup-title', text: '🎁 Gift Received!' }), text]),
      dismiss,
      bar,
    ]);
    container.append(popup);
    bar.style.setProperty('animation-duration', `${POPUP_SHOW_MS}ms`);
    const win = doc.defaultView;
    const showNow = (): void => popup.classList.add('show');
    if (win?.requestAnimationFrame) win.requestAnimationFrame(showNow);
    else showNow();
    clock.setTimeout(() => popup.classList.add('open'), POPUP_OPEN_MS);
    let gone = false;
    const close = (): void => {
      if (gone) return;
      gone = true;
      popup.classList.add('dismissing');
      clock.setTimeout(() => popup.remove(), POPUP_DISMISS_MS);
    };
    listenDom(dismiss, 'click', close);
    clock.setTimeout(close, POPUP_SHOW_MS);
    return popup;
  }

  /** The received gift's mark: a swatch, the badge's emoji or image, or the crown drawn by the catalogue. */
  swatch(color: string): HTMLElement {
    return element(this.deps.doc, 'span', { className: 'gift-popup-swatch', style: { background: safeColor(color) ?? '#faa61a' } });
  }

  badgeMark(emoji: unknown): HTMLElement {
    return this.art({ iconUrl: isImageRef(emoji) ? emoji : null, emoji: typeof emoji === 'string' && emoji ? emoji : '🏅' }, 'gift-popup-badge');
  }
}
