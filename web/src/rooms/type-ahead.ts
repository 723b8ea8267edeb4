// Type-ahead in the member list: letters typed in quick succession select the first member whose
// shown name starts with them; the same letter again moves on to the next such member.

const TYPE_AHEAD_RESET_MS = 900;

export interface TypeAheadState {
  buf: string;
  /** The selected row, or -1. */
  idx: number;
  ts: number;
}

export const freshTypeAhead = (): TypeAheadState => ({ buf: '', idx: -1, ts: 0 });

/** A key that type-ahead takes: one letter or digit. */
export function isTypeAheadKey(key: string): boolean {
  return /^[\p{L}\p{N}]$/u.test(key);
}

function findFrom(names: string[], prefix: string, start: number): number {
  for (let step = 0; step < names.length; step++) {
    const index = (start + step) % names.length;
    if (names[index]!.toLowerCase().startsWith(prefix)) return index;
  }
  return -1;
}

/** The next state, and the row to select (-1: no match; the selection stays). */
export function typeAheadKey(prev: TypeAheadState, key: string, now: number, names: string[]): { state: TypeAheadState; index: number } {
  const letter = key.toLowerCase();
  const fresh = now - prev.ts > TYPE_AHEAD_RESET_MS;
  const buf = fresh ? '' : prev.buf;
  const idx = fresh ? -1 : prev.idx;
  if (buf !== '' && [...buf].every((ch) => ch === letter)) {
    const index = findFrom(names, letter, idx + 1);
    return { state: { buf, idx: index >= 0 ? index : idx, ts: now }, index };
  }
  let text = buf + letter;
  let index = findFrom(names, text, 0);
  if (index < 0 && text.length > 1) {
    text = letter;
    index = findFrom(names, text, 0);
  }
  return { state: { buf: text, idx: index >= 0 ? index : idx, ts: now }, index };
}

/** A click on a name selects its row; typing its first letter again moves to the next match. */
export function typeAheadClick(index: number, name: string, now: number): TypeAheadState {
  return { buf: name ? [...name.toLowerCase()][0]! : '', idx: index, ts: now };
}
