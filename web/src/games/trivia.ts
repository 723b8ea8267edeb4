// Trivia for the rooms of this window: the panel of each room (a floating overlay in the room
// window, or the whole game window), the game events it follows, and its chat announcements.
import type { Disposer } from '../util/disposable';
import type { GamePanelBridge } from './game-bridge';
import { mountGamePanel } from './trivia-overlay';
import { TriviaPanel, type TriviaPanelDeps } from './trivia-panel';
import { readTriviaState, TRIVIA_SENT_EVENTS, type TriviaState } from './trivia-rules';

export interface TriviaDeps extends Omit<TriviaPanelDeps, 'send' | 'close'> {
  bridge: GamePanelBridge;
  /** Pop-outs can be opened (the app shell is there). */
  hasWindows(): boolean;
  openGameWindow(code: string): void;
  /** The rights check for steering the game and managing batches. */
  canManage(code: string): boolean;
  toolbarButton(code: string): HTMLElement | null;
  /** The room window's frame, for the overlay's place. */
  roomRoot(code: string): HTMLElement | null;
  /** The game window's container; null outside a game window. */
  gameView(): HTMLElement | null;
  /** Drag regions, pin and resize for the game window's panel; the disposer undoes them. */
  gameChrome(panel: HTMLElement, header: HTMLElement, close: HTMLElement): Disposer;
}

interface OpenPanel {
  panel: TriviaPanel;
  dispose: Disposer;
}

const codeOf = (data: unknown): string | null => {
  const code = data && typeof data === 'object' ? (data as { channelCode?: unknown }).channelCode : undefined;
  return typeof code === 'string' && code !== '' ? code : null;
};

export class Trivia {
  /** `triviaPanels`. */
  private readonly panels = new Map<string, OpenPanel>();
  /** `triviaStates`. */
  readonly states = new Map<string, TriviaState>();
  /** `triviaActive`. */
  readonly active = new Map<string, boolean>();

  constructor(private readonly deps: TriviaDeps) {}

  /** Registers Trivia's events and requests with the bridge. */
  register(): void {
    const { bridge } = this.deps;
    bridge.declareRequests('trivia', TRIVIA_SENT_EVENTS);
    bridge.setRunningFlag('trivia', (code) => (this.active.get(code) ? { event: 'trivia-active', data: { channelCode: code, active: true } } : null));
    const on = (event: string, handler: (code: string, data: unknown) => void): void =>
      bridge.onGameEvent(event, (data) => {
        const code = codeOf(data);
        if (code) handler(code, data);
      });
    on('trivia-loading', (code) => this.panels.get(code)?.panel.loading());
    on('trivia-load-error', (code) => this.panels.get(code)?.panel.enableStart());
    on('trivia-state', (code, data) => {
      const state = readTriviaState(data);
      this.states.set(code, state);
      this.panels.get(code)?.panel.render(state);
    });
    on('trivia-active', (code, data) => {
      const active = (data as { active?: unknown }).active === true;
      this.active.set(code, active);
      this.deps.toolbarButton(code)?.classList.toggle('trivia-game-on', active);
      const open = this.panels.get(code);
      if (active && open && !open.panel.showsActive && this.deps.canManage(code)) this.send(code, 'trivia-get-state', { code });
    });
    on('room-trivia-batches-updated', (code) => this.panels.get(code)?.panel.batchesChanged());
  }

  private send(code: string, event: string, data: Record<string, unknown>): void {
    this.deps.bridge.emitGameEvent(code, event, data);
  }

  isOpen(code: string): boolean {
    return this.panels.has(code);
  }

  /** `toggleTrivia`: the game window where there are windows, else the overlay. */
  toggle(code: string): void {
    if (this.deps.hasWindows() && !this.deps.bridge.isGameWindow) {
      this.deps.openGameWindow(code);
      return;
    }
    if (this.panels.has(code)) this.close(code);
    else this.open(code);
  }

  /** `openTrivia`: once per room. */
  open(code: string): void {
    if (this.panels.has(code)) return;
    const { deps } = this;
    const panel = new TriviaPanel({ ...deps, send: (event, data) => this.send(code, event, data), close: () => this.close(code) }, code, deps.canManage(code));
    const unwire = panel.wire();
    const unmount = mountGamePanel(deps.doc, panel.els.root, panel.els.header, {
      gameView: deps.bridge.isGameWindow ? deps.gameView() : null,
      roomRoot: deps.roomRoot(code),
      toolbarButton: deps.toolbarButton(code),
      overlayId: `room-trivia-overlay-${code}`,
      chrome: () => deps.gameChrome(panel.els.root, panel.els.header, panel.els.close),
    });
    this.panels.set(code, {
      panel,
      dispose: () => {
        unwire();
        unmount();
      },
    });
    this.send(code, 'trivia-get-state', { code });
  }

  /** `closeTrivia`. */
  close(code: string): void {
    if (this.deps.bridge.isGameWindow) {
      this.deps.bridge.closeGamePopout();
      return;
    }
    this.deps.bridge.closeGameWindow('trivia', code);
    this.drop(code);
  }

  /** The room is gone from this window: its panel, countdown and flags. */
  drop(code: string): void {
    this.panels.get(code)?.dispose();
    this.panels.delete(code);
    this.deps.toolbarButton(code)?.classList.remove('active');
  }

  dispose(): void {
    for (const code of [...this.panels.keys()]) this.drop(code);
  }
}
