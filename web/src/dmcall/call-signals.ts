// The signals a window receives: the partner's ring, answer and refusals, the own other device
// answering first, queries and rebinds; a relay window only opens the call window on a ring.
import type { CallLink } from './call-link';
import { newCall, type CallRecord, type EngineCore } from './call-record';
import { CALLEE_RING_MS, EMOJI, endedText, kindApplies, routeSignal, type IncomingSignal } from './call-rules';
import { missedCallText } from './ring-rules';
import type { Tones } from './tones';

export interface SignalHooks {
  link: Pick<CallLink, 'emit' | 'makeOffer' | 'rebind' | 'take'>;
  tones: Pick<Tones, 'start' | 'stop'>;
  /** Whether a DM window of the conversation is open here. */
  attached(code: string): boolean;
}

export class CallSignals {
  constructor(private readonly core: EngineCore, private readonly hooks: SignalHooks) {}

  autoDeclined({ channelCode, fromUsername }: { channelCode?: string; fromUsername?: string }): void {
    const { mode, opts } = this.core;
    if (mode === 'host' || (mode === 'relay' && !opts.notify())) return;
    this.core.note(channelCode ?? '', `${EMOJI.callsOff} ${fromUsername ?? 'Someone'} tried to video call you — your video calls are off`);
  }

  onSignal(sig: IncomingSignal & { channelCode: string }): void {
    const { opts } = this.core;
    const { link } = this.hooks;
    const call = this.core.call;
    const code = sig.channelCode;
    const route = routeSignal(sig, {
      mode: this.core.mode,
      socketId: this.core.socket?.id() ?? null,
      selfId: String(opts.getSelfId() || ''),
      partnerId: code ? opts.getPartnerId(code) : null,
      call: call ? { code: call.code, id: call.id, state: call.state, role: call.role, peerSid: call.peerSid, peerUserId: call.peerUserId } : null,
    });
    const kind = String(sig.kind ?? '');
    if (route !== 'ignore') this.core.log(`signal ${kind} from ${String(sig.fromSocketId ?? '?')} (${route})`);
    switch (route) {
      case 'relay-ring':
        if (opts.notify()) {
          const text = (v: unknown): string => (v === null || v === undefined ? '' : String(v));
          opts.openCallWindow?.(code, { incoming: true, userId: text(sig.fromUserId), name: text(sig.fromUsername), avatar: text(sig.fromAvatar) });
        }
        return;
      case 'from-self':
        if (call && call.id === sig.callId && call.state === 'incoming') {
          this.core.endCall(call, `${EMOJI.call} ${kind === 'accept' ? 'Answered on another device' : 'Call declined'}`);
        }
        return;
      case 'ring':
        this.onRing(sig, code);
        return;
      case 'query':
        if (call && call.code === code && call.role === 'caller' && call.state === 'outgoing') link.emit('ring', String(sig.fromSocketId ?? ''));
        return;
      case 'rebind':
        if (call) link.rebind(call, sig);
        return;
      case 'take':
        if (call && kindApplies(kind, call, sig)) this.takeSignal(call, kind, sig);
        return;
      default:
    }
  }

  private takeSignal(call: CallRecord, kind: string, sig: IncomingSignal): void {
    const core = this.core;
    switch (kind) {
      case 'accept':
        call.peerSid = String(sig.fromSocketId ?? '');
        call.peerUserId = String(sig.fromUserId ?? '');
        this.takePeer(call, sig);
        call.state = 'connecting';
        core.clearTimer(call, 'ring');
        this.hooks.tones.stop();
        core.render();
        this.hooks.link.makeOffer(call);
        return;
      case 'decline':
        core.endCall(call, `${EMOJI.call} ${call.peerName} declined the call`);
        return;
      case 'busy':
        core.endCall(call, `${EMOJI.call} ${call.peerName} is on another call`);
        return;
      case 'cancel':
        core.endCall(call, missedCallText(call.peerName));
        return;
      case 'hangup':
        core.endCall(call, `${EMOJI.call} ${endedText(call.startedAt, core.clock.now())}`);
        return;
      default:
        this.hooks.link.take(call, kind, sig);
    }
  }

  /** The partner's name and avatar from a signal, where the page knows no name. */
  private takePeer(call: CallRecord, sig: IncomingSignal): void {
    if (!this.core.opts.getPartnerName(call.code) && typeof sig.fromUsername === 'string' && sig.fromUsername) call.peerName = sig.fromUsername;
    if (typeof sig.fromAvatar === 'string' && sig.fromAvatar) call.peerAvatar = sig.fromAvatar;
  }

  private onRing(sig: IncomingSignal, code: string): void {
    const core = this.core;
    const current = core.call;
    if (current) {
      if (current.id !== sig.callId) this.hooks.link.emit('busy', String(sig.fromSocketId ?? ''), { code, callId: sig.callId });
      return;
    }
    if (core.mode === 'host' && !this.hooks.attached(code)) return;
    if (typeof sig.callId !== 'string' || !sig.callId) return;
    const call = newCall(code, 'callee', sig.callId, 'incoming', core.opts.getPartnerName(code) || 'Your contact');
    call.peerSid = String(sig.fromSocketId ?? '');
    call.peerUserId = String(sig.fromUserId ?? '');
    this.takePeer(call, sig);
    core.call = call;
    core.setTimer(call, 'ring', CALLEE_RING_MS, () => {
      if (call.state === 'incoming') core.endCall(call, missedCallText(call.peerName));
    });
    this.hooks.tones.start('ring');
    core.render();
    core.opts.onIncoming?.(code, call.peerName);
  }
}
