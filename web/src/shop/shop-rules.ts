// The shop's pure rules: durations and totals, the state of each card's
// button, the badge picker's choices and the gift-to-room targets. The server decides every
// charge; these only decide what is shown and asked.
import { tierLabel, type ServiceTier } from '../tiers/catalog';
import type { ServerError } from '../net/session-events';
import { safeColor } from '../util/colors';

export interface ShopDuration {
  months: number;
  label: string;
  multiplier: number;
  saving: string | null;
}

export const SHOP_DURATIONS: readonly ShopDuration[] = [
  { months: 1, label: '1 Month', multiplier: 1, saving: null },
  { months: 3, label: '3 Months', multiplier: 2.7, saving: 'Save 10%' },
  { months: 6, label: '6 Months', multiplier: 5, saving: 'Save 17%' },
  { months: 9, label: '9 Months', multiplier: 7.2, saving: 'Save 20%' },
  { months: 12, label: '1 Year', multiplier: 9, saving: 'Save 25%' },
];

export const durationOf = (months: number): ShopDuration => SHOP_DURATIONS.find((d) => d.months === months) ?? SHOP_DURATIONS[0]!;

/** The base price in whole coins: `cost_qn` when it is a positive number, else 0 (no price line). */
export function baseCost(tier: ServiceTier): number {
  const n = Number(tier.cost_qn);
  return Number.isFinite(n) && n > 0 ? Math.round(n) : 0;
}

export const durationTotal = (base: number, multiplier: number): number => Math.round(base * multiplier);

export const periodText = (months: number): string => (months === 1 ? ' QN/mo' : ` QN/${months}mo`);

/** Cheapest first, grouped under "{price} QN". */
export function groupByPrice(list: readonly ServiceTier[]): Array<{ price: number; tiers: ServiceTier[] }> {
  const groups: Array<{ price: number; tiers: ServiceTier[] }> = [];
  for (const tier of [...list].sort((a, b) => baseCost(a) - baseCost(b))) {
    const price = baseCost(tier);
    const last = groups.at(-1);
    if (last && last.price === price) last.tiers.push(tier);
    else groups.push({ price, tiers: [tier] });
  }
  return groups;
}

export const UNLIMITED_ROOMS = 999999;

export function roomLimitOf(tier: ServiceTier): number {
  const n = Number(tier.roomOwnerLimit);
  return Number.isFinite(n) && n > 0 ? n : 1;
}

export function roomLimitFeature(tier: ServiceTier): string {
  const n = roomLimitOf(tier);
  if (n >= UNLIMITED_ROOMS) return 'Join or own unlimited rooms';
  return `Join or own up to ${n} ${n === 1 ? 'room' : 'rooms'} at once`;
}

/** The capacity chip of a subscription card. */
export function capacityChip(kind: 'user' | 'room', tier: ServiceTier): string {
  if (kind === 'room') {
    const max = Number(tier.maxUsers);
    return `👥 ${tier.maxUsers === undefined || tier.maxUsers === null || !Number.isFinite(max) ? 'Unlimited' : max}`;
  }
  const n = roomLimitOf(tier);
  return `🏠 ${n >= UNLIMITED_ROOMS ? 'Unlimited' : n}`;
}

export const featureTexts = (tier: ServiceTier): string[] => (Array.isArray(tier.features) ? tier.features.filter((f): f is string => typeof f === 'string') : []);

export const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A tier colour for styles: only a safe "#hex" value, else the fallback. */
export const tierColor = (tier: ServiceTier | null | undefined, fallback: string): string => safeColor(tier?.color) ?? fallback;

/** "#rrggbb" as "r,g,b"; #888888 when missing or malformed, 0 for an unreadable pair. */
export function hexToRgbTriplet(value: unknown): string {
  const hex = typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value) ? value : '#888888';
  return [1, 3, 5].map((at) => {
    const n = parseInt(hex.slice(at, at + 2), 16);
    return Number.isFinite(n) ? n : 0;
  }).join(',');
}

export type CardButton =
  | { kind: 'unavailable' }
  | { kind: 'active'; label: string }
  | { kind: 'subscribed' }
  | { kind: 'needRoom' }
  | { kind: 'pay'; action: string }
  | { kind: 'need' };

export interface CardSituation {
  salesOn: boolean;
  /** The user's current tier of this kind (only a current subscription counts), or null. */
  current: string | null;
  tierId: string;
  /** The active label's mark ("👑" for crowns, "✨" for highlights). */
  mark: string;
  expires: string;
  /** Another tier of the kind switches instead of refusing (highlights). */
  switchable?: boolean;
  /** The card needs a room this user manages (room crowns). */
  needsRoom?: boolean;
  canAfford: boolean;
  /** The pay action when nothing else applies ("Get", "Collect", "Buy"). */
  action?: string;
}

/** What a card's footer offers, in the order of precedence of the shop's cards. */
export function cardButton(s: CardSituation): CardButton {
  if (!s.salesOn) return { kind: 'unavailable' };
  if (s.current !== null && s.current === s.tierId) return { kind: 'active', label: `${s.mark} Active — Expires ${s.expires}` };
  if (s.current !== null && !s.switchable) return { kind: 'subscribed' };
  if (s.needsRoom) return { kind: 'needRoom' };
  if (!s.canAfford) return { kind: 'need' };
  return { kind: 'pay', action: s.current !== null && s.switchable ? 'Switch' : s.action ?? 'Get' };
}

/** Badge cards: "Extend" for an owned badge, "Collect" when affordable, else the need pair. */
export function badgeButton(salesOn: boolean, owned: boolean, canAfford: boolean): CardButton {
  if (!salesOn) return { kind: 'unavailable' };
  if (!canAfford) return { kind: 'need' };
  return { kind: 'pay', action: owned ? 'Extend' : 'Collect' };
}

export function expiresText(value: unknown, locale?: string): string {
  if (value === undefined || value === null || value === '') return 'never';
  const at = typeof value === 'number' ? value : Date.parse(String(value));
  if (!Number.isFinite(at)) return 'never';
  return new Date(at).toLocaleDateString(locale, { month: 'short', day: 'numeric', year: 'numeric' });
}

/** The confirmation's texts. */
export function confirmTexts(name: string, action: string, cost: number, months: number): { title: string; body: string; yes: string } {
  const span = months === 1 ? '' : ` for ${months} months`;
  return {
    title: `${action} ${name}?`,
    body: `You're about to spend ${cost.toLocaleString()} QN${span}. This will be deducted from your wallet immediately.`,
    yes: `Yes, ${action}`,
  };
}

export interface BadgeOption {
  id: string;
  mark: string;
  name: string;
}

/**
 * The badge picker's options (the tier badge of a "mythic" or "apex" user first, then every owned
 * badge) and the one that starts selected: the displayed badge when it is an option, else the
 * first option, so that a picker allowing one badge always starts with one.
 */
export function badgeChoices(userTier: string | null, userTierMark: string, owned: ReadonlyArray<{ id: string; mark: string; name: string }>,
  display: readonly unknown[]): { options: BadgeOption[]; selected: string | null } {
  const options: BadgeOption[] = [];
  if (userTier === 'mythic' || userTier === 'apex') options.push({ id: userTier, mark: userTierMark || '🏅', name: tierLabel(userTier) });
  for (const badge of owned) options.push({ id: badge.id, mark: badge.mark || '🏅', name: badge.name || badge.id });
  const shown = display.map(String).find((id) => options.some((o) => o.id === id));
  return { options, selected: shown ?? options[0]?.id ?? null };
}

export interface RoomTarget {
  code: string;
  name: string;
  subTier: string | null;
  crownTier: string | null;
}

interface ChannelLike {
  code?: unknown;
  name?: unknown;
  is_dm?: unknown;
  created_by?: unknown;
  owner_sub_tier?: unknown;
  owner_crown_tier?: unknown;
}

const idText = (value: unknown): string | null => (value === undefined || value === null || value === '' ? null : String(value));

/** Rooms that may receive a gift: not DMs, with a code, created by someone else, sorted by name. */
export function giftRoomTargets(channels: readonly ChannelLike[], myId: unknown): RoomTarget[] {
  return channels
    .filter((c) => c && c.is_dm !== true && typeof c.code === 'string' && c.code !== '' && String(c.created_by ?? '') !== String(myId ?? ''))
    .map((c) => ({ code: c.code as string, name: textOf(c.name) || (c.code as string), subTier: idText(c.owner_sub_tier), crownTier: idText(c.owner_crown_tier) }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** The user created the room or is one of its senior enforcers. */
export function isRoomManager(channel: ChannelLike | null | undefined, myId: unknown, seniors: readonly unknown[]): boolean {
  if (!channel || myId === undefined || myId === null) return false;
  return String(channel.created_by ?? '') === String(myId) || seniors.some((s) => String((s as { id?: unknown })?.id ?? s) === String(myId));
}

/**
 * Whether an "error-msg" ends a gift under way: the server's gift refusals name the gift's event
 * or speak of a gift; any other error (a room message refused, a rename) leaves the gift waiting.
 */
/**
 * Whether an "error-msg" during a gift to a room is that gift's refusal: any text is (the server
 * names no event with it); a record only when it names this gift's event or none.
 */
export function errorConcernsGift(error: ServerError, event: string): boolean {
  return typeof error === 'string' || error.event === undefined || error.event === event;
}

export type GiftRoomOutcome =
  | { kind: 'sent'; roomCode: unknown; tier: unknown }
  | { kind: 'insufficient'; tier: unknown; need: unknown }
  | { kind: 'error'; message: ServerError }
  | { kind: 'timeout' };

/** The status line of a gift to a room; null when the event is about another gift. */
export function giftRoomStatus(outcome: GiftRoomOutcome, gift: { roomCode: string; tier: string; crown: boolean; roomName: string; cost: number }):
  { ok: boolean; text: string } | null {
  switch (outcome.kind) {
    case 'sent':
      if (String(outcome.roomCode) !== gift.roomCode || String(outcome.tier) !== gift.tier) return null;
      return { ok: true, text: `✓ ${tierLabel(gift.tier)} ${gift.crown ? 'crown' : 'color'} gifted to ${gift.roomName}!` };
    case 'insufficient': {
      if (String(outcome.tier) !== gift.tier) return null;
      const need = Number(outcome.need);
      return { ok: false, text: `✕ Not enough QN — you need ${Number.isFinite(need) && need > 0 ? need : gift.cost} QN` };
    }
    case 'error': {
      const message = typeof outcome.message === 'string' ? outcome.message : outcome.message.message;
      return { ok: false, text: message ? `✕ ${message}` : '✕ Gift failed. Please try again.' };
    }
    case 'timeout':
      // Silence is not a refusal: the gift may still have been made.
      return { ok: false, text: '⏳ No answer from the server yet — the gift may still go through. Your balance will show it.' };
  }
}
