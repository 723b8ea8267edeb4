// The partner keys a window sends with: asked of the server and compared with the key the account
// trusts for that partner (the first one seen is trusted). A different key is never sent with: it
// waits, told once with its verification code, until the user accepts it.
import type { ZarnChatE2E } from './client';
import { publicKeyText } from './codec';
import { KEY_CHANGED_TEXT } from './e2e-texts';
import type { KeySocket } from './key-requests';

/** A partner's key that changed while this window knew the old one. */
export interface PartnerKeyChange {
  userId: number;
  /** The code both partners compare. */
  verificationCode: string;
}

export interface PartnerKeysDeps {
  client(): ZarnChatE2E | null;
  socket(): KeySocket | null;
  /** A changed key, told once per key. */
  changed(change: PartnerKeyChange): void;
}

export class PartnerKeys {
  /** Partner user id → the public JWK this account trusts for them. */
  readonly trusted = new Map<number, JsonWebKey>();
  /** Partner user id → a key the server gave that is not the trusted one, until the user accepts it. */
  readonly changed = new Map<number, JsonWebKey>();
  /** The changed keys this window has told of (partner id → key text), so each is told once. */
  private readonly announced = new Map<number, string>();

  constructor(private readonly deps: PartnerKeysDeps) {}

  /** The trusted key this window holds, else asked of the server. */
  async known(partnerId: number): Promise<JsonWebKey | null> {
    return this.trusted.get(partnerId) ?? this.fetch(partnerId);
  }

  /** Asks the server for the partner's key and compares it with the trusted one; answers the trusted key. */
  async fetch(partnerId: number): Promise<JsonWebKey | null> {
    const client = this.deps.client();
    const socket = this.deps.socket();
    if (!client?.ready || !socket) return null;
    const jwk = await client.requestPartnerKey(socket, partnerId);
    if (!jwk) return null;
    const text = publicKeyText(jwk);
    const trusted = await client.trustedPartnerKey(partnerId);
    if (!trusted) await client.trustPartnerKey(partnerId, jwk);
    if (!trusted || publicKeyText(trusted) === text) {
      this.changed.delete(partnerId);
      this.trusted.set(partnerId, jwk);
      return jwk;
    }
    this.trusted.set(partnerId, trusted);
    this.changed.set(partnerId, jwk);
    if (this.announced.get(partnerId) !== text) {
      this.announced.set(partnerId, text);
      const own = client.publicKeyJwk;
      const verificationCode = own ? await client.getVerificationCode(own, jwk) : '';
      this.deps.changed({ userId: partnerId, verificationCode });
    }
    return trusted;
  }

  /**
   * The key to send with: the trusted one. While a changed key waits for the user, nothing is sent,
   * unless another window has accepted that key meanwhile.
   */
  async sending(partnerId: number): Promise<JsonWebKey | null> {
    const jwk = await this.known(partnerId);
    const changed = this.changed.get(partnerId);
    if (!jwk || !changed) return jwk;
    const trusted = await this.deps.client()?.trustedPartnerKey(partnerId);
    if (trusted && publicKeyText(trusted) === publicKeyText(changed)) {
      this.take(partnerId, changed);
      return changed;
    }
    throw new Error(KEY_CHANGED_TEXT);
  }

  /** The user accepted a partner's changed key: it becomes the trusted one, in every window. */
  async accept(partnerId: number): Promise<boolean> {
    const client = this.deps.client();
    const jwk = this.changed.get(partnerId);
    if (!client || !jwk) return false;
    await client.trustPartnerKey(partnerId, jwk);
    this.take(partnerId, jwk);
    return true;
  }

  /** New own keys: the partners' keys are asked again. */
  forgetTrusted(): void {
    this.trusted.clear();
  }

  /** Signed out: nothing of the account stays. */
  clear(): void {
    this.trusted.clear();
    this.changed.clear();
    this.announced.clear();
  }

  private take(partnerId: number, jwk: JsonWebKey): void {
    this.changed.delete(partnerId);
    this.trusted.set(partnerId, jwk);
    this.deps.client()?.clearSharedKey(partnerId);
  }
}
