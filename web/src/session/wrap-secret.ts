// The secret that unlocks the end-to-end key backup, derived from the password at sign-in. It is
// the same derivation as the key script's `deriveWrappingKey`, so either side can make it.

const WRAP_SALT = 'jorvo-p5p-lockmesh-k4';
const WRAP_ITERATIONS = 210_000;

/** 64 lower-case hex characters: PBKDF2-SHA-256 of the password, 256 bits; null on any failure. */
export async function deriveWrapSecret(password: string, subtle: SubtleCrypto | null = globalThis.crypto?.subtle ?? null): Promise<string | null> {
  try {
    if (!subtle) return null;
    const encoder = new TextEncoder();
    const key = await subtle.importKey('raw', encoder.encode(password), 'PBKDF2', false, ['deriveBits']);
    const bits = await subtle.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt: encoder.encode(WRAP_SALT), iterations: WRAP_ITERATIONS }, key, 256);
    return [...new Uint8Array(bits)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  } catch {
    return null;
  }
}
