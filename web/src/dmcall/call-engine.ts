// `DmCall`: one engine per page. In the call window ("host") it owns the call: ringing, answering,
// ending, the media and the connection; every other window ("relay") mirrors the call window's
// snapshots in its DM windows' call buttons and docks and forwards their commands. It holds the
// call, the sessions, the timers and the trace, and leaves each part of the work to one helper.
import { systemClock, type Clock } from '../util/clock';
import { DisposableStore } from '../util/disposable';
import { CallBridge } from './call-bridge';
import { CallDial } from './call-dial';
import { CallDock, type CallInfo } from './call-dock';
import { CallEffects, readFx } from './call-effects';
import { CallLink } from './call-link';
import { CallMedia } from './call-media';
import { isShaky, type CallRecord, type CallSocket, type CallTimer, type DmCallOptions, type EngineCore, type EngineMode } from './call-record';
import {
  EMOJI, ENGINE_VERSION, METER_TICK_MS, STATS_EVERY_TICKS, TRACE_LINES, endedText, traceLine, type DeviceKind,
} from './call-rules';
import { CallSignals } from './call-signals';
import { CallView } from './call-view';
import { ICONS } from '../ui/icons';
import { Tones } from './tones';

interface Session {
  code: string;
  attached: boolean;
  dock: HTMLElement | null;
  pendingStart: boolean;
}

export class DmCall implements EngineCore {
  static readonly ICON = ICONS;
  readonly mode: EngineMode;
  readonly clock: Clock;
  readonly doc: Document;
  readonly storage: Storage | null;
  readonly fxState: { blur: boolean; mirror: boolean };
  call: CallRecord | null = null;
  socket: CallSocket | null = null;
  readonly sessions = new Map<string, Session>();
  private readonly lines: string[] = [];
  private readonly socketListeners = new DisposableStore();
  private actx: AudioContext | null = null;
  private readonly tones: Tones;
  readonly link: CallLink;
  private readonly signals: CallSignals;
  private readonly bridge: CallBridge;
  private readonly dial: CallDial;
  readonly devices: CallMedia;
  readonly effects: CallEffects;
  readonly dock: CallDock;
  readonly view: CallView | null;

  constructor(readonly opts: DmCallOptions) {
    this.mode = opts.mode === 'host' ? 'host' : opts.mode === 'relay' ? 'relay' : 'local';
    this.clock = opts.clock ?? systemClock;
    this.doc = opts.doc ?? document;
    this.storage = opts.storage === undefined ? (globalThis.localStorage ?? null) : opts.storage;
    this.fxState = readFx(this.storage);
    this.tones = new Tones(() => this.audioContext(), this.clock);
    this.link = new CallLink(this);
    this.link.onActive = (call) => this.setTimer(call, 'tick', 1000, () => this.tick(call));
    this.signals = new CallSignals(this, { link: this.link, tones: this.tones, attached: (code) => this.sessions.get(code)?.attached === true });
    this.effects = new CallEffects(this, opts.blurAssets ?? null, (call, track) => this.devices.setOut(call, track), () => this.render());
    this.devices = new CallMedia(this, {
      sendMedia: (call) => this.link.sendMedia(call),
      applyBitrate: (call) => void this.link.applyBitrate(call),
      outgoingFor: (call, track) => this.effects.outgoingFor(call, track),
    });
    this.dock = new CallDock({
      mode: this.mode,
      doc: this.doc,
      clock: this.clock,
      opts,
      info: (code) => this.callInfo(code),
      session: (code) => this.sessions.get(code),
      action: (code, act) => this.bridge.dockAction(code, act),
      toggle: (code) => this.toggle(code),
    });
    this.dial = new CallDial(this, {
      devices: this.devices,
      link: this.link,
      tones: this.tones,
      focusWindow: () => this.focusWindow(),
      showEnded: (code, name, text) => this.view?.showEnded(code, name, text),
    });
    this.bridge = new CallBridge(this, { controls: this, dock: this.dock, codes: () => this.sessions.keys() });
    this.view = this.mode === 'host' && opts.hostEl ? new CallView(this, opts.hostEl, {
      accept: () => this.call && this.accept(this.call.code),
      decline: () => this.call && this.decline(this.call.code),
      hangup: () => this.call && this.hangup(this.call.code),
      toggleMic: () => this.call && this.toggleMic(this.call.code),
      toggleCam: () => this.call && this.toggleCam(this.call.code),
      setDevice: (kind, id) => this.call && this.setDevice(this.call.code, kind, id),
      setEffect: (name, on) => this.setEffect(name, on),
      setTestMode: (mode) => this.setTestMode(mode),
      micShown: (call) => this.devices.micShown(call),
      camShown: (call) => this.devices.camShown(call),
      blur: (call) => this.effects.status(call),
      testMode: () => this.devices.testMode(),
      applySink: (el) => void this.devices.applySink(false, el),
      pollStats: (call) => this.link.pollStats(call),
    }) : null;
    if (this.mode !== 'relay') this.wirePage();
  }

  private wirePage(): void {
    const win = this.doc.defaultView;
    if (!win) return;
    (win as unknown as { dmCallTrace?: () => string }).dmCallTrace = () => this.trace;
    const resume = (): void => {
      // Refused until a gesture; this runs on every pointerdown.
      if (this.call && this.actx?.state === 'suspended') void this.actx.resume().catch(() => undefined);
    };
    win.addEventListener('pointerdown', resume, true);
    win.addEventListener('keydown', resume, true);
    win.addEventListener('pagehide', (event) => {
      if (!(event as PageTransitionEvent).persisted && this.call) this.hangup(this.call.code);
    });
    const media = this.media();
    media?.addEventListener?.('devicechange', () => {
      this.log('devicechange');
      this.view?.devicesChanged();
    });
  }

  // ---- core services ----

  log(message: string): void {
    this.lines.push(traceLine(this.clock.now(), message));
    if (this.lines.length > TRACE_LINES) this.lines.shift();
  }

  get trace(): string {
    return [`dm-call v${ENGINE_VERSION} (${this.mode})`, ...this.lines].join('\n');
  }

  media(): MediaDevices | null {
    return this.opts.media ? this.opts.media() : (globalThis.navigator?.mediaDevices ?? null);
  }

  audioContext(): AudioContext | null {
    if (!this.actx) {
      try {
        this.actx = this.opts.createAudioContext ? this.opts.createAudioContext() : new AudioContext();
      } catch {
        // No audio: tones and meters stay silent, the call itself goes on.
        this.actx = null;
      }
    }
    // Refused until a gesture; the pointerdown hook resumes it.
    if (this.actx?.state === 'suspended') void this.actx.resume().catch(() => undefined);
    return this.actx;
  }

  setTimer(call: CallRecord, name: CallTimer, ms: number, fn: () => void): void {
    this.clearTimer(call, name);
    const repeat = name === 'tick' || name === 'meter';
    const run = (): void => {
      if (!repeat) call.timers.delete(name);
      if (this.call === call) fn();
    };
    call.timers.set(name, repeat ? this.clock.setInterval(run, ms) : this.clock.setTimeout(run, ms));
  }

  clearTimer(call: CallRecord, name: CallTimer): void {
    const handle = call.timers.get(name);
    if (handle === undefined) return;
    if (name === 'tick' || name === 'meter') this.clock.clearInterval(handle);
    else this.clock.clearTimeout(handle);
    call.timers.delete(name);
  }

  note(code: string, text: string): void {
    if (this.opts.note) this.opts.note(code, text);
    else this.opts.toast?.(text, 'info');
  }

  private tick(call: CallRecord): void {
    this.view?.renderTimer(call);
  }

  /** Every 150 ms while a call has a view: the meters, and every 13th tick the statistics. */
  private meter(call: CallRecord): void {
    call.meterTick += 1;
    this.view?.meterTick(call, call.meterTick % STATS_EVERY_TICKS === 0);
  }

  render(): void {
    const call = this.call;
    if (!call) return;
    this.dock.refreshButton(call.code);
    this.dock.renderDock(call.code);
    this.bridge.publish(call.code);
    if (this.view) {
      if (!call.timers.has('meter')) this.setTimer(call, 'meter', METER_TICK_MS, () => this.meter(call));
      this.view.render(call);
    }
  }

  // ---- the socket ----

  /** Binds the engine to the page's socket port, once; it hears every socket the page has. */
  bindSocket(socket: CallSocket | null): void {
    if (!socket || socket === this.socket) return;
    this.socketListeners.dispose();
    this.socket = socket;
    const listen = this.socketListeners;
    listen.add(socket.on('dm-call-signal', (sig) => this.signals.onSignal(sig)));
    listen.add(socket.on('dm-call-gone', (payload) => {
      if (this.mode !== 'relay') this.link.partnerGone(payload);
    }));
    listen.add(socket.on('dm-call-auto-declined', (payload) => this.signals.autoDeclined(payload)));
    listen.add(socket.onConnect(() => this.connected()));
    listen.add(socket.onDisconnect(() => {
      if (this.mode !== 'relay') this.link.socketLost();
    }));
  }

  private connectedNow(): boolean {
    return this.socket?.connected() === true;
  }

  private connected(): void {
    if (this.mode === 'relay') return;
    const call = this.call;
    if (call) {
      this.link.socketBack(call);
      return;
    }
    for (const session of this.sessions.values()) {
      if (this.call) break;
      if (!session.attached) continue;
      if (session.pendingStart) {
        session.pendingStart = false;
        void this.start(session.code);
      } else this.link.emit('query', null, { code: session.code, callId: null });
    }
  }

  // ---- the page's methods ----

  attach(code: string, options: { start?: boolean } = {}): void {
    let session = this.sessions.get(code);
    if (!session) this.sessions.set(code, (session = { code, attached: false, dock: null, pendingStart: false }));
    const first = !session.attached;
    session.attached = true;
    if (options.start) session.pendingStart = true;
    if (this.mode !== 'relay') {
      void this.link.fetchIce();
      if (this.connectedNow() && !this.call) {
        if (session.pendingStart) {
          session.pendingStart = false;
          void this.start(code);
        } else if (first) this.link.emit('query', null, { code, callId: null });
      }
      if (this.view && first && !this.call) this.view.renderIdle(code);
    }
    this.dock.refreshButton(code);
    this.dock.renderDock(code);
  }

  detach(code: string): void {
    const session = this.sessions.get(code);
    if (!session) return;
    session.attached = false;
    if (session.dock) session.dock.hidden = true;
  }

  inCall(code?: string): boolean {
    if (this.mode === 'relay') return this.bridge.holds(code);
    return Boolean(this.call && (code === undefined || this.call.code === code));
  }

  private callInfo(code: string): CallInfo | null {
    if (this.mode === 'relay') return this.bridge.held(code);
    const call = this.call;
    return call && call.code === code ? { state: call.state, startedAt: call.startedAt, shaky: isShaky(call), peerName: call.peerName } : null;
  }

  toggle(code: string): void {
    if (!this.callInfo(code)) {
      const reason = this.opts.callLockReason(code);
      if (reason) {
        this.note(code, `${EMOJI.lock} ${reason}`);
        return;
      }
    }
    if (this.mode === 'relay') {
      this.bridge.press(code);
      return;
    }
    if (this.call?.code === code) this.focusWindow();
    else if (this.call) this.note(code, `${EMOJI.call} You are already in a call`);
    else void this.start(code);
  }

  async start(code: string): Promise<void> {
    if (this.mode === 'relay') {
      this.toggle(code);
      return;
    }
    return this.dial.place(code);
  }

  async accept(code: string): Promise<void> {
    const call = this.call;
    if (!call || call.code !== code || call.state !== 'incoming') return;
    call.state = 'connecting';
    this.tones.stop();
    this.clearTimer(call, 'ring');
    this.render();
    await this.devices.acquire(call);
    if (this.call !== call) {
      this.devices.release(call);
      return;
    }
    this.link.emit('accept', call.peerSid);
    this.render();
  }

  decline(code: string): void {
    const call = this.call;
    if (!call || call.code !== code || call.state !== 'incoming') return;
    this.link.emit('decline', call.peerSid);
    this.endCall(call, `${EMOJI.call} Call declined`);
  }

  hangup(code: string): void {
    const call = this.call;
    if (!call || call.code !== code) return;
    if (call.state === 'incoming') return this.decline(code);
    if (call.state === 'outgoing') {
      this.link.emit('cancel', null);
      this.endCall(call, `${EMOJI.call} Call cancelled`);
      return;
    }
    this.link.emit('hangup', call.peerSid);
    this.endCall(call, `${EMOJI.call} ${endedText(call.startedAt, this.clock.now())}`);
  }

  endCall(call: CallRecord, text: string): void {
    if (this.call !== call) return;
    this.call = null;
    this.log(`end ${call.id}: ${text}`);
    for (const name of [...call.timers.keys()]) this.clearTimer(call, name as CallTimer);
    this.view?.stopMeters();
    this.tones.stop();
    this.devices.release(call);
    this.link.close(call);
    this.bridge.publish(call.code);
    this.dock.refreshButton(call.code);
    this.dock.renderDock(call.code);
    this.view?.showEnded(call.code, call.peerName, text);
    if (text) this.note(call.code, text);
  }

  toggleMic(code: string): void {
    const call = this.call;
    if (call && call.code === code && call.state !== 'incoming') this.devices.toggleMic(call);
  }

  toggleCam(code: string): void {
    const call = this.call;
    if (call && call.code === code && call.state !== 'incoming') this.devices.toggleCam(call);
  }

  setDevice(code: string, kind: string, deviceId: string): void {
    if (kind !== 'audioinput' && kind !== 'audiooutput' && kind !== 'videoinput') return;
    this.storage?.setItem({ audioinput: 'jorvo_dm_input_device', audiooutput: 'jorvo_dm_output_device', videoinput: 'jorvo_dm_cam_device' }[kind], deviceId);
    const call = this.call;
    if (call?.code === code) void this.devices.setDevice(call, kind as DeviceKind, deviceId);
  }

  setEffect(name: string, on: boolean): void {
    this.effects.setEffect(name, on);
    this.view?.effectChanged(name, on);
    if (this.call) this.render();
  }

  setTestMode(mode: string): void {
    void this.devices.setTestMode(mode);
  }

  // ---- the other windows ----

  republish(): void {
    this.bridge.republish();
  }

  setRemoteState(code: string, snap: unknown): void {
    this.bridge.setRemoteState(code, snap);
  }

  command(code: string, cmd: unknown): void {
    this.bridge.command(code, cmd);
  }

  focusWindow(): void {
    this.opts.focusWindow?.();
  }

  refreshButton(code: string): void {
    this.dock.refreshButton(code);
  }

  mountCallPref(el: HTMLElement | null, onChange: (off: boolean) => void): void {
    this.dock.mountCallPref(el, onChange);
  }

  setCallPref(off: boolean, animate = false): void {
    this.dock.setCallPref(off, animate);
  }

  /** The page is going: the view lets go of it. */
  dispose(): void {
    this.socketListeners.dispose();
    this.view?.dispose();
  }
}
