// The room games: the game pop-out bridge, Trivia and Name That Tune, in room windows and in game windows.
import { setUpGames } from '../../games/games';
import { tuneGameInHistory } from '../../games/ntt-rules';
import { serverTime } from '../../net/server-clock';
import { shell } from '../../shell/bridge';
import type { FeatureContext } from './context';
import type { RoomMusic } from './music';
import type { RoomPort } from '../../usermenu/usermenu';
import { memberNameColor } from '../../rooms/chat/member-color';

export function wireGames(ctx: FeatureContext, music: Pick<RoomMusic, 'searches' | 'setTuneGame' | 'revealTune'>, rooms: Pick<RoomPort, 'member'>): void {
  const { doc, clock, state, events, teardown } = ctx;
  const games = setUpGames({
    doc,
    clock,
    state,
    bus: ctx.bus,
    hasBus: () => shell.hasBus(),
    hasWindows: () => shell.hasWebviews(),
    api: ctx.api,
    dialog: ctx.dialog,
    socket: ctx.socket,
    openGameWindow: (kind, code) => void ctx.popouts.openGameWindow(kind, code),
    closeWindowLabelled(label) {
      void shell.lookupWindow(label).then((win) => win?.close()).catch(() => undefined); // already gone
    },
    closeOwnWindow() {
      if (shell.hasCurrentWindow()) ctx.windowAction('close');
      else window.close();
    },
    wirePin: (button) => ctx.chrome.wirePinButton(button),
    setWindowTitle: ctx.setWindowTitle,
    searches: music.searches,
    tune: { setGame: music.setTuneGame, reveal: music.revealTune },
    // A scoreboard name takes its colour from the room's member list, where this window has one.
    memberColor(code, userId) {
      const member = rooms.member(code, userId);
      return member ? memberNameColor(member) : null;
    },
  });
  teardown.add(games.dispose);
  teardown.add(events.on('roomGameLine', ({ kind, code, message, winner }) => games.gameLine(kind, code, message, winner)));
  teardown.add(events.on('roomWindowClosed', (code) => games.roomClosed(code)));
  // Opened mid-game, a room hears of its game only at the next change: its history tells sooner.
  teardown.add(events.on('roomHistoryShown', ({ code, messages }) => {
    if (tuneGameInHistory(messages, serverTime(state.connection.serverTime, clock))) music.setTuneGame(code, true);
  }));
  // A game window shows its panel once the room list (and so the room's record) has come.
  teardown.add(ctx.socket.on('channels-list', () => clock.setTimeout(() => games.startGameWindow(), 0)));
}
