// The account's own events decoded where they arrive: a privacy switch the server confirmed counts
// only with a key and a true or false state.
import { decodeTable, dropped } from './support/decode-table.ts';

decodeTable([
  ['a switch turned on', 'user-privacy-setting-updated', { key: 'dm_calls_off', value: true }, { key: 'dm_calls_off', value: true }],
  ['a switch turned off', 'user-privacy-setting-updated', { key: 'profile_private', value: false }, { key: 'profile_private', value: false }],
  ['a key the client has no switch for, left to the handlers', 'user-privacy-setting-updated', { key: 'x', value: true }, { key: 'x', value: true }],
  ['a state that is no true or false', 'user-privacy-setting-updated', { key: 'dm_calls_off', value: 1 },
    dropped('payload.value is number, not a true or false')],
  ['no state', 'user-privacy-setting-updated', { key: 'dm_friends_only' }, dropped('payload.value is undefined, not a true or false')],
  ['no key', 'user-privacy-setting-updated', { value: true }, dropped('payload.key is undefined, not a text')],
  ['no payload at all', 'user-privacy-setting-updated', null, dropped('payload.key is undefined, not a text')],
]);
