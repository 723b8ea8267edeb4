// How a start asks for the user's key backup again when an answer told nothing. What an answer
// says is read where it arrives (net/key-backup-answers).
export { classifyBackupAnswer, type BackupAnswer, type UnknownReason } from '../net/key-backup-answers';

/** How often the backup is asked during one start before the start gives up for now. */
export const BACKUP_ATTEMPTS = 3;
/** The pause after the first answer that told nothing; it doubles with each further one. */
export const BACKUP_BACKOFF_MS = 1000;
/** The page starts again after a start that could not learn the backup; the pause doubles up to this. */
export const RESTART_MAX_MS = 60_000;
export const RESTART_FIRST_MS = 5000;

/** The pause before ask number `attempt` (2, 3, …) of one start. */
export function backupBackoff(attempt: number, baseMs = BACKUP_BACKOFF_MS): number {
  return baseMs * 2 ** Math.max(0, attempt - 2);
}

/** The pause before the page's next start after `failures` starts that could not learn the backup. */
export function restartDelay(failures: number): number {
  return Math.min(RESTART_MAX_MS, RESTART_FIRST_MS * 2 ** Math.max(0, failures - 1));
}
