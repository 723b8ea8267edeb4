// Downloading and installing an update from the gate or the update-available modal.
import type { Bridge } from '../shell/bridge';
import { progressDisplay, updateFailureStatus } from './update-texts';

const PROGRESS_EVENT = 'update-download-progress';

export interface DownloadControls {
  button: HTMLButtonElement | null;
  status: HTMLElement | null;
  otherButton: HTMLButtonElement | null;
}

interface DownloadDeps {
  bridge: Pick<Bridge, 'hasShell' | 'hasBus' | 'invoke' | 'listen'>;
  serverUrl(): string;
  openExternal(url: string): void;
  /** The quit clean-up; it resolves within 2 s. */
  quitCleanup(): Promise<void>;
  /** Called when the install failed after the clean-up ran. */
  afterFailure(): void;
}

function progressBar(doc: Document): HTMLElement {
  const bar = doc.createElement('div');
  bar.id = 'update-gate-progress';
  bar.className = 'update-gate-progress indeterminate';
  const fill = doc.createElement('div');
  fill.className = 'update-gate-progress-fill';
  bar.append(fill);
  return bar;
}

export async function startUpdateDownload(deps: DownloadDeps, url: string | null | undefined, controls: DownloadControls): Promise<void> {
  const { bridge } = deps;
  if (!url) {
    deps.openExternal(`${deps.serverUrl()}/app`);
    return;
  }
  if (!bridge.hasShell()) {
    deps.openExternal(url);
    return;
  }
  const { button, status, otherButton } = controls;
  const label = button?.textContent ?? '';
  if (button) {
    button.disabled = true;
    button.textContent = 'Downloading…';
  }
  if (otherButton) otherButton.disabled = true;
  if (status) {
    status.hidden = false;
    status.style.display = 'block';
    status.classList.remove('error');
    status.textContent = 'Downloading the update…';
  }
  let bar: HTMLElement | null = null;
  let stopListening = (): void => {};
  if (status && bridge.hasBus()) {
    bar = progressBar(status.ownerDocument);
    status.after(bar);
    const fill = bar.firstElementChild as HTMLElement;
    const shown = bar;
    stopListening = bridge.listen(PROGRESS_EVENT, (payload) => {
      const display = progressDisplay(payload);
      shown.classList.toggle('indeterminate', display.indeterminate);
      if (display.width !== null) fill.style.width = display.width;
      status.textContent = display.status;
    });
  }
  await deps.quitCleanup();
  try {
    await bridge.invoke('download_and_install_update', { url });
  } catch (err) {
    stopListening();
    bar?.remove();
    if (button) {
      button.disabled = false;
      button.textContent = label;
    }
    if (otherButton) otherButton.disabled = false;
    if (status) {
      status.hidden = false;
      status.style.display = 'block';
      status.classList.add('error');
      status.textContent = updateFailureStatus(err);
    }
    deps.afterFailure();
  }
}
