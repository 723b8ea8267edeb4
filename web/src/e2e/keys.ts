// The key operations: ECDH P-256 pairs, the conversation key (ECDH then HKDF to AES-GCM) and the
// backup of the private key, wrapped under the password's wrap secret.
import { fromBase64, toBase64 } from './codec';

const CURVE = { name: 'ECDH', namedCurve: 'P-256' } as const;
const HKDF_SALT = 'jorvo-k8w-zt-q2';
const HKDF_INFO = 'aes-gcm-key';
const BACKUP_ITERATIONS = 600_000;
const IV_BYTES = 12;
const SALT_BYTES = 32;

/** What the server keeps of a user's private key. */
export interface E2EKeyBackup {
  /** base64 of 32 random bytes. */
  salt: string;
  /** base64 of a 12-byte IV followed by the AES-GCM ciphertext of the private JWK as JSON text. */
  encryptedKey: string;
}

const utf8 = (text: string): Uint8Array<ArrayBuffer> => new TextEncoder().encode(text);

export function randomBytes(count: number): Uint8Array<ArrayBuffer> {
  return crypto.getRandomValues(new Uint8Array(count));
}

export function generatePair(subtle: SubtleCrypto): Promise<CryptoKeyPair> {
  return subtle.generateKey(CURVE, true, ['deriveKey', 'deriveBits']);
}

/** A pair rebuilt from the private JWK: the public half is the same JWK without "d" and without key operations. */
export async function importPair(subtle: SubtleCrypto, privateJwk: JsonWebKey): Promise<CryptoKeyPair> {
  const { d: _d, key_ops: _ops, ...rest } = privateJwk;
  const privateKey = await subtle.importKey('jwk', privateJwk, CURVE, true, ['deriveKey', 'deriveBits']);
  const publicKey = await subtle.importKey('jwk', { ...rest, key_ops: [] }, CURVE, true, []);
  return { publicKey, privateKey };
}

/** The AES-GCM key two partners share. */
export async function conversationKey(subtle: SubtleCrypto, own: CryptoKey, partnerJwk: JsonWebKey): Promise<CryptoKey> {
  const partner = await subtle.importKey('jwk', { kty: partnerJwk.kty, crv: partnerJwk.crv, x: partnerJwk.x, y: partnerJwk.y }, CURVE, false, []);
  const bits = await subtle.deriveBits({ name: 'ECDH', public: partner }, own, 256);
  const material = await subtle.importKey('raw', bits, 'HKDF', false, ['deriveKey']);
  return subtle.deriveKey(
    { name: 'HKDF', hash: 'SHA-256', salt: utf8(HKDF_SALT), info: utf8(HKDF_INFO) },
    material, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

/** The IV followed by the ciphertext. */
export async function seal(subtle: SubtleCrypto, key: CryptoKey, plain: BufferSource): Promise<Uint8Array<ArrayBuffer>> {
  const iv = randomBytes(IV_BYTES);
  const sealed = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv }, key, plain));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv);
  out.set(sealed, IV_BYTES);
  return out;
}

export async function open(subtle: SubtleCrypto, key: CryptoKey, sealed: Uint8Array<ArrayBuffer>): Promise<ArrayBuffer> {
  return subtle.decrypt({ name: 'AES-GCM', iv: sealed.subarray(0, IV_BYTES) }, key, sealed.subarray(IV_BYTES));
}

async function wrappingKey(subtle: SubtleCrypto, secret: string, salt: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  const base = await subtle.importKey('raw', utf8(secret), 'PBKDF2', false, ['deriveKey']);
  return subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: BACKUP_ITERATIONS }, base,
    { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

export async function wrapBackup(subtle: SubtleCrypto, privateKey: CryptoKey, secret: string): Promise<E2EKeyBackup> {
  const jwk = await subtle.exportKey('jwk', privateKey);
  const salt = randomBytes(SALT_BYTES);
  const sealed = await seal(subtle, await wrappingKey(subtle, secret, salt), utf8(JSON.stringify(jwk)));
  return { salt: toBase64(salt), encryptedKey: toBase64(sealed) };
}

/** The pair inside a backup; throws when the secret does not open it. */
export async function unwrapBackup(subtle: SubtleCrypto, backup: E2EKeyBackup, secret: string): Promise<CryptoKeyPair> {
  const key = await wrappingKey(subtle, secret, fromBase64(backup.salt));
  const jwk = JSON.parse(new TextDecoder().decode(await open(subtle, key, fromBase64(backup.encryptedKey)))) as JsonWebKey;
  return importPair(subtle, jwk);
}
