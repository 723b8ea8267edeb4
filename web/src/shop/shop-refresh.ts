// `scheduleShopRefresh`: the drawn shop is redrawn once, a moment after the last of a burst of
// changes, and not under a purchase or gift still under way (its pay button redraws once free),
// nor under a press still held, whose click would be lost with its control: it waits for the release.
import type { Clock, TimerHandle } from '../util/clock';

const REFRESH_MS = 50;

export class ShopRefresh {
  private timer: TimerHandle | null = null;

  constructor(
    private readonly clock: Clock,
    private readonly shop: { drawn(): boolean; redraw(): void; holdsRedraw(): boolean; pressHeld(): boolean },
  ) {}

  schedule(): void {
    const { clock, shop } = this;
    if (!shop.drawn()) return;
    if (this.timer !== null) clock.clearTimeout(this.timer);
    this.timer = clock.setTimeout(() => {
      this.timer = null;
      if (!shop.drawn() || shop.holdsRedraw()) return;
      if (shop.pressHeld()) this.schedule();
      else shop.redraw();
    }, REFRESH_MS);
  }

  dispose(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }
}
