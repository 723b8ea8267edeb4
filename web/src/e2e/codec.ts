// The texts of end-to-end encryption: the envelope a message travels in, base64, the key database's
// name and the verification code two partners compare.
import { safeHttpUrl } from '../markup/safe-url';

/** A message's `content` when it is encrypted: {"v":2,"iv":…,"ct":…}. */
export interface E2EEnvelope {
  v: 1 | 2;
  iv: string;
  ct: string;
}

/** The text of an encrypted image, inside its envelope. */
export const IMAGE_PREFIX = 'e2e-img:';

export function toBase64(bytes: ArrayBuffer | Uint8Array): string {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let text = '';
  // In slices: one call with a whole image's bytes would overflow the argument list.
  for (let i = 0; i < view.length; i += 0x8000) text += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return btoa(text);
}

export function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

/** The envelope inside a text, or null: at least 20 characters of JSON with `v` 1 or 2 and non-empty `iv` and `ct`. */
export function parseEnvelope(text: unknown): E2EEnvelope | null {
  if (typeof text !== 'string' || text.length < 20 || text.trimStart()[0] !== '{') return null;
  try {
    const parsed = JSON.parse(text) as Partial<Record<keyof E2EEnvelope, unknown>> | null;
    if (!parsed || (parsed.v !== 1 && parsed.v !== 2)) return null;
    if (typeof parsed.iv !== 'string' || parsed.iv === '' || typeof parsed.ct !== 'string' || parsed.ct === '') return null;
    return { v: parsed.v, iv: parsed.iv, ct: parsed.ct };
  } catch {
    // Not JSON: not an envelope.
    return null;
  }
}

/** `isEncrypted`. */
export const isEncrypted = (text: unknown): boolean => parseEnvelope(text) !== null;

export function envelopeText(iv: Uint8Array, ciphertext: ArrayBuffer): string {
  return JSON.stringify({ v: 2, iv: toBase64(iv), ct: toBase64(ciphertext) });
}

/** "jorvo_e2e_" + the user name lower-cased, every code point outside a–z, 0–9 and "_" written as "-hex-". */
export function keyDatabaseName(username: string): string {
  if (!username) return 'jorvo_e2e';
  let escaped = '';
  for (const ch of username.toLowerCase()) {
    escaped += /^[a-z0-9_]$/.test(ch) ? ch : `-${ch.codePointAt(0)!.toString(16)}-`;
  }
  return `jorvo_e2e_${escaped}`;
}

/** The parts of a public key that name it; the rest of a JWK (uses, extractability) differs between exports. */
export function publicKeyText(jwk: JsonWebKey): string {
  return JSON.stringify({ crv: jwk.crv, kty: jwk.kty, x: jwk.x, y: jwk.y });
}

/**
 * Twelve groups of five digits from a SHA-512 over both public keys. The keys are taken in a fixed
 * order, so both partners see the same code.
 */
export async function verificationCode(a: JsonWebKey, b: JsonWebKey, subtle: SubtleCrypto = crypto.subtle): Promise<string> {
  const texts = [publicKeyText(a), publicKeyText(b)].sort();
  const digest = new Uint8Array(await subtle.digest('SHA-512', new TextEncoder().encode(texts.join('|'))));
  const groups: string[] = [];
  for (let g = 0; g < 12; g++) {
    let value = 0;
    // Five bytes (40 bits) per group; the remainder keeps every group in 00000–99999.
    for (let i = 0; i < 5; i++) value = value * 256 + digest[g * 5 + i]!;
    groups.push(String(value % 100_000).padStart(5, '0'));
  }
  return groups.join(' ');
}

const IMAGE_TYPE = /^image\/[\w.+-]+$/;

/** The type and URL inside the text of an encrypted image, or null. */
export function encryptedImageOf(text: string): { type: string; url: string } | null {
  if (!text.startsWith(IMAGE_PREFIX)) return null;
  const rest = text.slice(IMAGE_PREFIX.length);
  const colon = rest.indexOf(':');
  const type = rest.slice(0, colon);
  const url = rest.slice(colon + 1);
  return colon > 0 && IMAGE_TYPE.test(type) && (/^\/uploads\/[\w\-./]+$/.test(url) || safeHttpUrl(url)) ? { type, url } : null;
}
