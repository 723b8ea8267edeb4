// What an answer about the key backup means: only a definite empty answer is "no backup"; an error,
// a malformed answer, a late one or none at all says nothing, so nothing may be made or uploaded.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { backupBackoff, classifyBackupAnswer, restartDelay, type BackupAnswer } from '../../../web/src/e2e/backup-rules.ts';
import { fetchBackup, type KeySocket } from '../../../web/src/e2e/key-requests.ts';
import { decodeServerEvent } from '../../../web/src/net/server-event-decode.ts';
import { FakeClock } from './support/fake-clock.ts';

const BACKUP = { encryptedKey: 'q83vEjRWeJA=', salt: 'AAECAwQFBgc=' };

test('an answer is a backup, a definite none, or unknown with its reason', () => {
  const cases: Array<[string, unknown, BackupAnswer]> = [
    ['a backup', BACKUP, { kind: 'backup', backup: BACKUP }],
    ['empty object', {}, { kind: 'none' }],
    ['both fields null', { encryptedKey: null, salt: null }, { kind: 'none' }],
    ['both fields empty', { encryptedKey: '', salt: '' }, { kind: 'none' }],
    ['an error', { error: 'Database temporarily unavailable' }, { kind: 'unknown', reason: 'error' }],
    ['an error beside empty fields', { encryptedKey: null, salt: null, error: 'timeout' }, { kind: 'unknown', reason: 'error' }],
    ['an error beside a backup', { ...BACKUP, error: 'stale' }, { kind: 'unknown', reason: 'error' }],
    ['ok false', { ok: false }, { kind: 'unknown', reason: 'error' }],
    ['success false', { success: false, encryptedKey: null, salt: null }, { kind: 'unknown', reason: 'error' }],
    ['null', null, { kind: 'unknown', reason: 'malformed' }],
    ['no payload', undefined, { kind: 'unknown', reason: 'malformed' }],
    ['a string', 'none', { kind: 'unknown', reason: 'malformed' }],
    ['an array', [], { kind: 'unknown', reason: 'malformed' }],
    ['only the key', { encryptedKey: BACKUP.encryptedKey }, { kind: 'unknown', reason: 'malformed' }],
    ['only the salt', { salt: BACKUP.salt, encryptedKey: '' }, { kind: 'unknown', reason: 'malformed' }],
    ['a number as key', { encryptedKey: 42, salt: BACKUP.salt }, { kind: 'unknown', reason: 'malformed' }],
    ['not base64', { encryptedKey: 'not base64!', salt: BACKUP.salt }, { kind: 'unknown', reason: 'malformed' }],
    ['empty fields with something else', { encryptedKey: null, salt: null, status: 'degraded' }, { kind: 'unknown', reason: 'malformed' }],
  ];
  for (const [name, payload, expected] of cases) assert.deepEqual(classifyBackupAnswer(payload), expected, name);
});

/** A socket whose answer to "get-encrypted-key" comes on the fake clock after `afterMs`, or never, decoded as the window's socket does. */
function scriptedSocket(clock: FakeClock, answers: Array<{ afterMs: number; payload: unknown } | 'never'>) {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const socket = {
    on: (event: string, handler: (payload: unknown) => void) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => void handlers.get(event)?.delete(handler);
    },
    emit: (event: string) => {
      const answer = event === 'get-encrypted-key' ? answers.shift() : undefined;
      if (!answer || answer === 'never') return;
      clock.setTimeout(() => {
        const decoded = decodeServerEvent('encrypted-key-result', answer.payload);
        for (const handler of [...(handlers.get('encrypted-key-result') ?? [])]) handler(decoded);
      }, answer.afterMs);
    },
  };
  return socket as unknown as KeySocket;
}

test('a fetch on the fake clock: empty, error, malformed, slow and no answer', async () => {
  const cases: Array<[string, { afterMs: number; payload: unknown } | 'never', BackupAnswer]> = [
    ['empty', { afterMs: 100, payload: {} }, { kind: 'none' }],
    ['a backup just in time', { afterMs: 4999, payload: BACKUP }, { kind: 'backup', backup: BACKUP }],
    ['error', { afterMs: 100, payload: { error: 'Database temporarily unavailable' } }, { kind: 'unknown', reason: 'error' }],
    ['malformed', { afterMs: 100, payload: { encryptedKey: 7 } }, { kind: 'unknown', reason: 'malformed' }],
    ['slow: empty after the wait', { afterMs: 5001, payload: {} }, { kind: 'unknown', reason: 'silent' }],
    ['none at all', 'never', { kind: 'unknown', reason: 'silent' }],
  ];
  for (const [name, answer, expected] of cases) {
    const clock = new FakeClock();
    let result: BackupAnswer | null = null;
    void fetchBackup(scriptedSocket(clock, [answer]), clock, 5000).then((r) => { result = r; });
    await clock.advance(6000);
    assert.deepEqual(result, expected, name);
    assert.equal(clock.pending, 0, `${name}: no timer left behind`);
  }
});

test('a slow answer is taken by the next ask, not counted as "none" by the first', async () => {
  const clock = new FakeClock();
  const socket = scriptedSocket(clock, [{ afterMs: 5500, payload: BACKUP }, 'never']);
  const results: BackupAnswer[] = [];
  void fetchBackup(socket, clock, 5000).then((r) => void results.push(r));
  await clock.advance(5000);
  void fetchBackup(socket, clock, 5000).then((r) => void results.push(r));
  await clock.advance(1000);
  assert.deepEqual(results, [{ kind: 'unknown', reason: 'silent' }, { kind: 'backup', backup: BACKUP }]);
});

test('the pauses grow: within a start, and between the page\'s starts up to a minute', () => {
  assert.deepEqual([2, 3, 4].map((attempt) => backupBackoff(attempt)), [1000, 2000, 4000]);
  assert.deepEqual([1, 2, 3, 4, 5, 9].map(restartDelay), [5000, 10_000, 20_000, 40_000, 60_000, 60_000]);
});
