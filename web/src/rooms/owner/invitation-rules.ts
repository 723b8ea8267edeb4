// A room invitation pop-out's parameters, read from its page query: names are text, ids are
// whole numbers written in digits and nothing else.
import type { ServerEvents } from '../../net/socket-events';

export type InvitationMode = 'invite' | 'ping';

export interface Invitation {
  mode: InvitationMode;
  /** Mode "invite": the invitation and its room; null when missing or not a plain number. */
  invitationId: number | null;
  channelId: number | null;
  /** Mode "ping": the room's code. */
  code: string;
  channelName: string;
  inviterUsername: string;
}

/** Digits only, within the safe integers; anything else is no id. */
export function strictId(value: string | null): number | null {
  if (value === null || !/^\d{1,15}$/.test(value)) return null;
  const id = Number(value);
  return Number.isSafeInteger(id) ? id : null;
}

export function readInvitation(query: URLSearchParams): Invitation | null {
  const mode = query.get('mode');
  if (mode !== 'invite' && mode !== 'ping') return null;
  return {
    mode,
    invitationId: mode === 'invite' ? strictId(query.get('invitationId')) : null,
    channelId: mode === 'invite' ? strictId(query.get('channelId')) : null,
    code: mode === 'ping' ? query.get('code') ?? '' : '',
    channelName: query.get('channelName') ?? '',
    inviterUsername: query.get('inviterUsername') ?? '',
  };
}

export function invitationText(invitation: Invitation): { initial: string; inviter: string; text: string; room: string } {
  const inviter = invitation.inviterUsername || 'Someone';
  return {
    initial: [...inviter][0]!.toUpperCase(),
    inviter,
    text: invitation.mode === 'invite' ? ' invited you to join their private room' : ' wants you to join their room',
    room: invitation.channelName || 'a room',
  };
}

/** The notice about an answer to one's own invitation. */
export function responseNotice({ invitedUsername, accepted, channelName }: ServerEvents['room-invitation-response']): { text: string; kind: 'success' | 'info' } {
  const who = invitedUsername || 'User';
  return { text: `${who}${accepted === true ? ' joined ' : ' declined '}#${channelName ?? ''}`, kind: accepted === true ? 'success' : 'info' };
}
