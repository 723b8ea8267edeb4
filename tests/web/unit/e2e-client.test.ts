// The end-to-end client: its known answers, two clients talking, the key backup, the start-up
// flows (a backup that answers late or never must not cost the user their keys), publishing and
// partner keys.
import assert from 'node:assert/strict';
import { pbkdf2Sync } from 'node:crypto';
import { test } from 'node:test';
import { IDBFactory } from 'fake-indexeddb';
import { isEncrypted, keyDatabaseName, verificationCode } from '../../../web/src/e2e/codec.ts';
import { ZarnChatE2E, type E2EOptions } from '../../../web/src/e2e/client.ts';
import { generatePair, unwrapBackup, wrapBackup } from '../../../web/src/e2e/keys.ts';
import { deriveWrapSecret } from '../../../web/src/session/wrap-secret.ts';
import { KeyServer, type Script } from './support/key-server.ts';
import { tampered } from './support/tamper.ts';

const WAIT = 60;
const SECRET = 'ab'.repeat(32);

function quietConsole() {
  const lines: string[] = [];
  return { lines, console: { log: (...args: unknown[]) => void lines.push(args.join(' ')), warn: (...args: unknown[]) => void lines.push(args.join(' ')) } };
}

/** A client on its own device (its own IndexedDB) unless one is given. */
function device(name = 'ann', options: Partial<E2EOptions> = {}) {
  const out = quietConsole();
  const idb = options.indexedDB ?? new IDBFactory();
  const client = new ZarnChatE2E(name, { indexedDB: idb, waitMs: WAIT, backoffMs: 5, console: out.console, ...options });
  return { client, idb, lines: out.lines };
}

test('the wrap secret is PBKDF2-SHA-256 of the password with the fixed salt and 210,000 iterations', async () => {
  for (const password of ['demo1234', 'pässwörd ✓', '']) {
    const expected = pbkdf2Sync(Buffer.from(password, 'utf8'), 'jorvo-p5p-lockmesh-k4', 210_000, 32, 'sha256').toString('hex');
    assert.equal(await deriveWrapSecret(password), expected, password);
    assert.equal(await ZarnChatE2E.deriveWrappingKey(password), expected);
  }
  assert.equal(await deriveWrapSecret('x', null), null);
});

test('the key database is named after the escaped user name', () => {
  const cases: Array<[string, string]> = [
    ['Ann.B', 'jorvo_e2e_ann-2e-b'],
    ['', 'jorvo_e2e'],
    ['bob_42', 'jorvo_e2e_bob_42'],
    ['a b-c', 'jorvo_e2e_a-20-b-2d-c'],
    ['Zoë', 'jorvo_e2e_zo-eb-'],
    ['x😀', 'jorvo_e2e_x-1f600-'],
  ];
  for (const [name, db] of cases) assert.equal(keyDatabaseName(name), db, name);
});

test('an envelope is at least 20 characters of JSON with version 1 or 2 and a non-empty iv and ct', () => {
  const cases: Array<[unknown, boolean]> = [
    ['{"v":2,"iv":"a","ct":"b"}  ', true],
    ['{"v":1,"iv":"a","ct":"bcd"}', true],
    ['{"v":2,"iv":"a","ct":"b"}', true],
    ['{"v":2,"iv":"","ct":"bcdefghijk"}', false],
    ['{"v":3,"iv":"aaa","ct":"bbbbbbb"}', false],
    ['{"v":"2","iv":"aaa","ct":"bbbbbbb"}', false],
    ['{"v":2,"iv":"a","ct":1234567890}', false],
    ['{"v":2,"iv":"a","ct":"b"', false],
    ['plain text that is long enough', false],
    [null, false],
  ];
  for (const [text, expected] of cases) assert.equal(isEncrypted(text), expected, String(text));
  // 19 characters: too short, whatever it holds.
  assert.equal(isEncrypted('{"v":2,"iv":"a","ct":"b"}'.slice(0, 19)), false);
  assert.equal(ZarnChatE2E.isEncrypted('{"v":2,"iv":"aa","ct":"b"}'), true);
});

test('the verification code is twelve five-digit groups, the same for both partners, different for other keys', async () => {
  const [a, b, c] = await Promise.all([1, 2, 3].map(async () => {
    const pair = await crypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits']);
    return crypto.subtle.exportKey('jwk', pair.publicKey);
  }));
  const ab = await verificationCode(a!, b!);
  assert.match(ab, /^\d{5}( \d{5}){11}$/);
  assert.equal(await verificationCode(b!, a!), ab);
  assert.notEqual(await verificationCode(a!, c!), ab);
});

/** Two users, each with a ready client, and their public keys. */
async function twoUsers() {
  const ann = device('ann');
  const bob = device('bob');
  assert.equal(await ann.client.init(new KeyServer(1).socket, SECRET), true);
  assert.equal(await bob.client.init(new KeyServer(2).socket, SECRET), true);
  return { ann, bob, annKey: ann.client.publicKeyJwk!, bobKey: bob.client.publicKeyJwk! };
}

test('what one partner encrypts the other decrypts: texts and bytes; a wrong version or a tampered text gives null', async () => {
  const { ann, bob, annKey, bobKey } = await twoUsers();
  const envelope = await ann.client.encrypt('meet at noon ☕', 2, bobKey);
  assert.equal(isEncrypted(envelope), true);
  assert.equal(envelope.includes('noon'), false);
  assert.equal(JSON.parse(envelope).v, 2);
  assert.equal(await bob.client.decrypt(envelope, 1, annKey), 'meet at noon ☕');

  const version3 = JSON.stringify({ ...JSON.parse(envelope), v: 3 });
  assert.equal(await bob.client.decrypt(version3, 1, annKey), null);
  assert.equal(await bob.client.decrypt(tampered(envelope), 1, annKey), null);

  const image = new Uint8Array([137, 80, 78, 71, 1, 2, 3]);
  const sealed = await ann.client.encryptBytes(image, 2, bobKey);
  assert.equal(sealed.length, 12 + image.length + 16);
  assert.deepEqual(new Uint8Array(await bob.client.decryptBytes(sealed, 1, annKey)), image);

  const fresh = device('carl').client;
  await assert.rejects(fresh.encrypt('x', 2, bobKey), { message: 'E2E not ready' });
  await assert.rejects(fresh.encryptBytes(image, 2, bobKey), { message: 'E2E not ready' });
});

test('a partner whose public key changed gets a new conversation key; the old one is not used for it', async () => {
  const { ann, bob, annKey } = await twoUsers();
  const bobKey1 = bob.client.publicKeyJwk!;
  await ann.client.encrypt('one', 2, bobKey1);
  assert.deepEqual([...ann.client._sharedKeys.keys()], [`2:${bobKey1.x}`]);

  await bob.client.resetKeys(new KeyServer(2).socket, SECRET);
  const bobKey2 = bob.client.publicKeyJwk!;
  assert.equal(bob.client.keysWereReset, true);
  assert.notEqual(bobKey2.x, bobKey1.x);
  const envelope = await ann.client.encrypt('two', 2, bobKey2);
  assert.deepEqual([...ann.client._sharedKeys.keys()], [`2:${bobKey1.x}`, `2:${bobKey2.x}`]);
  assert.equal(await bob.client.decrypt(envelope, 1, annKey), 'two');

  ann.client.clearSharedKey(2);
  assert.equal(ann.client._sharedKeys.size, 0);
});

test('the backup restores the same pair on a second device; a wrong secret leaves no usable pair there', async () => {
  const server = new KeyServer(1);
  const first = device('ann');
  assert.equal(await first.client.init(server.socket, SECRET), true);
  assert.ok(first.lines.includes('[E2E] Generated new key pair (first-time setup)'));
  const [stored] = server.events('store-encrypted-key') as Array<{ salt: string; encryptedKey: string }>;
  assert.equal(Buffer.from(stored!.salt, 'base64').length, 32);
  assert.equal(JSON.stringify(stored).includes(String(first.client.publicKeyJwk!.x)), false, 'the backup holds no key in the clear');
  assert.deepEqual(await first.client.publishKey(server.socket), { ok: true, conflict: false });

  const second = device('ann');
  assert.equal(await second.client.init(server.socket, SECRET), true);
  assert.equal(second.client.publicKeyJwk!.x, first.client.publicKeyJwk!.x);
  assert.deepEqual(await second.client.publishKey(server.socket), { ok: true, conflict: false });
  assert.equal(server.events('store-encrypted-key').length, 1, 'restoring uploads nothing');

  const wrong = device('ann');
  assert.equal(await wrong.client.init(server.socket, 'cd'.repeat(32)), false);
  assert.equal(wrong.client.ready, false);
  assert.ok(wrong.lines.includes('[E2E] Server backup exists but could not be decrypted — password may be wrong'));
  assert.equal(server.events('store-encrypted-key').length, 1);

  // A second start on the first device, without a secret, uses the stored pair.
  const again = new ZarnChatE2E('ann', { indexedDB: first.idb, waitMs: WAIT, console: quietConsole().console });
  assert.equal(await again.init(server.socket, null), true);
  assert.equal(again.publicKeyJwk!.x, first.client.publicKeyJwk!.x);
});

test('a start restores, keeps or makes a pair by what the server says of the backup; an unanswered fetch never replaces anything', async () => {
  // The user's real keys: a backup on the server from an earlier device.
  const original = device('ann');
  const origin = new KeyServer(1);
  await original.client.init(origin.socket, SECRET);
  const realBackup = origin.backup!;
  const realX = original.client.publicKeyJwk!.x;

  const ERROR: Script = { payload: { error: 'Database temporarily unavailable' } };
  const MALFORMED: Script = { payload: { encryptedKey: 12 } };
  type Case = {
    name: string;
    backup: boolean;
    local: boolean;
    scripts: Script[];
    secret?: string | null;
    ready: boolean;
    pair: 'backup' | 'local' | 'new' | 'none';
    uploads: number;
  };
  const cases: Case[] = [
    { name: 'a backup answered at once', backup: true, local: false, scripts: [], ready: true, pair: 'backup', uploads: 0 },
    { name: 'a backup answered after the wait ran out', backup: true, local: false, scripts: [{ delayMs: WAIT * 1.5 }], ready: true, pair: 'backup', uploads: 0 },
    { name: 'a backup answered only on the third ask', backup: true, local: false, scripts: ['silent', 'silent'], ready: true, pair: 'backup', uploads: 0 },
    { name: 'a backup replaces a different local pair', backup: true, local: true, scripts: [], ready: true, pair: 'backup', uploads: 0 },
    { name: 'no answer at all, no local pair', backup: true, local: false, scripts: ['silent', 'silent', 'silent'], ready: false, pair: 'none', uploads: 0 },
    { name: 'no answer at all, a local pair', backup: true, local: true, scripts: ['silent', 'silent', 'silent'], ready: true, pair: 'local', uploads: 0 },
    { name: 'an error answer, then a malformed one, then the backup', backup: true, local: false, scripts: [ERROR, MALFORMED], ready: true, pair: 'backup', uploads: 0 },
    { name: 'only error answers, no local pair', backup: true, local: false, scripts: [ERROR, ERROR, ERROR], ready: false, pair: 'none', uploads: 0 },
    { name: 'only error answers, a local pair', backup: true, local: true, scripts: [ERROR, MALFORMED, ERROR], ready: true, pair: 'local', uploads: 0 },
    { name: 'definitely no backup, a local pair', backup: false, local: true, scripts: [], ready: true, pair: 'local', uploads: 1 },
    { name: 'definitely no backup, no local pair', backup: false, local: false, scripts: [], ready: true, pair: 'new', uploads: 1 },
    { name: 'no secret and no local pair', backup: true, local: false, scripts: [], secret: null, ready: false, pair: 'none', uploads: 0 },
  ];
  for (const c of cases) {
    const server = new KeyServer(1);
    if (c.backup) server.backup = { ...realBackup };
    server.backupScripts = [...c.scripts];
    const idb = new IDBFactory();
    let localX: string | undefined;
    if (c.local) {
      const earlier = new ZarnChatE2E('ann', { indexedDB: idb, waitMs: WAIT, console: quietConsole().console });
      await earlier.init(new KeyServer(1).socket, SECRET);
      localX = earlier.publicKeyJwk!.x;
    }
    const { client } = device('ann', { indexedDB: idb });
    assert.equal(await client.init(server.socket, c.secret === undefined ? SECRET : c.secret), c.ready, c.name);
    const x = client.publicKeyJwk?.x;
    const expected = { backup: realX, local: localX, none: undefined }[c.pair as 'backup' | 'local' | 'none'];
    if (c.pair === 'new') assert.ok(x && x !== realX, c.name);
    else assert.equal(c.ready ? x : undefined, expected, c.name);
    assert.equal(server.events('store-encrypted-key').length, c.uploads, c.name);
    if (c.backup) assert.deepEqual(server.backup, realBackup, `${c.name}: the backup is untouched`);
  }
});

test('a slow backup reply on a new device restores the real keys, so old messages stay readable', async () => {
  const server = new KeyServer(1);
  const { client: ann } = device('ann');
  await ann.init(server.socket, SECRET);
  const { bob, bobKey } = await (async () => {
    const b = device('bob');
    await b.client.init(new KeyServer(2).socket, SECRET);
    return { bob: b, bobKey: b.client.publicKeyJwk! };
  })();
  const old = await bob.client.encrypt('from before', 1, ann.publicKeyJwk!);
  const backup = server.backup;

  server.backupScripts = [{ delayMs: WAIT * 1.5 }];
  const { client: laptop } = device('ann');
  assert.equal(await laptop.init(server.socket, SECRET), true);
  assert.equal(await laptop.decrypt(old, 2, bobKey), 'from before');
  assert.equal(server.backup, backup);
  assert.equal(server.events('store-encrypted-key').length, 1, 'only the first device ever uploaded');
});

test('publishing: a conflict is reported without force and overridden with it; silence is not ok', async () => {
  const server = new KeyServer(1);
  const { client, lines } = device('ann');
  await client.init(server.socket, SECRET);
  const other = (await crypto.subtle.exportKey('jwk', (await crypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits'])).publicKey));
  server.publicKeys.set(1, other);
  assert.deepEqual(await client.publishKey(server.socket), { ok: false, conflict: true, serverKey: other });
  assert.ok(lines.includes('[E2E] Public key conflict — server has a different key'));
  assert.deepEqual(await client.publishKey(server.socket, true), { ok: true, conflict: false });
  assert.equal(server.publicKeys.get(1)!.x, client.publicKeyJwk!.x);
  const silent = { ...server.socket, emit: (() => undefined) as typeof server.socket.emit };
  assert.deepEqual(await client.publishKey(silent), { ok: false, conflict: false });
});

test('a partner key is the answer for that user id only; other answers are ignored; none in time gives null', async () => {
  const server = new KeyServer(1);
  const { client } = device('ann');
  await client.init(server.socket, SECRET);
  const jwk = client.publicKeyJwk!;
  server.publicKeys.set(7, jwk);
  const asked = client.requestPartnerKey(server.socket, '7');
  server.push('public-key-result', { userId: 8, jwk: { kty: 'EC', crv: 'P-256', x: 'zz', y: 'zz' } });
  assert.equal((await asked)!.x, jwk.x);
  assert.equal(await client.requestPartnerKey(server.socket, 9), null);
  const silent = { ...server.socket, emit: (() => undefined) as typeof server.socket.emit };
  assert.equal(await client.requestPartnerKey(silent, 7), null);
});

test('syncing from the backup replaces the pair only when the backup opens', async () => {
  const server = new KeyServer(1);
  const { client, lines } = device('ann');
  await client.init(new KeyServer(1).socket, SECRET);
  const localX = client.publicKeyJwk!.x;
  assert.equal(await client.syncFromServer(server.socket, SECRET), false);
  assert.ok(lines.includes('[E2E] No server backup to sync from'));
  const elsewhere = device('ann');
  await elsewhere.client.init(server.socket, SECRET);
  assert.equal(await client.syncFromServer(server.socket, 'cd'.repeat(32)), false);
  assert.equal(client.publicKeyJwk!.x, localX);
  assert.equal(await client.syncFromServer(server.socket, SECRET), true);
  assert.equal(client.publicKeyJwk!.x, elsewhere.client.publicKeyJwk!.x);
  assert.equal(await client.syncFromServer(server.socket, null), false);

  await client.reWrapKey(server.socket, 'ef'.repeat(32));
  const laptop = device('ann');
  assert.equal(await laptop.client.init(server.socket, 'ef'.repeat(32)), true, 'the backup opens with the new secret');
  assert.equal(laptop.client.publicKeyJwk!.x, elsewhere.client.publicKeyJwk!.x);
});

test('nothing the client writes to the console carries a secret, key or text', async () => {
  const server = new KeyServer(1);
  const { client, lines } = device('ann');
  await client.init(server.socket, SECRET);
  await client.syncFromServer(server.socket, 'cd'.repeat(32));
  await client.init(server.socket, 'cd'.repeat(32));
  const joined = lines.join('\n');
  for (const secret of [SECRET, 'cd'.repeat(32), server.backup!.encryptedKey, String(client.publicKeyJwk?.x)]) {
    assert.equal(joined.includes(secret), false);
  }
});

test('a window without the secret that finds no pair waits for a set-up under way on the profile, then reads its pair', async () => {
  const server = new KeyServer(1);
  // The set-up is still asking for the backup when the other window starts.
  server.backupScripts = [{ delayMs: 30 }];
  const idb = new IDBFactory();
  const [setUp, reader] = [device('ann', { indexedDB: idb }), device('ann', { indexedDB: idb })];
  assert.deepEqual(await Promise.all([setUp.client.init(server.socket, SECRET), reader.client.init(server.socket, null)]), [true, true]);
  assert.equal(reader.client.publicKeyJwk!.x, setUp.client.publicKeyJwk!.x);
  // With no set-up anywhere, no pair means this device has no keys.
  assert.equal(await device('ann').client.init(server.socket, null), false);
});

test('two set-ups at once, in two windows of one profile or on two devices, leave the backup and each database holding one pair', async () => {
  const backupX = async (server: KeyServer) => (await crypto.subtle.exportKey('jwk', (await unwrapBackup(crypto.subtle, server.backup!, SECRET)).publicKey)).x;
  const storedX = async (idb: IDBFactory) => {
    const again = new ZarnChatE2E('ann', { indexedDB: idb, waitMs: WAIT, console: quietConsole().console });
    assert.equal(await again.init(null, null), true);
    return again.publicKeyJwk!.x;
  };

  const oneProfile = new KeyServer(1);
  const idb = new IDBFactory();
  const [w1, w2] = [device('ann', { indexedDB: idb }), device('ann', { indexedDB: idb })];
  assert.deepEqual(await Promise.all([w1.client.init(oneProfile.socket, SECRET), w2.client.init(oneProfile.socket, SECRET)]), [true, true]);
  const x = await backupX(oneProfile);
  assert.deepEqual([w1.client.publicKeyJwk!.x, w2.client.publicKeyJwk!.x, await storedX(idb)], [x, x, x]);
  assert.equal(oneProfile.events('store-encrypted-key').length, 1, 'the second window restored what the first made');

  // Another device's set-up stores its pair right after this one's upload: this device follows the backup.
  const server = new KeyServer(1);
  const other = await generatePair(crypto.subtle);
  const otherBackup = await wrapBackup(crypto.subtle, other.privateKey, SECRET);
  const emit = server.socket.emit;
  server.socket.emit = ((event: string, payload?: unknown) => {
    emit(event as never, payload as never);
    if (event === 'store-encrypted-key') server.backup = otherBackup;
  }) as typeof emit;
  const laptop = device('ann', { lock: (_name, run) => run() });
  assert.equal(await laptop.client.init(server.socket, SECRET), true);
  const otherX = (await crypto.subtle.exportKey('jwk', other.publicKey)).x;
  assert.deepEqual([laptop.client.publicKeyJwk!.x, await storedX(laptop.idb)], [otherX, otherX]);
});
