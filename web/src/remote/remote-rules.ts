// Remote control's pure rules: the input messages a controller sends and what the controlled side
// makes of them, where a pointer lands on the shared picture, the countdown, the pace of input
// and which of several windows keeps a request's prompt.
import type { RemoteInputEvent } from '../shell/commands';
import type { Clock } from '../util/clock';

/** A request's lifetime when the server names none. */
export const DEFAULT_REQUEST_TTL_MS = 30_000;
/** How long a finished request card stays. */
export const CARD_LINGER_MS = 4_000;
/** Entries a room's message list keeps after a card is added. */
export const CARD_LIST_LIMIT = 120;
/** The data channel the controller opens. */
export const INPUT_CHANNEL = 'remote-input';
/**
 * Input messages taken per second: moves and wheel turns, and apart from them presses, so a
 * moving pointer never uses up the room for a click. Releases always pass.
 */
export const INPUT_RATE = { pointer: 60, presses: 30, windowMs: 1_000 } as const;
/** Escape held this long on the controlled computer ends the session. */
export const ESCAPE_HOLD_MS = 1_000;
/** The chord the banner names that ends the session at once. */
export const STOP_CHORD_TEXT = 'Ctrl+Shift+X';

export type InputKind = RemoteInputEvent['kind'];
const KINDS: ReadonlySet<string> = new Set<InputKind>(['move', 'down', 'up', 'wheel', 'keydown', 'keyup']);
const BUTTONS: ReadonlySet<string> = new Set(['left', 'middle', 'right']);

/** One message as it travels over the data channel. */
export interface RemoteInputMessage {
  t: InputKind;
  x?: number;
  y?: number;
  button?: 'left' | 'middle' | 'right';
  key?: string;
  deltaY?: number;
}

/** A session as the server names it. */
export type SessionId = string | number;

/** The browser's button number as a message names it: 2 right, 1 middle, anything else left. */
export function buttonName(button: number): 'left' | 'middle' | 'right' {
  return button === 2 ? 'right' : button === 1 ? 'middle' : 'left';
}

const clamp01 = (value: number): number => Math.min(1, Math.max(0, value));

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * `pictureFraction`: the pointer's place on the picture shown letterboxed in `box`, as fractions
 * of the picture's width and height, each clamped to 0..1 (the bars map to the nearest edge).
 * `picture` is the video's own size, 0 while unknown, when the box's size stands in.
 */
export function pictureFraction(box: Box, picture: { width: number; height: number }, clientX: number, clientY: number): { x: number; y: number } {
  const width = picture.width || box.width;
  const height = picture.height || box.height;
  let scale = Math.min(box.width / width, box.height / height);
  if (!Number.isFinite(scale) || scale === 0) scale = 1;
  const shownWidth = width * scale;
  const shownHeight = height * scale;
  const marginX = (box.width - shownWidth) / 2;
  const marginY = (box.height - shownHeight) / 2;
  const x = (clientX - box.left - marginX) / shownWidth;
  const y = (clientY - box.top - marginY) / shownHeight;
  return { x: Number.isNaN(x) ? 0 : clamp01(x), y: Number.isNaN(y) ? 0 : clamp01(y) };
}

/**
 * `toRemoteEvent`: what the controlled side asks its shell for, or null for a message it does not
 * take. Only the six kinds pass; a position is clamped to the picture before it is scaled to the
 * screen's points; a button outside the three names and a key that is not text are dropped.
 */
export function toRemoteEvent(message: unknown, screen: { width: number; height: number }): RemoteInputEvent | null {
  if (!message || typeof message !== 'object' || Array.isArray(message)) return null;
  const m = message as Record<string, unknown>;
  if (typeof m.t !== 'string' || !KINDS.has(m.t)) return null;
  const event: RemoteInputEvent = { kind: m.t as InputKind };
  if (typeof m.x === 'number' && typeof m.y === 'number' && Number.isFinite(m.x) && Number.isFinite(m.y)) {
    event.x = Math.round(clamp01(m.x) * screen.width);
    event.y = Math.round(clamp01(m.y) * screen.height);
  }
  if (typeof m.button === 'string' && BUTTONS.has(m.button)) event.button = m.button as RemoteInputEvent['button'];
  if (typeof m.key === 'string' && m.key.length > 0 && m.key.length <= 32) event.key = m.key;
  if (typeof m.deltaY === 'number' && Number.isFinite(m.deltaY)) event.deltaY = m.deltaY;
  return event;
}

/** The message text parsed as JSON, or null when it is not. */
export function parseInputMessage(data: unknown): unknown {
  if (typeof data !== 'string') return null;
  try {
    return JSON.parse(data) as unknown;
  } catch {
    return null;
  }
}

/** The whole seconds a prompt counts down from: `ttlMs` (or the default) rounded. */
export function requestSeconds(ttlMs: unknown): number {
  const ms = typeof ttlMs === 'number' && Number.isFinite(ttlMs) && ttlMs > 0 ? ttlMs : DEFAULT_REQUEST_TTL_MS;
  return Math.round(ms / 1000);
}

/**
 * The pace of input on the controlled side: at most so many pointer messages (move, wheel) and
 * so many presses (down, keydown) in each window of time. Releases ("up", "keyup") always pass,
 * so a dropped message never leaves a button held.
 */
export class InputRateLimit {
  private windowStart = -Infinity;
  private pointer = 0;
  private presses = 0;

  constructor(
    private readonly clock: Pick<Clock, 'now'>,
    private readonly limit: { pointer: number; presses: number; windowMs: number } = INPUT_RATE,
  ) {}

  take(kind: InputKind): boolean {
    const now = this.clock.now();
    if (now - this.windowStart >= this.limit.windowMs) {
      this.windowStart = now;
      this.pointer = 0;
      this.presses = 0;
    }
    if (kind === 'up' || kind === 'keyup') return true;
    if (kind === 'down' || kind === 'keydown') {
      if (this.presses >= this.limit.presses) return false;
      this.presses += 1;
      return true;
    }
    if (this.pointer >= this.limit.pointer) return false;
    this.pointer += 1;
    return true;
  }
}

/** What a window knows of its own prompt for a request, to settle which window keeps it. */
export interface PromptClaim {
  /** Whether the prompt is a card in the room's own message list (else a modal). */
  card: boolean;
  label: string;
}

/** Whether `mine` stays when `theirs` shows the same request: a card beats a modal, then the lower label. */
export function keepsPrompt(mine: PromptClaim, theirs: PromptClaim): boolean {
  if (mine.card !== theirs.card) return mine.card;
  return mine.label <= theirs.label;
}

/**
 * Whether a local key event is the chord that stops the session (Ctrl+Shift+X): the key that types
 * "x", or the one in its place when the layout types another letter there (a Cyrillic layout).
 */
export function isStopChord(event: { key: string; code?: string; ctrlKey: boolean; shiftKey: boolean; altKey: boolean; metaKey: boolean }): boolean {
  return event.ctrlKey && event.shiftKey && !event.altKey && !event.metaKey && (event.key.toLowerCase() === 'x' || event.code === 'KeyX');
}
