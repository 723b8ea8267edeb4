// Small decoders for what the server sends: each either returns the value as its type or throws
// a PayloadError naming the field, so a payload is checked once, where it arrives. A lenient
// decoder (`maybe`, `listOr`) turns what it cannot read into a default, as a handler would.

export class PayloadError extends Error {}

export type Decoder<T> = (value: unknown, at?: string) => T;
/** The type a decoder gives. */
export type Decoded<D> = D extends Decoder<infer T> ? T : never;

function describe(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'a list';
  return typeof value === 'string' ? 'a text' : typeof value;
}

function refuse(at: string, expected: string, value: unknown): never {
  throw new PayloadError(`${at} is ${describe(value)}, not ${expected}`);
}

/** Any text, empty included. */
export const text: Decoder<string> = (value, at = 'payload') => (typeof value === 'string' ? value : refuse(at, 'a text', value));

/** A true or false. */
export const flag: Decoder<boolean> = (value, at = 'payload') => (typeof value === 'boolean' ? value : refuse(at, 'a true or false', value));

/** A figure: a finite number, or a text of one, as a number; anything else reads as none. */
export const figure: Decoder<number | undefined> = (value) => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : undefined;
};

/** A user id: a positive whole number, or a text of one, as a number. */
export const userId: Decoder<number> = (value, at = 'payload') => {
  const id = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof id === 'number' && Number.isSafeInteger(id) && id > 0 ? id : refuse(at, 'a user id', value);
};

/** A text with something in it. */
export const filledText: Decoder<string> = (value, at = 'payload') => (typeof value === 'string' && value !== '' ? value : refuse(at, 'a filled text', value));

/** A key that names something: a filled text or a finite number, as it came. */
export const key: Decoder<string | number> = (value, at = 'payload') =>
  (typeof value === 'string' && value !== '') || (typeof value === 'number' && Number.isFinite(value)) ? value : refuse(at, 'a key', value);

/** Any value but null or undefined, as it came. */
export const present: Decoder<NonNullable<unknown>> = (value, at = 'payload') => (value === null || value === undefined ? refuse(at, 'a value', value) : value);

/** Any value, as it came. */
export const anything: Decoder<unknown> = (value) => value;

/** A signal that carries nothing its handlers read: whatever came with it is left behind. */
export const nothing: Decoder<undefined> = () => undefined;

/** An object (a list counts, as `typeof` says) of a record type whose fields the reader checks. */
export function objectOf<T extends object>(): Decoder<T> {
  return (value, at = 'payload') => (value !== null && typeof value === 'object' ? (value as T) : refuse(at, 'an object', value));
}

/**
 * The value when `decoder` reads it, else undefined. An absent or null value is none without
 * asking the decoder: most optional fields are one of them, and a refusal costs an error and its stack.
 */
export function maybe<T>(decoder: Decoder<T>): Decoder<T | undefined> {
  return (value, at) => {
    if (value === undefined || value === null) return undefined;
    try {
      return decoder(value, at);
    } catch (err) {
      if (err instanceof PayloadError) return undefined;
      throw err;
    }
  };
}

/** A list, its entries as they came. */
export function listOf<T>(): Decoder<T[]> {
  return (value, at = 'payload') => (Array.isArray(value) ? (value as T[]) : refuse(at, 'a list', value));
}

/** A list as it came, or `[]` when the value is not a list. */
export function listOr<T>(): Decoder<T[]> {
  return (value) => (Array.isArray(value) ? (value as T[]) : []);
}

/** The texts of a list, its other entries left out; `[]` when the value is not a list. */
export const textsOr: Decoder<string[]> = (value) => (Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : []);

/** One of these texts. */
export function oneOf<T extends string>(...choices: T[]): Decoder<T> {
  return (value, at = 'payload') => (choices.includes(value as T) ? (value as T) : refuse(at, `one of ${choices.map((c) => `"${c}"`).join(', ')}`, value));
}

/** The entries of a list that `decoder` reads, as it reads them, the others left out; `[]` when the value is not a list. */
export function entriesOr<T>(decoder: Decoder<T>): Decoder<T[]> {
  const read = maybe(decoder);
  return (value) => {
    if (!Array.isArray(value)) return [];
    const out: T[] = [];
    for (const entry of value) {
      const decoded = read(entry);
      if (decoded !== undefined) out.push(decoded);
    }
    return out;
  };
}

/** The objects of a list, its other entries left out; `[]` when the value is not a list. */
export function objectsOr<T extends object>(): Decoder<T[]> {
  return (value) => (Array.isArray(value) ? value.filter((entry): entry is T => entry !== null && typeof entry === 'object') : []);
}

export type Shape = Record<string, Decoder<unknown>>;
export type FieldsOf<S extends Shape> = { [K in keyof S]: Decoded<S[K]> };

/**
 * An object with these fields, each read by its decoder. A payload that is not an object reads
 * as one without fields, as `payload?.field` does, so only a required field refuses it.
 */
export function fields<S extends Shape>(shape: S): Decoder<FieldsOf<S>> {
  return (value, at = 'payload') => {
    const source = (value !== null && typeof value === 'object' ? value : {}) as Record<string, unknown>;
    // The fields not named stay, for readers that pass the payload on whole.
    const out: Record<string, unknown> = { ...source };
    for (const [key, decoder] of Object.entries(shape)) out[key] = decoder(source[key], `${at}.${key}`);
    return out as FieldsOf<S>;
  };
}

/** The payload type of each event of a decoder table. */
export type DecodedEvents<T> = { [E in keyof T]: Decoded<T[E]> };
