// Colours and text effects from server records: only values of a known safe shape reach styles
// and class names.

const HEX_COLOR = /^#[0-9a-fA-F]{3,8}$/;
const EFFECT_NAME = /^[A-Za-z0-9_-]+$/;

/** The value when it is "#" and 3 to 8 hexadecimal digits, else null. */
export function safeColor(value: unknown): string | null {
  return typeof value === 'string' && HEX_COLOR.test(value) ? value : null;
}

interface Colored {
  subColor?: unknown;
  role?: { color?: unknown; text_effect?: unknown } | null;
}

function roleOf(user: unknown): Colored['role'] {
  const role = (user as Colored | null | undefined)?.role;
  return role && typeof role === 'object' ? role : null;
}

/** The user's own name colour: subscription colour, else role colour, else null. */
export function ownNameColorOf(user: unknown): string | null {
  const record = user as Colored | null | undefined;
  return safeColor(record?.subColor) ?? safeColor(roleOf(user)?.color);
}

/** Subscription colour, else role colour, else the muted text colour. */
export function nameColorOf(user: unknown): string {
  return ownNameColorOf(user) ?? 'var(--text-muted)';
}

/** The near-black of `inkOn`, and its luminance. */
const DARK_INK = '#1a1a1a';
const DARK_INK_LUMINANCE = 0.0103;

const channel = (value: number): number => {
  const c = value / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};

/** The relative luminance (0 black to 1 white) of a safe colour. */
export function luminanceOf(hex: string): number {
  const digits = hex.slice(1);
  const short = digits.length <= 4;
  const [r, g, b] = [0, 1, 2].map((i) => parseInt(short ? digits[i]!.repeat(2) : digits.slice(i * 2, i * 2 + 2), 16));
  return 0.2126 * channel(r!) + 0.7152 * channel(g!) + 0.0722 * channel(b!);
}

/**
 * Text drawn on a safe colour: white, the app's usual ink on a filled control, unless near-black
 * reads at least half as well again on it (a light colour), or white misses 4.5 to 1 where
 * near-black meets it (a mid grey).
 */
export function inkOn(hex: string): string {
  const colour = luminanceOf(hex);
  const onWhite = 1.05 / (colour + 0.05);
  const onDark = (colour + 0.05) / (DARK_INK_LUMINANCE + 0.05);
  const readable = 4.5;
  return onDark >= onWhite * 1.5 || (onWhite < readable && onDark >= readable) ? DARK_INK : '#fff';
}

/** " un-fx <effect>" for a role text effect that is a plain class name, else "". */
export function roleTextEffectClass(user: unknown): string {
  const effect = roleOf(user)?.text_effect;
  return typeof effect === 'string' && EFFECT_NAME.test(effect) ? ` un-fx ${effect}` : '';
}
