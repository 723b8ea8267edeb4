// What a window does with end-to-end encryption: a client on every connect, partner keys, which
// DM texts go out encrypted, decrypting what comes in, and the set-up and re-sync prompts.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { DECRYPT_FAILED_TEXT } from '../markup/render-content';
import type { Channel, Message, User } from '../net/records';
import type { SessionSocketPort, SocketPort } from '../net/socket-port';
import type { SessionStore } from '../session/session-store';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Disposer } from '../util/disposable';
import { systemClock, type Clock } from '../util/clock';
import type { AttachmentCrypto } from '../messages/upload';
import { absoluteUrl } from '../util/urls';
import type { ZarnChatE2E, ZarnChatE2EClass } from './client';
import { restartDelay } from './backup-rules';
import { encryptedImageOf, isEncrypted, keyDatabaseName, publicKeyText } from './codec';
import { deleteKeyDb } from './key-db';
import { fetchBackup, globalTimers, storeBackup, type KeySocket } from './key-requests';
import { unwrapBackup, wrapBackup } from './keys';
import { WaitingConversations } from './waiting-conversations';
import { PartnerKeys } from './partner-keys';
import {
  BACKUP_UNREACHABLE_TEXT, NO_KEY_TEXT, NO_PARTNER_TEXT, NOT_READY_TEXT, REPLACE_KEYS_TEXT, REPLACE_KEYS_TITLE, SERVER_CAN_READ,
  WAITING_TEXT,
} from './e2e-texts';

export {
  BACKUP_UNREACHABLE_TEXT, KEY_CHANGED_TEXT, NO_KEY_TEXT, NO_PARTNER_TEXT, NOT_READY_TEXT, REPLACE_KEYS_TITLE, SERVER_CAN_READ, WAITING_TEXT,
} from './e2e-texts';
export { encryptedImageOf } from './codec';
export type { PartnerKeyChange } from './partner-keys';

const MESSAGES_ID = 'dm-float-messages-';

export interface PageE2EDeps {
  state: WindowState;
  /** The key script's class, when that script loaded. */
  clientClass(): ZarnChatE2EClass | undefined;
  store: Pick<SessionStore, 'wrapSecret' | 'clearWrapSecret'>;
  /** The window's socket: the key requests and the key-sync event. */
  socket: SocketPort & Pick<SessionSocketPort, 'open'>;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  notice(message: string, kind: NoticeKind): void;
  deriveWrapSecret(password: string): Promise<string | null>;
  events: WindowEvents;
  indexedDB(): IDBFactory | undefined;
  fetch(url: string): Promise<Response>;
  /** The timers of the start's retries. */
  clock?: Clock;
}

type AttachmentKey = { client: ZarnChatE2E; partnerId: number; jwk: JsonWebKey };

const partnerOf = (channel: Channel | null | undefined): number | null => {
  const id = channel?.is_dm ? Number(channel.dm_target?.id) : Number.NaN;
  return Number.isFinite(id) ? id : null;
};

export class PageE2E {
  /** `e2eClient`. */
  client: ZarnChatE2E | null = null;
  /** The partner keys this account trusts, and changed ones waiting for the user. */
  readonly keys = new PartnerKeys({
    client: () => this.client,
    socket: () => this.socket(),
    changed: (change) => this.deps.events.emit('partnerKeyChanged', change),
  });
  private heldWrapSecret: string | null = null;
  private offered = false;
  /** The start of the current client; what needs the client waits for it. */
  private starting: Promise<void> = Promise.resolve();
  /** Starts in a row that could not learn whether a backup exists, and the timer of the next. */
  private unanswered = 0;
  private restartTimer: unknown = null;
  /** Conversations with messages that wait for keys this window does not have yet. */
  private readonly waiting = new WaitingConversations({
    clock: () => this.clock,
    keysReady: (channel) => this.keysReady(channel),
    reload: (channel) => this.deps.events.emit('reloadConversation', channel),
  });

  constructor(private readonly deps: PageE2EDeps) {}

  /**
   * The socket while there is one, connected or still connecting: a request sent while it connects
   * goes out with the connection (a window popped out by a message asks for keys at once).
   */
  private socket(): KeySocket | null {
    return this.deps.socket.connected() || this.deps.socket.open() ? this.deps.socket : null;
  }

  private user(): User | null {
    return this.deps.state.account.currentUser;
  }

  private get clock(): Clock {
    return this.deps.clock ?? systemClock;
  }

  private cancelRestart(): void {
    if (this.restartTimer !== null) this.clock.clearTimeout(this.restartTimer);
    this.restartTimer = null;
  }

  /** `initE2E`, on every connect. */
  connected(): Promise<void> {
    this.cancelRestart();
    this.starting = this.initE2E().catch((err: unknown) => console.warn('[E2E] start failed:', err instanceof Error ? err.message : String(err)));
    return this.starting;
  }

  private async initE2E(): Promise<void> {
    const Client = this.deps.clientClass();
    const socket = this.socket();
    const username = this.user()?.username;
    // Keys belong to an account: a socket up before the user is known would make and upload a pair
    // for nobody, which another window then finds in conflict with its own.
    if (!Client || !socket || !username || this.deps.state.isToolWindow) return;
    const client = new Client(username);
    const secret = this.deps.store.wrapSecret();
    this.heldWrapSecret = secret;
    const ready = await client.init(socket, secret);
    // A backup that never answered is asked again on the next connect, with the same secret.
    if (secret && !client.backupUnanswered) this.deps.store.clearWrapSecret();
    if (!ready) {
      this.client = null;
      // Nothing was made or uploaded; the start is tried again later, with a growing pause.
      if (client.backupUnanswered) this.restartLater(socket);
      return;
    }
    this.unanswered = 0;
    this.client = client;
    const published = await client.publishKey(socket, client.keysWereReset);
    if (published.conflict) {
      console.warn('[E2E] Server has a different key — syncing from server backup...');
      if (!(await this.resyncKeys())) this.client = null;
    }
    if (this.client) void this.waiting.retry();
  }

  private restartLater(socket: KeySocket): void {
    this.cancelRestart();
    this.unanswered += 1;
    this.restartTimer = this.clock.setTimeout(() => {
      this.restartTimer = null;
      if (this.socket() === socket && !this.client) void this.connected();
    }, restartDelay(this.unanswered));
  }

  listen(): Disposer {
    const off = [
      this.deps.socket.on('e2e-key-sync', () => void this.keySync()),
      this.deps.events.on('signedOut', () => {
        this.cancelRestart();
        this.client = null;
        this.keys.clear();
        this.heldWrapSecret = null;
        this.waiting.clear();
      }),
      () => this.cancelRestart(),
      () => this.waiting.clear(),
    ];
    return () => off.forEach((dispose) => dispose());
  }

  /**
   * "e2e-key-sync": the backup was replaced. Its pair is opened first; it replaces this device's pair
   * silently only when its key is the one the server publishes for the user, otherwise only when the
   * user says so. A backup that does not open, or is not there, changes nothing.
   */
  private async keySync(): Promise<void> {
    const client = this.client;
    const socket = this.socket();
    const secret = this.heldWrapSecret ?? this.deps.store.wrapSecret();
    if (!client || !socket || !secret) return;
    const found = await client.backupPair(socket, secret);
    if (!found || this.client !== client) return;
    const backupKey = publicKeyText(found.publicJwk);
    const own = client.publicKeyJwk;
    // The same pair wrapped anew (a password change elsewhere): nothing to replace.
    if (own && publicKeyText(own) === backupKey) return;
    const userId = this.user()?.id;
    const published = userId === undefined ? null : await client.requestPartnerKey(socket, userId);
    const matches = !!published && publicKeyText(published) === backupKey;
    if (!matches) {
      const answer = await this.deps.dialog({ title: REPLACE_KEYS_TITLE, text: REPLACE_KEYS_TEXT, okLabel: 'Replace', danger: true });
      if (answer !== true) {
        console.warn('[E2E] Key backup differs from the published key — keeping this device\'s keys');
        return;
      }
    }
    if (this.client !== client || !(await client.adoptPair(found.pair))) return;
    if (!matches) await client.publishKey(socket, true);
  }

  /** A click on a decryption failure inside a DM list offers the fix. */
  bindDom(doc: Document): Disposer {
    const onClick = (event: Event): void => {
      const fail = (event.target as Element | null)?.closest?.('.e2e-decrypt-fail');
      const list = fail?.closest(`[id^="${MESSAGES_ID}"]`);
      if (list) void this.fixDecryption(list.id.slice(MESSAGES_ID.length));
    };
    doc.addEventListener('click', onClick);
    return () => doc.removeEventListener('click', onClick);
  }

  /** The user accepted a partner's changed key: it becomes the trusted one, in every window. */
  acceptPartnerKey(partnerId: number): Promise<boolean> {
    return this.keys.accept(partnerId);
  }

  /** `ensurePartnerKey`. Without a client the set-up is offered once, when `offer` says it is needed. */
  async ensurePartnerKey(channel: Channel | null | undefined, offer = this.required()): Promise<JsonWebKey | null> {
    const partnerId = partnerOf(channel);
    if (partnerId === null || !this.socket()) return null;
    await this.starting;
    if (!this.client) {
      if (offer) this.offerSecureMessaging(channel ?? null);
      return null;
    }
    return this.keys.known(partnerId);
  }

  /** The account asks for its DMs to be encrypted. */
  private required(): boolean {
    return this.user()?.differentCountryLogin === true;
  }

  /** Whether this window can open the conversation's envelopes now; asks for the partner's key when needed. */
  private async keysReady(channel: Channel): Promise<boolean> {
    await this.starting;
    return !!this.client?.ready && !!(await this.ensurePartnerKey(channel, false));
  }

  /**
   * `decryptIncoming`: envelopes become their text, in place, flagged `_e2e`. Those that wait for a
   * key still coming (the partner's, unanswered so far, or this window's own, whose start is tried
   * again) show as waiting, and their conversation is asked for again once the key is there.
   */
  async decryptIncoming(messages: readonly Message[], channel: Channel | null | undefined): Promise<void> {
    const sealed = messages.filter((m) => isEncrypted(m.content));
    const partnerId = partnerOf(channel);
    if (!sealed.length || partnerId === null || !channel) return;
    const asked = await this.ensurePartnerKey(channel, true);
    const client = this.client;
    const wait = (): void => {
      for (const message of sealed) {
        message.content = WAITING_TEXT;
        message._e2e = true;
      }
      this.waiting.add(channel);
    };
    if (!client?.ready) {
      // Without keys and no start to come, the set-up offered above is the way on.
      if (this.restartTimer !== null) wait();
      return;
    }
    if (!asked) return wait();
    let jwk: JsonWebKey = asked;
    let refreshed = false;
    for (const message of sealed) {
      const envelope = message.content!;
      let text = await client.decrypt(envelope, partnerId, jwk);
      // The partner may have new keys since this window asked: one fresh ask per batch. A key not
      // yet accepted may open what came, but is told and never sent with.
      if (text === null && !refreshed) {
        refreshed = true;
        const fresh = (await this.keys.fetch(partnerId)) ?? jwk;
        const candidate = this.keys.changed.get(partnerId) ?? fresh;
        if (publicKeyText(candidate) !== publicKeyText(jwk)) {
          text = await client.decrypt(envelope, partnerId, candidate);
          if (text !== null) jwk = candidate;
        }
      }
      message.content = text ?? DECRYPT_FAILED_TEXT;
      message._e2e = true;
    }
  }

  /** `encryptOutgoing`: the content to send; throws (with the reason) rather than send a required envelope in the clear. */
  async encryptOutgoing(channel: Channel | null | undefined, text: string): Promise<{ content: string; encrypted: boolean }> {
    if (!channel?.is_dm || !this.required()) return { content: text, encrypted: false };
    await this.starting;
    const client = this.client;
    if (!client?.ready) throw new Error(NOT_READY_TEXT);
    const partnerId = partnerOf(channel);
    if (partnerId === null) throw new Error(NO_PARTNER_TEXT);
    const jwk = await this.keys.sending(partnerId);
    if (!jwk) throw new Error(NO_KEY_TEXT);
    return { content: await client.encrypt(text, partnerId, jwk), encrypted: true };
  }

  /** The ready client and the partner's key for an encrypted attachment (to send, or to open one), or null. */
  async attachmentKey(channel: Channel, sending = true): Promise<AttachmentKey | null> {
    await this.starting;
    const client = this.client;
    const partnerId = partnerOf(channel);
    if (!client?.ready || partnerId === null) return null;
    const jwk = sending
      ? await this.keys.sending(partnerId).catch(() => null) // a changed key was told when seen
      : await this.keys.known(partnerId);
    return jwk ? { client, partnerId, jwk } : null;
  }

  isReady(): boolean {
    return !!this.client?.ready;
  }

  /** What the upload of an encrypted image needs. */
  attachmentCrypto(): AttachmentCrypto {
    return {
      isReady: () => this.isReady(),
      partnerKey: (channel) => this.attachmentKey(channel),
      encryptBytes: (bytes, key) => {
        const { client, partnerId, jwk } = key as AttachmentKey;
        return client.encryptBytes(bytes, partnerId, jwk);
      },
      encryptText: (text, key) => {
        const { client, partnerId, jwk } = key as AttachmentKey;
        return client.encrypt(text, partnerId, jwk);
      },
    };
  }

  /** The image an "e2e-img:" text names, fetched and decrypted; null when that fails. */
  async openImage(text: string, channel: Channel | null | undefined): Promise<Blob | null> {
    const image = encryptedImageOf(text);
    const key = image && channel ? await this.attachmentKey(channel, false) : null;
    if (!image || !key) return null;
    try {
      const url = absoluteUrl(this.deps.state.serverUrl, image.url);
      if (!url) return null;
      const response = await this.deps.fetch(url);
      if (!response.ok) return null;
      const plain = await key.client.decryptBytes(new Uint8Array(await response.arrayBuffer()), key.partnerId, key.jwk);
      return new Blob([plain], { type: image.type });
    } catch {
      return null;
    }
  }

  private async askPassword(title: string, text: string, okLabel: string): Promise<string | null> {
    const answer = await this.deps.dialog({ title, text, value: '', inputType: 'password', placeholder: 'Password', okLabel });
    return typeof answer === 'string' && answer !== '' ? answer : null;
  }

  /** `resyncKeys`: replaces the pair from the backup, asking for the password when no secret is held. */
  async resyncKeys(): Promise<boolean> {
    const { notice } = this.deps;
    const client = this.client;
    const socket = this.socket();
    if (!client || !socket) return false;
    let secret = this.heldWrapSecret ?? this.deps.store.wrapSecret();
    if (!secret) {
      const password = await this.askPassword('Re-sync Encryption', 'Encryption keys changed on another device. Enter your password to sync.', 'Sync');
      if (password === null) {
        notice('Encryption keys changed on another device — re-enter your password to sync', 'error');
        return false;
      }
      secret = await this.deps.deriveWrapSecret(password);
    }
    if (!secret || !(await client.syncFromServer(socket, secret))) {
      notice('Could not sync encryption keys — try re-entering your password', 'error');
      return false;
    }
    await client.publishKey(socket, true);
    this.keys.forgetTrusted();
    notice('Encryption keys synced from another device', 'success');
    void this.waiting.retry();
    return true;
  }

  /** `enableSecureMessaging`: sets the keys up on this device from the password. */
  async enableSecureMessaging(channel: Channel | null): Promise<boolean> {
    const { notice } = this.deps;
    const password = await this.askPassword('Enable Secure Messaging',
      `Enter your password to unlock encrypted messages and enable secure messaging on this device. ${SERVER_CAN_READ}`, 'Enable');
    if (password === null) return false;
    const secret = await this.deps.deriveWrapSecret(password);
    if (!secret) {
      notice('Could not verify password', 'error');
      return false;
    }
    const Client = this.deps.clientClass();
    const socket = this.socket();
    const username = this.user()?.username;
    if (!Client || !socket || !username) return false;
    const client = this.client ?? new Client(username);
    if (!(await client.init(socket, secret))) {
      notice(client.backupUnanswered ? BACKUP_UNREACHABLE_TEXT : 'Incorrect password — could not enable encryption', 'error');
      return false;
    }
    this.client = client;
    const published = await client.publishKey(socket);
    if (published.conflict && !(await this.resyncKeys())) {
      this.client = null;
      return false;
    }
    this.keys.forgetTrusted();
    notice('Secure messaging enabled on this device', 'success');
    void this.waiting.retry();
    if (channel) {
      await this.ensurePartnerKey(channel);
      this.deps.events.emit('reloadConversation', channel);
    }
    return true;
  }

  /**
   * `offerSecureMessaging`: the set-up prompt, once per page. A tool window keeps no keys and shows
   * no conversation, so a message it only counts never asks it for the password.
   */
  offerSecureMessaging(channel: Channel | null): void {
    if (this.offered || this.deps.state.isToolWindow) return;
    this.offered = true;
    void this.enableSecureMessaging(channel);
  }

  /** `fixDecryption`, from the hint on a message that could not be decrypted. */
  async fixDecryption(code: string): Promise<void> {
    const account = this.deps.state.account;
    const channel = account.dms.get(code)?.channel ?? account.channels.find((c) => c.code === code) ?? null;
    if (!this.client) {
      await this.enableSecureMessaging(channel);
      return;
    }
    if (!(await this.resyncKeys()) || !channel) return;
    await this.ensurePartnerKey(channel);
    this.deps.events.emit('reloadConversation', channel);
  }

  /**
   * After a password change: the key backup is wrapped again under the new password, so that a
   * sign-in on another device still opens the old messages. A ready client backs up its own pair;
   * elsewhere (a tool window) the server's backup is opened with the old password. The secrets stay
   * in memory: nothing is put in session storage. Rejects when the backup could not be replaced.
   */
  async rewrapBackup(oldPassword: string, newPassword: string): Promise<void> {
    const socket = this.socket();
    if (!socket) throw new Error('not connected');
    const secret = await this.deps.deriveWrapSecret(newPassword);
    if (!secret) throw new Error('could not derive the new wrap secret');
    if (this.client?.ready) {
      await this.client.reWrapKey(socket, secret);
      // Held only once the backup opens with it.
      if (this.heldWrapSecret) this.heldWrapSecret = secret;
      return;
    }
    const answer = await fetchBackup(socket, globalTimers);
    if (answer.kind === 'none') return;
    if (answer.kind === 'unknown') throw new Error('key backup did not answer');
    const oldSecret = await this.deps.deriveWrapSecret(oldPassword);
    if (!oldSecret) throw new Error('could not derive the old wrap secret');
    const subtle = globalThis.crypto.subtle;
    const pair = await unwrapBackup(subtle, answer.backup, oldSecret);
    await storeBackup(socket, await wrapBackup(subtle, pair.privateKey, secret), globalTimers);
  }

  /** Deleting the account drops this user's key database. */
  async deleteKeyDatabase(user: Pick<User, 'username'> | null): Promise<void> {
    const client = this.client;
    this.client = null;
    if (client) await client.deleteDatabase();
    else {
      const factory = this.deps.indexedDB();
      if (factory) await deleteKeyDb(keyDatabaseName(user?.username ?? ''), factory);
    }
  }
}
