// The call window's view: every state's look, the header with quality and timer, the stage with
// the partner's video or avatar, the self-view, the controls, the keys, and closing the window when
// no call is left. The self-view's drag, the settings panel and the sound meters have their own modules.
import { listenDom, type Disposer } from '../util/disposable';
import { HearingMeters } from './call-hearing';
import { wireSelfView } from './call-pip';
import { isShaky, type CallRecord, type EngineCore } from './call-record';
import {
  ENDED_SHOWN_MS, ENGINE_VERSION, IDLE_CLOSE_MS, blurSubtitle, formatDuration, qualityTitle, shownQuality, withoutEmoji,
  type BlurStatus,
} from './call-rules';
import { SettingsPanel, type PanelActions } from './call-settings';
import { buildView, paintAvatar, type ViewParts } from './call-view-dom';
import { icon } from '../ui/icons';

const IDLE_CONTROLS_MS = 3_200;

export interface ViewActions extends PanelActions {
  accept(): void;
  decline(): void;
  hangup(): void;
  toggleMic(): void;
  toggleCam(): void;
  setEffect(name: string, on: boolean): void;
  micShown(call: CallRecord): boolean;
  camShown(call: CallRecord): boolean;
  blur(call: CallRecord | null): BlurStatus;
  applySink(el: HTMLMediaElement): void;
  pollStats(call: CallRecord): Promise<void>;
}

export class CallView {
  private ui: ViewParts | null = null;
  private endedTimer: ReturnType<typeof setTimeout> | null = null;
  private idleTimer: ReturnType<typeof setTimeout> | null = null;
  private controlsTimer: ReturnType<typeof setTimeout> | null = null;
  private ended = false;
  private pinned = false;
  private releaseKeys: Disposer = () => undefined;

  private readonly panel: SettingsPanel;
  private readonly hearing: HearingMeters;

  constructor(private readonly core: EngineCore, private readonly hostEl: HTMLElement, private readonly act: ViewActions) {
    this.panel = new SettingsPanel(core, act, () => this.ui);
    this.hearing = new HearingMeters(core, () => this.ui);
  }

  private get doc(): Document {
    return this.core.doc;
  }

  private ensure(): ViewParts {
    if (this.ui && this.ui.root.isConnected) return this.ui;
    const ui = buildView(this.doc, this.core.opts.isAdmin(), ENGINE_VERSION);
    this.hostEl.replaceChildren(ui.root);
    this.ui = ui;
    this.wire(ui);
    const sinkable = typeof (ui.remoteAudio as HTMLMediaElement & { setSinkId?: unknown }).setSinkId === 'function';
    ui.root.classList.toggle('dm-call-no-sink', !sinkable);
    this.renderFx();
    this.act.applySink(ui.remoteAudio);
    return ui;
  }

  private wire(ui: ViewParts): void {
    const click = (sel: string, fn: () => void): void => {
      ui.root.querySelector(sel)?.addEventListener('click', (event) => {
        event.stopPropagation();
        fn();
      });
    };
    click('.dm-call-accept', () => this.act.accept());
    click('.dm-call-decline', () => this.act.decline());
    click('.dm-call-mic', () => this.act.toggleMic());
    click('.dm-call-mini-mic', () => this.act.toggleMic());
    click('.dm-call-cam', () => this.act.toggleCam());
    click('.dm-call-hangup', () => this.act.hangup());
    click('.dm-call-mini-end', () => this.act.hangup());
    click('.dm-call-x', () => (this.core.call ? this.act.hangup() : this.close()));
    click('.dm-call-pin', () => this.setPinned(!this.pinned));
    click('.dm-call-min', () => this.core.opts.minimizeWindow?.());
    click('.dm-call-fs', () => this.core.opts.toggleFullscreen?.());
    click('.dm-call-hear-chip', () => this.resumePlayback());
    click('.dm-call-set', () => this.panel.toggle());
    click('.dm-call-devices-close', () => this.panel.toggle(false));
    this.panel.wire(ui.devices);
    ui.root.addEventListener('click', (event) => {
      const fx = (event.target as HTMLElement | null)?.closest<HTMLElement>('[data-fx]');
      if (!fx) return;
      event.stopPropagation();
      const name = fx.dataset.fx ?? '';
      this.act.setEffect(name, !(name === 'blur' ? this.core.fxState.blur : this.core.fxState.mirror));
    }, true);
    ui.remote.addEventListener('dblclick', () => this.core.opts.toggleFullscreen?.());
    ui.remote.addEventListener('loadeddata', () => this.rerender());
    ui.remote.addEventListener('resize', () => this.rerender());
    ui.root.addEventListener('pointerdown', () => this.resumePlayback(), true);
    const wake = (): void => this.wakeControls();
    ui.stage.addEventListener('pointermove', wake);
    ui.stage.addEventListener('pointerdown', wake);
    ui.root.addEventListener('focusin', wake);
    // The page outlives a view: its key listener goes with the view it was added for.
    this.releaseKeys();
    this.releaseKeys = listenDom(this.doc, 'keydown', (event) => this.key(event));
    wireSelfView(ui, this.core.storage);
  }

  private rerender(): void {
    if (this.core.call) this.render(this.core.call);
  }

  private key(event: KeyboardEvent): void {
    const call = this.core.call;
    if (!call || call.state === 'incoming' || event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target as HTMLElement | null;
    if (target && (target.tagName === 'SELECT' || target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable)) return;
    const k = event.key.toLowerCase();
    if (k === 'm') this.act.toggleMic();
    else if (k === 'v') this.act.toggleCam();
    else if (k === 'f' && call.state === 'active') this.core.opts.toggleFullscreen?.();
    else if (event.key === 'Escape' && this.panel.isOpen()) this.panel.toggle(false);
    else return;
    event.preventDefault();
    event.stopPropagation();
  }

  private wakeControls(): void {
    const ui = this.ui;
    if (!ui) return;
    ui.root.classList.remove('dm-call-idle');
    if (this.controlsTimer) clearTimeout(this.controlsTimer);
    this.controlsTimer = setTimeout(() => {
      const r = ui.root;
      if (r.dataset.state === 'active' && r.classList.contains('dm-call-show-remote') && !r.classList.contains('dm-call-devices-open') && !ui.controls.matches(':hover')) r.classList.add('dm-call-idle');
    }, IDLE_CONTROLS_MS);
  }

  private resumePlayback(): void {
    const ui = this.ui;
    const ctx = this.core.audioContext();
    // Each is refused until a gesture; this runs again on the next one.
    if (ctx?.state === 'suspended') void ctx.resume().catch(() => undefined);
    if (!ui) return;
    if (ui.remoteAudio.srcObject && ui.remoteAudio.paused) void ui.remoteAudio.play().catch(() => undefined);
    if (ui.remote.srcObject && ui.remote.paused) void ui.remote.play().catch(() => undefined);
  }

  devicesChanged(): void {
    this.panel.devicesChanged();
  }

  setPinned(on: boolean): void {
    this.pinned = on;
    this.core.opts.setPinned?.(on);
    const ui = this.ui;
    if (!ui) return;
    ui.root.classList.toggle('dm-call-pinned', on);
    const title = on ? 'Stop keeping on top' : 'Keep on top';
    ui.pin.title = title;
    ui.pin.setAttribute('aria-label', title);
    ui.pin.setAttribute('aria-pressed', String(on));
  }

  // ---- states ----

  private cancelTimers(): void {
    if (this.endedTimer) clearTimeout(this.endedTimer);
    if (this.idleTimer) clearTimeout(this.idleTimer);
    this.endedTimer = null;
    this.idleTimer = null;
    this.ended = false;
  }

  private paintPartner(ui: ViewParts, code: string, name: string, avatarUrl: string | null): void {
    const page = this.core.opts.getPartnerAvatar(code);
    const url = avatarUrl ? this.core.opts.resolveAvatarUrl(avatarUrl) : (page?.url ?? null);
    const color = page?.color ?? null;
    ui.name.textContent = name;
    ui.phName.textContent = name;
    ui.tagName.textContent = name;
    paintAvatar(this.doc, ui.avatar, url, name, color);
    paintAvatar(this.doc, ui.headAv, url, name, color);
    if (color) ui.root.style.setProperty('--dmc-tint', color);
  }

  renderIdle(code: string): void {
    const ui = this.ensure();
    ui.root.dataset.state = 'idle';
    this.paintPartner(ui, code, this.core.opts.getPartnerName(code) || 'Your contact', null);
    ui.status.textContent = 'Connecting…';
    ui.timer.textContent = 'Video call';
    if (this.idleTimer) clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => {
      if (!this.core.call && !this.ended) this.close();
    }, IDLE_CLOSE_MS);
  }

  showEnded(code: string, name: string, text: string): void {
    const ui = this.ui;
    if (!ui || !ui.root.isConnected) {
      this.close();
      return;
    }
    this.stopMeters();
    if (this.idleTimer) clearTimeout(this.idleTimer);
    this.idleTimer = null;
    for (const media of [ui.remote, ui.remoteAudio, ui.local]) media.srcObject = null;
    ui.root.dataset.state = 'ended';
    ui.root.classList.remove('dm-call-show-remote', 'dm-call-hearing', 'dm-call-hear-blocked', 'dm-call-no-audio', 'dm-call-self-speaking', 'dm-call-reconnecting',
      'dm-call-devices-open', 'dm-call-idle', 'dm-call-remote-muted', 'dm-call-self-cam', 'dm-call-show-local', 'dm-call-min-form');
    this.paintPartner(ui, code, name || this.core.opts.getPartnerName(code) || 'Your contact', null);
    ui.status.textContent = text ? withoutEmoji(text) : 'Call ended';
    ui.timer.textContent = 'Call ended';
    ui.qbars.dataset.level = '0';
    this.ended = true;
    if (this.endedTimer) clearTimeout(this.endedTimer);
    this.endedTimer = setTimeout(() => {
      if (!this.core.call) this.close();
    }, ENDED_SHOWN_MS);
  }

  /** The page is going: nothing of the view listens on it or waits any longer. */
  dispose(): void {
    this.releaseKeys();
    this.releaseKeys = () => undefined;
    for (const timer of [this.endedTimer, this.idleTimer, this.controlsTimer]) if (timer) clearTimeout(timer);
    this.endedTimer = this.idleTimer = this.controlsTimer = null;
  }

  private close(): void {
    this.cancelTimers();
    if (this.controlsTimer) clearTimeout(this.controlsTimer);
    this.core.opts.closeWindow?.();
  }

  render(call: CallRecord): void {
    const ui = this.ensure();
    this.cancelTimers();
    const root = ui.root;
    const shaky = isShaky(call);
    root.dataset.state = call.state;
    root.classList.toggle('dm-call-reconnecting', shaky);
    this.paintPartner(ui, call.code, call.peerName, call.peerAvatar);
    const active = call.state === 'active';
    const peerStatus = [!call.remoteCam ? 'Camera is off' : '', !call.remoteMic ? 'Muted' : ''].filter(Boolean).join(' · ');
    ui.status.textContent = shaky ? 'Reconnecting…' : ({ incoming: 'is calling you…', outgoing: 'Calling…', connecting: 'Connecting…', active: peerStatus } as const)[call.state];
    this.playRemote(ui, call);
    const vTrack = call.remoteVideo.getVideoTracks()[0];
    const showRemote = active && call.remoteCam && !!vTrack && (!vTrack.muted || shaky) && ui.remote.videoWidth > 0;
    root.classList.toggle('dm-call-show-remote', showRemote);
    root.classList.toggle('dm-call-remote-muted', active && !call.remoteMic);
    if (!active) root.classList.remove('dm-call-idle');
    this.renderSelf(ui, call);
    this.renderFx();
    const micOn = this.act.micShown(call);
    const camOn = this.act.camShown(call);
    root.classList.toggle('dm-call-self-muted', !micOn);
    this.setButton(ui.mic, micOn, call.micBusy, micOn ? 'Mute microphone (M)' : 'Unmute microphone (M)', 'mic', 'micOff');
    this.setButton(ui.miniMic, micOn, call.micBusy, micOn ? 'Mute microphone' : 'Unmute microphone', 'mic', 'micOff');
    this.setButton(ui.cam, camOn, call.camBusy, camOn ? 'Turn off camera (V)' : 'Turn on camera (V)', 'cam', 'camOff');
    this.renderTimer(call);
    this.renderQuality(call);
  }

  private playRemote(ui: ViewParts, call: CallRecord): void {
    if (call.remoteVideo.getVideoTracks().length && ui.remote.srcObject !== call.remoteVideo) ui.remote.srcObject = call.remoteVideo;
    // Refused before a gesture; resumePlayback() tries again.
    if (ui.remote.srcObject && ui.remote.paused) void ui.remote.play().catch(() => undefined);
    if (call.remoteAudio.getAudioTracks().length) {
      if (ui.remoteAudio.srcObject !== call.remoteAudio) ui.remoteAudio.srcObject = call.remoteAudio;
      if (ui.remoteAudio.paused) {
        ui.remoteAudio.play().catch((err: { name?: string }) => {
          if (err?.name === 'NotAllowedError' && !call.playNagged && this.core.call === call) {
            call.playNagged = true;
            this.core.note(call.code, `\u{1F508} Click the call window to hear ${call.peerName}`);
          }
        });
      }
    }
  }

  private renderSelf(ui: ViewParts, call: CallRecord): void {
    const root = ui.root;
    const incoming = call.state === 'incoming';
    root.classList.toggle('dm-call-show-local', !incoming);
    const camLive = call.camOn && Boolean(call.outTrack);
    root.classList.toggle('dm-call-self-cam', camLive);
    if (camLive && call.localStream) {
      const shown = call.outTrack ? new MediaStream([call.outTrack]) : null;
      if ((ui.local.srcObject as MediaStream | null)?.getVideoTracks()[0] !== call.outTrack) ui.local.srcObject = shown;
      if (ui.local.paused) void ui.local.play().catch(() => undefined); // muted preview; retried on render
    } else if (ui.local.srcObject) ui.local.srcObject = null;
    const self = this.core.opts.getSelfAvatar();
    paintAvatar(this.doc, ui.selfAvatar, self?.url ?? null, this.core.opts.getSelfName(), self?.color ?? null);
    let issue = '';
    if (!incoming && !call.camOn) {
      if (call.camWant) issue = call.camFirst && !call.camIssue ? '' : 'Reconnecting camera…';
      else issue = call.camIssue;
    }
    ui.localIssue.textContent = issue;
    root.classList.toggle('dm-call-cam-issue', issue !== '');
    const sim = call.testPattern && call.micSimulated ? 'SIM cam + mic' : call.testPattern ? 'SIM cam' : call.micSimulated ? 'SIM mic' : '';
    ui.localSim.textContent = sim;
    root.classList.toggle('dm-call-sim', sim !== '');
  }

  private setButton(btn: HTMLButtonElement, on: boolean, busy: boolean, title: string, onIcon: 'mic' | 'cam', offIcon: 'micOff' | 'camOff'): void {
    btn.title = title;
    btn.setAttribute('aria-label', title);
    btn.setAttribute('aria-pressed', String(!on));
    btn.classList.toggle('off', !on);
    btn.classList.toggle('busy', busy);
    const want = on ? onIcon : offIcon;
    const svg = btn.querySelector('svg');
    if (svg?.getAttribute('data-icon') !== want) svg?.replaceWith(icon(this.doc, want));
  }

  renderTimer(call: CallRecord): void {
    const ui = this.ui;
    if (!ui) return;
    let text: string;
    if (call.state === 'incoming') text = 'Incoming video call';
    else if (call.state === 'outgoing') text = 'Ringing…';
    else if (call.state === 'connecting') text = 'Connecting…';
    else if (isShaky(call)) text = 'Reconnecting…';
    else text = formatDuration(this.core.clock.now() - call.startedAt);
    ui.timer.textContent = text;
  }

  private renderQuality(call: CallRecord): void {
    const ui = this.ui;
    if (!ui) return;
    const level = shownQuality(call.state === 'active', isShaky(call), call.quality);
    ui.qbars.dataset.level = String(level);
    ui.qbars.title = qualityTitle(level, call.stats);
  }

  renderFx(): void {
    const ui = this.ui;
    if (!ui) return;
    const call = this.core.call;
    const status = this.act.blur(call);
    const root = ui.root;
    root.classList.toggle('dm-call-mirror-off', !this.core.fxState.mirror);
    root.classList.toggle('dm-call-admin', this.core.opts.isAdmin());
    root.classList.toggle('dm-call-fx-loading', status.on && status.loading);
    root.classList.toggle('dm-call-fx-blur', status.on && Boolean(call?.camOn) && (status.native || status.running) && !status.loading);
    for (const el of root.querySelectorAll<HTMLElement>('[data-fx]')) {
      const on = el.dataset.fx === 'blur' ? this.core.fxState.blur : this.core.fxState.mirror;
      el.classList.toggle('on', on);
      if (el.getAttribute('role') === 'switch') el.setAttribute('aria-checked', String(on));
    }
    ui.blurSub.textContent = blurSubtitle(status);
  }

  effectChanged(_name: string, on: boolean): void {
    this.renderFx();
    if (!on || !this.ui) return;
    const box = this.ui.localBox;
    box.classList.remove('dm-call-fx-pop');
    void box.offsetWidth;
    box.classList.add('dm-call-fx-pop');
  }

  // ---- meters ----

  meterTick(call: CallRecord, poll: boolean): void {
    const ui = this.ui;
    if (!ui) return;
    this.hearing.tick(ui, call);
    if (poll) {
      this.resumePlayback();
      void this.act.pollStats(call).then(() => this.core.call === call && this.renderQuality(call));
    }
  }

  stopMeters(): void {
    this.hearing.stop();
  }
}
