// The add-friend button of the DM header, and the friends-only lock of a DM.
import type { Relationship } from '../friends/friends-data';
import type { User } from '../net/records';
import { sameId } from '../net/records';
import type { OutgoingEvent } from '../net/socket-events';

interface LockFacts {
  partner: Partial<User> | null;
  currentUser: Pick<User, 'id' | 'isAdmin'> | null;
  /** The server granted the current user a grace from the partner's rule. */
  grace: boolean;
  relationship: Relationship;
}

/** `isDmLocked`. */
export function isDmLocked({ partner, currentUser, grace, relationship }: LockFacts): boolean {
  return !!partner?.dmFriendsOnly
    && !sameId(partner.id, currentUser?.id)
    && currentUser?.isAdmin !== true
    && !grace
    && relationship !== 'accepted';
}

interface FriendButtonView {
  hidden: boolean;
  className: string;
  title: string;
  icon: string;
}

/** How the add-friend button shows a relationship. */
export function friendButtonView(relationship: Relationship, hasPartner: boolean, isSelf: boolean): FriendButtonView {
  const base = 'dm-float-btn dm-float-btn-addfriend';
  if (!hasPartner || isSelf || relationship === 'accepted') return { hidden: true, className: `${base} state-add`, title: 'Add Friend', icon: '' };
  if (relationship === 'pending_sent') return { hidden: false, className: `${base} state-pending`, title: 'Cancel Friend Request', icon: '\u{1F551}' };
  if (relationship === 'pending_received') return { hidden: false, className: `${base} state-accept`, title: 'Accept Friend Request', icon: '\u2713' };
  return { hidden: false, className: `${base} state-add`, title: 'Add Friend', icon: '\u{1F464}+' };
}

/** What a click on the button emits, and the state it shows at once. */
export function friendButtonAction(relationship: Relationship, partnerId: unknown): { request: OutgoingEvent; next: Relationship } {
  if (relationship === 'pending_received') return { request: ['friend-request-action', { requesterId: partnerId, action: 'accept' }], next: 'accepted' };
  if (relationship === 'pending_sent') return { request: ['cancel-friend-request', { targetUserId: partnerId }], next: 'none' };
  return { request: ['send-friend-request', { targetUserId: partnerId }], next: 'pending_sent' };
}
