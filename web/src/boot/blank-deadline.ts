// A pop-out that has rendered nothing 20 s after load closes itself, if it is on screen. A window
// created hidden (the prepared gift window) is left alone, and so is one that holds a session: it
// is waiting on a slow server or a starved machine, not blank for good, and closing it would take
// the window from under the user who asked for it.
import type { Clock } from '../util/clock';

const BLANK_DEADLINE_MS = 20_000;

interface BlankDeadlineDeps {
  clock: Clock;
  /** Whether the window's view (or the gift window's own) has rendered. */
  rendered(): boolean;
  /** Whether the window has entered the signed-in state. */
  signedIn(): boolean;
  /** Whether the window is visible; an error or no answer counts as visible. */
  isVisible(): Promise<boolean>;
  close(): void;
}

export function popoutBlankDeadline(deps: BlankDeadlineDeps): void {
  deps.clock.setTimeout(async () => {
    if (deps.rendered() || deps.signedIn()) return;
    const visible = await deps.isVisible().catch(() => true); // unknown: treat as shown
    if (!visible || deps.rendered() || deps.signedIn()) return;
    console.warn('[popout] nothing rendered before deadline — closing blank window');
    deps.close();
  }, BLANK_DEADLINE_MS);
}
