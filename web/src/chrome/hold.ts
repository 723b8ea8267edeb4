// The short hold before a resize or drag starts: a press must stay put for 100 ms, so that a quick
// flick or click never moves or resizes the window.
import { TimerSlot, type Clock } from '../util/clock';

const HOLD_MS = 100;
/** Movement (straight-line, in screen pixels) that cancels a hold, and the drag's dead zone. */
const MOVE_TOLERANCE_PX = 6;

export function movedBeyond(fromX: number, fromY: number, toX: number, toY: number, tolerance = MOVE_TOLERANCE_PX): boolean {
  return Math.hypot(toX - fromX, toY - fromY) > tolerance;
}

export class PressHold {
  private readonly timer: TimerSlot;
  private x = 0;
  private y = 0;

  constructor(clock: Clock) {
    this.timer = new TimerSlot(clock);
  }

  get pending(): boolean {
    return this.timer.pending;
  }

  /** Starts the hold at a screen point; `complete` runs when it was held long enough. */
  start(screenX: number, screenY: number, complete: () => void): void {
    this.x = screenX;
    this.y = screenY;
    this.timer.start(HOLD_MS, complete);
  }

  /** A pointer move: too far from the press point cancels a pending hold. */
  move(screenX: number, screenY: number): void {
    if (this.timer.pending && movedBeyond(this.x, this.y, screenX, screenY)) this.timer.stop();
  }

  cancel(): void {
    this.timer.stop();
  }
}
