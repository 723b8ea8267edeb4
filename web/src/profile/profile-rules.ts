// Edit Profile's rules: the display name's limits and checks, the avatar file checks and shapes.
import type { User } from '../net/records';
import { levelOf } from '../net/records';

export const BIO_LIMIT = 190;
export const AVATAR_MAX_BYTES = 5_242_880;
export const SHAPES = [['circle', 'Circle'], ['rounded', 'Rounded'], ['squircle', 'Squircle'], ['hex', 'Hexagon'], ['diamond', 'Diamond']] as const;
const MIN_NAME = 5;

/** 40 characters for administrators and users of level 30 or more, else 20. */
export function nameLimit(user: Pick<User, 'isAdmin' | 'effectiveLevel' | 'roles'> | null): number {
  return user?.isAdmin === true || levelOf(user) >= 30 ? 40 : 20;
}

/** Trimmed, each run of white space one blank. */
export function normaliseName(name: string): string {
  return name.trim().replace(/\s+/g, ' ');
}

const ALLOWED = /^[\p{L}\p{N}\p{S}\p{M}\p{P} _]*$/u;

/** The error of a display name, or null when it may be sent. Counted in characters, not code units. */
export function nameError(name: string, limit: number): string | null {
  const length = [...name].length;
  if (length < MIN_NAME) return 'Display name must be at least 5 characters';
  if (length > limit) return `Display name too long (max ${limit} chars)`;
  if (!ALLOWED.test(name)) return 'Display name has invalid characters';
  return null;
}

/** The name hint for a user with or without a colour subscription. */
export function nameHint(user: Pick<User, 'subTier' | 'isAdmin' | 'effectiveLevel' | 'roles'> | null): string {
  if (!user?.subTier) return 'Get a color subscription to set a custom nickname.';
  return `Letters, numbers, symbols/emoji, and spaces (5–${nameLimit(user)} chars)`;
}

/** The error of a chosen avatar file, or null. */
export function avatarFileError(file: { size: number; type: string }): string | null {
  if (file.size > AVATAR_MAX_BYTES) return 'Image too large (max 5 MB)';
  if (!file.type.startsWith('image/')) return 'Not an image file';
  return null;
}

export function isShape(value: unknown): value is (typeof SHAPES)[number][0] {
  return SHAPES.some(([shape]) => shape === value);
}

/**
 * The bio a profile save sends, or null to leave it out: the field holds the stored bio only once
 * the profile has loaded (or the user has typed their own), so an empty field sent before that
 * would erase the stored one.
 */
export function bioToSend(field: string, { loaded, typed }: { loaded: boolean; typed: boolean }): string | null {
  return loaded || typed ? field : null;
}
