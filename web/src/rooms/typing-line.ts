// The "… is typing" line under a room's messages: shown on each "user-typing", gone 3 s after
// the last one.
import { TimerSlot } from '../util/clock';
import type { RoomWindowContext } from './room-window-context';

const TYPING_LINE_MS = 3000;

export class TypingLines {
  private readonly slots = new Map<string, TimerSlot>();

  constructor(private readonly ctx: RoomWindowContext) {}

  show(code: string, username: unknown): void {
    const line = this.ctx.el(code, 'room-float-typing');
    if (!line || typeof username !== 'string' || username === '') return;
    line.textContent = `${username} is typing…`;
    line.style.display = '';
    let slot = this.slots.get(code);
    if (!slot) this.slots.set(code, (slot = new TimerSlot(this.ctx.deps.clock)));
    slot.start(TYPING_LINE_MS, () => {
      line.style.display = 'none';
      line.textContent = '';
    });
  }

  /** The room went: its line's timer with it. */
  drop(code: string): void {
    this.slots.get(code)?.stop();
    this.slots.delete(code);
  }
}
