// The people lists decoded where they arrive: what is not a list is an empty one, the entries of
// friends, ids and search results are left to their readers, and the rows of the block, ignore
// and report lists keep only their records.
import { decodeTable } from './support/decode-table.ts';

const friend = { friend_id: 5, username: 'ann', status: 'accepted', isOnline: true };
const troll = { user_id: '12', username: 'troll', display_name: 'The Troll' };
const report = { status: 'open', category: 'spam', reason: 'ads', created_at: '2026-12-01T10:00:00Z' };

decodeTable([
  ['friends, entries kept for their reader', 'friends-list', { friends: [friend, null] }, { friends: [friend, null] }],
  ['friends that are no list', 'friends-list', { friends: 'ann' }, { friends: [] }],
  ['no friends payload, an empty list', 'friends-list', null, { friends: [] }],
  ['who is online, ids as numbers or texts', 'global-online-users', { userIds: [3, '4'] }, { userIds: [3, '4'] }],
  ['who is online, no list', 'global-online-users', { userIds: 'nonsense' }, { userIds: [] }],
  ['search results', 'user-search-results', { users: [{ id: 2, username: 'bo' }] }, { users: [{ id: 2, username: 'bo' }] }],
  ['search results that are no list', 'user-search-results', {}, { users: [] }],
  ['blocked users', 'blocked-users-list', { blocked: [troll, { user_id: 13 }] }, { blocked: [troll, { user_id: 13 }] }],
  ['blocked users with entries that are no records', 'blocked-users-list', { blocked: [troll, 9, null] }, { blocked: [troll] }],
  ['ignored users that are no list', 'ignored-users-list', { ignored: 'nope' }, { ignored: [] }],
  ['reports', 'my-reports-list', { reports: [report] }, { reports: [report] }],
  ['reports with stray entries', 'my-reports-list', { reports: [report, 'x'] }, { reports: [report] }],
  ['no reports payload', 'my-reports-list', undefined, { reports: [] }],
]);
