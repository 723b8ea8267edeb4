// What leaves a DM window as text. A user whose account asks for end-to-end encryption (a login
// from another country) sends DM texts only as envelopes: without the encryption service, or when
// it fails, the text is refused rather than sent in the clear.
import type { Channel, User } from '../net/records';
import { NOT_READY_TEXT } from '../e2e/page-e2e';

export interface OutgoingCrypto {
  encryptOutgoing(channel: Channel | null | undefined, text: string): Promise<{ content: string; encrypted: boolean }>;
}

/** `encryptOutgoing`: the content to send; rejects with the reason when it cannot be sent safely. */
export async function encryptOutgoing(crypto: OutgoingCrypto | null | undefined, channel: Channel | null | undefined, text: string,
  user: Pick<User, 'differentCountryLogin'> | null): Promise<{ content: string; encrypted: boolean }> {
  if (crypto) return crypto.encryptOutgoing(channel, text);
  if (channel?.is_dm && user?.differentCountryLogin === true) throw new Error(NOT_READY_TEXT);
  return { content: text, encrypted: false };
}

export const messageOf = (err: unknown): string => (err instanceof Error ? err.message : String(err));
