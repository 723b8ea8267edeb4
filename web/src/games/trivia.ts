// Trivia for the rooms of this window: the panel of each room (a floating overlay in the room
// window, or the whole game window), the game events it follows, and its chat announcements.
import type { GameServerEvents } from '../net/game-events';
import { channelCodeOf, type GameEvent } from './game-bridge';
import { GamePanels, type GamePanelsDeps } from './game-panels';
import { TriviaPanel, type TriviaPanelDeps } from './trivia-panel';
import { readTriviaState, TRIVIA_SENT_EVENTS, type TriviaState } from './trivia-rules';

export interface TriviaDeps extends Omit<TriviaPanelDeps, 'send' | 'close'>, GamePanelsDeps {
  /** The rights check for steering the game and managing batches. */
  canManage(code: string): boolean;
}

export class Trivia {
  /** `triviaPanels`. */
  private readonly panels: GamePanels<TriviaPanel>;
  /** `triviaStates`. */
  readonly states = new Map<string, TriviaState>();
  /** `triviaActive`. */
  readonly active = new Map<string, boolean>();

  constructor(private readonly deps: TriviaDeps) {
    this.panels = new GamePanels('trivia', deps);
  }

  /** Registers Trivia's events and requests with the bridge. */
  register(): void {
    const { bridge } = this.deps;
    bridge.declareRequests('trivia', TRIVIA_SENT_EVENTS);
    bridge.setRunningFlag('trivia', (code) => (this.active.get(code) ? { event: 'trivia-active', data: { channelCode: code, active: true } } : null));
    const on = <E extends GameEvent>(event: E, handler: (code: string, data: GameServerEvents[E]) => void): void =>
      bridge.onGameEvent(event, (data) => {
        // In a game window the data comes over the bus, not through the decoder: one naming no room is skipped.
        const code = channelCodeOf(data);
        if (code) handler(code, data);
      });
    on('trivia-loading', (code) => this.panels.get(code)?.loading());
    on('trivia-load-error', (code) => this.panels.get(code)?.enableStart());
    on('trivia-state', (code, data) => {
      const state = readTriviaState(data);
      this.states.set(code, state);
      this.panels.get(code)?.render(state);
    });
    on('trivia-active', (code, data) => {
      const active = data.active === true;
      this.active.set(code, active);
      this.deps.toolbarButton(code)?.classList.toggle('trivia-game-on', active);
      const panel = this.panels.get(code);
      if (active && panel && !panel.showsActive && this.deps.canManage(code)) this.send(code, 'trivia-get-state', { code });
    });
    on('room-trivia-batches-updated', (code) => this.panels.get(code)?.batchesChanged());
  }

  private send(code: string, event: string, data: Record<string, unknown>): void {
    this.deps.bridge.emitGameEvent(code, event, data);
  }

  isOpen(code: string): boolean {
    return this.panels.has(code);
  }

  /** `toggleTrivia`: the game window where there are windows, else the overlay. */
  toggle(code: string): void {
    this.panels.toggle(code, (room) => this.open(room));
  }

  /** `openTrivia`: once per room. */
  open(code: string): void {
    if (this.panels.has(code)) return;
    const { deps } = this;
    const panel = new TriviaPanel({ ...deps, send: (event, data) => this.send(code, event, data), close: () => this.close(code) }, code, deps.canManage(code));
    this.panels.mount(code, panel);
    this.send(code, 'trivia-get-state', { code });
  }

  /** `closeTrivia`. */
  close(code: string): void {
    this.panels.close(code);
  }

  /** The room's window closed or was evicted: its panel, state and running flag go. */
  forget(code: string): void {
    this.panels.drop(code);
    this.states.delete(code);
    this.active.delete(code);
    this.deps.toolbarButton(code)?.classList.remove('trivia-game-on');
  }

  dispose(): void {
    this.panels.dispose();
  }
}
