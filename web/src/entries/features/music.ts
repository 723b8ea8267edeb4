// The shared music player of a window: each shown room's music bar and hidden player, "/play",
// the room shortcuts, and what the room windows and voice hand it.
import { SearchPurposes } from '../../app/search-purposes';
import { listenRoomShortcuts, mayOpenMusicPanel, MusicPlayers, PANEL_SEARCH_OWNER, PanelRoom } from '../../music/music';
import type { User } from '../../net/records';
import { popoutLabel } from '../../popout/kinds';
import { memberNameColor } from '../../rooms/chat/member-color';
import { roomPartAt, roomWindow } from '../../rooms/room-mounts';
import { shell } from '../../shell/bridge';
import { BUS } from '../../shell/bus';
import type { Tiers } from '../../tiers/tiers';
import { listenDom } from '../../util/disposable';
import type { FeatureContext } from './context';
import { wireMusicWindow } from './music-window';

/** What music takes of the room's voice, once it is set up. */
export interface MusicVoice {
  roster(code: string): User[];
  toggleMicLock(code: string): void;
  toggleHand(code: string): void;
}

/** What the room windows call. */
export interface RoomMusic {
  shareMusic(code: string, text: string): void;
  setAudibleRoom(code: string | null): void;
  clearRoomMusic(code: string): void;
  attachVoice(voice: MusicVoice): void;
  /** A Name That Tune game started or ended in the room. */
  setTuneGame(code: string, active: boolean): void;
  /** The room's round answer is out. */
  revealTune(code: string): void;
  /** Whose each room's music search results are. */
  searches: SearchPurposes;
}

export function wireMusic(ctx: FeatureContext, tiers: Pick<Tiers, 'ownTierAllows'>): RoomMusic {
  const { doc, clock, state, events } = ctx;
  const popoutRoom = state.isPopout && state.windowKind === 'room' ? state.windowCode : null;
  const musicWindow = state.windowKind === 'music';
  // Late: voice is set up with the room windows, which need this player first; `attachVoice` hands it over.
  let voice: MusicVoice | null = null;
  const searches = new SearchPurposes();
  // Late: the panel is made from the players below, which tell it of each room's change.
  let panels: PanelRoom | null = null;
  /** `openMusicPanel`: for those the feature is open to. */
  const openMusicPanel = (code: string): void => {
    if (mayOpenMusicPanel(state.account.currentUser, tiers.ownTierAllows('ytmusic'))) void ctx.popouts.openMusicWindow(code);
  };
  const players = new MusicPlayers({
    doc,
    clock,
    local: ctx.local,
    isRoomPopout: popoutRoom !== null,
    serverUrl: () => state.serverUrl,
    currentUser: () => state.account.currentUser ?? null,
    showsRoom: (code) => state.account.rooms.has(code) && roomWindow(doc, code).part('musicBar') !== null,
    inVoice: (code) => state.account.rooms.get(code)?.inVoice === true,
    socket: ctx.socket,
    notice: ctx.notice,
    memberColor(code, userId) {
      const member = voice?.roster(code).find((u) => Number(u.id) === userId);
      return member ? memberNameColor(member) : null;
    },
    openMusicPanel,
    routeSearchResults: (code, payload) => searches.route(code, payload),
    changed: (code) => panels?.publish(code),
  });
  if (musicWindow) {
    wireMusicWindow(ctx);
  } else {
    // Results of a search the music panel made go to its window.
    ctx.teardown.add(searches.own(PANEL_SEARCH_OWNER, (code, payload) => {
      const results = Array.isArray(payload.results) ? payload.results : [];
      const offset = typeof payload.offset === 'number' ? payload.offset : 0;
      ctx.bus.emit(BUS.musicPanelResults, { code, results, query: typeof payload.query === 'string' ? payload.query : '', offset });
    }));
    panels = new PanelRoom({
      players,
      searches,
      socket: ctx.socket,
      showsVisibleRoom: (code) => state.account.rooms.get(code)?.visible === true && roomWindow(doc, code).root() !== null,
      listenActions: (handler) => ctx.bus.listen(BUS.musicPanelAction, handler),
      publish: (panelState) => {
        if (shell.hasBus()) ctx.bus.emit(BUS.musicPanelState, panelState);
      },
      queueButton: (code) => roomWindow(doc, code).part('musicQueue'),
    });
    ctx.teardown.add(panels.listen());
    // `closeMusicPanel`: the room window let its room go, and its music window goes too.
    ctx.teardown.add(events.on('roomWindowClosed', (code) => {
      // Only the window that served the panel: the main window also lets go of a popped-out room.
      if (!panels?.isConnected(code)) return;
      panels.forget(code);
      void shell.lookupWindow(popoutLabel('music', code)).then((win) => win?.close()).catch(() => undefined); // already gone
    }));
    ctx.teardown.add(listenDom(doc, 'click', (event) => {
      const pressed = roomPartAt(event.target, 'musicPanelButton');
      if (pressed && !pressed.el.disabled) openMusicPanel(pressed.code);
    }));
  }
  ctx.teardown.add(players.listen());
  ctx.teardown.add(events.on('leaveVoice', ({ code }) => players.clearRoomMusic(code)));
  ctx.teardown.add(events.on('signedOut', () => players.clearAll()));
  ctx.teardown.add(listenRoomShortcuts(doc, {
    room: () => popoutRoom ?? players.audible,
    toggleMicLock: (code) => voice?.toggleMicLock(code),
    toggleHand: (code) => voice?.toggleHand(code),
  }));
  return {
    shareMusic: (code, text) => players.shareMusic(code, text),
    setAudibleRoom: (code) => players.setAudibleRoom(code),
    clearRoomMusic: (code) => players.clearRoomMusic(code),
    setTuneGame: (code, active) => players.setTuneGame(code, active),
    revealTune: (code) => players.revealTune(code),
    attachVoice: (given) => {
      voice = given;
    },
    searches,
  };
}
