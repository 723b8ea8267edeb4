// The channel list's events decoded where they arrive: a new room counts only with a text code, live
// counts keep only numbers, and the signals that the list changed carry nothing the handlers read.
import { decodeTable, dropped } from './support/decode-table.ts';

const fresh = { id: 3, code: 'new', name: 'Fresh', is_private: false };

decodeTable([
  ['a new room', 'channel-created', fresh, fresh],
  ['a new room known by its code alone', 'channel-created', { code: 'other' }, { code: 'other' }],
  ['a new room without a code', 'channel-created', { id: 3, name: 'Fresh' }, dropped('payload.code is undefined, not a text')],
  ['a new room whose code is a number', 'channel-created', { id: 3, code: 3 }, dropped('payload.code is number, not a text')],
  ['no new room', 'channel-created', null, dropped('payload is null, not an object')],
  ['live counts, zero included', 'channel-user-counts', { a: 0, b: 5, c: '2' }, new Map([['a', 0], ['b', 5], ['c', 2]])],
  ['live counts that are no numbers', 'channel-user-counts', { a: 'x', b: null, c: '', d: 4 }, new Map([['d', 4]])],
  ['counts that are a list', 'channel-user-counts', [1, 2], new Map()],
  ['no counts', 'channel-user-counts', undefined, new Map()],
  ['a temporary room opened', 'temp-channel-created', { code: 't1' }, undefined],
  ['a code rotated', 'channel-code-rotated', 'new-code', undefined],
]);
