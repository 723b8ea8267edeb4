// A room member's name colour, as the room's lists and lines show it.
import { safeColor } from '../../util/colors';

interface ColoredMember {
  subColor?: unknown;
  isAdmin?: unknown;
  role?: { color?: unknown } | null;
}

const ADMIN_NAME_COLOR = '#e74c3c';

/** Subscription colour, else the administrators' red, else the role colour, else the muted text colour. */
export function memberNameColor(member: ColoredMember | null | undefined): string {
  return safeColor(member?.subColor)
    ?? (member?.isAdmin === true ? ADMIN_NAME_COLOR : null)
    ?? safeColor(member?.role && typeof member.role === 'object' ? member.role.color : null)
    ?? 'var(--text-muted)';
}
