// What the window shows of its connection: the home dot and the banner of every room window.
import type { BannerState } from './connection-state';
import type { Clock, TimerHandle } from '../util/clock';

type DotState = 'online' | 'offline' | null;
export type BannerKind = 'lost' | 'reconnecting' | 'restored';

export const BANNER_TEXT: Record<BannerKind, string> = {
  lost: 'Connection lost — attempting to reconnect…',
  reconnecting: 'Reconnecting…',
  restored: 'Back online — connection restored',
};

const BANNER_ICON: Record<BannerKind, string> = {
  lost: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M2 8.5a15 15 0 0 1 20 0M5 12a10 10 0 0 1 14 0M8.5 15.5a5 5 0 0 1 7 0"/><circle cx="12" cy="19" r="1"/><path d="M3 3l18 18"/></svg>',
  reconnecting: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M21 12a9 9 0 0 1-15.5 6.2M3 12A9 9 0 0 1 18.5 5.8"/><path d="M18 2v4h-4M6 22v-4h4"/></svg>',
  restored: '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M4 12l5 5L20 6"/></svg>',
};

const BANNER_PREFIX = 'room-float-conn-banner-';
const RESTORED_VISIBLE_MS = 3200;
const HIDE_FADE_MS = 200;

export interface ConnectionView {
  setDot(state: DotState, title: string): void;
  /** Sets every room window's banner; returns the state to remember for rooms opened later. */
  setBanners(kind: BannerKind, text?: string): BannerState;
}

export function bannerStateAfter(kind: BannerKind): BannerState {
  return kind === 'lost' || kind === 'reconnecting' ? kind : null;
}

/** The "Reconnecting…" text of the n-th attempt. */
export function reconnectingText(attempt: unknown): string {
  const n = Number(attempt);
  return Number.isFinite(n) && n >= 2 ? `Reconnecting (attempt ${n})…` : BANNER_TEXT.reconnecting;
}

export function createConnectionView(doc: Document, clock: Clock): ConnectionView {
  const pendingHide = new Map<HTMLElement, TimerHandle>();

  const cancelHide = (banner: HTMLElement): void => {
    const handle = pendingHide.get(banner);
    if (handle !== undefined) clock.clearTimeout(handle);
    pendingHide.delete(banner);
  };

  const hideBanner = (banner: HTMLElement): void => {
    banner.classList.add('room-float-conn-banner--hiding');
    pendingHide.set(banner, clock.setTimeout(() => {
      pendingHide.delete(banner);
      banner.style.display = 'none';
    }, HIDE_FADE_MS));
  };

  const setBanner = (banner: HTMLElement, kind: BannerKind, text?: string): void => {
    cancelHide(banner);
    banner.className = `room-float-conn-banner room-float-conn-banner--${kind}`;
    banner.style.display = 'flex';
    const icon = banner.querySelector('.room-float-conn-banner-icon');
    if (icon) icon.innerHTML = BANNER_ICON[kind];
    const line = banner.querySelector('.room-float-conn-banner-text');
    if (line) line.textContent = text ?? BANNER_TEXT[kind];
    if (kind === 'restored') pendingHide.set(banner, clock.setTimeout(() => hideBanner(banner), RESTORED_VISIBLE_MS));
  };

  return {
    setDot(state, title) {
      const dot = doc.getElementById('home-conn-dot');
      if (dot) dot.className = state ? `server-status-dot ${state}` : 'server-status-dot';
      const holder = doc.getElementById('home-conn');
      if (holder) holder.title = title;
    },
    setBanners(kind, text) {
      doc.querySelectorAll<HTMLElement>(`.room-float-conn-banner[id^="${BANNER_PREFIX}"]`).forEach((banner) => setBanner(banner, kind, text));
      return bannerStateAfter(kind);
    },
  };
}
