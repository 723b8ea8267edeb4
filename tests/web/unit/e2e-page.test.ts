// A window's end-to-end encryption: the start on connect with the sign-in's wrap secret, what goes
// out encrypted and what is refused, decrypting what comes in, partner keys only from its own
// requests, and the password prompts of re-sync and set-up.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { IDBFactory } from 'fake-indexeddb';
import { WindowEvents } from '../../../web/src/app/window-events.ts';
import { ZarnChatE2E } from '../../../web/src/e2e/client.ts';
import { KEY_CHANGED_TEXT, NO_KEY_TEXT, NOT_READY_TEXT, PageE2E, WAITING_TEXT, type PageE2EDeps } from '../../../web/src/e2e/page-e2e.ts';
import { deriveWrapSecret } from '../../../web/src/session/wrap-secret.ts';
import type { Channel, Message } from '../../../web/src/net/records.ts';
import { KeyServer } from './support/key-server.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { wrapBackup } from '../../../web/src/e2e/keys.ts';

async function until(check: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 400 && !check(); i++) await new Promise((r) => setTimeout(r, 10));
  assert.ok(check(), `timed out waiting for ${what}`);
}
import { tampered } from './support/tamper.ts';

const PASSWORD = 'ann-password';
const SECRET = await deriveWrapSecret(PASSWORD);
const DM: Channel = { id: 5, code: 'dm-5', is_dm: true, dm_target: { id: 2, username: 'bob' } };
const quiet = { log: () => undefined, warn: () => undefined };

/** One window of ann (user 1) against a key server; `answers` are the prompt's answers in order. */
function annWindow({ signedIn = true, wrap = SECRET as string | null, required = true, answers = [] as Array<string | true | null>, idb = new IDBFactory(), server = new KeyServer(1), clock = undefined as FakeClock | undefined } = {}) {
  const storage = new Map<string, string>(wrap ? [['wrap', wrap]] : []);
  const notices: string[] = [];
  const prompts: string[] = [];
  const events = new WindowEvents();
  const changes: unknown[] = [];
  events.on('partnerKeyChanged', (change) => void changes.push(change));
  const reloads: string[] = [];
  events.on('reloadConversation', (channel) => void reloads.push(channel.code));
  const handlers = new Map<string, (payload: unknown) => void>();
  const lines: string[] = [];
  const record = (...args: unknown[]) => void lines.push(args.join(' '));
  class Client extends ZarnChatE2E {
    constructor(name: string) {
      super(name, { indexedDB: idb, waitMs: 40, backoffMs: 5, console: { log: record, warn: record } });
    }
  }
  const deps = {
    state: {
      account: { currentUser: signedIn ? { id: 1, username: 'ann', differentCountryLogin: required } : null, dms: new Map(), channels: [DM] },
      isToolWindow: false,
      serverUrl: 'http://srv',
    },
    clientClass: () => Client,
    store: { wrapSecret: () => storage.get('wrap') ?? null, clearWrapSecret: () => void storage.delete('wrap') },
    socket: {
      ...server.socket,
      connected: () => true,
      open: () => true,
      // The key answers come from the key server; the test pushes the other events itself.
      on: (event: string, handler: (payload: unknown) => void) => {
        if (event !== 'e2e-key-sync') return server.socket.on(event as never, handler);
        handlers.set(event, handler);
        return () => void handlers.delete(event);
      },
    },
    dialog: async (options: { title?: string }) => {
      prompts.push(options.title ?? '');
      return answers.shift() ?? null;
    },
    notice: (message: string, kind: string) => void notices.push(`${kind}: ${message}`),
    deriveWrapSecret,
    events,
    indexedDB: () => idb,
    fetch: () => Promise.reject(new Error('no network')),
    clock,
  } as unknown as PageE2EDeps;
  const page = new PageE2E(deps);
  page.listen();
  const push = (event: string, payload?: unknown) => handlers.get(event)?.(payload);
  return { page, deps, server, storage, notices, prompts, changes, reloads, idb, push, lines };
}

/** bob (user 2) with his key published on `server`; his client encrypts for ann. */
async function bobOn(server: KeyServer) {
  const bob = new ZarnChatE2E('bob', { indexedDB: new IDBFactory(), waitMs: 40, console: quiet });
  await bob.init(new KeyServer(2).socket, 'cd'.repeat(32));
  server.publicKeys.set(2, bob.publicKeyJwk!);
  return bob;
}

test('a connect starts the client with the sign-in\'s wrap secret, removes it, and publishes the key', async () => {
  const w = annWindow();
  await w.page.connected();
  assert.equal(w.page.isReady(), true);
  assert.equal(w.storage.has('wrap'), false);
  assert.equal(w.server.publicKeys.get(1)!.x, w.page.client!.publicKeyJwk!.x);
  assert.equal(w.server.events('store-encrypted-key').length, 1);
  // A reconnect restores from this profile's keys without a secret.
  await w.page.connected();
  assert.equal(w.page.isReady(), true);
  assert.equal(w.server.events('store-encrypted-key').length, 1);
});

test('a connect before the user is known sets up nothing; the connect after sign-in sets up that user\'s keys', async () => {
  const idb = new IDBFactory();
  const w = annWindow({ signedIn: false, idb });
  await w.page.connected();
  assert.equal(w.page.client, null);
  assert.deepEqual(['get-encrypted-key', 'store-encrypted-key', 'publish-public-key'].map((e) => w.server.events(e).length), [0, 0, 0]);
  assert.equal(w.storage.get('wrap'), SECRET, 'the secret waits for the user');
  w.deps.state.account.currentUser = { id: 1, username: 'ann', differentCountryLogin: true } as never;
  await w.page.connected();
  assert.equal(w.page.isReady(), true);
  assert.equal(w.server.publicKeys.get(1)!.x, w.page.client!.publicKeyJwk!.x);
  assert.deepEqual((await idb.databases()).map((d) => d.name), ['jorvo_e2e_ann'], 'no key database for nobody');
});

test('a backup that never answers keeps the secret for the next connect and makes no key', async () => {
  const server = new KeyServer(1);
  server.backup = { encryptedKey: 'AAAA', salt: 'BBBB' };
  server.backupScripts = ['silent', 'silent', 'silent'];
  const w = annWindow({ server });
  await w.page.connected();
  assert.equal(w.page.client, null);
  assert.equal(w.storage.get('wrap'), SECRET);
  assert.deepEqual([w.server.events('store-encrypted-key').length, w.server.events('publish-public-key').length], [0, 0]);
});

test('what goes out: clear without the account flag; else an envelope, or the reason it was refused', async () => {
  const clear = annWindow({ required: false });
  assert.deepEqual(await clear.page.encryptOutgoing(DM, 'hi'), { content: 'hi', encrypted: false });

  const none = annWindow({ wrap: null });
  await none.page.connected();
  await assert.rejects(none.page.encryptOutgoing(DM, 'hi'), { message: NOT_READY_TEXT });

  const w = annWindow();
  await w.page.connected();
  assert.deepEqual(await w.page.encryptOutgoing({ id: 9, code: 'lobby' }, 'hi'), { content: 'hi', encrypted: false });
  await assert.rejects(w.page.encryptOutgoing(DM, 'hi'), { message: NO_KEY_TEXT });
  const bob = await bobOn(w.server);
  const out = await w.page.encryptOutgoing(DM, 'hi bob');
  assert.equal(out.encrypted, true);
  assert.equal(await bob.decrypt(out.content, 1, w.page.client!.publicKeyJwk!), 'hi bob');
});

test('incoming envelopes are decrypted in place; a bad one says so, one without the partner\'s key waits and its conversation is asked for again once the key comes', async () => {
  const clock = new FakeClock();
  const w = annWindow({ clock });
  await w.page.connected();
  const waiting: Message[] = [{ id: 1, user_id: 2, content: JSON.stringify({ v: 2, iv: 'AAAAAAAAAAAAAAAA', ct: 'AAAAAAAAAAAAAAAAAAAAAAAA' }) }];
  await w.page.decryptIncoming(waiting, DM);
  assert.deepEqual([waiting[0]!.content, waiting[0]!._e2e], [WAITING_TEXT, true]);
  await clock.advance(2000);
  await until(() => clock.pending > 0, 'the next ask planned');
  assert.deepEqual(w.reloads, [], 'no key yet: nothing to draw again');

  const bob = await bobOn(w.server);
  await clock.advance(4000);
  await until(() => w.reloads.length > 0, 'the conversation asked for again');
  await clock.advance(60_000);
  assert.deepEqual(w.reloads, ['dm-5']);

  const annKey = w.page.client!.publicKeyJwk!;
  const good = await bob.encrypt('hello ann', 1, annKey);
  const messages: Message[] = [
    { id: 2, user_id: 2, content: good },
    { id: 3, user_id: 2, content: 'plain words' },
    { id: 4, user_id: 2, content: tampered(good) },
  ];
  await w.page.decryptIncoming(messages, DM);
  assert.deepEqual(messages.map((m) => [m.content, m._e2e]), [['hello ann', true], ['plain words', undefined], ['[Encrypted — unable to decrypt]', true]]);
});

test('an unasked key answer changes nothing; a changed key fetched by this window is announced once', async () => {
  const w = annWindow();
  await w.page.connected();
  const bob = await bobOn(w.server);
  assert.equal((await w.page.ensurePartnerKey(DM))!.x, bob.publicKeyJwk!.x);
  w.server.push('public-key-result', { userId: 2, jwk: { kty: 'EC', crv: 'P-256', x: 'forged', y: 'forged' } });
  assert.equal(w.page.keys.trusted.get(2)!.x, bob.publicKeyJwk!.x);
  assert.deepEqual(w.changes, []);

  const newBob = await bobOn(w.server);
  const sealed: Message[] = [{ id: 1, user_id: 2, content: await newBob.encrypt('new phone', 1, w.page.client!.publicKeyJwk!) }];
  await w.page.decryptIncoming(sealed, DM);
  assert.equal(sealed[0]!.content, 'new phone');
  assert.equal(w.changes.length, 1);
  assert.match((w.changes[0] as { verificationCode: string }).verificationCode, /^\d{5}( \d{5}){11}$/);
});

test('re-sync asks for the password when none is held; set-up refuses a wrong password', async () => {
  const server = new KeyServer(1);
  const first = annWindow({ server });
  await first.page.connected();

  const cancelled = annWindow({ wrap: null, server, idb: first.idb, answers: [null] });
  await cancelled.page.connected();
  assert.equal(await cancelled.page.resyncKeys(), false);
  assert.deepEqual([cancelled.prompts, cancelled.notices], [['Re-sync Encryption'], ['error: Encryption keys changed on another device — re-enter your password to sync']]);

  const wrong = annWindow({ wrap: null, server, idb: first.idb, answers: ['not it'] });
  await wrong.page.connected();
  assert.equal(await wrong.page.resyncKeys(), false);
  assert.deepEqual(wrong.notices, ['error: Could not sync encryption keys — try re-entering your password']);

  const right = annWindow({ wrap: null, server, idb: first.idb, answers: [PASSWORD] });
  await right.page.connected();
  assert.equal(await right.page.resyncKeys(), true);
  assert.deepEqual(right.notices, ['success: Encryption keys synced from another device']);

  const fresh = annWindow({ wrap: null, server, answers: ['not it', PASSWORD] });
  await fresh.page.connected();
  assert.equal(fresh.page.client, null);
  assert.equal(await fresh.page.enableSecureMessaging(null), false);
  assert.deepEqual(fresh.notices, ['error: Incorrect password — could not enable encryption']);
  assert.equal(await fresh.page.enableSecureMessaging(null), true);
  assert.equal(fresh.page.client!.publicKeyJwk!.x, first.page.client!.publicKeyJwk!.x);
  assert.equal(fresh.notices.at(-1), 'success: Secure messaging enabled on this device');
});

test('error answers about the backup on a new device make and upload nothing; a later start restores the real pair', async () => {
  const server = new KeyServer(1);
  const first = annWindow({ server });
  await first.page.connected();
  const realX = first.page.client!.publicKeyJwk!.x;
  const backup = structuredClone(server.backup);
  const error = { payload: { error: 'Database temporarily unavailable' } };
  server.backupScripts = [error, error, error];
  const clock = new FakeClock();
  const laptop = annWindow({ server, clock });
  await laptop.page.connected();
  assert.equal(laptop.page.client, null);
  assert.deepEqual(server.backup, backup);
  assert.equal(server.events('store-encrypted-key').length, 1, 'only the first device ever uploaded');
  assert.equal(server.publicKeys.get(1)!.x, realX);
  assert.equal(laptop.storage.get('wrap'), SECRET, 'the secret waits for the next start');

  // The server has recovered by the time the page tries again.
  await clock.advance(5000);
  await until(() => laptop.page.isReady(), 'the second start');
  assert.equal(laptop.page.client!.publicKeyJwk!.x, realX);
  assert.equal(server.events('store-encrypted-key').length, 1);
});

test('a replaced backup whose key the server does not publish replaces nothing unless the user says so', async () => {
  const server = new KeyServer(1);
  const w = annWindow({ server, answers: [null] });
  await w.page.connected();
  const ownX = w.page.client!.publicKeyJwk!.x;
  const other = await crypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveKey', 'deriveBits']);
  const otherJwk = await crypto.subtle.exportKey('jwk', other.publicKey);
  server.backup = await wrapBackup(crypto.subtle, other.privateKey, SECRET!);

  w.push('e2e-key-sync');
  await until(() => w.prompts.length === 1, 'the question');
  assert.deepEqual(w.prompts, ['Replace Encryption Keys?']);
  await settle();
  assert.equal(w.page.client!.publicKeyJwk!.x, ownX, 'declined: the pair stays');
  assert.equal(server.publicKeys.get(1)!.x, ownX);

  // Published as the user's key (a set-up on another device of theirs): taken without a question.
  server.publicKeys.set(1, otherJwk);
  w.push('e2e-key-sync');
  await until(() => w.page.client!.publicKeyJwk!.x === otherJwk.x, 'the new pair');
  assert.equal(w.prompts.length, 1);

  // A backup that does not open with the secret never costs the pair.
  server.backup = { encryptedKey: server.backup.encryptedKey.replace(/^./, (c) => (c === 'A' ? 'B' : 'A')), salt: server.backup.salt };
  w.push('e2e-key-sync');
  await until(() => w.lines.some((line) => line.startsWith('[E2E] Sync from server failed:')), 'the failed unwrap');
  assert.equal(w.page.client!.publicKeyJwk!.x, otherJwk.x);
});

test('partner keys are trusted on first use for the account: a different key in a later window is told and never sent to before it is accepted', async () => {
  const server = new KeyServer(1);
  const first = annWindow({ server });
  await first.page.connected();
  const bob = await bobOn(server);
  const out = await first.page.encryptOutgoing(DM, 'first');
  assert.equal(await bob.decrypt(out.content, 1, first.page.client!.publicKeyJwk!), 'first');

  // A restart: new windows on the same profile, and the server now gives another key for bob.
  const mallory = await bobOn(server);
  const later = annWindow({ wrap: null, server, idb: first.idb });
  await later.page.connected();
  await assert.rejects(later.page.encryptOutgoing(DM, 'secret'), { message: KEY_CHANGED_TEXT });
  assert.equal(later.changes.length, 1);
  assert.match((later.changes[0] as { verificationCode: string }).verificationCode, /^\d{5}( \d{5}){11}$/);
  await assert.rejects(later.page.encryptOutgoing(DM, 'secret'), { message: KEY_CHANGED_TEXT });
  assert.equal(later.changes.length, 1, 'told once per window');
  assert.equal(await later.page.attachmentKey(DM), null, 'no image goes out to it either');
  // What bob sent under the trusted key still opens.
  const old = await bob.encrypt('from before', 1, first.page.client!.publicKeyJwk!);
  const history: Message[] = [{ id: 1, user_id: 2, content: old }];
  await later.page.decryptIncoming(history, DM);
  assert.equal(history[0]!.content, 'from before');

  const other = annWindow({ wrap: null, server, idb: first.idb });
  await other.page.connected();
  await assert.rejects(other.page.encryptOutgoing(DM, 'secret'), { message: KEY_CHANGED_TEXT });
  assert.equal(other.changes.length, 1, 'a second window tells it too');

  assert.equal(await later.page.acceptPartnerKey(2), true);
  const sent = await later.page.encryptOutgoing(DM, 'accepted');
  assert.equal(await mallory.decrypt(sent.content, 1, later.page.client!.publicKeyJwk!), 'accepted');
  // The other window follows the acceptance kept in the database.
  const fromOther = await other.page.encryptOutgoing(DM, 'also');
  assert.equal(await mallory.decrypt(fromOther.content, 1, other.page.client!.publicKeyJwk!), 'also');
});
