// The Force Update Manager's and the TURN section's pure rules: version rows, the minimum
// version check, the broadcast body, the relay form's sources and what Save sends, and what a
// relay probe found.
import { compareVersions } from '../util/compare-versions';

export interface VersionRow {
  version: string;
  count: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** One row per reported version: "<n> user" or "<n> users". Versions stay text. */
export function versionRows(byVersion: unknown): VersionRow[] {
  if (!Array.isArray(byVersion)) return [];
  return byVersion.filter((row) => row && typeof row === 'object').map((row: Record<string, unknown>) => {
    const count = Math.max(0, Math.trunc(Number(row.count) || 0));
    return { version: text(row.version) || 'unknown', count: `${count} ${count === 1 ? 'user' : 'users'}` };
  });
}

/** The figure shown, or "—" when missing. */
export const figure = (value: unknown): string => text(value) || '—';

const VERSION = /^\d+\.\d+\.\d+$/;

/** The refusal of a minimum version before any request, or null. */
export function minVersionRefusal(value: string, serverVersion: string | null): string | null {
  if (!VERSION.test(value)) return 'Enter a version like 3.1.0';
  if (serverVersion && VERSION.test(serverVersion) && compareVersions(value, serverVersion) > 0) {
    return `The minimum cannot be above the server's version (${serverVersion}).`;
  }
  return null;
}

export const COUNTDOWN_MIN = 3;
export const COUNTDOWN_MAX = 60;
export const COUNTDOWN_DEFAULT = 10;

/** The countdown held to 3-60 s; 10 when empty or no number. */
export function countdownSecs(raw: string): number {
  const n = raw.trim() === '' ? Number.NaN : Math.trunc(Number(raw));
  if (!Number.isFinite(n)) return COUNTDOWN_DEFAULT;
  return Math.min(COUNTDOWN_MAX, Math.max(COUNTDOWN_MIN, n));
}

export type Target = 'all' | 'room' | 'user';

export interface BroadcastForm {
  updateType: string;
  message: string;
  autoRefresh: boolean;
  countdown: string;
  target: Target;
  room: string;
  user: string;
}

export interface BroadcastBody {
  updateType: 'mandatory' | 'optional';
  message: string;
  autoRefresh: boolean;
  countdownSecs: number;
  targetRoom?: string;
  targetUserId?: string;
}

export function broadcastBody(form: BroadcastForm): BroadcastBody {
  const body: BroadcastBody = {
    updateType: form.updateType === 'optional' ? 'optional' : 'mandatory',
    message: form.message.trim().slice(0, 500),
    autoRefresh: form.autoRefresh,
    countdownSecs: countdownSecs(form.countdown),
  };
  if (form.target === 'room') body.targetRoom = form.room.trim();
  if (form.target === 'user') body.targetUserId = form.user.trim();
  return body;
}

export const FORCE_REFRESH_ALL: BroadcastBody = {
  updateType: 'mandatory', message: 'A critical update has been applied. Velmorin is refreshing now.', autoRefresh: true, countdownSecs: 5,
};

export function recipientsText(recipients: unknown, fallback: string): string {
  const n = Number(recipients);
  return recipients !== undefined && recipients !== null && Number.isFinite(n) ? String(n) : fallback;
}

// ---- TURN relay ----

export const TURN_FIELDS = ['urls', 'username', 'password', 'secret'] as const;
export type TurnField = (typeof TURN_FIELDS)[number];

export interface TurnSource {
  label: string;
  key: 'saved' | 'env' | 'none';
}

export function turnSource(source: unknown): TurnSource {
  if (source === 'db') return { label: 'saved', key: 'saved' };
  if (source === 'env') return { label: 'from .env', key: 'env' };
  return { label: 'not set', key: 'none' };
}

/** The placeholder of a secret field. */
export function secretPlaceholder(field: 'password' | 'secret', info: { configured?: unknown; preview?: unknown } | undefined): string {
  if (info?.configured === true) return `current: ${text(info.preview)} — blank keeps it`;
  return field === 'password' ? 'not set' : 'not set (optional)';
}

export function relayState(active: unknown, mode: unknown): { text: string; state: 'active' | 'stun' } {
  return active === true ? { text: `Relay active · ${text(mode)} auth`, state: 'active' } : { text: 'STUN only — no relay', state: 'stun' };
}

export interface TurnFormValues {
  urls: string;
  username: string;
  password: string;
  secret: string;
  /** Saved secrets the administrator asked to clear. */
  clearPassword: boolean;
  clearSecret: boolean;
}

/** The URLs one per line, trimmed, blank lines dropped. */
export const urlLines = (value: string): string => value.split(/\r?\n/).map((line) => line.trim()).filter(Boolean).join('\n');

/**
 * What Save sends: only what the administrator changed since the load. A URL list or user name
 * changed to empty is cleared; a typed password or secret is sent, or cleared when asked.
 */
export function turnSaveBody(loaded: { urls: string; username: string }, form: TurnFormValues): { fields: Partial<Record<TurnField, string>>; clear: TurnField[] } {
  const fields: Partial<Record<TurnField, string>> = {};
  const clear: TurnField[] = [];
  const plain: Array<['urls' | 'username', string, string]> = [
    ['urls', urlLines(form.urls), urlLines(loaded.urls)],
    ['username', form.username.trim(), loaded.username.trim()],
  ];
  for (const [name, value, before] of plain) {
    if (value === before) continue;
    if (value === '') clear.push(name);
    else fields[name] = value;
  }
  if (form.password !== '') fields.password = form.password;
  else if (form.clearPassword) clear.push('password');
  if (form.secret !== '') fields.secret = form.secret;
  else if (form.clearSecret) clear.push('secret');
  return { fields, clear };
}

export interface ProbeResult {
  relay: boolean;
  srflx: boolean;
  candidates: Array<{ type: string; protocol: string; address: string; port: number | null }>;
  errors: string[];
}

/** The test's closing line for a probe. */
export function probeVerdict(result: ProbeResult, mode: unknown): { text: string; ok: boolean } {
  const relay = result.candidates.find((c) => c.type === 'relay');
  if (result.relay && relay) {
    const where = relay.address ? `${relay.address}:${relay.port ?? ''}` : 'received';
    return { text: `✓ TURN relay works (${text(mode)} auth). Relay candidate ${where}.`, ok: true };
  }
  const first = result.errors[0] ?? '';
  if (result.srflx) {
    return { text: `✗ Server answered (STUN reply) but TURN allocation failed — usually a wrong username / password / secret.${first ? `\n${first}` : ''}`, ok: false };
  }
  return { text: `✗ No answer from the TURN server. It may be offline, the URL/port wrong, or blocked on this network.${first ? `\n${first}` : ''}`, ok: false };
}
