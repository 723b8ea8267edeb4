// Crowns of the service catalogue. The catalogue lists them from the lowest to the highest
// priority, so a later crown ranks its holder's rooms and names first.
import { element } from '../ui/element';
import { safeColor } from '../util/colors';
import { absoluteUrl } from '../util/urls';

export interface CrownTier {
  id?: unknown;
  name?: unknown;
  color?: unknown;
  badge?: unknown;
  description?: unknown;
  active?: unknown;
}

const DEFAULT_GLOW = '#FFD700';
const CROWN_EMOJI = '👑';

function hasId(id: unknown): boolean {
  return id !== null && id !== undefined && id !== '';
}

/** A crown counts as active unless it is explicitly switched off. */
export function activeCrowns(crowns: readonly CrownTier[]): CrownTier[] {
  return crowns.filter((crown) => !!crown && crown.active !== false);
}

/** The catalogue's crown with that id, or null. */
export function findCrown(crowns: readonly CrownTier[], id: unknown): CrownTier | null {
  if (!hasId(id)) return null;
  return crowns.find((crown) => hasId(crown?.id) && String(crown.id) === String(id)) ?? null;
}

/** Ascending order puts the last active crown first and everything without one last. */
export function crownSortKey(active: readonly CrownTier[], id: unknown): number {
  const n = active.length;
  if (!hasId(id)) return n + 1;
  const index = active.findIndex((crown) => hasId(crown?.id) && String(crown.id) === String(id));
  return index < 0 ? n + 1 : n - index;
}

export function crownName(crowns: readonly CrownTier[], id: unknown): string | null {
  if (!hasId(id)) return null;
  const name = findCrown(crowns, id)?.name;
  if (typeof name === 'string' && name !== '') return name;
  const text = String(id);
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function isImageBadge(badge: string): boolean {
  return badge.startsWith('/') || badge.startsWith('http://') || badge.startsWith('https://');
}

/** The crown drawn in a colour: the tier's image, else its emoji or text, else a crown. */
export function crownBadge(doc: Document, crown: CrownTier, serverUrl: string, className = 'crown-badge-img', color?: string | null): HTMLElement {
  const glow = safeColor(color) ?? safeColor(crown.color) ?? DEFAULT_GLOW;
  const badge = typeof crown.badge === 'string' ? crown.badge : '';
  if (badge && isImageBadge(badge)) {
    return element(doc, 'img', { className, attrs: { src: absoluteUrl(serverUrl, badge) ?? '', alt: '' }, style: { '--cglow': glow } });
  }
  return element(doc, 'span', { className: `${className} crown-badge-emoji`, text: badge || CROWN_EMOJI, style: { '--cglow': glow } });
}
