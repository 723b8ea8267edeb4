// The video site's watch window, for videos whose uploader forbids embedding: a framed window on
// the site's own page. It is an outside page: the shell gives it no bridge, no bus and no way to
// the app's pages. One at a time per karaoke window.
import { isVideoId, videoWatchUrl } from '../music/music';
import { popoutLabel, watchWindowLabel, type ScreenSize } from '../popout/kinds';
import type { BridgeWindow, WindowOptions } from '../shell/bridge-types';
import { watchWindowSize } from './karaoke-rules';

export interface WatchDeps {
  hasShell(): boolean;
  now(): number;
  screen(): ScreenSize;
  create(label: string, options: WindowOptions): BridgeWindow | null;
  lookup(label: string): Promise<BridgeWindow | null>;
  all(): Promise<BridgeWindow[]>;
  log(message: string): void;
}

// Raising the window is a courtesy: a refused call leaves it as it is.
const quietly = (run: () => Promise<unknown>): void => {
  void run().catch(() => undefined);
};

export class WatchWindows {
  /** The label of the open watch window, or null. */
  label: string | null = null;

  constructor(private readonly deps: WatchDeps) {}

  /** `openWatchWindow`: with `reuse`, the remembered window comes forward when it is still there. */
  async open(code: string, videoId: string, title: string, reuse: boolean): Promise<void> {
    const { deps } = this;
    if (!deps.hasShell() || !isVideoId(videoId)) return;
    if (reuse && this.label) {
      const win = await deps.lookup(this.label).catch(() => null); // unknown: open a new one
      if (win) {
        quietly(() => win.unminimize());
        quietly(() => win.show());
        quietly(() => win.setFocus());
        return;
      }
    } else {
      this.close();
    }
    const label = watchWindowLabel(code, deps.now());
    const size = watchWindowSize(deps.screen());
    const win = deps.create(label, {
      url: videoWatchUrl(videoId),
      title: `YouTube — ${title || 'Karaoke'}`,
      width: size.width,
      height: size.height,
      minWidth: 480,
      minHeight: 320,
      center: true,
      focus: true,
      decorations: true,
      resizable: true,
    });
    if (!win) {
      deps.log('YouTube window failed to open');
      this.label = null;
      return;
    }
    this.label = label;
  }

  /** `closeWatchWindow`: closes and forgets the remembered window. */
  close(): void {
    const { label } = this;
    this.label = null;
    if (label) quietly(async () => (await this.deps.lookup(label))?.close());
  }

  /** `closeRoomWatchWindows`: every watch window of the room. */
  async closeRoom(code: string): Promise<void> {
    const prefix = `${popoutLabel('ytwatch', code)}-`;
    const all = await this.deps.all();
    await Promise.all(all.filter((win) => win.label.startsWith(prefix)).map((win) => win.close().catch(() => undefined /* already gone */)));
    if (this.label?.startsWith(prefix)) this.label = null;
  }
}
