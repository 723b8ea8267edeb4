// The connection banner of every room window: lost, reconnecting, or restored for a moment. The
// realtime client says which; the rooms draw it in their own windows.
import type { BannerKind } from '../net/connection-ui';
import type { Clock, TimerHandle } from '../util/clock';
import { partsOfEveryRoom } from './room-mounts';

const BANNER_ICON: Record<BannerKind, string> = {
  lost: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M2 8.5a15 15 0 0 1 20 0M5 12a10 10 0 0 1 14 0M8.5 15.5a5 5 0 0 1 7 0"/><circle cx="12" cy="19" r="1"/><path d="M3 3l18 18"/></svg>',
  reconnecting: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M21 12a9 9 0 0 1-15.5 6.2M3 12A9 9 0 0 1 18.5 5.8"/><path d="M18 2v4h-4M6 22v-4h4"/></svg>',
  restored: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M4 12l5 5L20 6"/></svg>',
};

const RESTORED_VISIBLE_MS = 3200;
const HIDE_FADE_MS = 200;

export class RoomBanners {
  private readonly pendingHide = new Map<HTMLElement, TimerHandle>();

  constructor(private readonly doc: Document, private readonly clock: Clock) {}

  /** Sets every room window's banner; a restored one hides itself after a moment. */
  show(kind: BannerKind, text: string): void {
    for (const banner of partsOfEveryRoom(this.doc, 'connBanner')) this.set(banner, kind, text);
  }

  private set(banner: HTMLElement, kind: BannerKind, text: string): void {
    this.cancelHide(banner);
    banner.className = `room-float-conn-banner room-float-conn-banner--${kind}`;
    banner.style.display = 'flex';
    const icon = banner.querySelector('.room-float-conn-banner-icon');
    if (icon) icon.innerHTML = BANNER_ICON[kind];
    const line = banner.querySelector('.room-float-conn-banner-text');
    if (line) line.textContent = text;
    if (kind === 'restored') this.pendingHide.set(banner, this.clock.setTimeout(() => this.hide(banner), RESTORED_VISIBLE_MS));
  }

  private cancelHide(banner: HTMLElement): void {
    const handle = this.pendingHide.get(banner);
    if (handle !== undefined) this.clock.clearTimeout(handle);
    this.pendingHide.delete(banner);
  }

  private hide(banner: HTMLElement): void {
    banner.classList.add('room-float-conn-banner--hiding');
    this.pendingHide.set(banner, this.clock.setTimeout(() => {
      this.pendingHide.delete(banner);
      banner.style.display = 'none';
    }, HIDE_FADE_MS));
  }
}
