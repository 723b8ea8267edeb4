// Friend toasts: small frameless windows at the bottom right of the screen, one per friend coming
// online or going offline. Only the main window raises them, so each presence change gives one
// toast however many windows are open. At most three show at once, each in its own slot; a
// further toast waits for a slot rather than cover one.
import type { Monitor } from '../shell/bridge-types';
import type { Bridge } from '../shell/bridge';
import type { Clock, TimerHandle } from '../util/clock';
import { absoluteUrl } from '../util/urls';
import { friendName } from './friends-rules';

export type ToastKind = 'online' | 'offline';

export interface ToastFriend {
  friend_id?: unknown;
  display_name?: unknown;
  username?: unknown;
  avatar?: unknown;
}

const QUEUE_MS = 250;
const MAX_SINGLE = 3;
export const SLOTS = 3;
const LIFE_MS = 15_000;
const MONITOR_CACHE_MS = 15_000;
const LOOKUP_TRIES = 20;
const LOOKUP_EVERY_MS = 50;
const WIDTH = 224;
const HEIGHT = 64;

/** What one burst of a kind becomes: a toast each for up to three, else one with a count of the rest. */
export function toastsOf<T>(queued: readonly T[]): Array<{ friend: T; extraCount?: number }> {
  if (queued.length <= MAX_SINGLE) return queued.map((friend) => ({ friend }));
  return [{ friend: queued[0]!, extraCount: queued.length - 1 }];
}

/** The physical position of a slot (0 is the lowest) on a monitor. */
export function toastPosition(monitor: Pick<Monitor, 'position' | 'size' | 'scaleFactor'>, slot: number): { x: number; y: number } {
  const s = Number(monitor.scaleFactor) > 0 ? Number(monitor.scaleFactor) : 1;
  const [width, height, right, bottom, gap] = [WIDTH, HEIGHT, 20, 56, 8].map((v) => Math.round(v * s)) as [number, number, number, number, number];
  return {
    x: monitor.position.x + monitor.size.width - right - width,
    y: monitor.position.y + monitor.size.height - bottom - height - slot * (height + gap),
  };
}

export interface ToastLook {
  theme: string | null;
  accent: string;
  accentHover: string;
  accentRgb: string;
}

/** The toast page's query: everything it shows, as text. */
export function toastQuery(friend: ToastFriend, kind: ToastKind, look: ToastLook, serverUrl: string, extraCount?: number): string {
  const name = friendName(friend, 'Someone');
  const query = new URLSearchParams({ name, initial: (name.trim().charAt(0) || '?').toUpperCase(), theme: look.theme || 'nord', kind });
  if (look.accent) query.set('accent', look.accent);
  if (look.accentHover) query.set('accentHover', look.accentHover);
  if (look.accentRgb) query.set('accentRgb', look.accentRgb);
  const avatar = typeof friend.avatar === 'string' && friend.avatar ? absoluteUrl(serverUrl, friend.avatar) : null;
  if (avatar) query.set('avatar', avatar);
  if (extraCount !== undefined) query.set('extra', String(extraCount));
  return query.toString();
}

/** Per kind, the friends of the current burst; each new one restarts the kind's timer. */
export class ToastQueue<T extends ToastFriend> {
  private readonly queued: Record<ToastKind, T[]> = { online: [], offline: [] };
  private readonly timers: Partial<Record<ToastKind, TimerHandle>> = {};

  constructor(private readonly clock: Clock, private readonly flush: (kind: ToastKind, friends: T[]) => void) {}

  add(kind: ToastKind, friend: T): void {
    const queue = this.queued[kind];
    if (queue.some((f) => String(f.friend_id) === String(friend.friend_id))) return;
    queue.push(friend);
    const running = this.timers[kind];
    if (running !== undefined) this.clock.clearTimeout(running);
    this.timers[kind] = this.clock.setTimeout(() => {
      delete this.timers[kind];
      this.flush(kind, this.queued[kind].splice(0));
    }, QUEUE_MS);
  }

  dispose(): void {
    for (const timer of Object.values(this.timers)) if (timer !== undefined) this.clock.clearTimeout(timer);
  }
}

/** Which of the three slots are taken; a released slot is taken again first. */
export class ToastSlots {
  private readonly taken = new Set<number>();

  take(): number | null {
    for (let slot = 0; slot < SLOTS; slot += 1) {
      if (!this.taken.has(slot)) {
        this.taken.add(slot);
        return slot;
      }
    }
    return null;
  }

  release(slot: number): void {
    this.taken.delete(slot);
  }

  get count(): number {
    return this.taken.size;
  }
}

export interface FriendToastDeps {
  bridge: Pick<Bridge, 'createWindow' | 'lookupWindow' | 'currentMonitor' | 'hasWebviews'>;
  clock: Clock;
  serverUrl(): string;
  look(): ToastLook;
  /** The user's switch for a kind of toast. */
  enabled(kind: ToastKind): boolean;
}

interface Waiting {
  friend: ToastFriend;
  kind: ToastKind;
  extraCount?: number;
}

export class FriendToasts {
  private readonly slots = new ToastSlots();
  private readonly waiting: Waiting[] = [];
  private counter = 0;
  private monitor: { at: number; value: Monitor | null } | null = null;
  readonly queue: ToastQueue<ToastFriend>;

  constructor(private readonly deps: FriendToastDeps) {
    this.queue = new ToastQueue(deps.clock, (kind, friends) => {
      for (const { friend, extraCount } of toastsOf(friends)) this.show(friend, kind, extraCount);
    });
  }

  /** `showFriendToast`. */
  show(friend: ToastFriend | null, kind: ToastKind, extraCount?: number): void {
    if (!friend || !this.deps.bridge.hasWebviews() || !this.deps.enabled(kind)) return;
    const slot = this.slots.take();
    if (slot === null) {
      this.waiting.push({ friend, kind, extraCount });
      return;
    }
    this.counter += 1;
    const label = `toast-${this.deps.clock.now()}-${this.counter}`;
    let released = false;
    const release = (): void => {
      if (released) return;
      released = true;
      this.deps.clock.clearTimeout(lifeTimer);
      this.slots.release(slot);
      const next = this.waiting.shift();
      if (next) this.show(next.friend, next.kind, next.extraCount);
    };
    const lifeTimer = this.deps.clock.setTimeout(release, LIFE_MS);
    const win = this.deps.bridge.createWindow(label, {
      url: `toast.html?${toastQuery(friend, kind, this.deps.look(), this.deps.serverUrl(), extraCount)}`,
      title: 'Notification',
      width: WIDTH,
      height: HEIGHT,
      decorations: false,
      transparent: true,
      shadow: false,
      resizable: false,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
      visible: false,
    });
    if (!win) {
      console.warn('[friend-toast] friend-presence toast window failed to open');
      release();
      return;
    }
    void win.once('created-error', () => {
      console.warn('[friend-toast] friend-presence toast window failed to open');
      release();
    }).catch((err) => console.warn('[friend-toast] created-error listener failed', err));
    void win.once('destroyed', release).catch((err) => console.warn('[friend-toast] destroyed listener failed', err));
    void this.place(label, slot);
  }

  private async currentMonitor(): Promise<Monitor | null> {
    const now = this.deps.clock.now();
    if (this.monitor && now - this.monitor.at < MONITOR_CACHE_MS) return this.monitor.value;
    try {
      const value = await this.deps.bridge.currentMonitor();
      if (!value) console.warn('[friend-toast] no monitor answer');
      this.monitor = { at: now, value };
      return value;
    } catch (err) {
      console.warn('[friend-toast] monitor query failed', err);
      return null;
    }
  }

  /** `showToastWindow`: finds the new window by its label, places it in its slot and shows it. */
  private async place(label: string, slot: number): Promise<void> {
    const monitor = await this.currentMonitor();
    let win = null;
    for (let tries = 0; tries < LOOKUP_TRIES && !win; tries += 1) {
      win = await this.deps.bridge.lookupWindow(label).catch(() => null); // not listed yet: retry
      if (!win) await new Promise<void>((resolve) => this.deps.clock.setTimeout(resolve, LOOKUP_EVERY_MS));
    }
    if (!win) {
      console.warn('[friend-toast] window never became gettable by label:', label);
      return;
    }
    try {
      if (monitor) await win.setPosition(toastPosition(monitor, slot)).catch((err) => console.warn('[friend-toast] positioning failed', err));
      else await win.center();
      await win.show();
    } catch (err) {
      console.warn('[friend-toast] showing failed', err);
    }
  }

  dispose(): void {
    this.queue.dispose();
  }
}
