// What the server's answers about the user's key backup say. Only a definite empty answer means
// there is none: an error, a malformed answer or silence says nothing, and treating it as "none"
// would make a new pair and upload it over the user's real backup. So every answer decodes to what
// it says, a malformed one included, rather than being dropped.

/** A wrapped private key as the server keeps it. */
export interface KeyBackup {
  encryptedKey: string;
  salt: string;
}

/** Why an answer told nothing. */
export type UnknownReason = 'error' | 'malformed' | 'silent';

export type BackupAnswer = { kind: 'backup'; backup: KeyBackup } | { kind: 'none' } | { kind: 'unknown'; reason: UnknownReason };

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

/** An "encrypted-key-stored" confirmation: an error-shaped one stored nothing. */
export function storedAnswer(payload: unknown): { refused: boolean } {
  if (!payload || typeof payload !== 'object') return { refused: false };
  const record = payload as { error?: unknown; ok?: unknown };
  return { refused: !absent(record.error) || record.ok === false };
}
