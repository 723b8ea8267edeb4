// The four request/reply pairs with the server about keys. Each wait has its own timer; the first of
// the answer and the timer wins, and the listener goes with it.
import type { ServerEvent, ServerEvents } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import type { BackupAnswer } from './backup-rules';
import type { E2EKeyBackup } from './keys';

export type { BackupAnswer } from './backup-rules';

export type KeySocket = Pick<SocketPort, 'on' | 'emit'>;

export const WAIT_MS = 5000;

/** The timers the waits use; tests give their own. */
export interface Timers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const globalTimers: Timers = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

type Answer<E extends ServerEvent> = { event: E; payload: ServerEvents[E] };

/**
 * Waits for the first of `events` whose payload `accept` takes; undefined after `ms`. The listeners
 * are on before `send` runs, so an answer cannot slip past.
 */
export function awaitAnswer<E extends ServerEvent>(socket: KeySocket, events: readonly E[], send: () => void, timers: Timers, ms: number,
  accept: (answer: Answer<E>) => boolean = () => true): Promise<Answer<E> | undefined> {
  return new Promise((resolve) => {
    const listeners: Array<() => void> = [];
    let timer: unknown = null;
    const finish = (answer: Answer<E> | undefined): void => {
      for (const stop of listeners.splice(0)) stop();
      if (timer !== null) timers.clearTimeout(timer);
      resolve(answer);
    };
    for (const event of events) {
      listeners.push(socket.on(event, (payload: ServerEvents[E]) => {
        if (accept({ event, payload })) finish({ event, payload });
      }));
    }
    timer = timers.setTimeout(() => finish(undefined), ms);
    send();
  });
}

/** What the server said about the backup: a backup, a definite "none", or nothing usable (see backup-rules). */
export async function fetchBackup(socket: KeySocket, timers: Timers, ms = WAIT_MS): Promise<BackupAnswer> {
  const answer = await awaitAnswer(socket, ['encrypted-key-result'], () => socket.emit('get-encrypted-key'), timers, ms);
  return answer ? answer.payload : { kind: 'unknown', reason: 'silent' };
}

export async function storeBackup(socket: KeySocket, backup: E2EKeyBackup, timers: Timers, ms = WAIT_MS): Promise<void> {
  const answer = await awaitAnswer(socket, ['encrypted-key-stored'], () => socket.emit('store-encrypted-key', backup), timers, ms);
  if (!answer) throw new Error('Upload timeout');
  // An error-shaped confirmation did not store anything.
  if (answer.payload.refused) throw new Error('Upload refused');
}

export type PublishAnswer = { kind: 'published' } | { kind: 'conflict'; existing: JsonWebKey | null } | { kind: 'silent' };

export async function sendPublicKey(socket: KeySocket, jwk: JsonWebKey, force: boolean, timers: Timers, ms = WAIT_MS): Promise<PublishAnswer> {
  const answer = await awaitAnswer(socket, ['public-key-published', 'public-key-conflict'],
    () => socket.emit('publish-public-key', { jwk, force }), timers, ms);
  if (!answer) return { kind: 'silent' };
  if (answer.event === 'public-key-published') return { kind: 'published' };
  return { kind: 'conflict', existing: (answer.payload as ServerEvents['public-key-conflict']).existing };
}

/** The partner's public key from the answer to this request (user ids compared as numbers), or null. */
export async function requestPublicKey(socket: KeySocket, userId: unknown, timers: Timers, ms = WAIT_MS): Promise<JsonWebKey | null> {
  const answer = await awaitAnswer(socket, ['public-key-result'], () => socket.emit('get-public-key', { userId }), timers, ms,
    ({ payload }) => payload.userId === Number(userId));
  return answer?.payload.jwk ?? null;
}
