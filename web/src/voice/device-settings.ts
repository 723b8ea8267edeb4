// The page's one audio and video device settings panel, shown inside the room window that opened
// it: the device lists, the quality choices and a live meter of the room's microphone.
import { listenDom, type Disposer } from '../util/disposable';
import { partAround, partsOfEveryRoom, roomWindow } from '../rooms/setup';
import { INPUT_DEVICE_KEY } from './mic-pipeline';
import { OUTPUT_DEVICE_KEY, type RoomVoice } from './room-voice';

import { CAM_DEVICE_KEY } from './media-rules';

export { CAM_DEVICE_KEY };
const QUALITY_KEYS: Record<string, string> = { 'cam-res-select': 'jorvo_cam_res', 'screen-res-select': 'jorvo_screen_res', 'screen-fps-select': 'jorvo_screen_fps' };

type Kind = 'audioinput' | 'audiooutput' | 'videoinput';
const LISTS: Array<{ id: string; kind: Kind; key: string; fallback: string; unnamed: string }> = [
  { id: 'voice-input-device', kind: 'audioinput', key: INPUT_DEVICE_KEY, fallback: 'Default Microphone', unnamed: 'Microphone' },
  { id: 'voice-output-device', kind: 'audiooutput', key: OUTPUT_DEVICE_KEY, fallback: 'Default Speaker', unnamed: 'Speaker' },
  { id: 'voice-cam-device', kind: 'videoinput', key: CAM_DEVICE_KEY, fallback: 'Default Camera', unnamed: 'Camera' },
];

export interface DeviceOption {
  value: string;
  label: string;
}

/** The options of one select: the default first, then each device of its kind, named by its label or its position. */
export function deviceOptions(devices: Array<Pick<MediaDeviceInfo, 'deviceId' | 'kind' | 'label'>>, kind: Kind, fallback: string, unnamed: string): DeviceOption[] {
  const own = devices.filter((d) => d.kind === kind);
  return [{ value: '', label: fallback }, ...own.map((d, i) => ({ value: d.deviceId, label: d.label || `${unnamed} ${i + 1}` }))];
}

/**
 * Which captures make the labels readable: the microphone when an audio device has no label,
 * the camera only when a camera exists and has none, each asked on its own so that a machine
 * without a camera still lists its microphones and speakers.
 */
export function labelCaptures(devices: Array<Pick<MediaDeviceInfo, 'kind' | 'label'>>): Array<'audio' | 'video'> {
  const needs: Array<'audio' | 'video'> = [];
  if (devices.some((d) => (d.kind === 'audioinput' || d.kind === 'audiooutput') && !d.label)) needs.push('audio');
  if (devices.some((d) => d.kind === 'videoinput' && !d.label)) needs.push('video');
  return needs;
}

export interface SettingsDeps {
  doc: Document;
  local: Storage | null;
  media(): MediaDevices | null;
  voice(code: string): RoomVoice | null;
}

export class DeviceSettings {
  room: string | null = null;
  private home: { parent: Node; next: Node | null } | null = null;
  private frame: number | null = null;
  private unwire: Disposer | null = null;

  constructor(private readonly deps: SettingsDeps) {}

  private get panel(): HTMLElement | null {
    return this.deps.doc.getElementById('voice-settings-panel');
  }

  toggle(code: string, button: HTMLElement | null): void {
    if (this.room !== null) {
      const same = this.room === code;
      this.close();
      if (same) return;
    }
    this.open(code, button);
  }

  private open(code: string, button: HTMLElement | null): void {
    const { doc } = this.deps;
    const panel = this.panel;
    const root = roomWindow(doc, code).root();
    const queue = root?.querySelector<HTMLElement>('.mic-and-queue');
    if (!panel || !queue?.parentNode) return;
    this.home = { parent: panel.parentNode ?? doc.body, next: panel.nextSibling };
    queue.parentNode.insertBefore(panel, queue);
    queue.style.display = 'none';
    panel.style.display = '';
    button?.classList.add('active');
    this.room = code;
    void this.fillDeviceLists();
    this.fillQuality();
    this.startMeter();
    this.unwire = this.wire();
  }

  /** `closeVoiceSettings`; answers whether it was open. */
  close(): boolean {
    const panel = this.panel;
    if (this.room === null || !panel) return false;
    const { doc } = this.deps;
    panel.style.display = 'none';
    const queue = roomWindow(doc, this.room).root()?.querySelector<HTMLElement>('.mic-and-queue');
    if (queue) queue.style.display = '';
    if (this.home) this.home.parent.insertBefore(panel, this.home.next);
    this.home = null;
    for (const button of partsOfEveryRoom(doc, 'voiceSettings')) button.classList.remove('active');
    this.room = null;
    this.stopMeter();
    this.unwire?.();
    this.unwire = null;
    return true;
  }

  closeIfRoom(code: string): void {
    if (this.room === code) this.close();
  }

  private wire(): Disposer {
    const { doc, local } = this.deps;
    const off: Disposer[] = [];
    const close = doc.getElementById('voice-settings-close');
    if (close) off.push(listenDom(close, 'click', () => this.close()));
    // Devices plugged in or out refill the lists while the panel is open, and only then.
    const media = this.deps.media();
    if (media?.addEventListener) {
      const refill = (): void => void this.fillDeviceLists();
      media.addEventListener('devicechange', refill);
      off.push(() => media.removeEventListener('devicechange', refill));
    }
    off.push(listenDom(doc, 'click', (event) => {
      const target = event.target as HTMLElement | null;
      if (!target || this.panel?.contains(target) || partAround(target, 'voiceSettings')) return;
      this.close();
    }));
    for (const list of LISTS) {
      const select = doc.getElementById(list.id) as HTMLSelectElement | null;
      if (!select) continue;
      off.push(listenDom(select, 'change', () => {
        local?.setItem(list.key, select.value);
        const voice = this.room ? this.deps.voice(this.room) : null;
        if (!voice) return;
        if (list.kind === 'audioinput') voice.mic.switchInput(select.value).catch((err) => console.warn('[RoomVoice] Input device switch failed:', err));
        if (list.kind === 'audiooutput') void this.switchOutput(select.value);
        if (list.kind === 'videoinput') void voice.media.switchCamDevice(select.value);
      }));
    }
    for (const [id, key] of Object.entries(QUALITY_KEYS)) {
      const select = doc.getElementById(id) as HTMLSelectElement | null;
      if (!select) continue;
      off.push(listenDom(select, 'change', () => {
        local?.setItem(key, id === 'screen-res-select' ? select.options[select.selectedIndex]?.text ?? select.value : select.value);
        const media = this.room ? this.deps.voice(this.room)?.media : null;
        const value = Number.parseInt(select.value, 10);
        if (!media || !Number.isFinite(value)) return;
        if (id === 'cam-res-select') media.setCamResolution(value);
        else if (id === 'screen-res-select') media.setScreenResolution(value);
        else media.setScreenFrameRate(value);
      }));
    }
    return () => off.forEach((fn) => fn());
  }

  /** `switchOutputDevice`: the context and every media element of the page. */
  private async switchOutput(deviceId: string): Promise<void> {
    this.deps.local?.setItem(OUTPUT_DEVICE_KEY, deviceId);
    // The level meters' context follows the speaker where the engine can move one (Chromium 110
    // on); an older engine keeps it on the default device, which only measures.
    const voice = this.room ? this.deps.voice(this.room) : null;
    const ctx = voice ? voice.audio.ensure() : null;
    const sinkable = ctx as unknown as { setSinkId?: (id: string) => Promise<void> } | null;
    if (sinkable?.setSinkId) await sinkable.setSinkId(deviceId).catch((err) => console.warn('[RoomVoice] AudioContext.setSinkId failed:', err));
    for (const el of this.deps.doc.querySelectorAll<HTMLMediaElement>('audio, video')) {
      const sink = el as unknown as { setSinkId?: (id: string) => Promise<void> };
      await sink.setSinkId?.(deviceId).catch((err) => console.warn('[RoomVoice] element setSinkId failed:', err));
    }
  }

  private fillQuality(): void {
    const { doc, local } = this.deps;
    for (const [id, key] of Object.entries(QUALITY_KEYS)) {
      const select = doc.getElementById(id) as HTMLSelectElement | null;
      const stored = local?.getItem(key);
      if (!select || !stored) continue;
      const match = [...select.options].find((o) => o.value === stored || o.text === stored);
      if (match) select.value = match.value;
    }
  }

  /** `fillDeviceLists`. */
  async fillDeviceLists(): Promise<void> {
    const { doc, local } = this.deps;
    const media = this.deps.media();
    if (!media?.enumerateDevices || !doc.getElementById('voice-input-device') || !doc.getElementById('voice-output-device')) return;
    let devices: MediaDeviceInfo[];
    try {
      devices = await media.enumerateDevices();
      const captures = labelCaptures(devices);
      if (captures.length) {
        for (const kind of captures) {
          try {
            const stream = await media.getUserMedia(kind === 'audio' ? { audio: true } : { video: true });
            for (const track of stream.getTracks()) track.stop();
          } catch {
            // No such device, or refused: the list goes on without its labels.
          }
        }
        devices = await media.enumerateDevices();
      }
    } catch (err) {
      console.warn('[RoomVoice] Could not enumerate audio devices:', err);
      return;
    }
    for (const list of LISTS) {
      const select = doc.getElementById(list.id) as HTMLSelectElement | null;
      if (!select) continue;
      const previous = select.value;
      const stored = local?.getItem(list.key) ?? '';
      const options = deviceOptions(devices, list.kind, list.fallback, list.unnamed);
      select.replaceChildren(...options.map((o) => {
        const option = doc.createElement('option');
        option.value = o.value;
        option.textContent = o.label;
        return option;
      }));
      const chosen = options.find((o) => o.value && (o.value === stored || o.value === previous));
      select.value = chosen ? chosen.value : '';
    }
  }

  private startMeter(): void {
    const { doc } = this.deps;
    const view = doc.defaultView;
    if (!view?.requestAnimationFrame) return;
    const step = (): void => {
      const voice = this.room ? this.deps.voice(this.room) : null;
      const level = voice?.getMicLevel() ?? 0;
      const fill = doc.getElementById('settings-mic-meter-fill');
      if (fill) fill.style.width = `${level}%`;
      doc.querySelectorAll<HTMLElement>('#settings-audio-bars span').forEach((bar, o) => {
        const l = Math.min(100, Math.max(0, level + 25 * (Math.random() - 0.5) - 40 * 0.015 * o));
        bar.style.height = `${l}%`;
        bar.classList.toggle('active', l > 15);
        bar.classList.toggle('speaking', l > 40);
      });
      this.frame = view.requestAnimationFrame(step);
    };
    this.frame = view.requestAnimationFrame(step);
  }

  private stopMeter(): void {
    const { doc } = this.deps;
    if (this.frame !== null) doc.defaultView?.cancelAnimationFrame(this.frame);
    this.frame = null;
    const fill = doc.getElementById('settings-mic-meter-fill');
    if (fill) fill.style.width = '0%';
    doc.querySelectorAll<HTMLElement>('#settings-audio-bars span').forEach((bar) => {
      bar.style.height = '2px';
      bar.classList.remove('active', 'speaking');
    });
  }
}
