// Patron tiers and levels: what users spent and received, in hundredths of a coin, read as one of
// nine tiers with a level of 1 to 100 and the progress to the next level.

export interface PatronTier {
  name: string;
  bg: string;
  end: string;
  glow: string;
  stars: number;
}

export const PATRON_TIERS: readonly PatronTier[] = [
  { name: 'Premium', bg: '#10b981', end: '#059669', glow: 'rgba(16,185,129,0.6)', stars: 1 },
  { name: 'VIP', bg: '#f59e0b', end: '#d97706', glow: 'rgba(245,158,11,0.6)', stars: 2 },
  { name: 'Elite', bg: '#8b5cf6', end: '#7c3aed', glow: 'rgba(139,92,246,0.6)', stars: 3 },
  { name: 'Legend', bg: '#06b6d4', end: '#0891b2', glow: 'rgba(6,182,212,0.6)', stars: 4 },
  { name: 'Sovereign', bg: '#ec4899', end: '#db2777', glow: 'rgba(236,72,153,0.6)', stars: 5 },
  { name: 'Champion', bg: '#f97316', end: '#ea580c', glow: 'rgba(249,115,22,0.6)', stars: 5 },
  { name: 'Celestial', bg: '#3b82f6', end: '#2563eb', glow: 'rgba(59,130,246,0.6)', stars: 5 },
  { name: 'Mythic', bg: '#f4a261', end: '#e76f51', glow: 'rgba(244,162,97,0.6)', stars: 5 },
  { name: 'Apex', bg: '#ef4444', end: '#b91c1c', glow: 'rgba(239,68,68,0.7)', stars: 5 },
];

export const RANK_COLORS: ReadonlyArray<{ color: string; end: string }> = [
  { color: '#f59e0b', end: '#d97706' },
  { color: '#94a3b8', end: '#64748b' },
  { color: '#cd7f32', end: '#a56520' },
];
export const OTHER_RANK_COLOR = '#6366f1';

const STAR_COLORS = ['#fde68a', '#fca5a5', '#86efac', '#7dd3fc', '#f9a8d4', '#fdba74', '#c4b5fd', '#99f6e4'];

const STEP = 50_000;

export interface PatronLevel {
  tierIndex: number;
  tier: PatronTier;
  level: number;
  progress: number;
}

const num = (value: unknown): number => (Number.isFinite(Number(value)) ? Number(value) : 0);

/** `patronLevel`: one level per 500 whole coins, a hundred levels per tier. */
export function patronLevel(points: unknown, deduction: unknown): PatronLevel {
  const total = Math.max(0, num(points) - num(deduction));
  const steps = Math.floor(total / STEP);
  const tierIndex = Math.min(Math.floor(steps / 100), PATRON_TIERS.length - 1);
  return { tierIndex, tier: PATRON_TIERS[tierIndex]!, level: (steps % 100) + 1, progress: Math.floor(((total % STEP) / STEP) * 100) };
}

export interface PatronTotals {
  id?: unknown;
  patronSpent?: unknown;
  patronReceived?: unknown;
  patronRankDeduction?: unknown;
}

/** The level of what a user spent and received, or null when there is nothing. */
export function patronOf(user: PatronTotals | null | undefined): PatronLevel | null {
  if (!user || user.id === undefined || user.id === null || user.id === '') return null;
  const sum = num(user.patronSpent) + num(user.patronReceived);
  return sum > 0 ? patronLevel(sum, user.patronRankDeduction) : null;
}

/** `patronBand`: 1 for tiers 0–1, 2 for 2–3, 3 for 4–6, 4 for 7–8; null without patron data. */
export function patronBand(user: PatronTotals | null | undefined): number | null {
  const level = patronOf(user);
  if (!level) return null;
  const i = level.tierIndex;
  return i <= 1 ? 1 : i <= 3 ? 2 : i <= 6 ? 3 : 4;
}

/** The member-list star colour: one per 12 levels. */
export function starColor(level: number): string {
  return STAR_COLORS[Math.min(STAR_COLORS.length - 1, Math.floor((level - 1) / 12))]!;
}

/** `formatCoins` of an amount in hundredths. */
export function formatCoins(amount: unknown): string {
  const n = Math.floor(num(amount) / 100);
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(2)}M QN`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}k QN`;
  return `${n} QN`;
}

/** The leaderboard's colours of a 1-based position. */
export function rankColors(position: number): { color: string; end: string; glow: string } {
  const top = RANK_COLORS[position - 1];
  return top ? { ...top, glow: top.color } : { color: OTHER_RANK_COLOR, end: OTHER_RANK_COLOR, glow: OTHER_RANK_COLOR };
}
