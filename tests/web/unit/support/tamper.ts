// An encrypted envelope with its ciphertext's first character changed, whatever that character was.
export function tampered(envelope: string): string {
  const parsed = JSON.parse(envelope) as { ct: string };
  return JSON.stringify({ ...parsed, ct: `${parsed.ct[0] === 'A' ? 'B' : 'A'}${parsed.ct.slice(1)}` });
}
