// The paid sends of this window that the server has not yet confirmed. Each keeps its request id
// for every retry (the server refuses a repeat of it), is sent again after a reconnect, and ends
// when the balance shows the charge, an answer comes or a refusal arrives. A second send of the
// same gift while one is pending is refused here.
import { newRequestId } from '../net/request-id';
import type { Clock, TimerHandle } from '../util/clock';
import { confirmedByBalance, UNKNOWN_AFTER_MS, type PendingPhase } from './paid-send-rules';

export type SendEnd = { kind: 'sent' } | { kind: 'refused'; text: string };

interface Pending {
  key: string;
  requestId: string;
  beforeCoins: number;
  costCoins: number;
  phase: PendingPhase;
  timer: TimerHandle;
  send(requestId: string): void;
}

export interface PaidSendsDeps {
  clock: Clock;
  /** The whole-coin balance this window shows now. */
  balance(): number;
  newId?: () => string;
}

type Listener = (key: string, phase: PendingPhase | SendEnd) => void;

export class PaidSends {
  private readonly pending = new Map<string, Pending>();
  private readonly listeners = new Set<Listener>();

  constructor(private readonly deps: PaidSendsDeps) {}

  /** Follows every change: a phase of a pending send, or its end. */
  watch(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  phaseOf(key: string): PendingPhase | null {
    return this.pending.get(key)?.phase ?? null;
  }

  /** Starts a send, or answers false when the same one is still pending (nothing is sent). */
  start(key: string, costCoins: number, send: (requestId: string) => void): boolean {
    if (this.pending.has(key)) return false;
    const entry: Pending = {
      key, requestId: (this.deps.newId ?? newRequestId)(), beforeCoins: this.deps.balance(), costCoins, phase: 'sending', timer: null, send,
    };
    entry.timer = this.deps.clock.setTimeout(() => {
      if (this.pending.get(key) !== entry) return;
      entry.phase = 'unknown';
      this.tell(key, 'unknown');
    }, UNKNOWN_AFTER_MS);
    this.pending.set(key, entry);
    this.tell(key, 'sending');
    send(entry.requestId);
    return true;
  }

  /** The server's own answer or refusal of one send. */
  end(key: string, end: SendEnd): void {
    const entry = this.pending.get(key);
    if (!entry) return;
    this.deps.clock.clearTimeout(entry.timer);
    this.pending.delete(key);
    this.tell(key, end);
  }

  /** A refusal that names no send ends the oldest pending one that it can concern. */
  refuseFirst(matches: (key: string) => boolean, text: string): void {
    const entry = [...this.pending.values()].find((p) => matches(p.key));
    if (entry) this.end(entry.key, { kind: 'refused', text });
  }

  /** A new balance: every send it shows charged is done. */
  balanceChanged(): void {
    const now = this.deps.balance();
    for (const entry of [...this.pending.values()]) {
      if (confirmedByBalance(entry.beforeCoins, now, entry.costCoins)) this.end(entry.key, { kind: 'sent' });
    }
  }

  /** After a reconnect each pending send goes again with its own id: a server that had it refuses the repeat. */
  resend(): void {
    for (const entry of this.pending.values()) entry.send(entry.requestId);
  }

  dispose(): void {
    for (const entry of this.pending.values()) this.deps.clock.clearTimeout(entry.timer);
    this.pending.clear();
    this.listeners.clear();
  }

  private tell(key: string, phase: PendingPhase | SendEnd): void {
    for (const listener of [...this.listeners]) listener(key, phase);
  }
}
