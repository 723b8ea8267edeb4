// Status rules: the shown dot, where the menu opens, and automatic away. Idle time is the user's,
// not one window's: every window writes the time of the user's last activity to the storage that
// all windows share, so a hidden main window does not go away while the user types in a pop-out.
import type { Clock, TimerHandle } from '../util/clock';

export const STATUSES = [['online', 'Online'], ['away', 'Away'], ['dnd', 'Do Not Disturb'], ['invisible', 'Invisible']] as const;
export type Status = (typeof STATUSES)[number][0];

export function isStatus(value: unknown): value is Status {
  return STATUSES.some(([status]) => status === value);
}

/** The home dot's classes: "away", "dnd" or "invisible" beside the base classes. */
export function statusDotClass(status: unknown): string {
  return ['away', 'dnd', 'invisible'].includes(String(status)) ? `user-dot status-picker-dot ${String(status)}` : 'user-dot status-picker-dot';
}

/** Below the dot when more than 220 px remain below it, else above it. */
export function menuPlacement(dot: { left: number; top: number; bottom: number }, windowHeight: number): { left: number; top?: number; bottom?: number } {
  return windowHeight - dot.bottom > 220 ? { left: dot.left, top: dot.bottom + 4 } : { left: dot.left, bottom: windowHeight - dot.top + 4 };
}

/** `manualStatus` from "session-info": true unless the status is "online" or "away". */
export function manualFromSession(status: unknown): boolean {
  return status !== 'online' && status !== 'away';
}

/** The user's own choice of "away", shared by every window of the app. */
export const MANUAL_STATUS_KEY = 'jorvo_manual_status';

/**
 * Whether the status is the user's own choice, which activity never turns back to "online": any
 * status but "online" and "away", and an "away" the user chose in any window of this app. The
 * choice is kept in the storage every window shares, so a click in a pop-out does not undo it.
 */
export function isManualStatus(shared: Pick<Storage, 'getItem'> | null, userId: unknown, status: unknown): boolean {
  if (manualFromSession(status)) return true;
  if (status !== 'away' || userId === undefined || userId === null) return false;
  try {
    const chosen = JSON.parse(shared?.getItem(MANUAL_STATUS_KEY) ?? 'null') as { userId?: unknown; status?: unknown } | null;
    return !!chosen && String(chosen.userId) === String(userId) && chosen.status === 'away';
  } catch {
    // Unreadable or blocked: no manual status.
    return false;
  }
}

/** Records the status the user chose in the status menu: an "away" is kept, anything else clears it. */
export function recordChosenStatus(shared: Pick<Storage, 'setItem' | 'removeItem'> | null, userId: unknown, status: string): void {
  try {
    if (status === 'away' && userId !== undefined && userId !== null) shared?.setItem(MANUAL_STATUS_KEY, JSON.stringify({ userId: String(userId), status }));
    else shared?.removeItem(MANUAL_STATUS_KEY);
  } catch {
    // Without storage the choice holds in this window only.
  }
}

export const VISIBLE_IDLE_MS = 300_000;
export const HIDDEN_IDLE_MS = 120_000;
const RETURN_DELAY_MS = 300;
/** Activity is written to the shared storage at most this often. */
const SHARE_EVERY_MS = 5_000;
export const LAST_ACTIVITY_KEY = 'jorvo_last_activity';

export interface AutoAwayDeps {
  clock: Clock;
  /** The storage every window of the app shares. */
  shared: Pick<Storage, 'getItem' | 'setItem'> | null;
  hidden(): boolean;
  status(): string;
  manual(): boolean;
  /** Sets the status locally and tells the server. */
  set(status: 'away' | 'online'): void;
}

export class AutoAway {
  private idleTimer: TimerHandle | null = null;
  private returnTimer: TimerHandle | null = null;
  private lastActivity: number;
  private lastShared = -Infinity;

  constructor(private readonly deps: AutoAwayDeps) {
    this.lastActivity = deps.clock.now();
  }

  private timeout(): number {
    return this.deps.hidden() ? HIDDEN_IDLE_MS : VISIBLE_IDLE_MS;
  }

  /** The user's last activity in any window. */
  private lastAnywhere(): number {
    let shared = NaN;
    try {
      shared = Number(this.deps.shared?.getItem(LAST_ACTIVITY_KEY));
    } catch {
      // Only this window's activity counts.
    }
    return Number.isFinite(shared) ? Math.max(shared, this.lastActivity) : this.lastActivity;
  }

  private arm(ms: number): void {
    const { clock } = this.deps;
    if (this.idleTimer !== null) clock.clearTimeout(this.idleTimer);
    this.idleTimer = clock.setTimeout(() => this.idle(), ms);
  }

  start(): void {
    this.arm(this.timeout());
  }

  /** Keydown, click, scroll, touch or mouse press in this window, or the page shown again. */
  activity(): void {
    const { clock } = this.deps;
    const now = clock.now();
    this.lastActivity = now;
    if (now - this.lastShared >= SHARE_EVERY_MS) {
      this.lastShared = now;
      try {
        this.deps.shared?.setItem(LAST_ACTIVITY_KEY, String(now));
      } catch {
        // Other windows do not learn of it.
      }
    }
    this.arm(this.timeout());
    if (this.deps.status() === 'away' && !this.deps.manual() && this.returnTimer === null) {
      this.returnTimer = clock.setTimeout(() => {
        this.returnTimer = null;
        if (this.deps.status() === 'away' && !this.deps.manual()) this.deps.set('online');
      }, RETURN_DELAY_MS);
    }
  }

  /** The page was hidden: the shorter time-out applies from now. */
  hiddenChanged(): void {
    if (this.deps.hidden()) this.arm(HIDDEN_IDLE_MS);
    else this.activity();
  }

  private idle(): void {
    this.idleTimer = null;
    const idleFor = this.deps.clock.now() - this.lastAnywhere();
    const timeout = this.timeout();
    if (idleFor < timeout) {
      this.arm(timeout - idleFor);
      return;
    }
    if (this.deps.status() === 'online' && !this.deps.manual()) this.deps.set('away');
  }

  dispose(): void {
    const { clock } = this.deps;
    if (this.idleTimer !== null) clock.clearTimeout(this.idleTimer);
    if (this.returnTimer !== null) clock.clearTimeout(this.returnTimer);
  }
}
