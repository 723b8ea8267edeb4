// Work that can wait for the window's first picture: the main window's features load after the
// sign-in card is on screen, so their script does not hold up the frame that shows it.
import type { Clock } from '../util/clock';

/** Long enough for a shown window to draw; a window that stays hidden draws nothing to wait for. */
export const FIRST_FRAME_CAP_MS = 300;

interface FrameSource {
  requestAnimationFrame(callback: () => void): unknown;
}

/**
 * Settles after the page has drawn two frames (the second callback runs once the first frame is
 * out), or after `capMs`, whichever comes first.
 */
export function afterFirstFrame(view: FrameSource | null, clock: Clock, capMs = FIRST_FRAME_CAP_MS): Promise<void> {
  return new Promise((resolve) => {
    const timer = clock.setTimeout(resolve, capMs);
    if (!view) return;
    view.requestAnimationFrame(() => view.requestAnimationFrame(() => {
      clock.clearTimeout(timer);
      resolve();
    }));
  });
}
