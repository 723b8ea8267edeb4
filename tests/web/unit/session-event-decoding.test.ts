// The session's events decoded where they arrive: a privacy switch the server confirmed counts only
// with a key and a true or false state, and a setting change only with a name; an emoji change always
// reloads the lists, so it is never dropped, and only a size its classes name or a code that is text
// changes a shown emoji; role lists that are no lists are not applied.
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
  ['an emoji added', 'emoji-updated', { name: 'party', size: 'xl', code: ':p:', added: ['party'] }, { name: 'party', size: 'xl', code: ':p:', added: ['party'] }],
  ['an emoji removed, its title left alone', 'emoji-updated', { name: 'party' }, { name: 'party', size: undefined, code: undefined, added: [] }],
  ['an emptied code, which titles it by its name', 'emoji-updated', { name: 'party', code: '' }, { name: 'party', size: undefined, code: '', added: [] }],
  ['a code that is no text, read as emptied', 'emoji-updated', { name: 'party', code: null }, { name: 'party', size: undefined, code: '', added: [] }],
  ['a size no class names', 'emoji-updated', { name: 'party', size: 'huge' }, { name: 'party', size: undefined, code: undefined, added: [] }],
  ['added names with stray entries', 'emoji-updated', { name: 7, added: ['a', 3, null] }, { name: undefined, size: undefined, code: undefined, added: ['a'] }],
  ['no payload, which still reloads', 'emoji-updated', null, { name: undefined, size: undefined, code: undefined, added: [] }],
  ['categories changed, whatever came with it', 'emoji-categories-updated', { key: 'x' }, undefined],
  ['fonts changed', 'fonts-updated', undefined, undefined],
  ['gifts changed, whatever came with it', 'gifts-updated', [{ id: 'rose' }], undefined],
  ['favourites', 'emoji-picks-updated', { names: ['party', 'wave'] }, { names: ['party', 'wave'] }],
  ['favourites with stray entries', 'emoji-picks-updated', { names: ['party', 1, null] }, { names: ['party'] }],
  ['favourites that are no list, which empties them', 'emoji-picks-updated', { names: 'party' }, { names: [] }],
  ['a maintenance logout', 'force-logout', { reason: 'gatekeeper' }, { reason: 'gatekeeper' }],
  ['a logout for no reason, which the session ignores', 'force-logout', null, { reason: undefined }],
  ['new roles', 'roles-updated', { roles: [{ name: 'Mod' }], effectiveLevel: 50, permissions: ['kick'] },
    { roles: [{ name: 'Mod' }], effectiveLevel: 50, permissions: ['kick'] }],
  ['only the level, the lists kept', 'roles-updated', { effectiveLevel: '30' }, { roles: undefined, effectiveLevel: '30', permissions: undefined }],
  ['role lists that are no lists, not applied', 'roles-updated', { roles: 'Mod', permissions: null }, { roles: undefined, effectiveLevel: undefined, permissions: undefined }],
  ['no roles payload, which still asks for the reports count', 'roles-updated', null, { roles: undefined, effectiveLevel: undefined, permissions: undefined }],
  ['the server settings', 'server-settings', { server_name: 'Home', a: '1' }, { server_name: 'Home', a: '1' }],
  ['settings that are text, none', 'server-settings', 'not a map', null],
  ['settings that are a list, none', 'server-settings', ['a'], null],
  ['no settings', 'server-settings', null, null],
  ['one setting changed', 'server-setting-changed', { key: 'a', value: '2' }, { key: 'a', value: '2' }],
  ['a setting emptied', 'server-setting-changed', { key: 'a' }, { key: 'a', value: undefined }],
  ['a change that names no setting', 'server-setting-changed', { value: 'no key' }, dropped('payload.key is undefined, not a filled text')],
  ['a change whose name is empty', 'server-setting-changed', { key: '', value: '1' }, dropped('payload.key is a text, not a filled text')],
]);
