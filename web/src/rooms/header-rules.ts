// What the room header shows: its category badge, the owner's name and the owner's accent colour.
import { safeColor } from '../util/colors';
import { isPrivateRoom, sameId, shownName, type Channel } from '../net/records';

interface CategoryBadge {
  letter: string;
  title: string;
  className: string;
}

export function categoryBadgeOf(channel: Channel): CategoryBadge {
  if (isPrivateRoom(channel)) return { letter: 'P', title: 'Private Room', className: 'cat-private' };
  if (channel.room_category === 'adult') return { letter: 'A', title: 'Adult Room', className: 'cat-adult' };
  return { letter: 'G', title: 'General Room', className: 'cat-general' };
}

/** The owner chip: the creator's name as the user sees it, else the member who created the room, else a dash. */
export function ownerName(channel: Channel, members: Array<{ id: unknown; display_name?: unknown; username?: unknown }>, nicknameOf: (id: unknown) => string | null): string {
  if (typeof channel.creator_username === 'string' && channel.creator_username !== '') {
    return nicknameOf(channel.created_by) || channel.creator_username;
  }
  const creator = members.find((member) => sameId(member.id, channel.created_by));
  return creator ? shownName(creator, nicknameOf(creator.id)) || '—' : '—';
}

interface Accent {
  color: string;
  rgb: string;
  light: boolean;
  vars: Record<'--header-fg' | '--header-fg-muted' | '--header-divider' | '--header-btn-hover', string>;
}

const DARK_TEXT = { '--header-fg': 'rgba(0,0,0,0.85)', '--header-fg-muted': 'rgba(0,0,0,0.58)', '--header-divider': 'rgba(0,0,0,0.14)', '--header-btn-hover': 'rgba(0,0,0,0.10)' };
const LIGHT_TEXT = { '--header-fg': '#ffffff', '--header-fg-muted': 'rgba(255,255,255,0.74)', '--header-divider': 'rgba(255,255,255,0.22)', '--header-btn-hover': 'rgba(255,255,255,0.15)' };

/** The accent of an owner's subscription colour: only "#" and six hex digits count. */
export function accentOf(value: unknown): Accent | null {
  const color = safeColor(value);
  if (!color || !/^#[0-9a-fA-F]{6}$/.test(color)) return null;
  const [r, g, b] = [1, 3, 5].map((at) => Number.parseInt(color.slice(at, at + 2), 16)) as [number, number, number];
  const light = (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.58;
  return { color, rgb: `${r},${g},${b}`, light, vars: light ? DARK_TEXT : LIGHT_TEXT };
}

export const ACCENT_BACKGROUND = 'linear-gradient(180deg, rgba(255,255,255,0.10) 0%, rgba(0,0,0,0.08) 100%), ';
