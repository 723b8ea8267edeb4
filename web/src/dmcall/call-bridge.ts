// What passes between the call window and the app's other windows: the call window publishes its
// call's snapshot and takes their commands; the others ("relay") hold the snapshots for their call
// buttons and docks, and send the buttons' presses to the call window.
import type { TimerHandle } from '../util/clock';
import type { CallDock } from './call-dock';
import { isShaky, type EngineCore } from './call-record';
import { CALL_COMMANDS, EMOJI, type CallCommand, type CallSnapshot } from './call-rules';

/** What a command of another window does in the call window. */
export interface CallControls {
  accept(code: string): unknown;
  decline(code: string): void;
  hangup(code: string): void;
  toggleMic(code: string): void;
  toggleCam(code: string): void;
  focusWindow(): void;
}

export interface BridgeHooks {
  controls: CallControls;
  dock: Pick<CallDock, 'refreshButton' | 'renderDock'>;
  /** The conversations with a session in this window. */
  codes(): Iterable<string>;
}

export class CallBridge {
  private readonly published = new Map<string, string>();
  private readonly remote = new Map<string, CallSnapshot>();
  private remoteTicker: TimerHandle | null = null;

  constructor(private readonly core: EngineCore, private readonly hooks: BridgeHooks) {}

  // ---- the call window ----

  /** Sends the conversation's snapshot to the other windows when it changed. */
  publish(code: string): void {
    const { opts } = this.core;
    if (!opts.publish) return;
    const call = this.core.call;
    const snap: CallSnapshot | null = call && call.code === code
      ? { callId: call.id, state: call.state, startedAt: call.startedAt, shaky: isShaky(call), peerName: call.peerName }
      : null;
    const json = JSON.stringify(snap);
    if (this.published.get(code) === json) return;
    this.published.set(code, json);
    opts.publish(code, snap);
  }

  republish(): void {
    this.published.clear();
    const call = this.core.call;
    if (call) this.publish(call.code);
    else for (const code of this.hooks.codes()) this.publish(code);
  }

  command(code: string, cmd: unknown): void {
    if (!CALL_COMMANDS.includes(cmd as CallCommand)) return;
    const { controls } = this.hooks;
    if (cmd === 'focus' || cmd === 'show') {
      controls.focusWindow();
      return;
    }
    if (this.core.call?.code !== code) return;
    switch (cmd) {
      case 'accept':
        void controls.accept(code);
        controls.focusWindow();
        return;
      case 'decline':
        return controls.decline(code);
      case 'hangup':
      case 'end':
        return controls.hangup(code);
      case 'mic':
        return controls.toggleMic(code);
      case 'cam':
        return controls.toggleCam(code);
    }
  }

  // ---- the other windows ----

  /** Whether the call window holds a call: the conversation's, or any without a code. */
  holds(code?: string): boolean {
    return code === undefined ? this.remote.size > 0 : this.remote.has(code);
  }

  /** The call window's snapshot of the conversation's call. */
  held(code: string): CallSnapshot | null {
    return this.remote.get(code) ?? null;
  }

  setRemoteState(code: string, snap: unknown): void {
    if (this.core.mode !== 'relay') return;
    const { clock } = this.core;
    const { dock } = this.hooks;
    const s = snap as Partial<CallSnapshot> | null;
    if (s && typeof s.state === 'string' && s.state) {
      this.remote.set(code, { callId: String(s.callId ?? ''), state: s.state, startedAt: Number(s.startedAt) || 0, shaky: s.shaky === true, peerName: typeof s.peerName === 'string' ? s.peerName : '' });
    } else this.remote.delete(code);
    if (this.remote.size && this.remoteTicker === null) {
      this.remoteTicker = clock.setInterval(() => {
        for (const held of this.remote.keys()) dock.renderDock(held);
      }, 1000);
    } else if (!this.remote.size && this.remoteTicker !== null) {
      clock.clearInterval(this.remoteTicker);
      this.remoteTicker = null;
    }
    dock.refreshButton(code);
    dock.renderDock(code);
  }

  /** A relay's call button: back to the call window, or one opened to place the call. */
  press(code: string): void {
    const { opts } = this.core;
    if (this.holds(code)) opts.focusCallWindow?.(code);
    else if (this.holds()) this.core.note(code, `${EMOJI.call} You are already in a call`);
    else if (!opts.canCall()) this.core.note(code, `${EMOJI.call} Video calls are disabled by an administrator`);
    else opts.openCallWindow?.(code, { start: true });
  }

  dockAction(code: string, act: string): void {
    if (this.core.mode !== 'relay') {
      this.command(code, act === 'end' ? 'hangup' : act);
      return;
    }
    const { opts } = this.core;
    if (act === 'show') {
      opts.focusCallWindow?.(code);
      return;
    }
    opts.sendCommand?.(code, (act === 'end' ? 'hangup' : act) as CallCommand);
    if (act === 'accept') opts.focusCallWindow?.(code);
  }
}
