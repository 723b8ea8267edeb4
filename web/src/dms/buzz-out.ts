// Sending a buzz: a 5 s cooldown per window, the local bubble at once, and the first of the
// server's answer and a 6 s timer deciding. A failure undoes everything the buzz showed.
import type { AckAnswer } from '../net/socket-events';
import type { Clock } from '../util/clock';

export const BUZZ_COOLDOWN_MS = 5000;
const BUZZ_TIMEOUT_MS = 6000;
const BUZZ_SENT_CLASS_MS = 500;

export const BUZZ_OFFLINE = 'Not connected — buzz not sent';
export const BUZZ_TIMED_OUT = 'Buzz timed out — try again';
export const BUZZ_FAILED = "Buzz didn't go through — try again";

interface BuzzOutDeps {
  clock: Clock;
  connected(): boolean;
  /** Emits "dm-buzz" with an acknowledgement; the callback gets the answer. */
  emit(code: string, answer: (reply: unknown) => void): void;
  /** The local bubble; the function removes it. */
  showBubble(code: string): () => void;
  /** The button: `sent` adds class `buzz-sent`, `enabled` its disabled state. */
  setButton(code: string, state: { sent?: boolean; enabled?: boolean }): void;
  warn(message: string): void;
}

interface BuzzWindow {
  buzzCooldownUntil: number;
}

/** `sendBuzz`; false when nothing went out (locked or cooling down). */
export function sendBuzz(code: string, dm: BuzzWindow, locked: boolean, deps: BuzzOutDeps): boolean {
  const { clock } = deps;
  const now = clock.now();
  if (locked || now < dm.buzzCooldownUntil) return false;
  dm.buzzCooldownUntil = now + BUZZ_COOLDOWN_MS;
  const removeBubble = deps.showBubble(code);
  deps.setButton(code, { sent: true, enabled: false });
  clock.setTimeout(() => deps.setButton(code, { sent: false }), BUZZ_SENT_CLASS_MS);
  let settled = false;
  const fail = (reason: unknown): void => {
    dm.buzzCooldownUntil = 0;
    deps.setButton(code, { enabled: true });
    removeBubble();
    deps.warn(typeof reason === 'string' && reason !== '' ? reason : BUZZ_FAILED);
  };
  if (!deps.connected()) {
    fail(BUZZ_OFFLINE);
    return true;
  }
  const timer = clock.setTimeout(() => {
    if (settled) return;
    settled = true;
    fail(BUZZ_TIMED_OUT);
  }, BUZZ_TIMEOUT_MS);
  deps.emit(code, (reply: unknown) => {
    if (settled) return;
    settled = true;
    clock.clearTimeout(timer);
    const answer = reply && typeof reply === 'object' ? (reply as AckAnswer) : null;
    if (!answer || answer.ok === false || answer.success === false) {
      fail(answer?.error);
      return;
    }
    clock.setTimeout(() => deps.setButton(code, { enabled: true }), BUZZ_COOLDOWN_MS);
  });
  return true;
}
