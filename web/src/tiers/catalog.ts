// The service catalogue the chat server publishes, the user's own subscriptions, and the checks
// other parts make of them. A missing entry grants nothing.
import { element } from '../ui/element';
import type { User } from '../net/records';
import { effectiveLevel } from '../session/permissions';
import { absoluteUrl } from '../util/urls';
import { activeCrowns, type CrownTier } from './crowns';

export interface ServiceTier extends CrownTier {
  badgeScale?: unknown;
  cost_qn?: unknown;
  features?: unknown;
  roomOwnerLimit?: unknown;
  featureYtmusic?: unknown;
  featureKaraoke?: unknown;
  featureScreenshare?: unknown;
  featureImage?: unknown;
  maxUsers?: unknown;
  featureGame?: unknown;
  canRename?: unknown;
  roomNameCharLimit?: unknown;
}

export const KINDS = ['user', 'room', 'crown', 'badge', 'id', 'highlight', 'icon'] as const;
export type TierKind = (typeof KINDS)[number];
export type ServiceCatalog = Record<TierKind, ServiceTier[]>;

export function emptyCatalog(): ServiceCatalog {
  return { user: [], room: [], crown: [], badge: [], id: [], highlight: [], icon: [] };
}

/** A `/api/services` answer: each kind's list of entries (objects only); anything else is empty. */
export function catalogFrom(payload: unknown): ServiceCatalog {
  const catalog = emptyCatalog();
  if (!payload || typeof payload !== 'object') return catalog;
  for (const kind of KINDS) {
    const list = (payload as Record<string, unknown>)[kind];
    if (Array.isArray(list)) catalog[kind] = list.filter((entry): entry is ServiceTier => !!entry && typeof entry === 'object');
  }
  return catalog;
}

const hasId = (id: unknown): boolean => id !== null && id !== undefined && id !== '';

/** User, room, crown, badge and ID tiers are offered only when active is true; highlights unless false. */
export function offered(list: readonly ServiceTier[], kind: 'user' | 'room' | 'crown' | 'badge' | 'id' | 'highlight'): ServiceTier[] {
  return list.filter((tier) => (kind === 'highlight' ? tier.active !== false : tier.active === true));
}

/** A tier id with its first letter upper-cased and "_" as blanks. */
export function tierLabel(id: unknown): string {
  const text = String(id ?? '').replace(/_/g, ' ');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** The catalogue's name for a tier, else its id as a label. */
export function tierName(tier: ServiceTier): string {
  return (typeof tier.name === 'string' ? tier.name : '') || tierLabel(tier.id);
}

/** `findTier`: "room_crown" looks among the crowns. */
export function findTier(catalog: ServiceCatalog, kind: TierKind | 'room_crown', id: unknown): ServiceTier | null {
  if (!hasId(id)) return null;
  const list = catalog[kind === 'room_crown' ? 'crown' : kind] ?? [];
  return list.find((entry) => hasId(entry.id) && String(entry.id) === String(id)) ?? null;
}

/**
 * The one table from the feature names every check asks about to the catalogue's switch of each.
 * Callers name a feature by its key here (the type refuses any other name), never by the switch.
 */
export const TIER_FEATURES = {
  ytmusic: 'featureYtmusic', karaoke: 'featureKaraoke', screen: 'featureScreenshare', image: 'featureImage',
} as const satisfies Record<string, keyof ServiceTier>;

export type TierFeature = keyof typeof TIER_FEATURES;

/** `userTierAllows`: false without a tier, and for a name the table does not hold. */
export function userTierAllows(catalog: ServiceCatalog, tierId: unknown, feature: TierFeature): boolean {
  const field = Object.hasOwn(TIER_FEATURES, feature) ? TIER_FEATURES[feature] : null;
  const tier = findTier(catalog, 'user', tierId);
  return field !== null && tier?.[field] === true;
}

/** The user tiers whose holders may start a screen share from the room toolbar. */
export const TOOLBAR_SCREEN_TIERS: ReadonlySet<string> = new Set(['legend', 'champion', 'sovereign', 'celestial', 'mythic', 'apex']);

/** The room toolbar's screen button acts for administrators, level 30 or more, and those tiers. */
export function toolbarSharesScreen(user: User | null | undefined, tierId: string | null): boolean {
  if (!user) return false;
  return user.isAdmin === true || effectiveLevel(user) >= 30 || (tierId !== null && TOOLBAR_SCREEN_TIERS.has(tierId));
}

export function roomTierAllowsGames(catalog: ServiceCatalog, tierId: unknown): boolean {
  return findTier(catalog, 'room', tierId)?.featureGame === true;
}

export function roomTierCanRename(catalog: ServiceCatalog, tierId: unknown): boolean {
  return findTier(catalog, 'room', tierId)?.canRename === true;
}

/** `roomNameLimit`: the tier's limit when set and not zero, else 50. */
export function roomNameLimit(catalog: ServiceCatalog, tierId: unknown): number {
  const limit = Number(findTier(catalog, 'room', tierId)?.roomNameCharLimit);
  return Number.isFinite(limit) && limit > 0 ? limit : 50;
}

/** What the user's own room subscription allows in renaming a room; null when it allows none. */
export interface RenameAllowance {
  tierName: string;
  limit: number;
  color: string | null;
}

/** Renaming needs a current room subscription whose tier has `canRename`; an expired one allows nothing. */
export function roomRenameAllowance(catalog: ServiceCatalog, subscription: Subscription | null | undefined, now: number): RenameAllowance | null {
  const tierId = currentTier(subscription, now);
  if (tierId === null || !roomTierCanRename(catalog, tierId)) return null;
  const name = findTier(catalog, 'room', tierId)?.name;
  const color = subscription?.color;
  return {
    tierName: typeof name === 'string' && name !== '' ? name : tierId,
    limit: roomNameLimit(catalog, tierId),
    color: typeof color === 'string' && color !== '' ? color : null,
  };
}

export function crownsOf(catalog: ServiceCatalog): CrownTier[] {
  return activeCrowns(catalog.crown);
}

/** A subscription counts while it has no end or its end lies ahead. */
export function isCurrent(subscription: { expires_at?: unknown } | null | undefined, now: number): boolean {
  if (!subscription) return false;
  const end = subscription.expires_at;
  if (end === undefined || end === null || end === '') return true;
  const at = typeof end === 'number' ? end : Date.parse(String(end));
  return Number.isFinite(at) && at > now;
}

export interface Subscription {
  tier?: unknown;
  expires_at?: unknown;
  color?: unknown;
}

/** The tier of a subscription that is still current, else null: an expired one allows nothing. */
export function currentTier(subscription: Subscription | null | undefined, now: number): string | null {
  return isCurrent(subscription, now) && hasId(subscription?.tier) ? String(subscription!.tier) : null;
}

function isImage(value: string): boolean {
  return value.startsWith('/') || value.startsWith('http://') || value.startsWith('https://');
}

/** The image height of a badge scale in em: 1 when missing or not above 0, at most 3, at least 0.5. */
export function badgeHeight(scale: unknown): number {
  const n = typeof scale === 'number' ? scale : Number.NaN;
  return n > 0 ? Math.min(3, Math.max(0.5, n)) : 1;
}

/** `tierBadge`: an image of the scale's height, or the value as text. */
export function tierBadge(doc: Document, serverUrl: string, badge: unknown, scale: unknown): HTMLElement | null {
  if (typeof badge !== 'string' || badge === '') return null;
  if (isImage(badge)) {
    return element(doc, 'img', { className: 'tier-badge-img', attrs: { src: absoluteUrl(serverUrl, badge) ?? '', alt: '' }, style: { height: `${badgeHeight(scale)}em` } });
  }
  return element(doc, 'span', { className: 'tier-badge-text', text: badge });
}

/** `iconBadge`: the catalogue's named icon (an image, else its text), else the fallback as text (none when empty). */
export function iconBadge(doc: Document, catalog: ServiceCatalog, serverUrl: string, id: string, fallback: string): HTMLElement | null {
  const entry = findTier(catalog, 'icon', id);
  const badge = typeof entry?.badge === 'string' ? entry.badge : '';
  if (badge && isImage(badge)) {
    const scale = typeof entry?.badgeScale === 'number' && entry.badgeScale > 0 ? entry.badgeScale : 1;
    return element(doc, 'img', { className: 'icon-badge-img', attrs: { src: absoluteUrl(serverUrl, badge) ?? '', alt: '' }, style: { height: `${scale}em` } });
  }
  const text = badge || fallback;
  return text ? element(doc, 'span', { className: 'icon-badge-text', text }) : null;
}

/** The badge id shown next to a user's name, or null. */
export function shownBadgeId(user: { badgeTiers?: unknown; badgeDisplay?: unknown } | null | undefined, servicesEnabled: boolean): string | null {
  if (!servicesEnabled || !user || !Array.isArray(user.badgeTiers) || user.badgeTiers.length === 0) return null;
  const held = user.badgeTiers.map(String);
  const candidates = Array.isArray(user.badgeDisplay) && user.badgeDisplay.length ? user.badgeDisplay.map(String) : [held[0]!];
  return candidates.find((id) => held.includes(id)) ?? null;
}

/** `highlightColor`. */
export function highlightColor(catalog: ServiceCatalog, tierId?: unknown): string {
  const fallback = '#F5B301';
  if (hasId(tierId)) {
    const color = findTier(catalog, 'highlight', tierId)?.color;
    return typeof color === 'string' && color ? color : fallback;
  }
  const entry = catalog.highlight.find((h) => h.active !== false) ?? catalog.highlight[0];
  return typeof entry?.color === 'string' && entry.color ? entry.color : fallback;
}
