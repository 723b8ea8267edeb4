// What each of the menu's direct actions sends: the event and its payload, built in one place so
// that every id goes out as the server's number.
import type { OutgoingEvent } from '../net/socket-events';
import type { MenuAction } from './menu-rules';

/** A user id as the server keys it: a number when it reads as one. */
export function numericId(id: unknown): number {
  return typeof id === 'number' ? id : Number(id);
}

/** The event of an action that is only sent, or null for one that asks or opens something first. */
export function directSend(action: MenuAction, userId: unknown, code: string | null): OutgoingEvent | null {
  const id = numericId(userId);
  switch (action.do) {
    case 'removeFriend': return ['remove-friend', { friendId: id }];
    case 'acceptFriend': return ['friend-request-action', { requesterId: id, action: 'accept' }];
    case 'addFriend': return ['send-friend-request', { targetUserId: id }];
    case 'block': return ['block-user', { targetUserId: id }];
    case 'unblock': return ['unblock-user', { targetUserId: id }];
    case 'ignore': return ['ignore-user', { targetUserId: id }];
    case 'unignore': return ['unignore-user', { targetUserId: id }];
    case 'inviteRoom': return ['invite-to-channel', { targetUserId: id, channelId: action.channelId }];
    default: break;
  }
  if (code === null) return null;
  switch (action.do) {
    case 'unraise': return ['unraise-hand', { userId: id, code }];
    case 'enable': return ['room-disable-user', { userId: id, channelCode: code, remove: true }];
    case 'restrict': return ['room-set-user-restriction', { userId: id, channelCode: code, type: action.type, disabled: action.disabled }];
    case 'enforcer':
      return ['room-set-enforcer', action.isSenior === undefined
        ? { userId: id, channelCode: code, remove: true }
        : { userId: id, channelCode: code, isSenior: action.isSenior, remove: action.remove }];
    default: return null;
  }
}

/** "room-kick-user" or "room-ban-user", with the reason as typed (possibly empty). */
export function removal(kind: 'kick' | 'ban', userId: unknown, code: string, reason: string): OutgoingEvent {
  return [kind === 'ban' ? 'room-ban-user' : 'room-kick-user', { userId: numericId(userId), channelCode: code, reason }];
}
