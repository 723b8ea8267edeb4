// Gifts' pure rules: the four subscription-gift kinds, their durations and totals, the tiers a gift
// window offers, the one form of a target id, mic-gift answers and effect sizes, and the texts of
// a received gift.
import type { ReceivedGiftRecord } from '../net/wallet-events';
import type { ServiceCatalog, ServiceTier } from '../tiers/catalog';
import { findTier, offered } from '../tiers/catalog';
import { safeColor } from '../util/colors';

export type GiftKindName = 'color' | 'badge' | 'crown' | 'highlight';

export interface GiftKind {
  kind: GiftKindName;
  list: 'user' | 'badge' | 'crown' | 'highlight';
  icon: string;
  title: string;
  noun: string;
  button: string;
  event: 'gift-user-color' | 'gift-user-badge' | 'gift-user-crown' | 'gift-user-highlight';
  refusal: 'gift-color-insufficient' | 'gift-badge-insufficient' | 'gift-crown-insufficient' | 'gift-highlight-insufficient';
  lockOwned: boolean;
  fallbackColor: string;
}

export const GIFT_KINDS: Readonly<Record<GiftKindName, GiftKind>> = {
  color: { kind: 'color', list: 'user', icon: '🎁', title: 'Gift a Color', noun: 'color', button: 'Gift Color', event: 'gift-user-color', refusal: 'gift-color-insufficient', lockOwned: true, fallbackColor: '#a78bfa' },
  badge: { kind: 'badge', list: 'badge', icon: '🏅', title: 'Gift a Badge', noun: 'badge', button: 'Gift Badge', event: 'gift-user-badge', refusal: 'gift-badge-insufficient', lockOwned: false, fallbackColor: '#a78bfa' },
  crown: { kind: 'crown', list: 'crown', icon: '👑', title: 'Gift a Crown', noun: 'crown', button: 'Gift Crown', event: 'gift-user-crown', refusal: 'gift-crown-insufficient', lockOwned: false, fallbackColor: '#facc15' },
  highlight: { kind: 'highlight', list: 'highlight', icon: '✨', title: 'Gift a Highlight', noun: 'highlight', button: 'Gift Highlight', event: 'gift-user-highlight', refusal: 'gift-highlight-insufficient', lockOwned: false, fallbackColor: '#F5B301' },
};

/** Any other kind is treated as color. */
export const giftKindOf = (kind: unknown): GiftKind => GIFT_KINDS[kind as GiftKindName] ?? GIFT_KINDS.color;

export interface GiftDuration {
  value: 'w1' | 'w2' | 1 | 3 | 6 | 9 | 12;
  label: string;
  small: string | null;
  factor: number;
}

export const GIFT_DURATIONS: readonly GiftDuration[] = [
  { value: 'w1', label: '1 Week', small: '≈¼ mo', factor: 7 / 30 },
  { value: 'w2', label: '2 Weeks', small: '≈½ mo', factor: 14 / 30 },
  { value: 1, label: '1 Month', small: null, factor: 1 },
  { value: 3, label: '3 Months', small: '×3', factor: 3 },
  { value: 6, label: '6 Months', small: '×6', factor: 6 },
  { value: 9, label: '9 Months', small: '×9', factor: 9 },
  { value: 12, label: '1 Year', small: '×12', factor: 12 },
];

/** Values compare as text; anything else is the month. */
export const giftDurationFor = (value: unknown): GiftDuration => GIFT_DURATIONS.find((d) => String(d.value) === String(value)) ?? GIFT_DURATIONS[2]!;

/** No discount on gifts: at least 1 coin. */
export const giftTotal = (monthly: number, factor: number): number => Math.max(1, Math.ceil(monthly * factor));

export interface GiftTier {
  id: string;
  name: string;
  color: string;
  cost: number;
  icon: string;
  owned: boolean;
}

/**
 * The tiers of the kind's list that the shop offers (a highlight unless switched off, the others
 * when switched on): what can be bought can be given. For colours, the receiver's current tier
 * and every tier listed before it are flagged owned (a current tier not among them locks nothing).
 */
export function giftTiers(catalog: ServiceCatalog, kind: GiftKind, currentTier: string): GiftTier[] {
  const tiers = offered(catalog[kind.list], kind.list).filter((t) => t.id !== undefined && t.id !== null && t.id !== '');
  const lockUpTo = kind.lockOwned && currentTier ? tiers.findIndex((t) => String(t.id) === currentTier) : -1;
  return tiers.map((t, i) => {
    const cost = Number(t.cost_qn);
    return {
      id: String(t.id),
      name: typeof t.name === 'string' && t.name ? t.name : String(t.id),
      color: safeColor(t.color) ?? kind.fallbackColor,
      cost: Number.isFinite(cost) && cost > 0 ? cost : 0,
      icon: typeof t.badge === 'string' ? t.badge : '',
      owned: i <= lockUpTo,
    };
  });
}

/** `isImageRef`: a path on the server or an absolute web address. */
export const isImageRef = (value: unknown): value is string => typeof value === 'string' && (value.startsWith('/') || /^https?:\/\//i.test(value));

/**
 * The one form a target user id is sent in: a number. The pop-out hands ids over as text; a
 * value that is no whole positive number names nobody.
 */
export function targetIdOf(value: unknown): number | null {
  const text = typeof value === 'number' ? String(value) : typeof value === 'string' ? value.trim() : '';
  if (!/^\d+$/.test(text)) return null;
  const n = Number(text);
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

/**
 * Where the in-page gift window goes while dragged: at least 60 px of it stays reachable across,
 * its bar between 8 px from the top and 44 px from the bottom. In a view too small for that, the
 * lower bound wins.
 */
export function giftDragPlace(left: number, top: number, size: { width: number; height: number }, view: { width: number; height: number }): { left: number; top: number } {
  const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(value, high));
  return { left: clamp(left, 60 - size.width, view.width - 60), top: clamp(top, 8, view.height - 44) };
}

/** The gift window's footer for a chosen tier and duration. */
export function giftFooter(tier: GiftTier, kind: GiftKind, duration: GiftDuration, balance: number): { total: number; hint: string; short: boolean } {
  const total = giftTotal(tier.cost, duration.factor);
  if (balance >= total) return { total, hint: `${tier.name} ${kind.noun} · ${duration.label}`, short: false };
  return { total, hint: `Need ${total - balance} more QN — top up first`, short: true };
}

export interface MicGift {
  id: string;
  name: string;
  emoji: string;
  iconUrl: string | null;
  cost: number;
  fxAnimate?: boolean;
  fxConfetti?: boolean;
  fxSize?: number;
  fxDuration?: number;
}

const BUILT_IN: ReadonlyArray<[string, string, string, number]> = [
  ['rose', 'Rose', '🌹', 10], ['balloon', 'Balloon', '🎈', 11], ['coffee', 'Coffee', '☕', 12], ['donut', 'Donut', '🍩', 13],
  ['lollipop', 'Lollipop', '🍭', 14], ['heart', 'Heart', '❤️', 15], ['cupcake', 'Cupcake', '🧁', 16], ['clap', 'Applause', '👏', 18],
  ['bouquet', 'Bouquet', '💐', 19], ['star', 'Star', '⭐', 20], ['pizza', 'Pizza', '🍕', 22], ['teddybear', 'Teddy Bear', '🧸', 24],
  ['fire', 'Fire', '🔥', 25], ['cocktail', 'Cocktail', '🍹', 27], ['kiss', 'Kiss', '💋', 29], ['trophy', 'Trophy', '🏆', 30],
  ['partypopper', 'Party Popper', '🎉', 32], ['medal', 'Medal', '🥇', 34], ['diamond', 'Diamond', '💎', 35], ['unicorn', 'Unicorn', '🦄', 38],
  ['crown', 'Crown', '👑', 40], ['fireworks', 'Fireworks', '🎆', 42], ['rocket', 'Rocket', '🚀', 45], ['ufo', 'UFO', '🛸', 47],
  ['champagne', 'Champagne', '🍾', 50],
];

export function builtInMicGifts(): MicGift[] {
  return BUILT_IN.map(([id, name, emoji, cost]) => ({ id, name, emoji, iconUrl: null, cost }));
}

/** A GET /api/gifts answer: its gifts when the list is non-empty, else null (the list stays). */
export function micGiftsFrom(data: unknown): MicGift[] | null {
  const list = (data as { gifts?: unknown } | null)?.gifts;
  if (!Array.isArray(list) || list.length === 0) return null;
  const gifts = list.filter((g): g is Record<string, unknown> => !!g && typeof g === 'object' && typeof g.id === 'string').map((g) => {
    const cost = Number(g.cost);
    return {
      id: g.id as string,
      name: typeof g.name === 'string' ? g.name : (g.id as string),
      emoji: typeof g.emoji === 'string' ? g.emoji : '',
      iconUrl: typeof g.iconUrl === 'string' && g.iconUrl ? g.iconUrl : null,
      cost: Number.isFinite(cost) ? Math.max(0, Math.round(cost)) : 0,
      fxAnimate: g.fxAnimate !== false,
      fxConfetti: g.fxConfetti !== false,
      fxSize: typeof g.fxSize === 'number' ? g.fxSize : undefined,
      fxDuration: typeof g.fxDuration === 'number' ? g.fxDuration : undefined,
    };
  });
  return gifts.length ? gifts : null;
}

/** The picker's footer after a refused "mic-gift-send". */
export function micGiftFailure(answer: { reason?: unknown; need?: unknown; have?: unknown; message?: unknown; error?: unknown } | null | undefined): string {
  switch (answer?.reason) {
    case 'insufficient':
      return `Not enough QN — you need ${Number(answer.need) || 0}, have ${Number(answer.have) || 0}.`;
    case 'no_mic_owner':
      return "They're no longer on the mic.";
    case 'target_changed':
      return 'The mic changed hands — reopen to gift the new speaker.';
    case 'not_viewing':
      return 'Reopen this room, then try again.';
    case 'error':
      if (typeof answer.message === 'string' && answer.message) return `Couldn't send that gift: ${answer.message}`;
      break;
  }
  return "Couldn't send that gift. Try again.";
}

const clamp = (n: number, low: number, high: number): number => Math.min(high, Math.max(low, n));

/** The effect's scale: clamp(size or 100, 25, 300) / 100. */
export function fxScale(size: unknown): number {
  const n = Number(size);
  return clamp(Number.isFinite(n) && n !== 0 ? n : 100, 25, 300) / 100;
}

/** The effect's length in seconds: clamp(duration or 5, 1, 30); 0 means the default. */
export function fxSeconds(duration: unknown): number {
  const n = Number(duration);
  return clamp(Number.isFinite(n) && n !== 0 ? n : 5, 1, 30);
}

export const CONFETTI_COLORS = ['#ef476f', '#ffd166', '#06d6a0', '#118ab2', '#f78c6b', '#c77dff'] as const;

export interface ConfettiPiece {
  x: number;
  y: number;
  midX: number;
  midY: number;
  rotate: number;
  color: string;
  width: number;
  height: number;
  round: boolean;
  delay: number;
}

/** Piece i of the burst, from six random numbers in [0, 1). */
export function confettiPiece(i: number, r: readonly number[]): ConfettiPiece {
  const angle = r[0]! * 2 * Math.PI;
  const distance = 90 + r[1]! * 110;
  const x = Math.round(Math.cos(angle) * distance);
  const y = Math.round(Math.sin(angle) * distance * 0.8 - 40);
  return {
    x,
    y,
    midX: Math.round(0.55 * x),
    midY: Math.round(0.55 * y - 30),
    rotate: Math.floor(r[2]! * 721) - 360,
    color: CONFETTI_COLORS[i % CONFETTI_COLORS.length]!,
    width: 6 + Math.floor(r[3]! * 5),
    height: 8 + Math.floor(r[4]! * 8),
    round: i % 3 === 0,
    delay: Math.round(r[5]! * 250) / 1000,
  };
}

export type ReceivedKind = 'color' | 'room_color' | 'badge' | 'highlight' | 'crown' | 'room_crown';

interface ReceivedRow {
  list: 'user' | 'room' | 'badge' | 'highlight' | 'crown';
  defaultName: string;
  word: string;
}

const RECEIVED: Readonly<Record<ReceivedKind, ReceivedRow>> = {
  color: { list: 'user', defaultName: 'Color', word: ' Color' },
  room_color: { list: 'room', defaultName: 'Color', word: ' Room Color' },
  badge: { list: 'badge', defaultName: 'Badge', word: ' Badge' },
  highlight: { list: 'highlight', defaultName: 'Highlight', word: ' Highlight' },
  crown: { list: 'crown', defaultName: 'Crown', word: ' Crown' },
  room_crown: { list: 'crown', defaultName: 'Crown', word: ' Room Crown' },
};

export const isReceivedKind = (kind: string): kind is ReceivedKind => Object.prototype.hasOwnProperty.call(RECEIVED, kind);

export type ReceivedGift = ReceivedGiftRecord;

const text = (value: unknown): string => (value === undefined || value === null ? '' : String(value));

/** The gift's label: the catalogue's name, else the capitalised id, else the row's name; then the kind word. */
export function receivedLabel(catalog: ServiceCatalog, kind: ReceivedKind, tier: unknown): string {
  const row = RECEIVED[kind];
  const entry: ServiceTier | null = findTier(catalog, row.list, tier);
  const named = typeof entry?.name === 'string' && entry.name ? entry.name : '';
  const id = text(tier);
  const fromId = id ? (id.charAt(0).toUpperCase() + id.slice(1)).replace(/_/g, ' ') : '';
  return `${named || fromId || row.defaultName}${row.word}`;
}

/** `giftDurationText`. */
export function giftDurationText(value: unknown): string {
  if (value === 12 || value === '12') return '1 year';
  if (value === 1 || value === '1') return '1 month';
  if (typeof value === 'number' || (typeof value === 'string' && /^\d+$/.test(value))) return `${value} months`;
  // The week-long gifts are sent as their codes: the receiver reads them as weeks, not "w1".
  if (value === 'w1') return '1 week';
  if (value === 'w2') return '2 weeks';
  return text(value);
}

/** The popup's text in parts; the sender, label and room go in bold. */
export function receivedParts(label: string, gift: ReceivedGift): Array<{ text: string; bold: boolean }> {
  const parts = [{ text: text(gift.from) || 'Someone', bold: true }, { text: ' gifted you a ', bold: false }, { text: label, bold: true }];
  if (text(gift.roomName)) parts.push({ text: ' for ', bold: false }, { text: text(gift.roomName), bold: true });
  const duration = giftDurationText(gift.duration);
  if (duration) parts.push({ text: ` for ${duration}`, bold: false });
  parts.push({ text: '!', bold: false });
  return parts;
}

/** The popup's colour: "#" and six hex digits, else #faa61a. */
export const receivedColor = (value: unknown): string => (typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value) ? value : '#faa61a');

/** The local-storage key that keeps one popup per gift across windows. */
export function giftSeenKey(kind: string, gift: ReceivedGift): string {
  return `jorvo_gift_seen_${kind}_${text(gift.tier)}_${text(gift.expiresAt) || text(gift.duration)}_${text(gift.from)}`;
}

/** The notice of a received gift, or null where none is shown. */
export function receivedNotice(event: string, gift: ReceivedGift): string | null {
  const from = text(gift.from) || 'Someone';
  const personal = !event.startsWith('gift-room-');
  if (personal && gift.fromDm === true) return null;
  switch (event) {
    case 'gift-color-received': return `🎁 ${from} gifted you the ${text(gift.tier)} color!`;
    case 'gift-badge-received': return `🎁 ${from} gifted you a badge!`;
    case 'gift-crown-received': return `🎁 ${from} gifted you a crown!`;
    case 'gift-highlight-received': return `🎁 ${from} gifted you a highlight!`;
    case 'gift-room-color-received': return `🎁 ${from} gifted your room the ${text(gift.tier)} color!`;
    case 'gift-room-crown-received': return `🎁 ${from} gifted your room a crown!`;
    default: return null;
  }
}
