// The room games of a window: the pop-out bridge they share, Trivia and Name That Tune. What the room windows
// give them (toolbar clicks, chat lines, closing rooms) comes in through the functions returned.
import type { SearchPurposes } from '../app/search-purposes';
import type { WindowState } from '../app/window-state';
import type { Message } from '../net/records';
import { roomPartAt, roomWindow } from '../rooms/setup';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { WindowBus } from '../shell/bus';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { isGameKind, type GameKind } from './bridge-rules';
import { GamePanelBridge, type GameBridgeDeps } from './game-bridge';
import { byeOnUnload, gameWindowTitle, makeGamePopoutChrome } from './game-popout';
import { NameThatTune } from './ntt';
import { renderNttAnnouncement } from './ntt-announcement';
import { revealsTune } from './ntt-rules';
import { Trivia } from './trivia';
import { renderTriviaAnnouncement } from './trivia-announcement';
import { canManageTrivia } from './trivia-rights';

export interface GamesDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  bus: WindowBus;
  hasBus(): boolean;
  hasWindows(): boolean;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  dialog(options: NativeDialogOptions): Promise<unknown>;
  socket: GameBridgeDeps['socket'];
  openGameWindow(kind: GameKind, code: string): void;
  closeWindowLabelled(label: string): void;
  closeOwnWindow(): void;
  wirePin(button: HTMLElement): Disposer;
  setWindowTitle(title: string): void;
  /** Whose each room's music search results are. */
  searches: SearchPurposes;
  /** The room's music, which hides a running game's songs until a round's answer is out. */
  memberColor?(code: string, userId: string): string | null;
  tune?: { setGame(code: string, active: boolean): void; reveal(code: string): void };
}

export interface Games {
  /** The room toolbar's Trivia button. */
  toggleTrivia(code: string): void;
  /** A game's line in the room chat; `winner` is the winner's name and colour in the room. */
  gameLine(kind: 'name-that-tune' | 'trivia', code: string, message: Message, winner: (userId: unknown) => { name: string; color: string } | null): void;
  /** The room window closed. */
  roomClosed(code: string): void;
  /** A game window's view, once: after the first room list. */
  startGameWindow(): void;
  dispose: Disposer;
}

/** Each game's button on a room window's toolbar. */
const TOOLBAR_BUTTON = { trivia: 'triviaButton', ntt: 'nttButton' } as const;
/** The owners of a room's music search results: the overlay panel, or the relay to a game window. */
const NTT_SEARCH = 'ntt';
const NTT_RELAY = 'ntt-relay';

const queryOf = (data: unknown): { query: string; offset: number } => {
  const d = data && typeof data === 'object' ? (data as Record<string, unknown>) : {};
  return { query: typeof d.query === 'string' ? d.query : '', offset: typeof d.offset === 'number' ? d.offset : 0 };
};

export function setUpGames(deps: GamesDeps): Games {
  const { doc, clock, state } = deps;
  const store = new DisposableStore();
  const kind = state.windowKind;
  const gameWindow = state.isPopout && isGameKind(kind) && state.windowCode ? { kind, code: state.windowCode } : null;
  const channelOf = (code: string) => state.account.channels.find((channel) => channel.code === code) ?? null;
  const toolbarButton = (game: GameKind, code: string): HTMLElement | null => roomWindow(doc, code).part(TOOLBAR_BUTTON[game]);

  const bridge = new GamePanelBridge({
    clock,
    bus: deps.bus,
    hasBus: deps.hasBus,
    gameWindow,
    socket: deps.socket,
    showsVisibleRoom: (code) => state.account.rooms.get(code)?.visible === true,
    toolbarButton,
    closeWindowLabelled: deps.closeWindowLabelled,
    closeOwnWindow: deps.closeOwnWindow,
    relaySearch: (code, data) => deps.searches.set(code, { owner: NTT_RELAY, ...queryOf(data) }),
    endRelay: (code) => deps.searches.drop(code, NTT_RELAY),
  });
  store.add(() => bridge.dispose());
  store.add(deps.searches.own(NTT_RELAY, (code, payload) => bridge.forwardGameEvent('ntt', code, 'music-search-results', payload)));

  const trivia = new Trivia({
    doc,
    clock,
    api: deps.api,
    dialog: deps.dialog,
    bridge,
    hasWindows: deps.hasWindows,
    openGameWindow: (code) => deps.openGameWindow('trivia', code),
    canManage: (code) => canManageTrivia(state.account.currentUser, channelOf(code)),
    toolbarButton: (code) => toolbarButton('trivia', code),
    roomRoot: (code) => roomWindow(doc, code).root(),
    gameView: () => doc.getElementById('game-popout-view'),
    gameChrome: (_panel, header, close) => makeGamePopoutChrome(doc, header, close, deps.wirePin),
  });
  trivia.register();
  store.add(() => trivia.dispose());

  const ntt = new NameThatTune({
    doc,
    clock,
    bridge,
    dialog: deps.dialog,
    currentUser: () => state.account.currentUser ?? null,
    canManage: (code) => canManageTrivia(state.account.currentUser, channelOf(code)),
    hasWindows: deps.hasWindows,
    openGameWindow: (code) => deps.openGameWindow('ntt', code),
    toolbarButton: (code) => toolbarButton('ntt', code),
    musicButton: (code) => roomWindow(doc, code).part('musicPanelButton'),
    roomRoot: (code) => roomWindow(doc, code).root(),
    gameView: () => doc.getElementById('game-popout-view'),
    gameChrome: (_panel, header, close) => makeGamePopoutChrome(doc, header, close, deps.wirePin),
    messageList: (code) => roomWindow(doc, code).part('messages'),
    memberColor: (code, userId) => deps.memberColor?.(code, userId) ?? null,
    markSearch: (code, query, offset) => {
      if (!bridge.isGameWindow) deps.searches.set(code, { owner: NTT_SEARCH, query, offset });
    },
    dropSearch: (code) => deps.searches.drop(code, NTT_SEARCH),
    tuneGame: (code, active) => deps.tune?.setGame(code, active),
    tuneRevealed: (code) => deps.tune?.reveal(code),
  });
  ntt.register();
  store.add(() => ntt.dispose());
  store.add(deps.searches.own(NTT_SEARCH, (_code, payload) => ntt.results(payload)));
  store.add(bridge.listenForGameWindows());

  // The toolbar's game buttons of any room window of this page.
  const toggles: Array<[GameKind, (code: string) => void]> = [
    ['trivia', (code) => trivia.toggle(code)],
    ['ntt', (code) => ntt.toggle(code)],
  ];
  store.add(listenDom(doc, 'click', (event) => {
    for (const [game, toggle] of toggles) {
      const pressed = roomPartAt(event.target, TOOLBAR_BUTTON[game]);
      if (pressed && !pressed.el.disabled) toggle(pressed.code);
    }
  }));

  let started = false;
  const win = doc.defaultView;
  if (gameWindow && win) store.add(byeOnUnload(win, () => bridge.sayGameBye()));

  return {
    toggleTrivia: (code) => trivia.toggle(code),
    gameLine(lineKind, code, message, winner) {
      const mark = lineKind === 'trivia' ? 'trivia' : 'ntt';
      const colors = message[`${mark}_score_colors`];
      const winnerId = message[`${mark}_winner_id`];
      const type = message[`${mark}_type`];
      if (lineKind === 'name-that-tune' && revealsTune(type ?? 'win')) deps.tune?.reveal(code);
      const render = lineKind === 'trivia' ? renderTriviaAnnouncement : renderNttAnnouncement;
      render({
        doc,
        list: roomWindow(doc, code).part('messages'),
        winner: winnerId === undefined || winnerId === null ? null : winner(winnerId),
        afterFrames: (fn) => win?.requestAnimationFrame(() => win.requestAnimationFrame(fn)),
      }, typeof message.content === 'string' ? message.content : '',
      typeof type === 'string' ? type : lineKind === 'trivia' ? 'question' : 'win',
      colors && typeof colors === 'object' && !Array.isArray(colors) ? (colors as Record<string, unknown>) : {});
    },
    roomClosed: (code) => {
      trivia.forget(code);
      ntt.forget(code);
    },
    startGameWindow() {
      if (!gameWindow || started) return;
      started = true;
      const name = channelOf(gameWindow.code)?.name;
      deps.setWindowTitle(gameWindowTitle(gameWindow.kind, typeof name === 'string' && name ? name : null));
      store.add(bridge.startGameWindow(() => {
        if (gameWindow.kind === 'trivia') trivia.open(gameWindow.code);
        else ntt.open(gameWindow.code);
      }));
      state.popoutRendered = true;
    },
    dispose: () => store.dispose(),
  };
}
