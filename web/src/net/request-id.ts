// The id a paid send carries so that the server can refuse a repeat of it: one per user action,
// the same on every retry of that action. Servers that do not know the field ignore it.
import { uuidFromBytes } from './tab-id';

interface CryptoLike {
  randomUUID?: () => string;
  getRandomValues(array: Uint8Array): Uint8Array;
}

export function newRequestId(crypto: CryptoLike = globalThis.crypto): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return uuidFromBytes(crypto.getRandomValues(new Uint8Array(16)));
}

/** One key per paid send of a kind, from what makes it the same send (a retry has the same key). */
export function sendKey(parts: ReadonlyArray<string | number | null>): string {
  return parts.map((p) => String(p ?? '')).join('|');
}
