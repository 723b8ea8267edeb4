// The profile events decoded where they arrive: a change keeps only the keys it carries, each of its
// type, and names a user; a rename by staff counts only with its new session token.
import { decodeTable, dropped } from './support/decode-table.ts';

decodeTable([
  ['a change of name and frame', 'user-profile-changed', { userId: 4, avatar: null, avatarShape: 'hex', badgeDisplay: ['b1'] },
    { userId: 4, avatar: null, avatarShape: 'hex', badgeDisplay: ['b1'] }],
  ['a change with keys of the wrong type', 'user-profile-changed', { userId: '4', bio: null, avatarShape: 'a b', displayName: 5, avatar: 3 },
    { userId: 4, bio: '' }],
  ['a change for nobody', 'user-profile-changed', { displayName: 'x' }, dropped('payload.userId is undefined, not a user id')],
  ['a change for no real user', 'user-profile-changed', { userId: 0, displayName: 'x' }, dropped('payload.userId is number, not a user id')],
  ['no change', 'user-profile-changed', null, dropped('payload.userId is undefined, not a user id')],
  ['a status', 'status-updated', { status: 'dnd', statusText: 'busy' }, { status: 'dnd', statusText: 'busy' }],
  ['a status without its note', 'status-updated', { status: 'away', statusText: 7 }, { status: 'away', statusText: undefined }],
  ['no status, shown as online', 'status-updated', null, { status: undefined, statusText: undefined }],
  ['a rename with its token', 'renamed', { token: 't2', user: { id: 1, displayName: 'Ana' } }, { token: 't2', user: { id: 1, displayName: 'Ana' } }],
  ['a rename to no name, which shows the user name', 'renamed', { token: 't2', user: { displayName: '' } }, { token: 't2', user: { displayName: undefined } }],
  ['a rename without a user', 'renamed', { token: '' }, { token: undefined, user: { displayName: undefined } }],
  ['a rename by staff', 'admin-renamed-you', { token: 't3' }, { token: 't3' }],
  ['a rename by staff without a token', 'admin-renamed-you', {}, dropped('payload.token is undefined, not a filled text')],
  ['a user name changed by staff with an empty token', 'admin-username-changed-you', { token: '' }, dropped('payload.token is a text, not a filled text')],
]);
