// The ICE servers a window's peer connections use: fetched from the chat server, kept for a while,
// one fetch at a time. Room voice and one-to-one calls each keep one, with their own policy.
import type { Clock } from '../util/clock';
import { delay } from '../util/clock';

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

/** How long a fetched list serves, and how many times a failed fetch is tried in all. */
export interface IcePolicy {
  cacheMs: number;
  tries: number;
}

export class IceServerCache {
  private servers: RTCIceServer[] | null = null;
  private fetchedAt = 0;
  private inFlight: Promise<void> | null = null;

  constructor(private readonly deps: IceServerDeps, private readonly policy: IcePolicy) {}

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
    if (!force && this.servers && this.deps.clock.now() - this.fetchedAt < this.policy.cacheMs) return Promise.resolve();
    this.inFlight ??= this.attempt(1).finally(() => {
      this.inFlight = null;
    });
    return this.inFlight;
  }

  /** The list to connect with: fetched first when the cache is old, else the fallback. */
  async list(): Promise<RTCIceServer[]> {
    await this.fetch();
    return this.current();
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
    if (attempt >= this.policy.tries) return;
    await delay(this.deps.clock, 500 * attempt);
    return this.attempt(attempt + 1);
  }
}
