// The Subscriptions window's rules, free of the page: grouping the server's records, expiry
// states and meters, the search, pending payments and the rich list's bars.
import type { PaymentRecord, RichRecord } from '../net/wallet-events';
import { safeColor } from '../util/colors';

export type SubKind = 'user' | 'room' | 'crown';
export const SUB_KINDS: readonly SubKind[] = ['user', 'room', 'crown'];

export interface SubscriptionRecord {
  user_id?: unknown;
  username?: unknown;
  tier?: unknown;
  expires_at?: unknown;
  sub_type?: unknown;
}

export type { PaymentRecord, RichRecord };

/** A tier of the service catalogue, as far as these views show it. */
export interface TierInfo {
  name?: unknown;
  color?: unknown;
}
export type FindTier = (kind: SubKind, id: string) => TierInfo | null;

export const DAY_MS = 86_400_000;
const FALLBACK_TIER_COLOR = '#9aa4b2';

export const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const records = <T>(list: unknown): T[] => (Array.isArray(list) ? list.filter((r): r is T => !!r && typeof r === 'object') : []);

/** The answer's records by kind; a missing kind is "user", any other is dropped. */
export function groupSubscriptions(list: unknown): Record<SubKind, SubscriptionRecord[]> {
  const groups: Record<SubKind, SubscriptionRecord[]> = { user: [], room: [], crown: [] };
  for (const record of records<SubscriptionRecord>(list)) {
    const kind = record.sub_type === undefined || record.sub_type === null || record.sub_type === '' ? 'user' : record.sub_type;
    if (SUB_KINDS.includes(kind as SubKind)) groups[kind as SubKind].push(record);
  }
  return groups;
}

export interface Expiry {
  state: 'lifetime' | 'expired' | 'soon' | 'ok';
  text: string;
  /** Per cent, 0 to 100. */
  meter: number;
}

const shortDate = (at: Date, locale?: string): string => at.toLocaleDateString(locale, { month: 'short', day: 'numeric', year: 'numeric' });

function expiryTime(value: unknown): number | null {
  if (value === undefined || value === null || value === '') return null;
  const at = typeof value === 'number' ? value : Date.parse(String(value));
  return Number.isFinite(at) ? at : null;
}

export function expiryOf(expiresAt: unknown, now: number, locale?: string): Expiry {
  const at = expiryTime(expiresAt);
  if (at === null) return { state: 'lifetime', text: '∞ No expiry', meter: 100 };
  const days = Math.ceil((at - now) / DAY_MS);
  const date = shortDate(new Date(at), locale);
  if (days <= 0) return { state: 'expired', text: `Expired ${date}`, meter: 0 };
  return {
    state: days <= 7 ? 'soon' : 'ok',
    text: `${days === 1 ? '1 day' : `${days} days`} left · ${date}`,
    meter: Math.min(100, Math.round((days / 30) * 100)),
  };
}

/** Counted in the summary cards: no expiry, or one still ahead. */
export function isActive(record: SubscriptionRecord, now: number): boolean {
  const at = expiryTime(record.expires_at);
  return at === null || at > now;
}

export interface TierChip {
  name: string;
  color: string;
}

/** The catalogue's name and colour, else the id with its first letter upper-cased and a grey. */
export function tierChip(kind: SubKind, tier: unknown, findTier: FindTier): TierChip {
  const id = text(tier);
  const found = findTier(kind, id);
  const name = text(found?.name) || capitalised(id);
  return { name, color: safeColor(found?.color) ?? FALLBACK_TIER_COLOR };
}

export const capitalised = (value: string): string => (value ? value.charAt(0).toUpperCase() + value.slice(1) : value);

/** The search: the trimmed, lower-cased text occurs in the username or in the tier's name. */
export function matchesSearch(record: SubscriptionRecord, kind: SubKind, search: string, findTier: FindTier): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  const found = findTier(kind, text(record.tier));
  const tierName = text(found?.name) || text(record.tier);
  return text(record.username).toLowerCase().includes(needle) || tierName.toLowerCase().includes(needle);
}

export const isPendingPayment = (payment: PaymentRecord): boolean => payment.status === 'submitted' || payment.status === 'pending';

/** A user id as the revoke request carries it: an integer, else null. */
export function userIdOf(value: unknown): number | null {
  const id = typeof value === 'number' ? value : typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : NaN;
  return Number.isSafeInteger(id) ? id : null;
}

/** Status values become class names: only [a-z0-9_-] is kept. */
export const classToken = (value: unknown): string => text(value).toLowerCase().replace(/[^a-z0-9_-]/g, '');

/** A payment's time for locale en-PH: short month, day, year, hour and two-digit minute, 12-hour clock. */
export function paymentTime(value: unknown): string {
  const at = expiryTime(value);
  if (at === null) return '';
  return new Date(at).toLocaleString('en-PH', { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit', hour12: true });
}

const hundredths = (value: unknown): number => {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
};

/** A wallet balance in the wallet's own unit: hundredths as coins with two decimals. */
export function richBalance(balance: unknown): string {
  return `${(hundredths(balance) / 100).toLocaleString('en-PH', { minimumFractionDigits: 2, maximumFractionDigits: 2 })} QN`;
}

/** Bar widths in per cent of the richest (the first), each at least 2 and at most 100. */
export function richBars(list: readonly RichRecord[]): number[] {
  const top = Math.max(1, hundredths(list[0]?.balance));
  return list.map((r) => Math.min(100, Math.max(2, Math.round((hundredths(r.balance) / top) * 100))));
}

/** The medal of a rank from 1: its emoji and class, or "#n". */
export function rankOf(rank: number): { label: string; className: string } {
  const medals = [['🥇', 'wallet-rank-gold'], ['🥈', 'wallet-rank-silver'], ['🥉', 'wallet-rank-bronze']] as const;
  const medal = medals[rank - 1];
  return medal ? { label: medal[0], className: medal[1] } : { label: `#${rank}`, className: '' };
}

/** Grouped by the locale. */
export const countText = (value: number, locale?: string): string => value.toLocaleString(locale);
