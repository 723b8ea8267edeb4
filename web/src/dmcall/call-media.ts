// The call window's own microphone, camera and speaker: opening them with the stored preferences,
// following the mute and camera buttons, re-opening a lost or stalled device, switching devices,
// the simulated devices of the testing mode, and which video track goes out (raw or blurred).
import type { CallRecord, EngineCore } from './call-record';
import {
  CAMERA_BUSY_RETRY_MS, CAMERA_CHECK_MS, CAMERA_RECOVERY_FIRST_MS, CAMERA_STALL_MS, EMOJI, MIC_REOPEN_MS,
  cameraErrorText, cameraResolution, cameraRetryDelay, deviceErrorClass, preferredDevice, testModeOf,
  type DeviceKind, type TestMode,
} from './call-rules';
import { isSimulated, testMic, testPattern } from './test-devices';

export const TEST_MODE_KEY = 'jorvo_dm_call_testdev';
const errName = (err: unknown): string => String((err as { name?: unknown } | null)?.name ?? 'Error');

export interface MediaHooks {
  /** The partner learns the microphone and camera state. */
  sendMedia(call: CallRecord): void;
  applyBitrate(call: CallRecord): void;
  /** The track to send for a camera track: itself, or the blur's output. */
  outgoingFor(call: CallRecord, track: MediaStreamTrack): MediaStreamTrack;
}

export class CallMedia {
  constructor(private readonly core: EngineCore, private readonly hooks: MediaHooks) {}

  private current(call: CallRecord): boolean {
    return this.core.call === call;
  }

  testMode(): TestMode {
    return testModeOf(this.core.storage?.getItem(TEST_MODE_KEY), this.core.opts.isAdmin());
  }

  private note(call: CallRecord, emoji: string, text: string): void {
    this.core.note(call.code, `${emoji} ${text}`);
  }

  async acquire(call: CallRecord): Promise<void> {
    call.micWant = true;
    call.camWant = true;
    await this.openMic(call, true);
    if (this.current(call)) await this.syncCam(call, true);
  }

  release(call: CallRecord): void {
    call.audioTrack?.stop();
    call.audioTrack = null;
    this.dropCamera(call);
  }

  // ---- microphone ----

  /** The preferred device exactly, else (unless refused) the default one. */
  private async capture(kind: 'audio' | 'video', base: MediaTrackConstraints, deviceId: string): Promise<MediaStreamTrack> {
    const media = this.core.media();
    if (!media?.getUserMedia) throw Object.assign(new Error('No media devices'), { name: 'NotFoundError' });
    const ask = (c: MediaTrackConstraints): Promise<MediaStream> => media.getUserMedia(kind === 'audio' ? { audio: c, video: false } : { video: c, audio: false });
    let stream: MediaStream;
    if (deviceId) {
      try {
        stream = await ask({ ...base, deviceId: { exact: deviceId } });
      } catch (err) {
        if (deviceErrorClass(errName(err)) === 'denied') throw err;
        stream = await ask(base);
      }
    } else stream = await ask(base);
    const track = (kind === 'audio' ? stream.getAudioTracks() : stream.getVideoTracks())[0];
    if (!track) throw Object.assign(new Error(`No ${kind} track`), { name: 'NotFoundError' });
    return track;
  }

  private getMic(deviceId: string): Promise<MediaStreamTrack> {
    return this.capture('audio', { echoCancellation: true, noiseSuppression: true, autoGainControl: true }, deviceId);
  }

  private async openMic(call: CallRecord, first: boolean): Promise<void> {
    if (call.micBusy || call.audioTrack) return;
    call.micBusy = true;
    this.core.render();
    const mode = this.testMode();
    let track: MediaStreamTrack | null = null;
    try {
      track = mode === 'always' ? testMic(this.core.audioContext()) : await this.getMic(preferredDevice(this.core.storage, 'audioinput'));
    } catch (err) {
      const kind = deviceErrorClass(errName(err));
      if (mode === 'fallback' && kind === 'busy') {
        try {
          track = testMic(this.core.audioContext());
          this.core.log(`mic busy (${errName(err)}) → simulated mic`);
          this.note(call, EMOJI.mic, 'Microphone busy — using a simulated mic (testing mode)');
        } catch {
          // The note below tells the user.
          track = null;
        }
      }
      if (!track) this.note(call, EMOJI.mic, `${kind === 'denied' ? 'Microphone permission was denied' : 'Microphone unavailable'}${first ? ' — you are muted' : ''}`);
    }
    call.micBusy = false;
    if (!this.current(call)) {
      track?.stop();
      return;
    }
    if (!track) {
      call.micWant = false;
      call.micOn = false;
      this.core.render();
      return;
    }
    this.useMicTrack(call, track);
  }

  private useMicTrack(call: CallRecord, track: MediaStreamTrack): void {
    const old = call.audioTrack;
    call.audioTrack = track;
    call.micSimulated = isSimulated(track);
    call.localStream ??= new MediaStream();
    call.localStream.addTrack(track);
    call.micOn = call.micWant;
    track.enabled = call.micOn;
    track.addEventListener('ended', () => this.micLost(call, track));
    if (call.aTx) call.aTx.sender.replaceTrack(track).catch((err) => this.core.log(`mic replaceTrack failed: ${(err as Error)?.message ?? err}`));
    if (old && old !== track) {
      call.localStream.removeTrack(old);
      old.stop();
    }
    this.hooks.sendMedia(call);
    this.core.render();
    this.core.setTimer(call, 'camCheck', CAMERA_CHECK_MS, () => this.checkCam(call));
  }

  private micLost(call: CallRecord, track: MediaStreamTrack): void {
    this.core.log('mic track ENDED by the device/system → re-opening');
    if (call.audioTrack === track) {
      call.localStream?.removeTrack(track);
      call.audioTrack = null;
    }
    this.core.setTimer(call, 'micReopen', MIC_REOPEN_MS, () => {
      if (this.current(call) && !call.audioTrack && !call.micBusy) void this.openMic(call, false);
    });
  }

  /** What the microphone button shows. */
  micShown(call: CallRecord): boolean {
    if (call.micBusy) return call.micWant;
    return Boolean(call.audioTrack?.enabled) && call.micOn;
  }

  toggleMic(call: CallRecord): void {
    call.micWant = !this.micShown(call);
    const track = call.audioTrack;
    if (!track) {
      if (call.micWant && !call.micBusy) void this.openMic(call, false);
      this.core.render();
      return;
    }
    call.micOn = call.micWant;
    track.enabled = call.micOn;
    this.core.log(`mic ${call.micOn ? 'unmuted' : 'muted'} by user (camera: ${call.camOn ? 'on' : 'off'}, track ${track.readyState})`);
    this.hooks.sendMedia(call);
    this.core.render();
    this.core.setTimer(call, 'camCheck', CAMERA_CHECK_MS, () => this.checkCam(call));
  }

  // ---- camera ----

  private getCamera(deviceId: string): Promise<MediaStreamTrack> {
    const hd = cameraResolution(this.core.storage?.getItem('jorvo_cam_res') ?? null) === 720;
    return this.capture('video', { width: { ideal: hd ? 1280 : 640 }, height: { ideal: hd ? 720 : 480 }, frameRate: { ideal: 30 } }, deviceId);
  }

  private simulatedCamera(): MediaStreamTrack {
    const { opts, doc } = this.core;
    const name = opts.getSelfName() || `user ${opts.getSelfId()}`;
    return testPattern(doc, name, opts.getSelfAvatar()?.color ?? null);
  }

  /** Brings the camera in line with what is wanted. */
  async syncCam(call: CallRecord, first: boolean): Promise<void> {
    if (call.camBusy) return;
    call.camBusy = true;
    let firstTry = first;
    while (this.current(call) && call.camWant !== call.camOn) {
      if (!call.camWant) {
        this.camOff(call);
        break;
      }
      this.core.render();
      const ok = await this.camOn(call, firstTry, false);
      firstTry = false;
      if (!ok) {
        call.camWant = false;
        break;
      }
    }
    call.camFirst = false;
    call.camBusy = false;
    if (this.current(call)) this.core.render();
  }

  private async camOn(call: CallRecord, first: boolean, auto: boolean): Promise<boolean> {
    const mode = this.testMode();
    let track: MediaStreamTrack | null = null;
    try {
      track = mode === 'always' ? this.simulatedCamera() : await this.getCamera(preferredDevice(this.core.storage, 'videoinput'));
    } catch (err) {
      const name = errName(err);
      const text = cameraErrorText(name);
      const kind = deviceErrorClass(name);
      call.camIssue = text;
      this.core.log(`camera open failed: ${name}${auto ? ' (auto-retry)' : ''}`);
      if (mode === 'fallback' && kind === 'busy') {
        this.core.log('camera busy → simulated camera');
        if (!auto) this.note(call, EMOJI.camera, `${text} — using a simulated camera (testing mode)`);
        track = this.trySimulated();
      } else if (auto) {
        return false;
      } else if (kind === 'busy' && this.core.opts.isAdmin() && this.core.opts.confirm) {
        const yes = await this.core.opts.confirm(`${text}. Send a simulated camera instead? (for testing — to always do this, pick “Testing on one PC” in the call’s ⚙ settings)`).catch(() => false); // a closed dialog is a no
        if (yes) track = this.trySimulated();
      }
      if (!track) {
        this.note(call, EMOJI.camera, first ? `${text} — joining with camera off` : text);
        return false;
      }
    }
    if (!this.current(call)) {
      track.stop();
      return false;
    }
    this.useCamTrack(call, track);
    return true;
  }

  private trySimulated(): MediaStreamTrack | null {
    try {
      return this.simulatedCamera();
    } catch {
      // The caller's note tells the user the camera is off.
      return null;
    }
  }

  private useCamTrack(call: CallRecord, track: MediaStreamTrack): void {
    const oldTrack = call.videoTrack;
    const oldFx = call.fx;
    call.fx = null;
    call.videoTrack = track;
    call.camOn = true;
    call.camIssue = '';
    call.testPattern = isSimulated(track);
    this.core.log(`camera on: ${track.label || 'track'}${call.testPattern ? ' (test pattern)' : ''}`);
    track.addEventListener('ended', () => {
      this.core.log('camera track ENDED by the device/system');
      if (call.videoTrack === track) this.camLost(call);
    });
    track.addEventListener('mute', () => {
      this.core.log('camera track muted (no frames)');
      this.core.setTimer(call, 'camStall', CAMERA_STALL_MS, () => {
        if (track.muted && call.videoTrack === track && call.camWant) this.camLost(call);
      });
    });
    track.addEventListener('unmute', () => this.core.clearTimer(call, 'camStall'));
    this.setOut(call, this.hooks.outgoingFor(call, track));
    this.hooks.applyBitrate(call);
    oldFx?.stop();
    if (oldTrack && oldTrack !== track) oldTrack.stop();
    this.hooks.sendMedia(call);
    this.core.render();
  }

  /** Switches the track that goes out. */
  setOut(call: CallRecord, track: MediaStreamTrack | null): void {
    if (call.outTrack === track) return;
    call.localStream ??= new MediaStream();
    if (call.outTrack) call.localStream.removeTrack(call.outTrack);
    if (track) call.localStream.addTrack(track);
    call.outTrack = track;
    if (call.vTx) call.vTx.sender.replaceTrack(track).catch((err) => this.core.log(`camera replaceTrack failed: ${(err as Error)?.message ?? err}`));
  }

  private dropCamera(call: CallRecord): void {
    call.fx?.stop();
    call.fx = null;
    call.fxMode = null;
    call.videoTrack?.stop();
    call.videoTrack = null;
    this.setOut(call, null);
    call.camOn = false;
    call.testPattern = false;
  }

  private camOff(call: CallRecord): void {
    this.core.log(`camera off (camWant=${call.camWant})`);
    this.dropCamera(call);
    this.hooks.sendMedia(call);
    this.core.render();
  }

  private camLost(call: CallRecord): void {
    this.core.log(`camera lost → ${call.camWant ? 're-opening' : 'off'}`);
    call.camIssue = 'Camera was stopped by the system';
    if (call.testPattern) call.camWant = false;
    this.dropCamera(call);
    this.core.clearTimer(call, 'camStall');
    this.hooks.sendMedia(call);
    this.core.render();
    if (call.camWant) this.core.setTimer(call, 'camRetry', CAMERA_RECOVERY_FIRST_MS, () => void this.recoverCam(call));
  }

  private async recoverCam(call: CallRecord): Promise<void> {
    if (!this.current(call) || !call.camWant || call.camOn) return;
    if (call.camBusy) {
      this.core.setTimer(call, 'camRetry', CAMERA_BUSY_RETRY_MS, () => void this.recoverCam(call));
      return;
    }
    call.camBusy = true;
    this.core.render();
    const ok = await this.camOn(call, false, true);
    call.camBusy = false;
    if (!this.current(call)) return;
    if (ok) call.camRetries = 0;
    else if (call.camWant) {
      const wait = cameraRetryDelay(call.camRetries + 1);
      if (wait !== null) {
        call.camRetries += 1;
        this.core.setTimer(call, 'camRetry', wait, () => void this.recoverCam(call));
      } else {
        call.camWant = false;
        call.camRetries = 0;
        this.core.log(`camera gave up after retries: ${call.camIssue || '?'}`);
        this.note(call, EMOJI.camera, `Your camera stopped${call.camIssue ? ` (${call.camIssue})` : ''} — turn it back on to retry`);
      }
    }
    if (!call.timers.has('camRetry') && call.camWant !== call.camOn) await this.syncCam(call, false);
    this.core.render();
  }

  private checkCam(call: CallRecord): void {
    if (!this.current(call) || !call.camWant || call.camBusy || call.testPattern || call.timers.has('camRetry')) return;
    if (call.videoTrack?.readyState === 'ended') this.camLost(call);
    else if (!call.videoTrack && !call.camOn) this.core.setTimer(call, 'camRetry', CAMERA_RECOVERY_FIRST_MS, () => void this.recoverCam(call));
  }

  camShown(call: CallRecord): boolean {
    return call.camBusy ? call.camWant : call.camOn;
  }

  toggleCam(call: CallRecord): void {
    call.camWant = !this.camShown(call);
    this.core.log(`camera turned ${call.camWant ? 'on' : 'off'} by user`);
    call.camIssue = '';
    this.core.clearTimer(call, 'camRetry');
    call.camRetries = 0;
    void this.syncCam(call, false);
    this.core.render();
  }

  // ---- devices ----

  async setDevice(call: CallRecord | null, kind: DeviceKind, deviceId: string): Promise<void> {
    if (!call || !this.current(call)) return;
    if (kind === 'audiooutput') {
      await this.applySink(true);
      return;
    }
    if (this.testMode() === 'always') return;
    const mic = kind === 'audioinput';
    if (mic ? !call.audioTrack || call.micBusy : !call.camOn || call.testPattern || call.camBusy) return;
    const busy = mic ? 'micBusy' : 'camBusy';
    call[busy] = true;
    this.core.render();
    let track: MediaStreamTrack | null = null;
    try {
      track = await (mic ? this.getMic(deviceId) : this.getCamera(deviceId));
    } catch {
      this.note(call, mic ? EMOJI.mic : EMOJI.camera, mic ? 'Could not switch microphone' : 'Could not switch camera');
    }
    call[busy] = false;
    if (!this.current(call)) {
      track?.stop();
      return;
    }
    if (mic) {
      if (track) this.useMicTrack(call, track);
      else this.core.render();
      return;
    }
    if (track && call.camWant) this.useCamTrack(call, track);
    else track?.stop();
    await this.syncCam(call, false);
    this.core.render();
  }

  /** Routes the partner's sound to the stored speaker. */
  async applySink(chosen: boolean, el: HTMLMediaElement | null = this.core.doc.querySelector<HTMLMediaElement>('.dm-call-remote-audio')): Promise<void> {
    const sink = el as (HTMLMediaElement & { setSinkId?: (id: string) => Promise<void> }) | null;
    if (!sink?.setSinkId) return;
    const id = preferredDevice(this.core.storage, 'audiooutput');
    try {
      await sink.setSinkId(id);
      if (sink.paused && sink.srcObject) await sink.play().catch(() => undefined); // the next gesture plays it
    } catch {
      const call = this.core.call;
      if (chosen && call) this.note(call, EMOJI.speaker, 'Could not switch to that speaker');
    }
  }

  /** The testing list: swaps devices of the running call to simulated or real ones. */
  async setTestMode(mode: string): Promise<void> {
    if (!this.core.opts.isAdmin()) return;
    const next: TestMode = mode === 'fallback' || mode === 'always' ? mode : '';
    this.core.storage?.setItem(TEST_MODE_KEY, next);
    this.core.log(`testing device mode: ${next || 'real devices'}`);
    const call = this.core.call;
    if (!call || call.state === 'incoming') return;
    const wantSim = next === 'always';
    if (call.audioTrack && call.micSimulated !== wantSim && !call.micBusy) {
      try {
        const track = wantSim ? testMic(this.core.audioContext()) : await this.getMic(preferredDevice(this.core.storage, 'audioinput'));
        if (this.current(call)) this.useMicTrack(call, track);
        else track.stop();
      } catch {
        this.note(call, EMOJI.mic, 'The real microphone is busy — keeping the simulated one');
      }
    }
    if (call.camOn && call.testPattern !== wantSim && !call.camBusy) {
      try {
        const track = wantSim ? this.simulatedCamera() : await this.getCamera(preferredDevice(this.core.storage, 'videoinput'));
        if (this.current(call)) this.useCamTrack(call, track);
        else track.stop();
      } catch (err) {
        this.note(call, EMOJI.camera, `${cameraErrorText(errName(err))} — keeping the simulated camera`);
      }
    }
    await this.syncCam(call, false);
    this.core.render();
  }
}
