// The parts around a room message's author: avatar, online mark, role badge, whisper tag.
import type { Message, RoleRef } from '../net/records';
import { sameId } from '../net/records';
import { nameColorOf, safeColor } from '../util/colors';
import { absoluteUrl } from '../util/urls';
import { element, initialOf } from '../ui/element';
import { letterBubbleColors } from '../ui/letter-bubble';
import { authorColor, displayName, type MessageViewOptions } from './view-options';

const SHAPE = /^[\w-]+$/;

/** "avatar-" and the author's frame; a value that is no class name counts as absent. */
function shapeClass(shape: unknown): string {
  return `avatar-${typeof shape === 'string' && SHAPE.test(shape) ? shape : 'circle'}`;
}

export function renderMessageAvatar(message: Message, options: MessageViewOptions): HTMLElement {
  const { doc } = options;
  const initial = initialOf(message.username, '?');
  const shape = shapeClass(message.avatar_shape);
  const src = absoluteUrl(options.serverUrl, message.avatar);
  if (src) {
    return element(doc, 'img', {
      className: `message-avatar message-avatar-img ${shape}`,
      attrs: { src, alt: initial, loading: 'lazy' },
    });
  }
  return element(doc, 'div', { className: `message-avatar ${shape}`, text: initial, style: letterBubbleColors(authorColor(options, message)) });
}

/** The online mark when the room's member list has the author online; else null. */
export function renderOnlineIndicator(message: Message, roomCode: string, options: MessageViewOptions): HTMLElement | null {
  if (options.roomMemberOf?.(roomCode, message.user_id)?.online !== true) return null;
  return element(options.doc, 'span', { className: 'message-status-indicator status-online', attrs: { title: 'online' } });
}

function roleOf(value: unknown): RoleRef | null {
  return value && typeof value === 'object' ? (value as RoleRef) : null;
}

export function renderRoleBadge(message: Message, doc: Document): HTMLElement | null {
  const role = roleOf(message.role);
  if (typeof role?.name !== 'string' || role.name === '') return null;
  const color = safeColor(message.subColor) ?? safeColor(role.color) ?? 'var(--text-muted)';
  return element(doc, 'span', { className: 'user-role-badge msg-role-badge', text: role.name, style: { color } });
}

export function renderWhisperTag(message: Message, options: MessageViewOptions): HTMLElement | null {
  if (!message.is_whisper) return null;
  const { doc } = options;
  const own = sameId(message.user_id, options.currentUserId);
  const toName = typeof message.whisper_to_username === 'string' ? message.whisper_to_username : '';
  const name = own
    ? element(doc, 'span', {
      className: 'whisper-tag-name',
      text: displayName(options, message.whisper_to, toName) || 'user',
      style: { color: nameColorOf({ subColor: message.whisper_to_sub_color, role: roleOf(message.whisper_to_role) }) },
    })
    : element(doc, 'span', {
      className: 'whisper-tag-name',
      text: displayName(options, message.user_id, message.username ?? '') || 'User',
      style: { color: authorColor(options, message) },
    });
  return element(doc, 'span', { className: 'whisper-tag' }, ['\u{1F92B}', own ? ' Whisper to ' : ' Whisper from ', name]);
}

const AWAY = /^(\u{23F3}|\u{1F4A4}|\u{1F550})\s+.+\s+(?:will be right back|is away from keyboard|will be back soon)$/u;

/** The leading sign of a line the away commands post, else null. */
export function awayStatusEmoji(text: unknown): string | null {
  return typeof text === 'string' ? AWAY.exec(text)?.[1] ?? null : null;
}
