// The key pair in IndexedDB: version 2, one store "keys" holding "pub" and "priv" as key objects,
// and beside them the partners' public keys this account has trusted ("partner:" + user id, a JWK),
// so that every window notices a partner key that is not the one seen before. Every window of one
// profile shares it.

const VERSION = 2;
const STORE = 'keys';

function done<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

function committed(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB transaction failed'));
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
  });
}

export function openKeyDb(name: string, factory: IDBFactory): Promise<IDBDatabase> {
  const request = factory.open(name, VERSION);
  request.onupgradeneeded = () => {
    if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
  };
  return done(request);
}

/** The stored pair; it counts only when both halves are there. */
export async function loadPair(db: IDBDatabase): Promise<CryptoKeyPair | null> {
  const store = db.transaction(STORE, 'readonly').objectStore(STORE);
  const [publicKey, privateKey] = await Promise.all([done(store.get('pub')), done(store.get('priv'))]);
  return publicKey && privateKey ? { publicKey: publicKey as CryptoKey, privateKey: privateKey as CryptoKey } : null;
}

/** Replaces both entries in one transaction; the trusted partner keys stay. */
export function savePair(db: IDBDatabase, pair: CryptoKeyPair): Promise<void> {
  const tx = db.transaction(STORE, 'readwrite');
  const store = tx.objectStore(STORE);
  store.put(pair.publicKey, 'pub');
  store.put(pair.privateKey, 'priv');
  return committed(tx);
}

const partnerEntry = (userId: number): string => `partner:${userId}`;

/** The public key this account trusts for a partner, or null before the first one was seen. */
export async function loadPartnerKey(db: IDBDatabase, userId: number): Promise<JsonWebKey | null> {
  const value = await done(db.transaction(STORE, 'readonly').objectStore(STORE).get(partnerEntry(userId)));
  return value && typeof value === 'object' ? value as JsonWebKey : null;
}

export function savePartnerKey(db: IDBDatabase, userId: number, jwk: JsonWebKey): Promise<void> {
  const tx = db.transaction(STORE, 'readwrite');
  tx.objectStore(STORE).put({ kty: jwk.kty, crv: jwk.crv, x: jwk.x, y: jwk.y }, partnerEntry(userId));
  return committed(tx);
}

export function deleteKeyDb(name: string, factory: IDBFactory): Promise<void> {
  const request = factory.deleteDatabase(name);
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error ?? new Error('IndexedDB delete failed'));
    // Another window still holds it open: the deletion goes through once that window lets go.
    request.onblocked = () => resolve();
  });
}
