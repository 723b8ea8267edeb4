// "dj-alternatives": other uploads of a track that cannot be played here, waited for 9 s.
import type { AckAnswer } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';

const ALTERNATIVES_WAIT_MS = 9000;

export interface AlternativesQuery {
  title: string;
  artist: string;
  exclude: string;
}

export function askAlternatives(socket: Pick<SocketPort, 'request'>, query: AlternativesQuery): Promise<AckAnswer> {
  return socket.request('dj-alternatives', query, { timeoutMs: ALTERNATIVES_WAIT_MS });
}
