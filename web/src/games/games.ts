// The room games of a window: the pop-out bridge they share and Trivia. What the room windows
// give them (toolbar clicks, chat lines, closing rooms) comes in through the functions returned.
import type { WindowState } from '../app/window-state';
import type { Message } from '../net/records';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { WindowBus } from '../shell/bus';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { isGameKind, type GameKind } from './bridge-rules';
import { GamePanelBridge } from './game-bridge';
import { byeOnUnload, gameWindowTitle, makeGamePopoutChrome } from './game-popout';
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
  listenSocket(event: string, handler: (data: unknown) => void): Disposer;
  sendSocket(event: string, data: unknown): void;
  openGameWindow(kind: GameKind, code: string): void;
  closeWindowLabelled(label: string): void;
  closeOwnWindow(): void;
  wirePin(button: HTMLElement): Disposer;
  setWindowTitle(title: string): void;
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

const TOOLBAR_PREFIX = 'room-float-tb-';

export function setUpGames(deps: GamesDeps): Games {
  const { doc, clock, state } = deps;
  const store = new DisposableStore();
  const kind = state.windowKind;
  const gameWindow = state.isPopout && isGameKind(kind) && state.windowCode ? { kind, code: state.windowCode } : null;
  const channelOf = (code: string) => state.account.channels.find((channel) => channel.code === code) ?? null;
  const toolbarButton = (game: GameKind, code: string): HTMLElement | null => doc.getElementById(`${TOOLBAR_PREFIX}${game}-${code}`);

  const bridge = new GamePanelBridge({
    clock,
    bus: deps.bus,
    hasBus: deps.hasBus,
    gameWindow,
    listenSocket: deps.listenSocket,
    sendSocket: deps.sendSocket,
    showsVisibleRoom: (code) => state.account.rooms.get(code)?.visible === true,
    toolbarButton,
    closeWindowLabelled: deps.closeWindowLabelled,
    closeOwnWindow: deps.closeOwnWindow,
  });
  store.add(() => bridge.dispose());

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
    roomRoot: (code) => doc.getElementById(`room-float-modal-${code}`),
    gameView: () => doc.getElementById('game-popout-view'),
    gameChrome: (_panel, header, close) => makeGamePopoutChrome(doc, header, close, deps.wirePin),
  });
  trivia.register();
  store.add(() => trivia.dispose());
  store.add(bridge.listenForGameWindows());

  // The toolbar's Trivia button of any room window of this page.
  const triviaPrefix = `${TOOLBAR_PREFIX}trivia-`;
  store.add(listenDom(doc, 'click', (event) => {
    const button = (event.target as Element | null)?.closest?.(`[id^="${triviaPrefix}"]`) as HTMLButtonElement | null;
    if (!button || button.disabled) return;
    trivia.toggle(button.id.slice(triviaPrefix.length));
  }));

  let started = false;
  const win = doc.defaultView;
  if (gameWindow && win) store.add(byeOnUnload(win, () => bridge.sayGameBye()));

  return {
    toggleTrivia: (code) => trivia.toggle(code),
    gameLine(lineKind, code, message, winner) {
      if (lineKind !== 'trivia') return;
      const colors = message.trivia_score_colors;
      renderTriviaAnnouncement({
        doc,
        list: doc.getElementById(`room-float-messages-${code}`),
        winner: message.trivia_winner_id === undefined || message.trivia_winner_id === null ? null : winner(message.trivia_winner_id),
        afterFrames: (fn) => win?.requestAnimationFrame(() => win.requestAnimationFrame(fn)),
      }, typeof message.content === 'string' ? message.content : '',
      typeof message.trivia_type === 'string' ? message.trivia_type : 'question',
      colors && typeof colors === 'object' && !Array.isArray(colors) ? (colors as Record<string, unknown>) : {});
    },
    roomClosed: (code) => trivia.drop(code),
    startGameWindow() {
      if (!gameWindow || started) return;
      started = true;
      const name = channelOf(gameWindow.code)?.name;
      deps.setWindowTitle(gameWindowTitle(gameWindow.kind, typeof name === 'string' && name ? name : null));
      store.add(bridge.startGameWindow(() => {
        if (gameWindow.kind === 'trivia') trivia.open(gameWindow.code);
      }));
      state.popoutRendered = true;
    },
    dispose: () => store.dispose(),
  };
}
