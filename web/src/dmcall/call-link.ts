// The network side of a call: signals out, the one peer connection with its serial queue of
// offers, answers and candidates, ICE restarts, the drop, lost-signal and partner-gone timers, the
// rebind after a socket comes back, and the connection's quality.
import { IceServerCache } from '../voice/voice';
import { isShaky, type CallRecord, type EngineCore } from './call-record';
import {
  CALL_ICE_POLICY, DROP_AFTER_MS, EMOJI, failedText, GRACE_MS, lossSince, MAX_RESTARTS, qualityOf,
  RESTART_AFTER_DISCONNECT_MS, cameraResolution, type IncomingSignal,
} from './call-rules';
import { missedCallText } from './ring-rules';

export class CallLink {
  private readonly ice: IceServerCache;
  /** Called once the connection first connects, so the engine starts its ticker and sends the media state. */
  onActive: (call: CallRecord) => void = () => undefined;

  constructor(private readonly core: EngineCore) {
    this.ice = new IceServerCache({
      clock: core.clock,
      hasToken: () => true, // the page's fetch knows whether it has a session
      get: async () => {
        const list = await core.opts.fetchIceServers?.();
        return { ok: Array.isArray(list), status: 0, data: { iceServers: list } };
      },
    }, CALL_ICE_POLICY);
  }

  private current(call: CallRecord): boolean {
    return this.core.call === call;
  }

  /** Sends a signal; dropped without a connected socket. */
  emit(kind: string, toSocketId: string | null, extra: Record<string, unknown> = {}): void {
    const socket = this.core.socket;
    if (!socket?.connected()) return;
    const callId = this.core.call?.id ?? (typeof extra.callId === 'string' ? extra.callId : null);
    const code = typeof extra.code === 'string' ? extra.code : this.core.call?.code;
    // The server routes a signal by its conversation: one without any cannot go anywhere.
    if (code === undefined) return;
    socket.emit('dm-call-signal', { code, kind, callId, toSocketId, ...extra });
  }

  fetchIce(): Promise<RTCIceServer[]> {
    return this.ice.list();
  }

  /** Runs a signalling step after the earlier ones, only while its call is current. */
  queue(call: CallRecord, step: () => Promise<void>): void {
    call.chain = call.chain.then(async () => {
      if (!this.current(call)) return;
      try {
        await step();
      } catch (err) {
        console.warn('[DmCall] signaling step failed', err);
        this.core.log(`signaling step failed: ${(err as Error)?.message ?? err}`);
        if (this.current(call) && call.state !== 'active') this.fail(call);
      }
    });
  }

  fail(call: CallRecord): void {
    if (!this.current(call)) return;
    this.emit('hangup', call.peerSid);
    this.core.endCall(call, `${EMOJI.call} ${failedText(call.startedAt, this.core.clock.now())}`);
  }

  private async newPc(call: CallRecord): Promise<RTCPeerConnection | null> {
    const servers = await this.fetchIce();
    if (!this.current(call)) return null;
    const make = this.core.opts.createConnection ?? ((config: RTCConfiguration) => new RTCPeerConnection(config));
    const pc = make({ iceServers: servers });
    call.pc = pc;
    pc.onicecandidate = (event) => {
      if (event.candidate && this.current(call)) this.emit('ice', call.peerSid, { candidate: event.candidate.toJSON() });
    };
    pc.ontrack = (event) => {
      const stream = event.track.kind === 'audio' ? call.remoteAudio : call.remoteVideo;
      if (!stream.getTracks().includes(event.track)) stream.addTrack(event.track);
      event.track.onmute = () => this.current(call) && this.core.render();
      event.track.onunmute = () => this.current(call) && this.core.render();
      this.core.render();
    };
    pc.onconnectionstatechange = () => this.stateChanged(call, pc);
    return pc;
  }

  private stateChanged(call: CallRecord, pc: RTCPeerConnection): void {
    if (!this.current(call) || call.pc !== pc) return;
    const state = pc.connectionState;
    this.core.log(`pc ${state}`);
    if (state === 'connected') {
      this.core.clearTimer(call, 'drop');
      this.core.clearTimer(call, 'restart');
      call.reconnecting = false;
      call.restarts = 0;
      if (call.state !== 'active') {
        call.state = 'active';
        call.startedAt = this.core.clock.now();
        this.onActive(call);
        this.sendMedia(call);
      }
      void this.applyBitrate(call);
      this.core.render();
    } else if (state === 'disconnected' || state === 'failed') {
      call.reconnecting = true;
      this.core.render();
      this.core.setTimer(call, 'restart', state === 'failed' ? 0 : RESTART_AFTER_DISCONNECT_MS, () => {
        if (call.pc?.connectionState !== 'connected') this.restartIce(call);
      });
      if (!call.timers.has('drop')) {
        this.core.setTimer(call, 'drop', DROP_AFTER_MS, () => {
          if (call.pc?.connectionState !== 'connected') this.fail(call);
        });
      }
    }
  }

  /** The caller's first offer, once the partner accepted. */
  makeOffer(call: CallRecord): void {
    this.queue(call, async () => {
      const pc = await this.newPc(call);
      if (!pc) return;
      const stream = call.localStream ?? new MediaStream();
      call.aTx = pc.addTransceiver(call.audioTrack ?? 'audio', { direction: 'sendrecv', streams: [stream] });
      call.vTx = pc.addTransceiver(call.outTrack ?? 'video', { direction: 'sendrecv', streams: [stream] });
      const offer = await pc.createOffer();
      if (!this.current(call)) return;
      await pc.setLocalDescription(offer);
      this.emit('offer', call.peerSid, { sdp: offer.sdp });
    });
  }

  private async flushIce(call: CallRecord, pc: RTCPeerConnection): Promise<void> {
    const pending = call.pendingIce.splice(0);
    // A stale candidate is refused; the connection state reports real failures.
    for (const candidate of pending) await pc.addIceCandidate(candidate).catch(() => undefined);
  }

  private takeOffer(call: CallRecord, sdp: string): void {
    this.queue(call, async () => {
      const pc = await this.newPc(call);
      if (!pc) return;
      await pc.setRemoteDescription({ type: 'offer', sdp });
      await this.flushIce(call, pc);
      const transceivers = pc.getTransceivers();
      call.aTx = transceivers.find((t) => t.receiver.track?.kind === 'audio') ?? null;
      call.vTx = transceivers.find((t) => t.receiver.track?.kind === 'video') ?? null;
      const stream = call.localStream ?? new MediaStream();
      for (const [tx, track] of [[call.aTx, call.audioTrack], [call.vTx, call.outTrack]] as const) {
        if (!tx) continue;
        tx.direction = 'sendrecv';
        await tx.sender.replaceTrack(track).catch((err) => this.core.log(`replaceTrack failed: ${(err as Error)?.message ?? err}`));
        (tx.sender as RTCRtpSender & { setStreams?: (...s: MediaStream[]) => void }).setStreams?.(stream);
      }
      const answer = await pc.createAnswer();
      if (!this.current(call)) return;
      await pc.setLocalDescription(answer);
      this.emit('answer', call.peerSid, { sdp: answer.sdp });
      void this.applyBitrate(call);
    });
  }

  private takeReoffer(call: CallRecord, sdp: string): void {
    const pc = call.pc;
    this.queue(call, async () => {
      if (!pc || call.pc !== pc) return;
      await pc.setRemoteDescription({ type: 'offer', sdp });
      await this.flushIce(call, pc);
      const answer = await pc.createAnswer();
      if (!this.current(call) || call.pc !== pc) return;
      await pc.setLocalDescription(answer);
      this.emit('answer', call.peerSid, { sdp: answer.sdp });
    });
  }

  private takeAnswer(call: CallRecord, sdp: string): void {
    this.queue(call, async () => {
      const pc = call.pc;
      if (!pc || pc.signalingState !== 'have-local-offer') return;
      await pc.setRemoteDescription({ type: 'answer', sdp });
      await this.flushIce(call, pc);
      void this.applyBitrate(call);
    });
  }

  private addIce(call: CallRecord, candidate: RTCIceCandidateInit): void {
    this.queue(call, async () => {
      const pc = call.pc;
      if (pc?.remoteDescription) await pc.addIceCandidate(candidate).catch(() => undefined); // stale candidate
      else call.pendingIce.push(candidate);
    });
  }

  restartIce(call: CallRecord): void {
    if (!this.current(call) || !call.pc || !call.peerSid || call.sigLost) return;
    if (call.role === 'callee') {
      this.emit('restart', call.peerSid);
      return;
    }
    if (call.restarts >= MAX_RESTARTS) return;
    call.restarts += 1;
    this.core.log(`ice restart ${call.restarts}/${MAX_RESTARTS}`);
    const pc = call.pc;
    this.queue(call, async () => {
      if (call.pc !== pc || pc.connectionState === 'connected' || pc.connectionState === 'closed') return;
      if (pc.signalingState === 'have-local-offer') {
        try {
          await pc.setLocalDescription({ type: 'rollback' });
        } catch {
          // Signalling moved on meanwhile: skip this restart.
          return;
        }
      }
      const offer = await pc.createOffer({ iceRestart: true });
      if (!this.current(call) || call.pc !== pc) return;
      await pc.setLocalDescription(offer);
      this.emit('offer', call.peerSid, { sdp: offer.sdp });
    });
  }

  /** The media kinds of the table, once the engine checked side and state. */
  take(call: CallRecord, kind: string, sig: IncomingSignal): void {
    switch (kind) {
      case 'offer':
        if (call.pc) this.takeReoffer(call, sig.sdp as string);
        else this.takeOffer(call, sig.sdp as string);
        break;
      case 'answer':
        this.takeAnswer(call, sig.sdp as string);
        break;
      case 'restart':
        this.restartIce(call);
        break;
      case 'ice':
        this.addIce(call, sig.candidate as RTCIceCandidateInit);
        break;
      case 'media':
        call.remoteMic = sig.mic !== false;
        call.remoteCam = sig.cam !== false;
        this.core.render();
        break;
    }
  }

  /** The partner's socket changed. */
  rebind(call: CallRecord, sig: IncomingSignal): void {
    if (!call.peerSid || call.state === 'outgoing' || call.state === 'incoming') return;
    call.peerSid = String(sig.fromSocketId ?? '');
    this.core.clearTimer(call, 'gone');
    call.peerGone = false;
    this.sendMedia(call);
    if (call.pc?.connectionState !== 'connected') this.restartIce(call);
    this.core.render();
  }

  /** This window's socket went down. */
  socketLost(): void {
    const call = this.core.call;
    if (!call) return;
    if (call.state === 'outgoing' || call.state === 'incoming' || !call.pc || !call.peerSid) {
      this.core.endCall(call, `${EMOJI.call} Call ended — connection lost`);
      return;
    }
    call.sigLost = true;
    this.core.setTimer(call, 'sig', GRACE_MS, () => {
      if (call.sigLost) this.core.endCall(call, `${EMOJI.call} Call ended — connection lost`);
    });
    this.core.render();
  }

  /** This window's socket is back during a call. */
  socketBack(call: CallRecord): void {
    if (!call.peerSid || call.state === 'outgoing' || call.state === 'incoming') return;
    this.core.clearTimer(call, 'sig');
    call.sigLost = false;
    this.emit('rebind', null);
    this.sendMedia(call);
    if (call.pc?.connectionState !== 'connected') this.restartIce(call);
    this.core.render();
  }

  /** "dm-call-gone": a socket of the partner that took part is gone. */
  partnerGone(payload: { channelCode: string; fromSocketId: string }): void {
    const call = this.core.call;
    if (!call || call.code !== payload.channelCode || call.peerSid !== payload.fromSocketId) return;
    if (call.pc && (call.state === 'connecting' || call.state === 'active')) {
      call.peerGone = true;
      this.core.setTimer(call, 'gone', GRACE_MS, () => {
        if (call.peerGone) this.core.endCall(call, `${EMOJI.call} Call ended — connection lost`);
      });
      this.core.render();
      return;
    }
    this.core.endCall(call, call.state === 'incoming' ? missedCallText(call.peerName) : `${EMOJI.call} Call ended — connection lost`);
  }

  sendMedia(call: CallRecord): void {
    if (!this.current(call) || !call.peerSid || (call.state !== 'connecting' && call.state !== 'active')) return;
    this.emit('media', call.peerSid, { mic: call.micOn, cam: call.camOn });
  }

  async applyBitrate(call: CallRecord): Promise<void> {
    const sender = call.vTx?.sender;
    if (!sender) return;
    try {
      const params = sender.getParameters();
      const first = params.encodings?.[0];
      if (!first) return;
      first.maxBitrate = cameraResolution(this.core.storage?.getItem('jorvo_cam_res') ?? null) === 720 ? 1_500_000 : 800_000;
      await sender.setParameters(params);
    } catch {
      // Not every sender takes a ceiling.
    }
  }

  /** Round-trip time and loss into the call's quality. */
  async pollStats(call: CallRecord): Promise<void> {
    const pc = call.pc;
    if (!pc || call.state !== 'active') return;
    let rtt: number | null = null;
    let lost = 0;
    let recv = 0;
    try {
      const report = await pc.getStats();
      report.forEach((entry: Record<string, unknown>) => {
        if (entry.type === 'candidate-pair' && entry.nominated && entry.state === 'succeeded' && typeof entry.currentRoundTripTime === 'number') rtt = entry.currentRoundTripTime;
        if (entry.type === 'inbound-rtp' && !entry.isRemote) {
          lost += Number(entry.packetsLost) || 0;
          recv += Number(entry.packetsReceived) || 0;
        }
      });
    } catch {
      // getStats() fails once the connection closes: no figures this round.
      return;
    }
    if (!this.current(call)) return;
    const loss = lossSince(call.stats, lost, recv);
    call.stats = { lost, recv, rtt, loss };
    call.quality = qualityOf(rtt, loss);
  }

  /** Detaches and closes the call's connection. */
  close(call: CallRecord): void {
    const pc = call.pc;
    if (!pc) return;
    pc.onicecandidate = null;
    pc.ontrack = null;
    pc.onconnectionstatechange = null;
    try {
      pc.close();
    } catch {
      // Already closed.
    }
  }

  shaky(call: CallRecord): boolean {
    return isShaky(call);
  }
}
