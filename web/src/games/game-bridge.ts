// `GamePanelBridge`: a game window never talks to the server itself. Its requests go over the
// window bus to the window that shows the room, which sends them on its socket; the game events
// that window receives go back to the game windows that said hello.
import type { GameServerEvents } from '../net/game-events';
import type { OutgoingEvent } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import { BUS, type WindowBus } from '../shell/bus';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { gameKindOfEvent, isGameKind, RELAYED_SEARCH, relayableEvent, tiedToRoom, type GameKind } from './bridge-rules';

/** The second hello covers a room window that had not listened yet. */
export const HELLO_REPEAT_MS = 600;

export type GameHandler = (data: unknown) => void;

/** The game events of a room, which a room window takes from its socket and forwards to the room's game window. */
export type GameEvent = { [E in keyof GameServerEvents]: GameServerEvents[E] extends { channelCode: string } ? E : never }[keyof GameServerEvents];

export interface GameBridgeDeps {
  clock: Clock;
  bus: WindowBus;
  /** The bus exists (the app shell is there). */
  hasBus(): boolean;
  /** This page is a game window of this kind and room, or null. */
  gameWindow: { kind: GameKind; code: string } | null;
  /** This window's socket: the game events heard, and the requests a game declared sent. */
  socket: Pick<SocketPort, 'on' | 'emit'>;
  /** This window shows the room, and the room's window is visible. */
  showsVisibleRoom(code: string): boolean;
  /** The room's toolbar button of the game. */
  toolbarButton(kind: GameKind, code: string): HTMLElement | null;
  closeWindowLabelled(label: string): void;
  closeOwnWindow(): void;
  /** A game window's song search goes out: the room's results are to be relayed back. */
  relaySearch?(code: string, data: unknown): void;
  /** The room's game window said bye: no more results are relayed. */
  endRelay?(code: string): void;
}

export class GamePanelBridge {
  /** `gameEventHandlers`: one handler per event name. */
  private readonly handlers = new Map<string, GameHandler>();
  /** `openGameWindows`: rooms whose game window said hello, by kind. */
  private readonly open: Record<GameKind, Set<string>> = { ntt: new Set(), trivia: new Set() };
  private readonly relayLists: Record<GameKind, Set<string>> = { ntt: new Set(), trivia: new Set() };
  /** The running flag a game re-sends to a game window that says hello, by kind. */
  private readonly runningFlags = new Map<GameKind, (code: string) => { event: string; data: unknown } | null>();
  private readonly listeners = new DisposableStore();
  private byeSent = false;

  constructor(private readonly deps: GameBridgeDeps) {}

  get isGameWindow(): boolean {
    return this.deps.gameWindow !== null;
  }

  /** The requests a game sends; the room window relays those and no other. */
  declareRequests(kind: GameKind, events: readonly string[]): void {
    for (const event of events) this.relayLists[kind].add(event);
  }

  /** What a game window of this kind learns at its hello while a game runs. */
  setRunningFlag(kind: GameKind, flag: (code: string) => { event: string; data: unknown } | null): void {
    this.runningFlags.set(kind, flag);
  }

  /** `onGameEvent`: outside game windows the event is also taken from the socket and forwarded. */
  onGameEvent<E extends GameEvent>(event: E, handler: (data: GameServerEvents[E]) => void): void {
    this.handlers.set(event, handler as GameHandler);
    if (this.isGameWindow) return;
    this.listeners.add(this.deps.socket.on(event, (data) => {
      this.handlers.get(event)?.(data);
      this.forwardGameEvent(gameKindOfEvent(event), data.channelCode, event, data);
    }));
  }

  /** An event the room window forwards to a game window, and that this window takes from no socket. */
  onForwardedEvent(event: string, handler: GameHandler): void {
    this.handlers.set(event, handler);
  }

  /** `emitGameEvent`: a game window asks its room window; any other window sends it. */
  emitGameEvent(code: string, event: string, data: unknown): void {
    const own = this.deps.gameWindow;
    if (own) {
      if (this.deps.hasBus()) this.deps.bus.emit(BUS.gamePanelAction, { code, kind: own.kind, action: 'emit', event, data });
      return;
    }
    this.send(event, data);
  }

  /** A game's request as the game built it: only the requests a game declared come here. */
  private send(event: string, data: unknown): void {
    this.deps.socket.emit(...([event, data] as OutgoingEvent));
  }

  /** `forwardGameEvent`: to the room's game window of the kind, once it said hello. */
  forwardGameEvent(kind: GameKind, code: string, event: string, data: unknown): void {
    if (this.isGameWindow || !this.deps.hasBus() || !this.open[kind].has(code)) return;
    this.deps.bus.emit(BUS.gamePanelEvent, { code, kind, event, data });
  }

  /** Whether a game window of the kind is open for the room. */
  hasGameWindow(kind: GameKind, code: string): boolean {
    return this.open[kind].has(code);
  }

  /** `handleGameAction`: in the window that shows the room, while its window is visible. */
  handleGameAction(code: unknown, kind: unknown, action: unknown, event?: unknown, data?: unknown): void {
    if (this.isGameWindow || typeof code !== 'string' || !isGameKind(kind)) return;
    if (!this.deps.showsVisibleRoom(code)) return;
    const button = this.deps.toolbarButton(kind, code);
    if (action === 'hello') {
      this.open[kind].add(code);
      button?.classList.add('active');
      const flag = this.runningFlags.get(kind)?.(code);
      if (flag) this.forwardGameEvent(kind, code, flag.event, flag.data);
    } else if (action === 'bye') {
      this.open[kind].delete(code);
      button?.classList.remove('active');
      if (kind === 'ntt') this.deps.endRelay?.(code);
    } else if (action === 'emit') {
      if (!relayableEvent(this.relayLists, kind, event) || !tiedToRoom(code, data)) return;
      if (event === RELAYED_SEARCH) this.deps.relaySearch?.(code, data);
      this.send(event as string, data === undefined ? {} : data);
    }
  }

  /** `closeGameWindow`: forgets the room's game window and closes it. */
  closeGameWindow(kind: GameKind, code: string): void {
    if (this.isGameWindow) return;
    this.open[kind].delete(code);
    this.deps.closeWindowLabelled(`${kind}-${code}`);
  }

  /** Outside game windows: the room window's side of the relay. */
  listenForGameWindows(): Disposer {
    if (this.isGameWindow) return () => {};
    return this.deps.bus.listen(BUS.gamePanelAction, (p) => this.handleGameAction(p.code, p.kind, p.action, p.event, p.data));
  }

  /**
   * In a game window: events from the room window reach their handlers; the hello goes out at once
   * and again a moment later, and `render` draws the panel. The hello comes first: the room window
   * forwards replies only to a window that said hello, and the panel's first request for the state
   * must not be answered before it did.
   */
  startGameWindow(render: () => void): Disposer {
    const own = this.deps.gameWindow;
    if (!own) return () => {};
    const store = new DisposableStore();
    if (this.deps.hasBus()) {
      store.add(this.deps.bus.listen(BUS.gamePanelEvent, (p) => {
        if (p.code !== own.code || p.kind !== own.kind || !tiedToRoom(own.code, p.data)) return;
        this.handlers.get(p.event)?.(p.data);
      }));
    }
    const hello = (): void => {
      if (this.deps.hasBus()) this.deps.bus.emit(BUS.gamePanelAction, { code: own.code, kind: own.kind, action: 'hello' });
    };
    hello();
    render();
    const timer = this.deps.clock.setTimeout(hello, HELLO_REPEAT_MS);
    store.add(() => this.deps.clock.clearTimeout(timer));
    return () => store.dispose();
  }

  /** `sayGameBye`: at most once. */
  sayGameBye(): void {
    const own = this.deps.gameWindow;
    if (!own || this.byeSent) return;
    this.byeSent = true;
    if (this.deps.hasBus()) this.deps.bus.emit(BUS.gamePanelAction, { code: own.code, kind: own.kind, action: 'bye' });
  }

  /** `closeGamePopout`. */
  closeGamePopout(): void {
    this.sayGameBye();
    this.deps.closeOwnWindow();
  }

  dispose(): void {
    this.listeners.dispose();
    this.handlers.clear();
  }
}

/** The room code a game event names. */
export function channelCodeOf(data: unknown): string | null {
  const code = data && typeof data === 'object' ? (data as { channelCode?: unknown }).channelCode : undefined;
  return typeof code === 'string' && code !== '' ? code : null;
}
