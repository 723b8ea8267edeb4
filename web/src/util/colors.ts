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

/** Subscription colour, else role colour, else the muted text colour. */
export function nameColorOf(user: unknown): string {
  const record = user as Colored | null | undefined;
  return safeColor(record?.subColor) ?? safeColor(roleOf(user)?.color) ?? 'var(--text-muted)';
}

/** " un-fx <effect>" for a role text effect that is a plain class name, else "". */
export function roleTextEffectClass(user: unknown): string {
  const effect = roleOf(user)?.text_effect;
  return typeof effect === 'string' && EFFECT_NAME.test(effect) ? ` un-fx ${effect}` : '';
}
