// The composer's text format and the values it may take: sizes, colours, chat fonts and their
// font stacks, the palettes and the user's custom colours.

export type SizeKey = 's' | 'm' | 'l';

export interface TextFormat {
  /** "m" or "l"; null is the normal size "s". */
  size: 'm' | 'l' | null;
  color: string | null;
  font: string | null;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

export const SIZE_PX: Readonly<Record<SizeKey, string>> = { s: '13.5px', m: '17.55px', l: '22.82px' };

export const EMPTY_FORMAT: Readonly<TextFormat> = { size: null, color: null, font: null, bold: false, italic: false, underline: false };

export function normalizeFormat(value: unknown): TextFormat {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  return {
    size: v.size === 'm' || v.size === 'l' ? v.size : null,
    color: typeof v.color === 'string' && v.color !== '' ? v.color : null,
    font: typeof v.font === 'string' && v.font !== '' ? v.font : null,
    bold: v.bold === true,
    italic: v.italic === true,
    underline: v.underline === true,
  };
}

/** The size a pixel value stands for: only the three exact values count. */
export function sizeOfPx(px: string): SizeKey | null {
  for (const key of ['s', 'm', 'l'] as const) if (SIZE_PX[key] === px.trim()) return key;
  return null;
}

const HEX6 = /^#[0-9a-f]{6}$/i;

/** A colour as "#" and six lower-case hex digits ("#abc" and "rgb(…)" included), else null. */
export function hexColor(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = value.trim().toLowerCase();
  if (HEX6.test(text)) return text;
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(text);
  if (short) return `#${short[1]!.repeat(2)}${short[2]!.repeat(2)}${short[3]!.repeat(2)}`;
  const rgb = /^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*[\d.]+\s*)?\)$/.exec(text);
  if (!rgb) return null;
  const parts = rgb.slice(1, 4).map(Number);
  if (parts.some((n) => n > 255)) return null;
  return `#${parts.map((n) => n.toString(16).padStart(2, '0')).join('')}`;
}

export const isHexColor = (value: unknown): value is string => typeof value === 'string' && HEX6.test(value);

export function sameFormat(a: TextFormat, b: TextFormat): boolean {
  return a.bold === b.bold && a.italic === b.italic && a.underline === b.underline && a.size === b.size
    && (hexColor(a.color) ?? a.color) === (hexColor(b.color) ?? b.color) && a.font === b.font;
}

export interface ChatFont {
  key: string;
  label: string;
  family: string;
  fallback: string;
  src_url?: string;
  format?: string;
  is_system?: boolean;
  sort_order?: number;
}

export const DEFAULT_CHAT_FONTS: readonly ChatFont[] = [
  { key: 'vibes', label: 'Great Vibes', family: 'Great Vibes', fallback: 'cursive', src_url: '/fonts/GreatVibes-Regular.ttf', format: 'truetype' },
  { key: 'priestacy', label: 'Priestacy', family: 'Priestacy', fallback: 'cursive', src_url: '/fonts/Priestacy.otf', format: 'opentype' },
  { key: 'rustic', label: 'Rustic Roadway', family: 'Rustic Roadway', fallback: 'cursive', src_url: '/fonts/RusticRoadway.otf', format: 'opentype' },
  { key: 'segoe', label: 'Segoe Print', family: 'Segoe Print', fallback: 'cursive', src_url: '/fonts/segoepr.ttf', format: 'truetype' },
];

const FONT_KEY = /^[a-z0-9-]+$/;
/** Letters (any script), digits, blanks, "_", "-" and "." make a family name; nothing else reaches a style. */
const FAMILY = /^[\p{L}\p{N} _.-]{1,64}$/u;
const GENERIC = new Set(['cursive', 'serif', 'sans-serif', 'monospace']);
const BARE = /^[A-Za-z0-9_-]+$/;

/** A server's font entry, or null when its key or family could reach beyond a font name. */
export function chatFontOf(value: unknown): ChatFont | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const family = typeof v.family === 'string' ? v.family.replace(/'/g, '').trim() : '';
  if (typeof v.key !== 'string' || !FONT_KEY.test(v.key) || !FAMILY.test(family)) return null;
  return {
    key: v.key,
    label: typeof v.label === 'string' && v.label !== '' ? v.label : family,
    family,
    fallback: typeof v.fallback === 'string' && GENERIC.has(v.fallback) ? v.fallback : 'cursive',
    src_url: typeof v.src_url === 'string' ? v.src_url : undefined,
    format: typeof v.format === 'string' && /^[a-z0-9-]+$/.test(v.format) ? v.format : undefined,
    is_system: v.is_system === true,
    sort_order: typeof v.sort_order === 'number' ? v.sort_order : undefined,
  };
}

/**
 * The CSS stack of a font: the family, quoted when it holds more than letters, digits, "_" and
 * "-", then its generic fall-back. Only a family name and one of the four generics make one.
 */
export function fontStack(font: Pick<ChatFont, 'family' | 'fallback'>): string | null {
  const family = font.family.replace(/'/g, '').trim();
  if (!FAMILY.test(family)) return null;
  const fallback = GENERIC.has(font.fallback) ? font.fallback : 'cursive';
  return `${BARE.test(family) ? family : `'${family}'`}, ${fallback}`;
}

/** The first family of a CSS font-family value, unquoted and lower-cased. */
export function firstFamily(value: string): string {
  return (value.split(',')[0] ?? '').trim().replace(/^["']|["']$/g, '').toLowerCase();
}

/** The chat font whose family leads the given font-family value. */
export function fontKeyOf(value: string, fonts: readonly ChatFont[]): string | null {
  const first = firstFamily(value);
  if (!first) return null;
  return fonts.find((font) => font.family.toLowerCase() === first)?.key ?? null;
}

export interface Swatch {
  color: string;
  label: string;
}

const swatches = (rows: string): Swatch[] => rows.split(';').map((row) => {
  const [color, label] = row.split('=');
  return { color: color!, label: label! };
});

export const DARK_PALETTE = swatches('#ffffff=White;#e2e4f0=Light Grey;#f8b4b4=Soft Red;#b4d4f8=Sky Blue;#b4f8c8=Mint Green;#f8e4b4=Pale Gold;#d4b4f8=Lavender;#f8d4f4=Rose;#82aaff=Cornflower');
export const LIGHT_PALETTE = swatches('#111111=Near Black;#2c2418=Warm Brown;#7b0000=Dark Red;#003366=Navy Blue;#005522=Forest Green;#5a3e00=Dark Gold;#3d006e=Deep Purple;#5a0050=Dark Magenta;#1a3a5c=Deep Blue');
export const LIGHT_THEMES: ReadonlySet<string> = new Set(['daylight', 'cloudy', 'win95', 'scripture', 'chapel', 'gospel']);

export function colorPalette(theme: string | null): Swatch[] {
  return theme && LIGHT_THEMES.has(theme) ? LIGHT_PALETTE : DARK_PALETTE;
}

export const CUSTOM_COLORS_KEY = 'jorvo_fmt_custom_colors';
const CUSTOM_MAX = 5;

export function readCustomColors(storage: Storage | null): string[] {
  try {
    const list: unknown = JSON.parse(storage?.getItem(CUSTOM_COLORS_KEY) ?? '[]');
    return Array.isArray(list) ? list.filter(isHexColor).slice(0, CUSTOM_MAX) : [];
  } catch {
    // Unreadable or blocked: no custom colours.
    return [];
  }
}

/** The list with the colour first, without a second copy, cut to five. */
export function withCustomColor(list: readonly string[], color: string): string[] {
  if (!isHexColor(color)) return [...list];
  const value = color.toLowerCase();
  return [value, ...list.filter((c) => c.toLowerCase() !== value)].slice(0, CUSTOM_MAX);
}

export function writeCustomColors(storage: Storage | null, list: readonly string[]): void {
  try {
    storage?.setItem(CUSTOM_COLORS_KEY, JSON.stringify(list));
  } catch {
    // Kept for this page only.
  }
}
