// The call window's settings panel: opened from the gear, it offers the microphones, speakers and
// cameras (filled again when devices come and go) and, for admins, the simulated devices.
import { deviceOptions } from '../voice/voice';
import type { EngineCore } from './call-record';
import { preferredDevice, type DeviceKind } from './call-rules';
import type { ViewParts } from './call-view-dom';

export interface PanelActions {
  setDevice(kind: string, id: string): void;
  setTestMode(mode: string): void;
  testMode(): string;
}

export class SettingsPanel {
  constructor(
    private readonly core: Pick<EngineCore, 'doc' | 'media' | 'storage'>,
    private readonly act: PanelActions,
    private readonly parts: () => ViewParts | null,
  ) {}

  /** The panel's own clicks stay inside it; a changed menu picks its device or testing mode. */
  wire(devices: HTMLElement): void {
    devices.addEventListener('click', (event) => event.stopPropagation());
    devices.addEventListener('change', (event) => {
      const select = event.target as HTMLSelectElement;
      if (select.dataset.mode === 'testdev') this.act.setTestMode(select.value);
      else if (select.dataset.kind) this.act.setDevice(select.dataset.kind, select.value);
    });
  }

  isOpen(): boolean {
    return this.parts()?.root.classList.contains('dm-call-devices-open') === true;
  }

  toggle(open?: boolean): void {
    const ui = this.parts();
    if (!ui) return;
    const next = open ?? !ui.root.classList.contains('dm-call-devices-open');
    ui.root.classList.toggle('dm-call-devices-open', next);
    ui.set.setAttribute('aria-expanded', String(next));
    if (next) void this.fill();
  }

  devicesChanged(): void {
    if (this.isOpen()) void this.fill();
  }

  private async fill(): Promise<void> {
    const ui = this.parts();
    if (!ui) return;
    let devices: MediaDeviceInfo[] = [];
    try {
      devices = (await this.core.media()?.enumerateDevices()) ?? [];
    } catch {
      // No device list: the menus offer the defaults only.
      devices = [];
    }
    const test = ui.devices.querySelector<HTMLSelectElement>('[data-mode="testdev"]');
    if (test) test.value = this.act.testMode();
    const named: Record<DeviceKind, string> = { audioinput: 'Microphone', audiooutput: 'Speaker', videoinput: 'Camera' };
    for (const select of ui.devices.querySelectorAll<HTMLSelectElement>('select[data-kind]')) {
      const kind = select.dataset.kind as DeviceKind;
      const usable = devices.filter((d) => d.deviceId && d.deviceId !== 'default' && d.deviceId !== 'communications');
      const options = deviceOptions(usable, kind, 'System default', named[kind]);
      select.replaceChildren(...options.map((o) => Object.assign(this.core.doc.createElement('option'), { value: o.value, textContent: o.label })));
      const stored = preferredDevice(this.core.storage, kind);
      select.value = options.some((o) => o.value === stored) ? stored : '';
    }
  }
}
