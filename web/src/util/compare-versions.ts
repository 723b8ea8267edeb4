/** Each dotted piece read as its leading base-10 digits; no digits reads as 0. */
function pieces(version: unknown): number[] {
  const text = version === null || version === undefined || version === '' ? '0' : String(version);
  return text.split('.').map((piece) => {
    const digits = /^\d+/.exec(piece);
    return digits ? Number.parseInt(digits[0], 10) : 0;
  });
}

/**
 * 1 when a is the newer version, -1 when it is the older, 0 when they are equal.
 * Missing pieces count as 0, so "4.3" equals "4.3.0", and "4.3.4-beta" reads as "4.3.4".
 */
export function compareVersions(a: unknown, b: unknown): 1 | -1 | 0 {
  const left = pieces(a);
  const right = pieces(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const x = left[i] ?? 0;
    const y = right[i] ?? 0;
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}
