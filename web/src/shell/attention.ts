// Getting the user's attention for a window: the shell's attention request, a short stay on top
// (bring-forward) and the buzz shake. These act on any window the page holds a handle of.
import type { BridgeWindow, PhysicalPosition } from './bridge-types';
import type { Clock } from '../util/clock';

const BRING_FORWARD_MS = 4000;
const SHAKE_STEP_MS = 34;
/** Logical offsets of the shake, each from the start position. */
export const SHAKE_OFFSETS: ReadonlyArray<readonly [number, number]> = [
  [-7, -3], [7, 3], [-9, 2], [8, -3], [-7, 3], [6, -2], [-5, 2], [4, -2], [-3, 1], [3, -1], [-2, 1], [2, 0], [-1, 0],
];

/** Runs a window operation, ignoring a missing operation and any failure. */
export function quietly(run: () => Promise<unknown> | unknown): void {
  try {
    Promise.resolve(run()).catch(() => undefined);
  } catch {
    // The operation is missing or refused.
  }
}

/** An answer of the shell, or the fallback when the query is missing or fails. */
export async function ask<T>(query: () => Promise<T>, fallback: T): Promise<T> {
  try {
    const answer = await query();
    return answer === undefined || answer === null ? fallback : answer;
  } catch {
    return fallback;
  }
}

/** `requestAttention`: the critical kind; errors are ignored. */
export function requestAttention(win: BridgeWindow | null, critical: number): void {
  if (win) quietly(() => win.requestUserAttention(critical));
}

/**
 * `bringForward`: attention, then always-on-top unless minimized, cleared once after 4 s or at the
 * window's next focus, whichever comes first.
 */
export function bringForward(win: BridgeWindow | null, clock: Clock, critical: number): void {
  if (!win) return;
  requestAttention(win, critical);
  let done = false;
  let stopFocus: (() => void) | null = null;
  const clear = (): void => {
    if (done) return;
    done = true;
    clock.clearTimeout(timer);
    stopFocus?.();
    quietly(() => win.setAlwaysOnTop(false));
  };
  const timer = clock.setTimeout(clear, BRING_FORWARD_MS);
  void ask(() => win.isMinimized(), false).then((minimized) => {
    if (!minimized && !done) quietly(() => win.setAlwaysOnTop(true));
  });
  void ask(() => win.once('focus', clear), null).then((stop) => {
    if (!stop) return;
    if (done) stop();
    else stopFocus = stop;
  });
}

interface ShakeDeps {
  clock: Clock;
  /** Whether this page's window is maximized: then the shake only asks for attention. */
  isMaximized(): boolean;
  critical: number;
}

/**
 * `shakeWindow`. A newer shake stops an older one at its next step. It starts from where the older
 * one started, not from where the older one had moved the window, so that the window ends up where
 * it was before the first shake.
 */
export class WindowShaker {
  shakeSeq = 0;
  private home: PhysicalPosition | null = null;

  constructor(private readonly deps: ShakeDeps) {}

  async shake(win: BridgeWindow | null): Promise<void> {
    if (!win || typeof win.outerPosition !== 'function' || typeof win.setPosition !== 'function') return;
    const { clock } = this.deps;
    if (this.deps.isMaximized()) {
      requestAttention(win, this.deps.critical);
      return;
    }
    const seq = ++this.shakeSeq;
    const start = this.home ?? (await ask(() => win.outerPosition(), null as PhysicalPosition | null));
    const scale = Number(await ask(() => win.scaleFactor(), 1)) || 1;
    if (!start || seq !== this.shakeSeq) return;
    this.home = start;
    const moveTo = (dx: number, dy: number): void => {
      quietly(() => win.setPosition({ x: Math.round(start.x + dx * scale), y: Math.round(start.y + dy * scale) }));
    };
    SHAKE_OFFSETS.forEach(([dx, dy], i) => {
      clock.setTimeout(() => {
        if (seq === this.shakeSeq) moveTo(dx, dy);
      }, i * SHAKE_STEP_MS);
    });
    clock.setTimeout(() => {
      if (seq !== this.shakeSeq) return;
      this.home = null;
      moveTo(0, 0);
    }, SHAKE_OFFSETS.length * SHAKE_STEP_MS);
  }
}
