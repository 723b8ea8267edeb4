// The relationship with a user as the friends list tells it, which the DM header's button and the
// friends-only lock read.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { relationshipOf } from '../../../web/src/friends/friends-data.ts';
import { friendButtonAction, isDmLocked } from '../../../web/src/dms/friends-state.ts';

test('relationship by the entry with that id: accepted, pending by direction, anything else none', () => {
  const cases: Array<[string, unknown[], unknown, ReturnType<typeof relationshipOf>]> = [
    ['accepted', [{ friend_id: 7, status: 'accepted' }], 7, 'accepted'],
    ['ids compared as numbers', [{ friend_id: '7', status: 'accepted' }], 7, 'accepted'],
    ['a request the user sent', [{ friend_id: 7, status: 'pending', direction: 'sent' }], 7, 'pending_sent'],
    ['a request the user received', [{ friend_id: 7, status: 'pending', direction: 'received' }], '7', 'pending_received'],
    ['pending without a direction', [{ friend_id: 7, status: 'pending' }], 7, 'none'],
    ['pending with an unknown direction', [{ friend_id: 7, status: 'pending', direction: 'sideways' }], 7, 'none'],
    ['an entry without a status is no friend', [{ friend_id: 7 }], 7, 'none'],
    ['an unknown status', [{ friend_id: 7, status: 'blocked' }], 7, 'none'],
    ['a direction without pending', [{ friend_id: 7, status: 'declined', direction: 'sent' }], 7, 'none'],
    ['no entry for the id', [{ friend_id: 8, status: 'accepted' }], 7, 'none'],
    ['junk entries are skipped', [null, 'x', { friend_id: 7, status: 'accepted' }], 7, 'accepted'],
    ['an empty list', [], 7, 'none'],
  ];
  for (const [name, friends, id, expected] of cases) assert.equal(relationshipOf(friends, id), expected, name);
});

test('a pending request in the list is answered, not sent again, and no status lifts no lock', () => {
  const received = relationshipOf([{ friend_id: 2, status: 'pending', direction: 'received' }], 2);
  assert.deepEqual(friendButtonAction(received, 2).request, ['friend-request-action', { requesterId: 2, action: 'accept' }]);
  const sent = relationshipOf([{ friend_id: 2, status: 'pending', direction: 'sent' }], 2);
  assert.deepEqual(friendButtonAction(sent, 2).request, ['cancel-friend-request', { targetUserId: 2 }]);
  const partner = { id: 2, dmFriendsOnly: true };
  const relationship = relationshipOf([{ friend_id: 2, username: 'pia' }], 2);
  assert.equal(isDmLocked({ partner, currentUser: { id: 1 }, grace: false, relationship }), true);
});
