// Staff lists and answers decoded where they arrive: what is not a list draws as an empty one,
// entries that are not records are left out where the view reads them as records, and an answer
// with nothing to show is dropped.
import { decodeTable, dropped } from './support/decode-table.ts';

const hook = { id: 3, name: 'Deploys', is_active: 1, channel_name: 'Lobby' };

decodeTable([
  ['a whitelist', 'whitelist-list', [{ username: 'ana' }, { username: 'bo' }], [{ username: 'ana' }, { username: 'bo' }]],
  ['a whitelist with entries that are no records', 'whitelist-list', [{ username: 'ana' }, 'bo', null], [{ username: 'ana' }]],
  ['no whitelist', 'whitelist-list', null, []],
  ['a gatekeeper list', 'gatekeeper-list', [{ username: 'ana', invited_at: 1 }], [{ username: 'ana', invited_at: 1 }]],
  ['a gatekeeper list that is a record', 'gatekeeper-list', { username: 'ana' }, []],
  ['webhooks', 'webhooks-list', { webhooks: [hook] }, { webhooks: [hook] }],
  ['webhooks with a stray entry', 'webhooks-list', { webhooks: [hook, 7] }, { webhooks: [hook] }],
  ['no webhooks at all', 'webhooks-list', undefined, { webhooks: [] }],
  ['bans', 'ban-list', [{ user_id: 7, username: 'nina' }], [{ user_id: 7, username: 'nina' }]],
  ['bans with an empty entry, drawn as a row', 'ban-list', [null], [null]],
  ['bans that are no list', 'ban-list', 'none', []],
  ['deleted accounts', 'deleted-users-list', [{ username: 'u', deleted_at: 5 }], [{ username: 'u', deleted_at: 5 }]],
  ['deleted accounts that are no list', 'deleted-users-list', {}, []],
  ['a confirmation', 'admin-success', 'Saved', 'Saved'],
  ['an empty error', 'admin-error', '', dropped('payload is a text, not a filled text')],
  ['a name check with no answer', 'admin-username-availability', { username: 'ana' }, { username: 'ana', available: undefined }],
  ['a reports count', 'reports-count', { allowed: true, count: 3 }, { allowed: true, count: 3 }],
  ['a count for one who may not see reports', 'reports-count', { allowed: false, count: 3 }, { allowed: false, count: 3 }],
  ['a permission that is no true or false, not stored', 'reports-count', { allowed: 'yes', count: '2' }, { allowed: undefined, count: '2' }],
  ['no reports count at all, which clears the badge', 'reports-count', null, { allowed: undefined, count: undefined }],
  ['an account created', 'account-created', undefined, undefined],
  ['a member\'s rooms', 'member-rooms-changed', { userId: 7, rooms: [{ name: 'Lobby' }] }, { userId: 7, rooms: [{ name: 'Lobby' }] }],
  ['a member\'s rooms, stray entries left out', 'member-rooms-changed', { userId: '7', rooms: [{ name: 'Lobby' }, 'Music', null] }, { userId: '7', rooms: [{ name: 'Lobby' }] }],
  ['rooms for no one, still heard', 'member-rooms-changed', { rooms: 'Lobby' }, { userId: undefined, rooms: [] }],
  ['a name check for no name', 'admin-username-availability', { available: true }, dropped('payload.username is undefined, not a text')],
]);
