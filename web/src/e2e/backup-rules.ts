// What an answer to "get-encrypted-key" says about the user's key backup. Only a definite empty
// answer means there is none: an error, a malformed answer or silence says nothing, and treating it
// as "none" would make a new pair and upload it over the user's real backup.
import type { E2EKeyBackup } from './keys';

/** Why an answer told nothing. */
export type UnknownReason = 'error' | 'malformed' | 'silent';

export type BackupAnswer = { kind: 'backup'; backup: E2EKeyBackup } | { kind: 'none' } | { kind: 'unknown'; reason: UnknownReason };

/** How often the backup is asked during one start before the start gives up for now. */
export const BACKUP_ATTEMPTS = 3;
/** The pause after the first answer that told nothing; it doubles with each further one. */
export const BACKUP_BACKOFF_MS = 1000;
/** The page starts again after a start that could not learn the backup; the pause doubles up to this. */
export const RESTART_MAX_MS = 60_000;
export const RESTART_FIRST_MS = 5000;

const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
const FIELDS = new Set(['encryptedKey', 'salt']);

const absent = (value: unknown): boolean => value === undefined || value === null || value === '';
const isBase64 = (value: unknown): value is string => typeof value === 'string' && value !== '' && BASE64.test(value);

/** Classifies one "encrypted-key-result" payload. */
export function classifyBackupAnswer(payload: unknown): BackupAnswer {
  if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return { kind: 'unknown', reason: 'malformed' };
  const record = payload as Record<string, unknown>;
  if (!absent(record.error) || record.ok === false || record.success === false) return { kind: 'unknown', reason: 'error' };
  const { encryptedKey, salt } = record;
  if (isBase64(encryptedKey) && isBase64(salt)) return { kind: 'backup', backup: { encryptedKey, salt } };
  // Empty only when nothing but the two fields could be there, and both are empty.
  if (absent(encryptedKey) && absent(salt) && Object.keys(record).every((key) => FIELDS.has(key))) return { kind: 'none' };
  return { kind: 'unknown', reason: 'malformed' };
}

/** The pause before ask number `attempt` (2, 3, …) of one start. */
export function backupBackoff(attempt: number, baseMs = BACKUP_BACKOFF_MS): number {
  return baseMs * 2 ** Math.max(0, attempt - 2);
}

/** The pause before the page's next start after `failures` starts that could not learn the backup. */
export function restartDelay(failures: number): number {
  return Math.min(RESTART_MAX_MS, RESTART_FIRST_MS * 2 ** Math.max(0, failures - 1));
}
