// The six accents of each theme and the custom properties derived from one. Only one of the
// theme's own six hexes is ever applied, so a stored or received value never reaches a style as
// it came.
import { inkOn, luminanceOf } from '../util/colors';
import type { Theme } from './theme-state';

export interface Accent {
  key: string;
  label: string;
  nord: string;
  daylight: string;
}

export const ACCENTS: readonly Accent[] = [
  { key: 'teal', label: 'Teal', nord: '#3ECFAC', daylight: '#1E8A9E' },
  { key: 'blue', label: 'Blue', nord: '#4C9AFF', daylight: '#2F6FDE' },
  { key: 'violet', label: 'Violet', nord: '#9B8CFA', daylight: '#7C5CFC' },
  { key: 'rose', label: 'Rose', nord: '#FB7BA2', daylight: '#E1477B' },
  { key: 'amber', label: 'Amber', nord: '#F5B84C', daylight: '#D68A1F' },
  { key: 'slate', label: 'Slate', nord: '#A6B0C3', daylight: '#5B6779' },
];

export const ACCENT_KEYS: Readonly<Record<Theme, string>> = { nord: 'nord_accent', daylight: 'cloudy_accent' };

/** The inline properties the accent sets on the root element. */
export const ACCENT_PROPERTIES = ['--accent', '--accent-hover', '--accent-dim', '--accent-glow', '--accent-rgb', '--text-link', '--accent-ink'] as const;

const FALLBACK_RGB: readonly [number, number, number] = [124, 92, 252];

export function defaultAccent(theme: Theme): string {
  return ACCENTS[0]![theme];
}

/** The theme's own spelling of a hex that is one of its six (case ignored), else null. */
export function themeAccent(theme: Theme, hex: unknown): string | null {
  if (typeof hex !== 'string') return null;
  const wanted = hex.toLowerCase();
  return ACCENTS.find((accent) => accent[theme].toLowerCase() === wanted)?.[theme] ?? null;
}

/** The stored accent when it is one of the theme's six, else the theme's default. */
export function accentOrDefault(theme: Theme, stored: unknown): string {
  return themeAccent(theme, stored) ?? defaultAccent(theme);
}

/** Red, green and blue of "#rrggbb" (or "#rgb"); anything else reads as the base violet. */
export function parseHex(hex: string): [number, number, number] {
  const match = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(hex.trim());
  if (!match) return [...FALLBACK_RGB];
  const digits = match[1]!.length === 3 ? [...match[1]!].map((d) => d + d).join('') : match[1]!;
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as [number, number, number];
}

const channelHex = (value: number): string => Math.max(0, Math.min(255, Math.round(value))).toString(16).padStart(2, '0');

/** Moves each channel towards white (255) or black (0) by the fraction. */
export function mix(rgb: readonly number[], towards: 0 | 255, fraction: number): string {
  return `#${rgb.map((c) => channelHex(c + (towards - c) * fraction)).join('')}`;
}

/** The light theme's darkest panel (#d4d0ca) takes text at 4.5 to 1 up to this luminance. */
const LIGHT_LINK_LUMINANCE = 0.1;

/** A link in the accent's hue that reads on the light theme's panels: the accent darkened as far as that needs. */
function lightThemeLink(rgb: readonly number[]): string {
  let step = 0;
  while (step < 20 && luminanceOf(mix(rgb, 0, step / 20)) > LIGHT_LINK_LUMINANCE) step++;
  return mix(rgb, 0, step / 20);
}

/**
 * The custom properties of an accent on a theme; `--accent-ink` is the text drawn on it. A link
 * on the light theme is the accent darkened until it reads there, not lightened.
 */
export function accentProperties(theme: Theme, hex: string): Record<(typeof ACCENT_PROPERTIES)[number], string> {
  const rgb = parseHex(hex);
  const lighter = mix(rgb, 255, 0.16);
  return {
    '--accent': hex,
    '--accent-hover': lighter,
    '--accent-dim': mix(rgb, 0, 0.18),
    '--accent-glow': `rgba(${rgb.join(', ')}, ${theme === 'nord' ? 0.22 : 0.14})`,
    '--accent-rgb': rgb.join(','),
    '--text-link': theme === 'daylight' ? lightThemeLink(rgb) : lighter,
    '--accent-ink': inkOn(hex),
  };
}

/** Where swatch i of n sits on the picker's half circle of radius 27 px. */
export function swatchPosition(index: number, count: number): { x: number; y: number } {
  const angle = Math.PI * (1 - (count > 1 ? index / (count - 1) : 0));
  // `|| 0` turns the -0 of a rounded tiny negative into 0.
  return { x: Math.round(Math.cos(angle) * 27) || 0, y: Math.round(-Math.sin(angle) * 27) || 0 };
}
