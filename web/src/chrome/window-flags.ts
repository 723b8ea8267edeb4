// The maximized and full-screen state of a pop-out, mirrored on the root element as
// "win-maximized" and "win-fullscreen" and told to whoever draws buttons for it.
import type { Bridge } from '../shell/bridge';
import type { Disposer } from '../util/disposable';

type WindowStateListener = (flags: { isMaximized: boolean; isFullscreen: boolean }) => void;

export class WindowFlags {
  isMaximized = false;
  isFullscreen = false;
  private readonly listeners = new Set<WindowStateListener>();

  constructor(private readonly bridge: Pick<Bridge, 'windowQuery' | 'handles'>, private readonly root: HTMLElement) {}

  /** `windowStateListeners`: called after every change of the two flags. */
  onChange(listener: WindowStateListener): Disposer {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private apply(): void {
    this.root.classList.toggle('win-maximized', this.isMaximized);
    this.root.classList.toggle('win-fullscreen', this.isFullscreen);
    const flags = { isMaximized: this.isMaximized, isFullscreen: this.isFullscreen };
    for (const listener of [...this.listeners]) {
      try {
        listener(flags);
      } catch (err) {
        console.warn('[chrome] window state listener failed', err);
      }
    }
  }

  /** Asks the shell for both flags; a failed answer leaves that flag as it was. */
  async read(): Promise<void> {
    const [maximized, fullscreen] = await Promise.all([
      this.bridge.windowQuery((win) => win.isMaximized(), this.isMaximized),
      this.bridge.windowQuery((win) => win.isFullscreen(), this.isFullscreen),
    ]);
    this.isMaximized = maximized === true;
    this.isFullscreen = fullscreen === true;
    this.apply();
  }

  /** Clears the maximized flag at once, before the shell's unmaximize finishes. */
  clearMaximized(): void {
    this.isMaximized = false;
    this.apply();
  }

  /** `setFullscreen`: the flag at once, then the shell, then a fresh read whatever the shell said. */
  async setFullscreen(on: boolean): Promise<void> {
    this.isFullscreen = on;
    this.apply();
    const win = this.bridge.handles.currentWindow;
    if (win) await Promise.resolve().then(() => win.setFullscreen(on)).catch((err) => console.warn('[chrome] setFullscreen failed', err));
    await this.read();
  }
}
