// "mark-read" for DMs, debounced per conversation: a newer arrival within 500 ms replaces the
// pending receipt, and a pending local id falls back to the channel's newest known id.
import type { Clock, TimerHandle } from '../util/clock';
import { isServerId } from './list-rules';

const READ_DELAY_MS = 500;

interface ReadReceiptDeps {
  clock: Clock;
  /** False when the server setting `dm_read_status` is "false". */
  enabled(): boolean;
  /** The channel's `latestMessageId`, when known. */
  latestIdOf(code: string): unknown;
  emit(event: 'mark-read', payload: { code: string; messageId: number }): void;
}

export class ReadReceipts {
  private readonly timers = new Map<string, TimerHandle>();

  constructor(private readonly deps: ReadReceiptDeps) {}

  markRead(code: string, messageId: unknown, immediate: boolean): void {
    if (!this.deps.enabled()) return;
    this.cancel(code);
    const send = (): void => {
      this.timers.delete(code);
      const id = isServerId(messageId) && Number(messageId) > 0 ? Number(messageId) : Number(this.deps.latestIdOf(code));
      if (Number.isInteger(id) && id > 0) this.deps.emit('mark-read', { code, messageId: id });
    };
    if (immediate) send();
    else this.timers.set(code, this.deps.clock.setTimeout(send, READ_DELAY_MS));
  }

  cancel(code: string): void {
    const timer = this.timers.get(code);
    if (timer === undefined) return;
    this.deps.clock.clearTimeout(timer);
    this.timers.delete(code);
  }
}
