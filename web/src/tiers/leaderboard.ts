// The leaderboard: the patrons in rank order with their totals and tier, in the "leaderboard"
// window (or as an overlay elsewhere).
import { rankings, type Patron } from '../net/wallet-events';
import { element, initialOf } from '../ui/element';
import { absoluteUrl } from '../util/urls';
import { formatCoins, patronLevel, PATRON_TIERS, rankColors } from './patron';

export type { Patron };

/** The patrons of a rankings answer; anything else is none. */
export function patronsFrom(payload: unknown): Patron[] {
  return rankings(payload).patrons;
}

/** `patronPositions`: each user id's 1-based position. */
export function patronPositions(patrons: readonly Patron[]): Map<string, number> {
  const positions = new Map<string, number>();
  patrons.forEach((patron, index) => {
    const id = patron.user_id;
    if (id !== undefined && id !== null && !positions.has(String(id))) positions.set(String(id), index + 1);
  });
  return positions;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function radiusOf(shape: unknown): string {
  return shape === 'square' ? '6px' : shape === 'hexagon' ? '30%' : '50%';
}

function row(doc: Document, patron: Patron, position: number, serverUrl: string): HTMLElement {
  const colors = rankColors(position);
  const name = text(patron.display_name) || text(patron.username) || '?';
  const points = patron.rank_points !== undefined && patron.rank_points !== null ? patron.rank_points : patron.total_qn;
  const level = patronLevel(points, patron.rank_deduction);
  const src = absoluteUrl(serverUrl, patron.avatar);
  const letter = element(doc, 'span', { className: 'lb-avatar-letter', text: initialOf(name, '?'), style: { background: `linear-gradient(135deg, ${colors.color}, ${colors.end})` } });
  const frame = element(doc, 'div', { className: 'lb-avatar', style: { 'border-color': colors.color, 'border-radius': radiusOf(patron.avatar_shape) } }, [letter]);
  if (src) {
    const img = element(doc, 'img', { attrs: { src, alt: '' }, style: { 'border-radius': radiusOf(patron.avatar_shape) } });
    img.addEventListener('error', () => img.remove(), { once: true });
    frame.append(img);
  }
  const medal = position === 1 ? '🥇' : position === 2 ? '🥈' : position === 3 ? '🥉' : `#${position}`;
  const stars = Array.from({ length: 5 }, (_, i) => element(doc, 'span', { className: i < level.tier.stars ? 'lt-star lit' : 'lt-star', text: '★' }));
  return element(doc, 'div', {
    className: `lb-row lb-row--patron${position <= 3 ? ' lb-row--top3' : ''}`,
    attrs: { 'data-user-id': String(patron.user_id ?? '') },
    style: { '--lb-color': colors.color, '--lb-glow': colors.glow },
  }, [
    element(doc, 'span', { className: 'lb-rank', text: medal }),
    frame,
    element(doc, 'div', { className: 'lb-info' }, [
      element(doc, 'span', { className: 'lb-name', text: name }),
      element(doc, 'span', { className: 'lb-total', text: `${formatCoins(patron.total_qn)} total` }),
      element(doc, 'span', { className: 'lb-split', text: `${formatCoins(patron.total_spent)} spent · ${formatCoins(patron.total_received)} received` }),
    ]),
    element(doc, 'div', { className: 'lt-badge', style: { '--lt-bg': level.tier.bg, '--lt-end': level.tier.end, '--lt-glow': level.tier.glow } }, [
      element(doc, 'span', { className: 'lt-stars' }, stars),
      element(doc, 'span', { className: 'lt-name', text: level.tier.name }),
      element(doc, 'span', { className: 'lt-progress' }, [element(doc, 'span', { className: 'lt-progress-fill', style: { width: `${level.progress}%` } })]),
      element(doc, 'span', { className: 'lt-level', text: `Lv.${level.level}` }),
    ]),
  ]);
}

export interface LeaderboardView {
  doc: Document;
  serverUrl: string;
  inWindow: boolean;
  random(): number;
  close(): void;
  minimize(): void;
}

/** `renderLeaderboard`: replaces any shown board, keeping its list's scroll position. */
export function renderLeaderboard(view: LeaderboardView, patrons: readonly Patron[]): HTMLElement {
  const { doc } = view;
  const old = doc.getElementById('leaderboard-modal');
  const scroll = old?.querySelector('.lb-list')?.scrollTop ?? 0;
  old?.remove();
  const stars = Array.from({ length: 70 }, () => element(doc, 'span', {
    className: 'lb-twinkle',
    style: {
      left: `${(view.random() * 100).toFixed(2)}%`,
      top: `${(view.random() * 100).toFixed(2)}%`,
      'animation-delay': `${(view.random() * 4).toFixed(2)}s`,
      'animation-duration': `${(2 + view.random() * 3).toFixed(2)}s`,
      width: `${(1 + view.random() * 2).toFixed(1)}px`,
      height: `${(1 + view.random() * 2).toFixed(1)}px`,
    },
  }));
  const list = element(doc, 'div', { className: 'lb-list' }, patrons.length
    ? patrons.map((patron, index) => row(doc, patron, index + 1, view.serverUrl))
    : [element(doc, 'div', { className: 'lb-empty', text: 'No patrons yet — be the first! 🎁' })]);
  const minimize = element(doc, 'button', { className: 'lb-min-btn', text: '–', attrs: { type: 'button', title: 'Minimize' } });
  const close = element(doc, 'button', { className: 'lb-close-btn', text: '×', attrs: { type: 'button', title: 'Close' } });
  minimize.addEventListener('click', () => view.minimize());
  close.addEventListener('click', () => view.close());
  const overlay = element(doc, 'div', { className: `lb-overlay${view.inWindow ? ' popout-modal-frame' : ''}`, attrs: { id: 'leaderboard-modal' } }, [
    element(doc, 'div', { className: 'lb-stars' }, stars),
    element(doc, 'div', { className: 'lb-panel' }, [
      element(doc, 'header', { className: 'lb-header', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'span', { className: 'lb-trophy', text: '🏆' }),
        element(doc, 'h2', { className: 'lb-title', text: 'Leaderboard' }),
        minimize, close,
      ]),
      element(doc, 'div', { className: 'lb-legend' }, PATRON_TIERS.map((tier) => element(doc, 'span', { className: 'lb-legend-item' }, [
        element(doc, 'span', { className: 'lb-legend-dot', style: { background: `linear-gradient(135deg, ${tier.bg}, ${tier.end})` } }),
        tier.name,
      ]))),
      element(doc, 'div', { className: 'lb-column-head', text: 'Top Patrons' }),
      list,
      element(doc, 'footer', { className: 'lb-footer', text: 'Rankings update in real time · Ranks drop 1 tier after 30 days of inactivity.' }),
    ]),
  ]);
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) view.close();
  });
  doc.body.append(overlay);
  list.scrollTop = scroll;
  return overlay;
}
