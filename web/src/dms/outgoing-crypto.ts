// What leaves a DM window as text. A user whose account asks for end-to-end encryption (a login
// from another country) gets it for DM texts; this client cannot encrypt yet, so such a text is
// refused rather than sent in the clear.
import type { User } from '../net/records';

export const ENCRYPTION_UNAVAILABLE = 'end-to-end encryption is not available in this client';

/** `encryptOutgoing`: the text to send, or a rejection when it would have to be encrypted. */
export function encryptOutgoing(text: string, user: Pick<User, 'differentCountryLogin'> | null): Promise<string> {
  if (user?.differentCountryLogin === true) return Promise.reject(new Error(ENCRYPTION_UNAVAILABLE));
  return Promise.resolve(text);
}

export const messageOf = (err: unknown): string => (err instanceof Error ? err.message : String(err));
