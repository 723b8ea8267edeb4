// One row of the All Members list, built from text: the avatar, the name with its badges, the
// meta lines, the rooms the member is in now, the status text and the action buttons.
import { element, initialOf } from '../ui/element';
import { isRepeatClick } from '../ui/repeat-click';
import { absoluteUrl } from '../util/urls';
import {
  accentOf, ACTION_TITLES, channelsText, joinedText, MUTED_BADGE, nameParts, roomsToggleText, isNewMember, type Member, type MemberAction,
} from './member-rules';

const ACTION_ICONS: Record<MemberAction, string> = {
  dm: '💬', editUsername: '✏️', editBalance: '🪙', password: '🔑', nickname: '🏷️', assignRole: '👑',
  addChannel: '➕', removeChannel: '➖', ban: '⛔', unban: '✅', delete: '🗑️',
};

export interface RowContext {
  doc: Document;
  serverUrl: string;
  now: number;
  locale?: string;
  /** The caller is an administrator: coin balances show. */
  adminView: boolean;
  nickname(id: unknown): string | null;
}

/** The rooms section: a toggle with the chips, or null when the member is in no room now. */
export function roomsSection(doc: Document, rooms: readonly string[], open: boolean): HTMLElement | null {
  if (!rooms.length) return null;
  const chips = element(doc, 'div', { className: 'aml-room-chips', style: open ? {} : { display: 'none' } },
    rooms.map((name) => element(doc, 'span', { className: 'aml-room-chip', text: name })));
  const toggle = element(doc, 'button', { className: 'aml-rooms-toggle', attrs: { type: 'button', 'aria-expanded': String(open) } }, [
    element(doc, 'span', { text: roomsToggleText(rooms.length) }), element(doc, 'span', { className: 'aml-caret', text: '▾' }),
  ]);
  toggle.addEventListener('click', () => {
    const shown = chips.style.display === 'none';
    chips.style.display = shown ? '' : 'none';
    toggle.setAttribute('aria-expanded', String(shown));
  });
  return element(doc, 'div', { className: 'aml-rooms' }, [toggle, chips]);
}

function avatarOf(ctx: RowContext, member: Member, name: string, accent: string | null): HTMLElement {
  const { doc } = ctx;
  const src = member.avatar ? absoluteUrl(ctx.serverUrl, member.avatar) : null;
  const face = src
    ? element(doc, 'img', { className: 'aml-avatar-img', attrs: { src, alt: '' } })
    : element(doc, 'span', { className: 'aml-avatar-letter', text: initialOf(name, '?') });
  const online = member.online && !member.banned;
  return element(doc, 'div', {
    className: 'aml-avatar', style: { 'border-radius': member.avatarShape === 'square' ? '4px' : '50%', ...(accent ? { '--ring-color': accent } : {}) },
  }, [face, element(doc, 'span', { className: `aml-status-dot ${online ? 'online' : 'offline'}` })]);
}

export function memberRow(ctx: RowContext, member: Member, index: number, actions: MemberAction[], act: (action: MemberAction, member: Member) => void): HTMLElement {
  const { doc } = ctx;
  const accent = accentOf(member);
  const parts = nameParts(member, ctx.nickname(member.id));
  const badge = (text: string, className: string, color?: string): HTMLElement =>
    element(doc, 'span', { className: `aml-badge ${className}`, text, style: color ? { color, 'border-color': color } : {} });
  const nameLine = element(doc, 'div', { className: 'aml-name-line' }, [
    element(doc, 'span', { className: 'aml-name', text: parts.name, style: accent ? { color: accent } : {} }),
    parts.handle ? element(doc, 'span', { className: 'aml-handle', text: ` ${parts.handle}` }) : null,
    parts.original ? element(doc, 'span', { className: 'aml-original', text: ` ${parts.original}` }) : null,
    member.isAdmin ? badge('Admin', 'aml-badge-admin') : null,
    member.banned ? badge('Banned', 'aml-badge-banned') : null,
    isNewMember(member, ctx.now) ? badge('New', 'aml-badge-new') : null,
  ]);
  const meta = element(doc, 'div', { className: 'aml-meta' }, [
    member.subLabel ? badge(`⭐ ${member.subLabel}`, 'aml-sub-badge', accent ?? MUTED_BADGE) : null,
    ...(member.isAdmin ? [] : member.roles.map((role) => badge(role.name, 'aml-role-badge', role.color ?? MUTED_BADGE))),
    member.channels > 0 ? element(doc, 'span', { className: 'aml-channels', text: channelsText(member.channels) }) : null,
  ]);
  const country = member.country;
  const meta2 = element(doc, 'div', { className: 'aml-meta2' }, [
    element(doc, 'span', { className: 'aml-joined', text: `Joined ${joinedText(member, ctx.locale)}` }),
    ctx.adminView && member.qnBalance !== null
      ? element(doc, 'span', { className: 'aml-balance', text: `${member.qnBalance.toLocaleString(ctx.locale)} QN`, attrs: { title: 'Spendable QN balance' } })
      : null,
    member.ip ? element(doc, 'span', { className: 'aml-net', text: member.mac ? `${member.ip} · ${member.mac}` : member.ip, attrs: { title: 'Public IP (LAN MAC when resolvable)' } }) : null,
    country ? element(doc, 'span', { className: 'aml-flag', text: country.flag || '🌐', attrs: { title: country.city ? `${country.name} – ${country.city}` : country.name } }) : null,
  ]);
  const buttons = element(doc, 'div', { className: 'aml-actions' }, actions.map((action) => {
    const button = element(doc, 'button', { className: `aml-action aml-action-${action}`, text: ACTION_ICONS[action], attrs: { type: 'button', title: ACTION_TITLES[action], 'data-action': action } });
    button.addEventListener('click', (event) => {
      if (!isRepeatClick(event)) act(action, member);
    });
    return button;
  }));
  const state = member.banned ? 'banned' : member.online ? 'online' : 'offline';
  return element(doc, 'div', {
    className: `aml-member-row aml-row--${state}`, attrs: { 'data-member-id': String(member.id) }, style: { '--i': String(index), ...(accent ? { '--acc': accent } : {}) },
  }, [
    avatarOf(ctx, member, parts.name, accent),
    element(doc, 'div', { className: 'aml-main' }, [
      nameLine, meta, meta2, roomsSection(doc, member.currentRooms, false),
      member.statusText ? element(doc, 'div', { className: 'aml-status-text', text: `💬 ${member.statusText}` }) : null,
    ]),
    buttons,
  ]);
}
