// BUZZ in a DM: the shake and flash, the buzz line in the list, sending one (with its cool-down)
// and a partner's buzz arriving in this window or the main one.
import { shownName, type Message } from '../net/records';
import type { ServerEvents } from '../net/socket-events';
import { sendBuzz as runBuzz } from './buzz-out';
import { currentUser, isConnected, type DmDeps } from './dm-deps';
import { dmPart, dmWindowOf } from './dm-ids';
import { chimeUnlessMuted } from './dm-sound';
import type { DmWindows } from './dm-windows';
import { BUZZ_PREFIX } from './list-rules';

export const SHAKE_MS = 700;
export const BUZZ_TEXT = '⚡ BUZZ!';

export class DmBuzz {
  constructor(
    private readonly deps: DmDeps,
    private readonly windows: DmWindows,
    private readonly append: (message: Message, code: string) => HTMLElement | null,
  ) {}

  /** `appendBuzzBubble`. */
  appendBuzzBubble(code: string, fromId: unknown, fromName: string): HTMLElement | null {
    return this.append({
      id: `${BUZZ_PREFIX}${this.deps.clock.now()}`,
      user_id: fromId as Message['user_id'],
      username: fromName || 'Someone',
      content: BUZZ_TEXT,
      created_at: new Date(this.deps.clock.now()).toISOString(),
      is_buzz: true,
    }, code);
  }

  /** `shakeDmWindow`. */
  shake(code: string): void {
    const { deps } = this;
    const root = dmWindowOf(deps.doc, code);
    if (!root) return;
    root.classList.remove('dm-buzz-shake', 'dm-buzz-flash');
    void root.offsetWidth;
    root.classList.add('dm-buzz-flash');
    if (this.windows.isOwnPopout(code) && deps.chrome.canShake()) void deps.chrome.shakeWindow();
    else root.classList.add('dm-buzz-shake');
    deps.clock.setTimeout(() => root.classList.remove('dm-buzz-shake', 'dm-buzz-flash'), SHAKE_MS);
  }

  /** `showBuzz`. */
  showBuzz(code: string, fromId: unknown, fromName: string): void {
    this.shake(code);
    this.appendBuzzBubble(code, fromId, fromName);
  }

  /** `sendBuzz`. */
  sendBuzz(code: string): void {
    const { deps } = this;
    const user = currentUser(deps);
    runBuzz(code, this.windows.stateOf(code), this.windows.isLocked(code), {
      clock: deps.clock,
      connected: () => isConnected(deps),
      // The buzz's own timer decides when it has waited long enough.
      emit: (buzzCode, answer) => void deps.socket.request('dm-buzz', { code: buzzCode }, { timeoutMs: null, strict: true }).then(answer),
      showBubble: (buzzCode) => {
        const bubble = this.appendBuzzBubble(buzzCode, user?.id, shownName(user));
        return () => bubble?.remove();
      },
      setButton: (buzzCode, { sent, enabled }) => {
        const button = dmPart<HTMLButtonElement>(deps.doc, 'buzz-btn', buzzCode);
        if (!button) return;
        if (sent !== undefined) button.classList.toggle('buzz-sent', sent);
        if (enabled !== undefined) button.disabled = !enabled;
      },
      warn: (message) => deps.notice(message, 'warning'),
    });
  }

  /** `onDmBuzz`. */
  async onBuzz(payload: ServerEvents['dm-buzz']): Promise<void> {
    const { deps, windows } = this;
    const code = payload.channelCode;
    if (payload.fromUserId === currentUser(deps)?.id || String(payload.fromUserId) === String(currentUser(deps)?.id)) return;
    const fromName = payload.fromUsername ?? '';
    chimeUnlessMuted(this.deps);
    if (deps.state.isPopout) {
      if (!windows.isOwnPopout(code)) return;
      const minimized = await deps.bridge.windowQuery((win) => win.isMinimized(), false);
      if (minimized) {
        this.appendBuzzBubble(code, payload.fromUserId, fromName);
        if (!windows.isFocused(code)) {
          const dm = windows.stateOf(code);
          dm.unreadCount += 1;
          windows.showUnreadDot(code, dm.unreadCount);
        }
        deps.chrome.requestAttention();
      } else {
        this.showBuzz(code, payload.fromUserId, fromName);
        deps.chrome.bringForward();
      }
      return;
    }
    if (deps.state.account.dms.get(code)?.visible) this.showBuzz(code, payload.fromUserId, fromName);
    const channel = windows.channelOf(code) ?? { id: code, code, is_dm: true, dm_target: { id: payload.fromUserId as number, username: fromName } };
    void deps.popouts.openDmPopout(channel, false, { fromUserId: payload.fromUserId, fromUsername: fromName });
    deps.notice(`${fromName || 'Someone'} buzzed you!`, 'info');
  }
}
