// Placing a call: the checks before it, the invite the server answers, and the caller's ringing
// until the partner answers or the ring times out.
import { NO_RESPONSE, NOT_CONNECTED } from '../net/emit-ack';
import type { CallLink } from './call-link';
import type { CallMedia } from './call-media';
import { newCall, type EngineCore } from './call-record';
import { CALLER_RING_MS, EMOJI, INVITE_WAIT_MS, makeCallId } from './call-rules';
import type { Tones } from './tones';

const NOT_CONNECTED_TEXT = 'Not connected — try again in a moment';

export interface DialHooks {
  devices: Pick<CallMedia, 'acquire' | 'release'>;
  link: Pick<CallLink, 'emit'>;
  tones: Pick<Tones, 'start'>;
  focusWindow(): void;
  /** Shows the call window's ended look for a call that never started. */
  showEnded(code: string, name: string, text: string): void;
}

export class CallDial {
  constructor(private readonly core: EngineCore, private readonly hooks: DialHooks) {}

  private failEarly(code: string, text: string): void {
    this.core.note(code, `${EMOJI.call} ${text}`);
    this.hooks.showEnded(code, this.core.opts.getPartnerName(code) || 'Your contact', `${EMOJI.call} ${text}`);
  }

  async place(code: string): Promise<void> {
    const { core, hooks } = this;
    const { opts, clock } = core;
    if (core.call) return;
    if (!opts.canCall()) return this.failEarly(code, 'Video calls are disabled by an administrator');
    if (core.socket?.connected() !== true) return this.failEarly(code, NOT_CONNECTED_TEXT);
    if (typeof RTCPeerConnection !== 'function' && !opts.createConnection) return this.failEarly(code, 'Calls are not supported here');
    if (!core.media()?.getUserMedia) return this.failEarly(code, 'Calls are not supported here');
    const random = opts.random ?? Math.random;
    const call = newCall(code, 'caller', makeCallId(random(), clock.now()), 'outgoing', opts.getPartnerName(code) || 'Your contact');
    call.peerUserId = opts.getPartnerId(code);
    core.call = call;
    core.log(`start ${call.id}`);
    core.render();
    hooks.focusWindow();
    await hooks.devices.acquire(call);
    if (core.call !== call) {
      hooks.devices.release(call);
      return;
    }
    const answer = await this.invite(code, call.id);
    if (core.call !== call) return;
    if (!answer.ok) {
      core.endCall(call, `${EMOJI.call} ${answer.error || 'Call failed'}`);
      return;
    }
    hooks.tones.start('ringback');
    core.setTimer(call, 'ring', CALLER_RING_MS, () => {
      if (call.state !== 'outgoing') return;
      hooks.link.emit('cancel', null, { reason: 'timeout' });
      core.endCall(call, `${EMOJI.call} No answer`);
    });
  }

  private async invite(code: string, callId: string): Promise<{ ok: boolean; error?: string }> {
    const socket = this.core.socket;
    if (!socket) return { ok: false, error: NOT_CONNECTED_TEXT };
    const answer = await socket.request('dm-call-invite', { code, callId }, { timeoutMs: INVITE_WAIT_MS });
    if (answer.error === NOT_CONNECTED) return { ok: false, error: NOT_CONNECTED_TEXT };
    if (answer.error === NO_RESPONSE) return { ok: false, error: 'Call timed out — try again' };
    return { ok: answer.ok === true, error: typeof answer.error === 'string' ? answer.error : undefined };
  }
}
