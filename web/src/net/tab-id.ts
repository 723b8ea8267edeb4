// This window's tab session id: a UUID v4 kept in session storage for the window's life.

const TAB_ID_KEY = 'jorvo_tab_id';

interface CryptoLike {
  randomUUID?: () => string;
  getRandomValues(array: Uint8Array): Uint8Array;
}

/** A v4 UUID from random bytes: version digit 4, variant digit 8, 9, a or b. */
export function uuidFromBytes(bytes: Uint8Array): string {
  const b = Uint8Array.from(bytes.subarray(0, 16));
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const hex = Array.from(b, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
}

function newUuid(crypto: CryptoLike): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return uuidFromBytes(crypto.getRandomValues(new Uint8Array(16)));
}

export function tabSessionId(storage: Pick<Storage, 'getItem' | 'setItem'> | null, crypto: CryptoLike): string {
  try {
    const kept = storage?.getItem(TAB_ID_KEY);
    if (kept) return kept;
  } catch {
    // Without session storage the id lives as long as this page.
  }
  const id = newUuid(crypto);
  try {
    storage?.setItem(TAB_ID_KEY, id);
  } catch {
    // As above.
  }
  return id;
}
