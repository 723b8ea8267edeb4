// The account tools' pure rules: the create-account checks, the elite-bot count, the import's
// texts, where a bot token of the other service may be sent, and the ban and deleted rows.

export interface FieldCheck {
  valid: boolean;
  message: string;
  tone: '' | 'error' | 'success';
}

export const USERNAME_HINT = '1–50 characters · letters, numbers, spaces, and special characters allowed';
export const PASSWORD_HINT = '8–128 characters';
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

/** `checkUsername`: the trimmed text; `creating` turns an empty one into an error. */
export function checkUsername(raw: string, creating: boolean): FieldCheck {
  const name = raw.trim();
  if (!name) return creating ? { valid: false, message: 'Username is required.', tone: 'error' } : { valid: false, message: USERNAME_HINT, tone: '' };
  if ([...name].length > 50) return { valid: false, message: 'Must be 50 characters or fewer.', tone: 'error' };
  if (CONTROL.test(name)) return { valid: false, message: 'Control characters are not allowed.', tone: 'error' };
  return { valid: true, message: USERNAME_HINT, tone: '' };
}

/** `checkPassword`: untrimmed. */
export function checkPassword(raw: string, creating: boolean): FieldCheck {
  if (!raw) return creating ? { valid: false, message: 'Password is required.', tone: 'error' } : { valid: false, message: PASSWORD_HINT, tone: '' };
  if (raw.length < 8) return { valid: false, message: 'Must be at least 8 characters.', tone: 'error' };
  if (raw.length > 128) return { valid: false, message: 'Must be 128 characters or fewer.', tone: 'error' };
  return { valid: true, message: 'Meets length requirement.', tone: 'success' };
}

export interface CreateFormState {
  usernameValid: boolean;
  passwordValid: boolean;
  /** Unknown until the server answers for the name typed now. */
  usernameAvailable: boolean | null;
  /** A request is on its way. */
  sending: boolean;
}

export const createEnabled = (form: CreateFormState): boolean =>
  !form.sending && form.usernameValid && form.usernameAvailable === true && form.passwordValid;

/** The age field as sent: an integer, or null when empty or no number. */
export function ageOf(raw: string): number | null {
  const text = raw.trim();
  if (!text) return null;
  const n = Number(text);
  return Number.isFinite(n) ? Math.trunc(n) : null;
}

/** Where an "admin-error" text belongs in the open form. */
export function errorField(text: string): 'username' | 'password' | 'status' {
  if (text.startsWith('Username')) return 'username';
  if (text.startsWith('Password')) return 'password';
  return 'status';
}

/** How long "Create" waits for an answer before it may be pressed again. */
export const CREATE_ANSWER_MS = 8000;

export const ELITE_MIN = 1;
export const ELITE_MAX = 20;

/** The number of elite bots to create: 1 when empty or no number, else held to 1–20. */
export function eliteCount(raw: string): number {
  const n = Math.trunc(Number(raw.trim() === '' ? Number.NaN : raw));
  if (!Number.isFinite(n)) return ELITE_MIN;
  return Math.min(ELITE_MAX, Math.max(ELITE_MIN, n));
}

export const eliteCountText = (count: number, max: unknown): string => (Number.isFinite(Number(max)) && max !== null && max !== '' ? `(${count}/${Number(max)})` : `(${count})`);

export const createdBotsText = (created: unknown, asked: number): string => `Created ${Array.isArray(created) ? created.length : asked} bot(s).`;

const count = (value: unknown): number => (Number.isFinite(Number(value)) ? Number(value) : 0);

export const foundText = (total: unknown, channels: number): string => `${count(total)} messages found across ${channels} channel(s).`;
export const readyText = (total: unknown, channels: number): string => `${count(total)} messages ready across ${channels} channel(s). Click Import to finish.`;
export const completeText = (created: unknown, imported: unknown): string => `Import complete: ${count(created)} channel(s), ${count(imported)} message(s).`;

/**
 * A bot token of the other service goes only to a chat server reached over https, or over plain
 * http on this machine.
 */
export function tokenMaySend(serverUrl: string): boolean {
  try {
    const url = new URL(serverUrl);
    if (url.protocol === 'https:') return true;
    if (url.protocol !== 'http:') return false;
    const host = url.hostname.replace(/^\[|\]$/g, '');
    return host === 'localhost' || host === '::1' || /^127(?:\.\d{1,3}){3}$/.test(host);
  } catch {
    // Not a URL: never send the token to it.
    return false;
  }
}

export const TOKEN_REFUSED_TEXT = 'A bot token is only sent to a chat server over https.';

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** A ban's row pieces; the time as sent. */
export function banRow(ban: unknown): { userId: number | null; name: string; reason: string; time: string } {
  const v = (ban && typeof ban === 'object' ? ban : {}) as Record<string, unknown>;
  const id = Number(v.user_id);
  return { userId: Number.isInteger(id) ? id : null, name: text(v.username), reason: text(v.reason) || 'No reason given', time: text(v.created_at) };
}

/** A deleted account's row pieces. */
export function deletedRow(entry: unknown): { name: string; reason: string; time: string } {
  const v = (entry && typeof entry === 'object' ? entry : {}) as Record<string, unknown>;
  return { name: text(v.display_name) || text(v.username), reason: text(v.reason) || 'Self-deleted', time: text(v.deleted_at) };
}
