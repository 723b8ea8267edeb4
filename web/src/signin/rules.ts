// The sign-in screen's rules, apart from the page: the login history, the registration checks,
// the Terms of Use reading progress and the server-switch address.
import { PASSWORD_MAX_LENGTH, PASSWORD_MIN_LENGTH, PASSWORD_TOO_LONG, PASSWORD_TOO_SHORT } from '../session/password-rules';

export const LOGIN_HISTORY_KEY = 'velmorin_login_history';
const LOGIN_HISTORY_MAX = 15;

/** Two user names that are the same login: case is ignored. */
export const sameLogin = (a: string, b: string): boolean => a.toLowerCase() === b.toLowerCase();

/** The stored history; a missing or unreadable value counts as empty. */
export function parseLoginHistory(text: string | null): string[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string' && entry !== '') : [];
  } catch {
    return [];
  }
}

/** The name first, no other entry equal to it when case is ignored, at most 15 entries. */
export function rememberedLogins(history: readonly string[], name: string): string[] {
  return [name, ...history.filter((entry) => !sameLogin(entry, name))].slice(0, LOGIN_HISTORY_MAX);
}

export function forgottenLogins(history: readonly string[], name: string): string[] {
  return history.filter((entry) => !sameLogin(entry, name));
}

/** Entries containing the filter, case ignored; an empty filter keeps all. */
export function filterLogins(history: readonly string[], filter: string): string[] {
  const needle = filter.toLowerCase();
  return needle ? history.filter((entry) => entry.toLowerCase().includes(needle)) : [...history];
}

/** The entry equal to the text when case is ignored, or null. */
export function rememberedLogin(history: readonly string[], text: string): string | null {
  return text ? history.find((entry) => sameLogin(entry, text)) ?? null : null;
}

const EXAMPLE_EMAIL = 'you@example.com';

export const MSG = {
  usernameShort: 'Must be at least 5 characters.',
  usernameLong: 'Must be 26 characters or fewer.',
  usernameChars: 'Lowercase letters, numbers, underscores, and hyphens only (underscores/hyphens can\'t be first or last).',
  ageYoung: 'You must be at least 18 years old to register.',
  ageOld: 'Age must be 120 or under.',
  passwordsDiffer: 'Passwords do not match.',
  email: `Please enter a valid email address (e.g. ${EXAMPLE_EMAIL}).`,
} as const;

const USERNAME_PATTERN = /^[a-z0-9](?:[a-z0-9_-]*[a-z0-9])?$/;
const EMAIL_PATTERN = /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$/;

/** The live check of a (trimmed) user name: its problem, or null when the server should be asked. */
export function usernameProblem(name: string): string | null {
  if (name.length < 5) return MSG.usernameShort;
  if (name.length > 26) return MSG.usernameLong;
  if (!USERNAME_PATTERN.test(name)) return MSG.usernameChars;
  return null;
}

export function emailValid(email: string): boolean {
  return EMAIL_PATTERN.test(email);
}

/** The live check of the age field; an empty field is not checked live. */
export function ageProblem(text: string): string | null {
  if (text.trim() === '') return null;
  const age = Number(text);
  if (age < 18) return MSG.ageYoung;
  if (age > 120) return MSG.ageOld;
  return null;
}

export interface RegistrationFields {
  username: string;
  email: string;
  age: string;
  password: string;
  confirm: string;
  adult: boolean;
  termsAgreed: boolean;
}

export type RegisterField = 'username' | 'email' | 'age' | 'password' | 'confirm';

type RegistrationProblem =
  | { kind: 'field'; field: RegisterField; message: string }
  | { kind: 'adult' }
  | { kind: 'terms' };

/** The first problem of a registration, in the order the form checks them, or null. */
export function registrationProblem(fields: RegistrationFields): RegistrationProblem | null {
  const username = fields.username.trim();
  const email = fields.email.trim();
  const field = (name: RegisterField, message: string): RegistrationProblem => ({ kind: 'field', field: name, message });
  if (!username) return field('username', 'Username is required.');
  if (username.length < 5) return field('username', 'Username must be at least 5 characters.');
  if (username.length > 26) return field('username', 'Username must be 26 characters or fewer.');
  if (!USERNAME_PATTERN.test(username)) return field('username', MSG.usernameChars);
  if (!email) return field('email', 'Email is required.');
  if (!emailValid(email)) return field('email', MSG.email);
  const ageText = fields.age.trim();
  const age = Number(ageText);
  if (!ageText || Number.isNaN(age)) return field('age', 'Age is required.');
  if (age < 18) return field('age', MSG.ageYoung);
  if (age > 120) return field('age', MSG.ageOld);
  if (!fields.password) return field('password', 'Password is required.');
  if (fields.password.length < PASSWORD_MIN_LENGTH) return field('password', PASSWORD_TOO_SHORT);
  if (fields.password.length > PASSWORD_MAX_LENGTH) return field('password', PASSWORD_TOO_LONG);
  if (!fields.confirm) return field('confirm', 'Please confirm your password.');
  if (fields.confirm !== fields.password) return field('confirm', MSG.passwordsDiffer);
  if (!fields.adult) return { kind: 'adult' };
  if (!fields.termsAgreed) return { kind: 'terms' };
  return null;
}

/** Reading progress of the Terms of Use, 0 to 1; 1 when nothing scrolls. */
export function readingFraction(scrollTop: number, scrollHeight: number, clientHeight: number): number {
  const scrollable = scrollHeight - clientHeight;
  if (scrollable <= 0) return 1;
  return Math.min(1, Math.max(0, scrollTop / scrollable));
}

/** Within 4 px of the end, or nothing (or almost nothing) to scroll. */
export function readToEnd(scrollTop: number, scrollHeight: number, clientHeight: number): boolean {
  const scrollable = scrollHeight - clientHeight;
  return scrollable <= 4 || scrollTop >= scrollable - 4;
}

/** The bar's width: the fraction as a percentage with one decimal. */
export function progressWidth(fraction: number): string {
  return `${(fraction * 100).toFixed(1)}%`;
}

/** The server field as typed: trimmed, trailing "/" characters cut. */
export function typedServerUrl(text: string): string {
  return text.trim().replace(/\/+$/, '');
}

// The names the pages' content policy lets them reach over plain http. An IPv6 literal cannot be
// named there (browsers drop such a source), so [::1] is not offered either.
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);

/**
 * A server the client may switch to: https, or plain http only for a server on this machine, so
 * that passwords and tokens never travel in the clear.
 */
export function acceptableServerUrl(url: string): boolean {
  if (!/^https?:\/\/.+/i.test(url)) return false;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    // Not a URL.
    return false;
  }
  if (!parsed.hostname || parsed.username || parsed.password) return false;
  if (parsed.protocol === 'https:') return true;
  return parsed.protocol === 'http:' && LOOPBACK_HOSTS.has(parsed.hostname);
}

/** A server URL without its scheme, as the status line and the administrator check show it. */
export function hostOf(serverUrl: string): string {
  return serverUrl.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
}
