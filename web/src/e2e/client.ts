// The end-to-end client of one user: the key pair (in IndexedDB, backed up on the server wrapped
// under the password's wrap secret), the conversation keys, and the envelopes. Nothing secret goes
// to the console: warnings carry error messages, never keys, secrets or texts.
import { deriveWrapSecret } from '../session/wrap-secret';
import { envelopeText, fromBase64, isEncrypted, keyDatabaseName, parseEnvelope, verificationCode } from './codec';
import { BACKUP_ATTEMPTS, BACKUP_BACKOFF_MS, backupBackoff } from './backup-rules';
import { deleteKeyDb, loadPair, loadPartnerKey, openKeyDb, savePair, savePartnerKey } from './key-db';
import {
  fetchBackup, globalTimers, requestPublicKey, sendPublicKey, storeBackup, WAIT_MS, type BackupAnswer, type KeySocket, type Timers,
} from './key-requests';
import { conversationKey, generatePair, open, seal, unwrapBackup, wrapBackup, type E2EKeyBackup } from './keys';
import { localLock, type SetupLock } from './setup-lock';

export const NOT_READY = 'E2E not ready';

export interface E2EOptions {
  indexedDB?: IDBFactory;
  subtle?: SubtleCrypto;
  timers?: Timers;
  /** Each socket wait. */
  waitMs?: number;
  /** The first pause between two asks for the backup. */
  backoffMs?: number;
  /** Runs a key set-up alone among the windows of this profile. */
  lock?: SetupLock;
  console?: Pick<Console, 'log' | 'warn'>;
}

export interface PublishResult {
  ok: boolean;
  conflict: boolean;
  serverKey?: JsonWebKey | null;
}

const messageOf = (err: unknown): string => (err instanceof Error ? err.message : String(err));

export class ZarnChatE2E {
  _db: IDBDatabase | null = null;
  _keyPair: CryptoKeyPair | null = null;
  _publicKeyJwk: JsonWebKey | null = null;
  /** Partner id + ":" + the partner key's `x` → the conversation key. */
  readonly _sharedKeys = new Map<string, Promise<CryptoKey>>();
  _ready = false;
  _keysWereReset = false;
  _serverBackupExists = false;
  _freshlyGenerated = false;
  /** The last start could not learn whether a backup exists. */
  _backupUnanswered = false;
  readonly _dbName: string;

  private readonly idb: IDBFactory;
  private readonly subtle: SubtleCrypto;
  private readonly timers: Timers;
  private readonly waitMs: number;
  private readonly backoffMs: number;
  private readonly lock: SetupLock;
  private readonly log: Pick<Console, 'log' | 'warn'>;

  constructor(username: string, options: E2EOptions = {}) {
    this._dbName = keyDatabaseName(username);
    this.idb = options.indexedDB ?? globalThis.indexedDB;
    this.subtle = options.subtle ?? globalThis.crypto.subtle;
    this.timers = options.timers ?? globalTimers;
    this.waitMs = options.waitMs ?? WAIT_MS;
    this.backoffMs = options.backoffMs ?? BACKUP_BACKOFF_MS;
    this.lock = options.lock ?? localLock();
    this.log = options.console ?? console;
  }

  get ready(): boolean {
    return this._ready;
  }

  get publicKeyJwk(): JsonWebKey | null {
    return this._publicKeyJwk;
  }

  get keysWereReset(): boolean {
    return this._keysWereReset;
  }

  get backupUnanswered(): boolean {
    return this._backupUnanswered;
  }

  static isEncrypted(text: unknown): boolean {
    return isEncrypted(text);
  }

  /** The wrap secret of a password, or null. */
  static deriveWrappingKey(password: string): Promise<string | null> {
    return deriveWrapSecret(password);
  }

  /**
   * The backup as the server knows it. An error, a malformed answer or silence says nothing about
   * the backup, so it is asked again after a growing pause; a late answer to an earlier ask is taken
   * by the next one.
   */
  private async askBackup(socket: KeySocket): Promise<BackupAnswer> {
    let answer: BackupAnswer = { kind: 'unknown', reason: 'silent' };
    for (let attempt = 1; attempt <= BACKUP_ATTEMPTS; attempt++) {
      if (attempt > 1) await new Promise<void>((resolve) => this.timers.setTimeout(resolve, backupBackoff(attempt, this.backoffMs)));
      answer = await fetchBackup(socket, this.timers, this.waitMs);
      if (answer.kind !== 'unknown') return answer;
      this.log.warn(`[E2E] Key backup answer unusable (${answer.reason})`);
    }
    return answer;
  }

  /** Uploads the pair's backup; answers what was sent. */
  private async uploadBackup(socket: KeySocket, secret: string, pair: CryptoKeyPair): Promise<E2EKeyBackup> {
    const backup = await wrapBackup(this.subtle, pair.privateKey, secret);
    await storeBackup(socket, backup, this.timers, this.waitMs);
    return backup;
  }

  private async takePair(pair: CryptoKeyPair): Promise<void> {
    this._keyPair = pair;
    this._publicKeyJwk = await this.subtle.exportKey('jwk', pair.publicKey);
    this._sharedKeys.clear();
  }

  /** Opens the database and restores or makes the pair; true when ready. */
  async init(socket: KeySocket | null, wrapSecret: string | null): Promise<boolean> {
    // With a secret a start may make, upload or replace the pair: one window of this profile at a time.
    return socket && wrapSecret ? this.lock(this._dbName, () => this.start(socket, wrapSecret)) : this.start(socket, wrapSecret);
  }

  private async start(socket: KeySocket | null, wrapSecret: string | null): Promise<boolean> {
    try {
      const db = await openKeyDb(this._dbName, this.idb);
      this._db = db;
      this._keysWereReset = false;
      this._serverBackupExists = false;
      this._freshlyGenerated = false;
      this._backupUnanswered = false;
      this._ready = false;
      let pair = await loadPair(db);
      // A window that only reads the pair (a pop-out opened while the sign-in window still restores
      // or makes it) waits for that set-up rather than conclude this device has no keys.
      if (!pair && !(socket && wrapSecret)) pair = await this.lock(this._dbName, () => loadPair(db));
      let backupUnknown = false;
      if (socket && wrapSecret) {
        const answer = await this.askBackup(socket);
        if (answer.kind === 'backup') {
          this._serverBackupExists = true;
          try {
            pair = await unwrapBackup(this.subtle, answer.backup, wrapSecret);
            await savePair(this._db, pair);
          } catch {
            this.log.warn('[E2E] Server backup unwrap failed — keeping local key pair');
          }
        } else if (answer.kind === 'none') {
          if (pair) await this.uploadBackup(socket, wrapSecret, pair).catch((err: unknown) => this.log.warn('[E2E] Backup upload failed:', messageOf(err)));
        } else {
          // No answer is not "no backup": a new pair or an upload now could replace the user's real backup.
          backupUnknown = true;
          this._backupUnanswered = true;
          this.log.warn('[E2E] Key backup did not answer — keeping the keys as they are');
        }
      }
      if (!pair && wrapSecret && !this._serverBackupExists && !backupUnknown) {
        pair = await generatePair(this.subtle);
        await savePair(this._db, pair);
        this._freshlyGenerated = true;
        this.log.log('[E2E] Generated new key pair (first-time setup)');
      }
      if (!pair) {
        this._ready = false;
        if (this._serverBackupExists) this.log.warn('[E2E] Server backup exists but could not be decrypted — password may be wrong');
        return false;
      }
      await this.takePair(pair);
      if (this._freshlyGenerated && socket && wrapSecret) {
        const sent = await this.uploadBackup(socket, wrapSecret, pair).catch((err: unknown) => {
          this.log.warn('[E2E] Backup upload failed:', messageOf(err));
          return null;
        });
        if (sent) await this.takeWinningBackup(socket, wrapSecret, sent);
      }
      this._ready = true;
      return true;
    } catch (err) {
      this.log.warn('[E2E] Init failed:', messageOf(err));
      return false;
    }
  }

  private sharedKey(partnerId: unknown, partnerJwk: JsonWebKey): Promise<CryptoKey> {
    if (!this._ready || !this._keyPair) return Promise.reject(new Error(NOT_READY));
    const id = `${String(partnerId)}:${partnerJwk.x ?? ''}`;
    let key = this._sharedKeys.get(id);
    if (!key) {
      key = conversationKey(this.subtle, this._keyPair.privateKey, partnerJwk);
      this._sharedKeys.set(id, key);
      key.catch(() => this._sharedKeys.delete(id)); // the caller gets the failure; only the cache forgets it
    }
    return key;
  }

  async encrypt(text: string, partnerId: unknown, partnerJwk: JsonWebKey): Promise<string> {
    if (!this._ready) throw new Error(NOT_READY);
    const sealed = await seal(this.subtle, await this.sharedKey(partnerId, partnerJwk), new TextEncoder().encode(text));
    return envelopeText(sealed.subarray(0, 12), sealed.subarray(12).slice().buffer);
  }

  /** The text, or null for a wrong version or any failure. */
  async decrypt(envelope: string, partnerId: unknown, partnerJwk: JsonWebKey): Promise<string | null> {
    try {
      const parsed = parseEnvelope(envelope);
      if (!parsed) return null;
      const iv = fromBase64(parsed.iv);
      const ct = fromBase64(parsed.ct);
      const sealed = new Uint8Array(iv.length + ct.length);
      sealed.set(iv);
      sealed.set(ct, iv.length);
      if (iv.length !== 12) return null;
      return new TextDecoder().decode(await open(this.subtle, await this.sharedKey(partnerId, partnerJwk), sealed));
    } catch {
      // Wrong key or damaged envelope: the caller shows it as undecryptable.
      return null;
    }
  }

  async encryptBytes(bytes: BufferSource, partnerId: unknown, partnerJwk: JsonWebKey): Promise<Uint8Array<ArrayBuffer>> {
    if (!this._ready) throw new Error(NOT_READY);
    return seal(this.subtle, await this.sharedKey(partnerId, partnerJwk), bytes);
  }

  async decryptBytes(bytes: ArrayBuffer | Uint8Array<ArrayBuffer>, partnerId: unknown, partnerJwk: JsonWebKey): Promise<ArrayBuffer> {
    const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    return open(this.subtle, await this.sharedKey(partnerId, partnerJwk), view);
  }

  async publishKey(socket: KeySocket, force = false): Promise<PublishResult> {
    if (!this._publicKeyJwk) return { ok: false, conflict: false };
    const answer = await sendPublicKey(socket, this._publicKeyJwk, force, this.timers, this.waitMs);
    if (answer.kind === 'published') return { ok: true, conflict: false };
    if (answer.kind === 'silent') return { ok: false, conflict: false };
    if (force) {
      const again = await sendPublicKey(socket, this._publicKeyJwk, true, this.timers, this.waitMs);
      return again.kind === 'published' ? { ok: true, conflict: false } : { ok: false, conflict: again.kind === 'conflict' };
    }
    this.log.warn('[E2E] Public key conflict — server has a different key');
    return { ok: false, conflict: true, serverKey: answer.existing };
  }

  requestPartnerKey(socket: KeySocket, userId: unknown): Promise<JsonWebKey | null> {
    return requestPublicKey(socket, userId, this.timers, this.waitMs);
  }

  /**
   * Another set-up of the same account (another device) may have uploaded its new pair between our
   * ask and our upload. The backup is what every later device restores, so the local pair follows it.
   */
  private async takeWinningBackup(socket: KeySocket, wrapSecret: string, sent: E2EKeyBackup): Promise<void> {
    const answer = await fetchBackup(socket, this.timers, this.waitMs);
    if (answer.kind !== 'backup' || !this._db || answer.backup.encryptedKey === sent.encryptedKey) return;
    try {
      const pair = await unwrapBackup(this.subtle, answer.backup, wrapSecret);
      const backupJwk = await this.subtle.exportKey('jwk', pair.publicKey);
      if (backupJwk.x === this._publicKeyJwk?.x && backupJwk.y === this._publicKeyJwk?.y) return;
      await savePair(this._db, pair);
      await this.takePair(pair);
      this.log.warn('[E2E] Another set-up stored its key first — using the backed-up pair');
    } catch (err) {
      this.log.warn('[E2E] Backup check after set-up failed:', messageOf(err));
    }
  }

  /**
   * The pair inside the server's backup and its public key, opened (so verified) but not taken; null
   * when there is no usable backup or it does not open with the secret.
   */
  async backupPair(socket: KeySocket, wrapSecret: string | null): Promise<{ pair: CryptoKeyPair; publicJwk: JsonWebKey } | null> {
    if (!wrapSecret) return null;
    try {
      const answer = await this.askBackup(socket);
      if (answer.kind !== 'backup') {
        this.log.warn(answer.kind === 'none' ? '[E2E] No server backup to sync from' : '[E2E] Key backup did not answer — keeping the keys as they are');
        return null;
      }
      const pair = await unwrapBackup(this.subtle, answer.backup, wrapSecret);
      return { pair, publicJwk: await this.subtle.exportKey('jwk', pair.publicKey) };
    } catch (err) {
      this.log.warn('[E2E] Sync from server failed:', messageOf(err));
      return null;
    }
  }

  /** Saves an opened pair as this device's and uses it; the old pair is replaced in one transaction. */
  async adoptPair(pair: CryptoKeyPair): Promise<boolean> {
    try {
      this._db ??= await openKeyDb(this._dbName, this.idb);
      await savePair(this._db, pair);
      await this.takePair(pair);
      this._ready = true;
      this.log.log('[E2E] Synced keys from server backup');
      return true;
    } catch (err) {
      this.log.warn('[E2E] Sync from server failed:', messageOf(err));
      return false;
    }
  }

  /** Replaces the local pair by the backup; the local pair stays as it was on any failure. */
  async syncFromServer(socket: KeySocket, wrapSecret: string | null): Promise<boolean> {
    const found = await this.backupPair(socket, wrapSecret);
    return found ? this.adoptPair(found.pair) : false;
  }

  /** Uploads the backup again under a new wrap secret. */
  async reWrapKey(socket: KeySocket, wrapSecret: string): Promise<void> {
    if (!this._ready || !this._keyPair) return;
    await this.uploadBackup(socket, wrapSecret, this._keyPair);
  }

  clearSharedKey(userId: unknown): void {
    const prefix = `${String(userId)}:`;
    for (const id of [...this._sharedKeys.keys()]) if (id.startsWith(prefix)) this._sharedKeys.delete(id);
  }

  /** A new pair, saved and backed up. */
  async resetKeys(socket: KeySocket, wrapSecret: string): Promise<boolean> {
    const pair = await generatePair(this.subtle);
    this._db ??= await openKeyDb(this._dbName, this.idb);
    await savePair(this._db, pair);
    await this.takePair(pair);
    this._ready = true;
    this._keysWereReset = true;
    await this.uploadBackup(socket, wrapSecret, pair);
    return true;
  }

  /** The partner key this account trusts (kept in the key database), or null before the first. */
  async trustedPartnerKey(userId: number): Promise<JsonWebKey | null> {
    this._db ??= await openKeyDb(this._dbName, this.idb);
    return loadPartnerKey(this._db, userId);
  }

  async trustPartnerKey(userId: number, jwk: JsonWebKey): Promise<void> {
    this._db ??= await openKeyDb(this._dbName, this.idb);
    await savePartnerKey(this._db, userId, jwk);
  }

  getVerificationCode(own: JsonWebKey, partner: JsonWebKey): Promise<string> {
    return verificationCode(own, partner, this.subtle);
  }

  /** Deletes this user's key database. */
  async deleteDatabase(): Promise<void> {
    this._db?.close();
    this._db = null;
    this._ready = false;
    this._keyPair = null;
    await deleteKeyDb(this._dbName, this.idb);
  }
}

export type ZarnChatE2EClass = typeof ZarnChatE2E;
