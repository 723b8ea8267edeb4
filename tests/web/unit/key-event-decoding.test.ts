// The end-to-end key answers decoded where they arrive: a public key answer names whose key it is and
// carries a usable P-256 key or none; a conflict names the held key when it is a record; a backup
// answer always decodes to what it says.
import { decodeTable, dropped } from './support/decode-table.ts';

const jwk = { kty: 'EC', crv: 'P-256', x: 'xx', y: 'yy' };

decodeTable([
  ['a partner\'s key', 'public-key-result', { userId: 8, jwk }, { userId: 8, jwk }],
  ['a key for a user id sent as text', 'public-key-result', { userId: '8', jwk }, { userId: 8, jwk }],
  ['no key held', 'public-key-result', { userId: 8, jwk: null }, { userId: 8, jwk: null }],
  ['a key of another curve, none', 'public-key-result', { userId: 8, jwk: { ...jwk, crv: 'P-384' } }, { userId: 8, jwk: null }],
  ['a key whose points are no text, none', 'public-key-result', { userId: 8, jwk: { ...jwk, x: 1 } }, { userId: 8, jwk: null }],
  ['a key for nobody', 'public-key-result', { jwk }, dropped('payload.userId is undefined, not a user id')],
  ['a conflict with the held key', 'public-key-conflict', { existing: jwk }, { existing: jwk }],
  ['a conflict without a key', 'public-key-conflict', { existing: 'k' }, { existing: null }],
  ['a conflict with no payload', 'public-key-conflict', null, { existing: null }],
  ['a key published', 'public-key-published', { ok: true }, undefined],
  ['the backup replaced elsewhere', 'e2e-key-sync', undefined, undefined],
  // Backup answers are never dropped: a malformed or error answer reads as telling nothing.
  ['the backup', 'encrypted-key-result', { encryptedKey: 'q83vEjRWeJA=', salt: 'AAECAwQFBgc=' },
    { kind: 'backup', backup: { encryptedKey: 'q83vEjRWeJA=', salt: 'AAECAwQFBgc=' } }],
  ['no backup', 'encrypted-key-result', { encryptedKey: null, salt: null }, { kind: 'none' }],
  ['an error about the backup', 'encrypted-key-result', { error: 'db down' }, { kind: 'unknown', reason: 'error' }],
  ['a backup answer that is text', 'encrypted-key-result', 'odd', { kind: 'unknown', reason: 'malformed' }],
  ['the backup stored', 'encrypted-key-stored', { ok: true }, { refused: false }],
  ['a store confirmed with nothing', 'encrypted-key-stored', undefined, { refused: false }],
  ['a refused store', 'encrypted-key-stored', { error: 'quota' }, { refused: true }],
  ['a store answered not ok', 'encrypted-key-stored', { ok: false }, { refused: true }],
]);
