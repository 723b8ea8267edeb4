// The shared music player of a window: each shown room's music bar and hidden player, "/play",
// the room shortcuts, and what the room windows and voice hand it.
import { SearchPurposes } from '../../app/search-purposes';
import { listenRoomShortcuts, MusicPlayers } from '../../music/music';
import type { User } from '../../net/records';
import type { OutgoingEvent } from '../../net/socket-events';
import { memberNameColor } from '../../rooms/chat/member-color';
import type { FeatureContext } from './context';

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
  /** Whose each room's music search results are. */
  searches: SearchPurposes;
}

export function wireMusic(ctx: FeatureContext): RoomMusic {
  const { doc, clock, state, realtime, events } = ctx;
  const popoutRoom = state.isPopout && state.windowKind === 'room' ? state.windowCode : null;
  let voice: MusicVoice | null = null;
  const searches = new SearchPurposes();
  const players = new MusicPlayers({
    doc,
    clock,
    local: ctx.local,
    isRoomPopout: popoutRoom !== null,
    serverUrl: () => state.serverUrl,
    currentUser: () => state.account.currentUser ?? null,
    connected: () => realtime.connected,
    showsRoom: (code) => state.account.rooms.has(code) && doc.getElementById(`room-float-music-bar-${code}`) !== null,
    inVoice: (code) => state.account.rooms.get(code)?.inVoice === true,
    emit: (...event: OutgoingEvent) => realtime.emit(...event),
    alternatives: (payload) => realtime.emitAck('dj-alternatives', payload, 9000),
    addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
    notice: ctx.notice,
    memberColor(code, userId) {
      const member = voice?.roster(code).find((u) => Number(u.id) === userId);
      return member ? memberNameColor(member) : null;
    },
    openMusicPanel: (code) => void ctx.popouts.openMusicWindow(code),
    routeSearchResults: (code, payload) => searches.route(code, payload),
  });
  if (typeof window !== 'undefined') (window as unknown as { __velmorinMusic?: MusicPlayers }).__velmorinMusic = players;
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
    attachVoice: (given) => {
      voice = given;
    },
    searches,
  };
}
