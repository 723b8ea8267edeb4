// What the window shows of its connection: the home dot, and the texts of the room windows'
// banners, which the rooms draw.
import type { BannerState } from './connection-state';

type DotState = 'online' | 'offline' | null;
export type BannerKind = 'lost' | 'reconnecting' | 'restored';

export const BANNER_TEXT: Record<BannerKind, string> = {
  lost: 'Connection lost — attempting to reconnect…',
  reconnecting: 'Reconnecting…',
  restored: 'Back online — connection restored',
};

export interface ConnectionView {
  setDot(state: DotState, title: string): void;
}

export function bannerStateAfter(kind: BannerKind): BannerState {
  return kind === 'lost' || kind === 'reconnecting' ? kind : null;
}

/** The "Reconnecting…" text of the n-th attempt. */
export function reconnectingText(attempt: unknown): string {
  const n = Number(attempt);
  return Number.isFinite(n) && n >= 2 ? `Reconnecting (attempt ${n})…` : BANNER_TEXT.reconnecting;
}

export function createConnectionView(doc: Document): ConnectionView {
  return {
    setDot(state, title) {
      const dot = doc.getElementById('home-conn-dot');
      if (dot) dot.className = state ? `server-status-dot ${state}` : 'server-status-dot';
      const holder = doc.getElementById('home-conn');
      if (holder) holder.title = title;
    },
  };
}
