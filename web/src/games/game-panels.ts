// Each room's open panel of one game in this window: placed as the whole game window or as an
// overlay over the room window, and closed the same way for every game.
import type { Disposer } from '../util/disposable';
import type { GameKind } from './bridge-rules';
import type { GamePanelBridge } from './game-bridge';
import { mountGamePanel } from './trivia-overlay';

export interface GamePanelsDeps {
  doc: Document;
  bridge: GamePanelBridge;
  toolbarButton(code: string): HTMLElement | null;
  /** The room window's frame, for the overlay's place. */
  roomRoot(code: string): HTMLElement | null;
  /** The game window's container; null outside a game window. */
  gameView(): HTMLElement | null;
  /** Drag regions, pin and resize for the game window's panel; the disposer undoes them. */
  gameChrome(panel: HTMLElement, header: HTMLElement, close: HTMLElement): Disposer;
  /** Pop-outs can be opened (the app shell is there). */
  hasWindows(): boolean;
  openGameWindow(code: string): void;
}

export interface MountablePanel {
  readonly els: { root: HTMLElement; header: HTMLElement; close: HTMLElement };
  wire(): Disposer;
}

export class GamePanels<P extends MountablePanel> {
  private readonly open = new Map<string, { panel: P; dispose: Disposer }>();

  /** `dropped` runs after a room's panel went, for what the game keeps beside it. */
  constructor(
    private readonly kind: GameKind,
    private readonly deps: GamePanelsDeps,
    private readonly dropped: (code: string) => void = () => {},
  ) {}

  get(code: string): P | undefined {
    return this.open.get(code)?.panel;
  }

  has(code: string): boolean {
    return this.open.has(code);
  }

  /** The game window's container when this is one, else null (the panel is an overlay). */
  view(): HTMLElement | null {
    return this.deps.bridge.isGameWindow ? this.deps.gameView() : null;
  }

  /** Wires the room's panel and places it. */
  mount(code: string, panel: P): void {
    const { deps } = this;
    const unwire = panel.wire();
    const unmount = mountGamePanel(deps.doc, panel.els.root, panel.els.header, {
      gameView: this.view(),
      roomRoot: deps.roomRoot(code),
      toolbarButton: deps.toolbarButton(code),
      overlayId: `room-${this.kind}-overlay-${code}`,
      chrome: () => deps.gameChrome(panel.els.root, panel.els.header, panel.els.close),
    });
    this.open.set(code, {
      panel,
      dispose: () => {
        unwire();
        unmount();
      },
    });
  }

  /** The game window where there are windows, else the room's overlay opened or closed. */
  toggle(code: string, open: (code: string) => void): void {
    const { deps } = this;
    if (deps.hasWindows() && !deps.bridge.isGameWindow) {
      deps.openGameWindow(code);
      return;
    }
    if (this.has(code)) this.close(code);
    else open(code);
  }

  /** A game window closes itself; a room window closes the room's game window and its overlay. */
  close(code: string): void {
    const { bridge } = this.deps;
    if (bridge.isGameWindow) {
      bridge.closeGamePopout();
      return;
    }
    bridge.closeGameWindow(this.kind, code);
    this.drop(code);
  }

  /** The room is gone from this window: its panel and its toolbar button's mark. */
  drop(code: string): void {
    this.open.get(code)?.dispose();
    this.open.delete(code);
    this.deps.toolbarButton(code)?.classList.remove('active');
    this.dropped(code);
  }

  dispose(): void {
    for (const code of [...this.open.keys()]) this.drop(code);
  }
}
