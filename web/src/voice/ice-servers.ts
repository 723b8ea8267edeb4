// The ICE servers of the window's rooms: fetched from the chat server with retries, kept ten
// minutes, shared by every room; one fetch at a time.
import type { Clock } from '../util/clock';
import { delay } from '../util/clock';
import { ICE_CACHE_MS, ICE_FETCH_TRIES } from './voice-rules';

/** Until the server's list arrives: two public STUN servers. */
export const FALLBACK_ICE_SERVERS: RTCIceServer[] = [
  { urls: 'stun:stun.l.google.com:19302' },
  { urls: 'stun:stun1.l.google.com:19302' },
];

export interface IceFetchAnswer {
  ok: boolean;
  status: number;
  data: unknown;
}

export interface IceServerDeps {
  clock: Clock;
  hasToken(): boolean;
  /** GET /api/ice-servers with the session's bearer header. */
  get(): Promise<IceFetchAnswer>;
}

export class IceServerCache {
  private servers: RTCIceServer[] | null = null;
  private fetchedAt = 0;
  private inFlight: Promise<void> | null = null;

  constructor(private readonly deps: IceServerDeps) {}

  /** The cached list, else the fallback. */
  current(): RTCIceServer[] {
    return this.servers ?? FALLBACK_ICE_SERVERS;
  }

  /** Whether a list was ever cached. */
  get filled(): boolean {
    return this.servers !== null;
  }

  /** `_fetchIceServers`: the cache while young unless forced; otherwise joins or starts a fetch. */
  fetch(force = false): Promise<void> {
    if (!force && this.servers && this.deps.clock.now() - this.fetchedAt < ICE_CACHE_MS) return Promise.resolve();
    this.inFlight ??= this.attempt(1).finally(() => {
      this.inFlight = null;
    });
    return this.inFlight;
  }

  private async attempt(attempt: number): Promise<void> {
    if (!this.deps.hasToken()) return;
    let answer: IceFetchAnswer;
    try {
      answer = await this.deps.get();
    } catch {
      answer = { ok: false, status: 0, data: null };
    }
    if (answer.ok) {
      const list = (answer.data as { iceServers?: unknown } | null)?.iceServers;
      // An empty list is not cached, so the next join asks again.
      if (Array.isArray(list) && list.length) {
        this.servers = list as RTCIceServer[];
        this.fetchedAt = this.deps.clock.now();
      }
      return;
    }
    if (attempt >= ICE_FETCH_TRIES) return;
    await delay(this.deps.clock, 500 * attempt);
    return this.attempt(attempt + 1);
  }
}
