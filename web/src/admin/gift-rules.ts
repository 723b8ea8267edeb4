// The gift manager's pure rules: a gift record as read, its badges, the count line, the search,
// and the checks and changed fields of an add or an edit.

export interface GiftKind {
  id: string;
  name: string;
  emoji: string;
  iconUrl: string;
  cost: number;
  enabled: boolean;
  isSystem: boolean;
  fxAnimate: boolean;
  fxConfetti: boolean;
  fxSize: number;
  fxDuration: number;
}

const num = (value: unknown, fallback: number): number => (Number.isFinite(Number(value)) && value !== '' && value !== null ? Number(value) : fallback);
const str = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** A server gift record, or null without an id. */
export function giftOf(value: unknown): GiftKind | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const id = str(v.id);
  if (!id) return null;
  return {
    id, name: str(v.name), emoji: str(v.emoji), iconUrl: str(v.iconUrl), cost: num(v.cost, 0),
    enabled: v.enabled !== false && v.enabled !== 0, isSystem: v.isSystem === true || v.isSystem === 1,
    fxAnimate: v.fxAnimate !== false && v.fxAnimate !== 0, fxConfetti: v.fxConfetti !== false && v.fxConfetti !== 0,
    fxSize: num(v.fxSize, 100), fxDuration: num(v.fxDuration, 5),
  };
}

/** The row's badges. */
export function giftBadges(gift: GiftKind): string[] {
  return [
    `🪙 ${gift.cost} QN`,
    gift.isSystem ? 'Built-in' : 'Custom',
    ...(gift.fxAnimate ? [] : ['Steady']),
    ...(gift.fxConfetti ? [] : ['No confetti']),
    ...(gift.fxSize !== 100 ? [`${gift.fxSize}%`] : []),
    ...(gift.fxDuration !== 5 ? [`${gift.fxDuration}s`] : []),
  ];
}

export const giftCountText = (gifts: readonly GiftKind[]): string => `${gifts.length} gifts · ${gifts.filter((g) => g.enabled).length} live`;

/** Whether a row stays shown for the search text: its name or its id holds it. */
export function giftMatches(gift: GiftKind, query: string): boolean {
  const q = query.trim().toLowerCase();
  return !q || gift.name.toLowerCase().includes(q) || gift.id.toLowerCase().includes(q);
}

export const GIFT_COST_MIN = 1;
export const GIFT_COST_MAX = 100000;
export const GIFT_ICON_MAX_BYTES = 2 * 1024 * 1024;
export const GIFT_EMOJI_MAX = 16;
export const GIFT_NAME_MAX = 40;
const ICON_TYPES = ['image/jpeg', 'image/png', 'image/gif', 'image/webp'];

/** A cost as typed: an integer within bounds, else null. */
export function giftCost(raw: string): number | null {
  const text = raw.trim();
  if (!/^\d+$/.test(text)) return null;
  const n = Number(text);
  return n >= GIFT_COST_MIN && n <= GIFT_COST_MAX ? n : null;
}

export interface GiftDraft {
  cost: string;
  emoji: string;
  icon: { size: number; type: string } | null;
  /** The gift already has an icon (edits only). */
  hasIcon: boolean;
}

/** The first problem of an add or an edit, or null. */
export function giftProblem(draft: GiftDraft): string | null {
  if (giftCost(draft.cost) === null) return `Cost must be between ${GIFT_COST_MIN} and ${GIFT_COST_MAX} QN`;
  if (draft.icon && (!ICON_TYPES.includes(draft.icon.type) || draft.icon.size > GIFT_ICON_MAX_BYTES)) return 'Icon image is larger than 2 MB';
  if (!draft.emoji.trim() && !draft.icon && !draft.hasIcon) return 'Provide an emoji or upload an icon image';
  return null;
}

export interface GiftEdit {
  cost: string;
  emoji: string;
  fxAnimate: boolean;
  fxConfetti: boolean;
  fxSize: number;
  fxDuration: number;
}

/** The fields an edit changes, as the multipart request sends them (numbers and switches as text). */
export function giftChanges(gift: GiftKind, edit: GiftEdit): Array<[string, string]> {
  const changes: Array<[string, string]> = [];
  const cost = giftCost(edit.cost);
  if (cost !== null && cost !== gift.cost) changes.push(['cost', String(cost)]);
  if (edit.emoji.trim() !== gift.emoji) changes.push(['emoji', edit.emoji.trim()]);
  if (edit.fxAnimate !== gift.fxAnimate) changes.push(['fx_animate', String(edit.fxAnimate)]);
  if (edit.fxConfetti !== gift.fxConfetti) changes.push(['fx_confetti', String(edit.fxConfetti)]);
  if (edit.fxSize !== gift.fxSize) changes.push(['fx_size', String(edit.fxSize)]);
  if (edit.fxDuration !== gift.fxDuration) changes.push(['fx_duration', String(edit.fxDuration)]);
  return changes;
}

/** A slider's value held to its range and step. */
export function clampStep(raw: unknown, min: number, max: number, step: number, fallback: number): number {
  const n = Number(raw);
  if (!Number.isFinite(n)) return fallback;
  return Math.min(max, Math.max(min, Math.round(n / step) * step));
}
