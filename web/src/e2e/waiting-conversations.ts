// The DM conversations holding messages this window could not open yet because its keys were not
// there (the pair still being set up, or the partner's key not answered in time). Those messages
// show as waiting; once the keys are there the conversation is asked for again and drawn anew from
// the answer, so no message stays unreadable and none is opened into a second bubble.
import type { Channel } from '../net/records';
import type { Clock, TimerHandle } from '../util/clock';
import { keyRetryDelay } from './waiting-rules';

export interface WaitingDeps {
  clock(): Clock;
  /** Whether the keys to open the conversation are there now, asking for them when they are not. */
  keysReady(channel: Channel): Promise<boolean>;
  /** Asks for the conversation again. */
  reload(channel: Channel): void;
}

export class WaitingConversations {
  private readonly channels = new Map<string, Channel>();
  private asks = 0;
  private timer: TimerHandle | null = null;
  private running: Promise<void> | null = null;
  private again = false;

  constructor(private readonly deps: WaitingDeps) {}

  get size(): number {
    return this.channels.size;
  }

  add(channel: Channel): void {
    if (!this.channels.size) this.asks = 0;
    this.channels.set(channel.code, channel);
    if (this.timer === null && !this.running) this.schedule();
  }

  /** Tries every waiting conversation now, the keys having just become ready, with the asks anew. */
  retry(): Promise<void> {
    this.asks = 0;
    return this.run();
  }

  private run(): Promise<void> {
    if (this.running) {
      // The keys changed during a round: one more round follows it.
      this.again = true;
      return this.running;
    }
    this.cancel();
    this.running = this.round().finally(() => {
      this.running = null;
      if (this.again) {
        this.again = false;
        void this.run();
      } else if (this.channels.size) this.schedule();
    });
    return this.running;
  }

  private async round(): Promise<void> {
    for (const [code, channel] of [...this.channels]) {
      // A failed ask is one more that found no key.
      if (!(await this.deps.keysReady(channel).catch(() => false))) continue;
      this.channels.delete(code);
      this.deps.reload(channel);
    }
  }

  private schedule(): void {
    this.cancel();
    const pause = keyRetryDelay(++this.asks);
    // The asks are used up: the next connect tries again.
    if (pause === null) return;
    this.timer = this.deps.clock().setTimeout(() => {
      this.timer = null;
      void this.run();
    }, pause);
  }

  private cancel(): void {
    if (this.timer !== null) this.deps.clock().clearTimeout(this.timer);
    this.timer = null;
  }

  clear(): void {
    this.cancel();
    this.channels.clear();
    this.asks = 0;
  }
}
