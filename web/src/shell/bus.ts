// The named events that the app's windows send one another over the shell's event bus. Every
// event reaches every window; each receiver first checks that it is a window of the kind the event
// is for and, where the payload names a room, call, stream or game, that the payload is its own.
// What an event does on arrival belongs to the feature that handles it.
import type { Bridge } from './bridge';
import type { Disposer } from '../util/disposable';

export const BUS = {
  themeChanged: 'velmorin-theme-changed',
  fontsizeChanged: 'velmorin-fontsize-changed',
  sessionSync: 'velmorin-session-sync',
  sessionRequest: 'velmorin-session-request',
  servicesRetarget: 'velmorin-services-retarget',
  servicesChanged: 'velmorin-services-changed',
  giftRetarget: 'velmorin-gift-retarget',
  friendRequestDropped: 'velmorin-friend-request-dropped',
  dmcallState: 'dmcall-state',
  dmcallStateReq: 'dmcall-state-req',
  dmcallCmd: 'dmcall-cmd',
  dmcallNote: 'dmcall-note',
  streamPopoutClosed: 'stream-popout-closed',
  streamPopoutChangeSource: 'stream-popout-change-source',
  roomViewersRequest: 'room-viewers-request',
  roomViewersData: 'room-viewers-data',
  musicPanelAction: 'music-panel-action',
  musicPanelState: 'music-panel-state',
  musicPanelResults: 'music-panel-results',
  gamePanelAction: 'game-panel-action',
  gamePanelEvent: 'game-panel-event',
  appQuitCleanup: 'app-quit-cleanup',
  remoteControlPrompt: 'remote-control-prompt',
  remoteControlStopKeys: 'remote-control-stop-keys',
} as const;

export type BusEvent = (typeof BUS)[keyof typeof BUS];

interface MusicTrack {
  title?: string;
  username?: string;
  subColor?: string;
  url?: string;
}

/** The payload of each event. Fields that a sender may leave out are optional. */
interface BusPayloads {
  'velmorin-theme-changed': { theme: string; nordAccent: string | null; cloudyAccent: string | null };
  'velmorin-fontsize-changed': { fontsize: string };
  'velmorin-session-sync': { token: string; user: unknown } | null;
  'velmorin-session-request': Record<string, never>;
  'velmorin-services-retarget': { code: string };
  'velmorin-services-changed': Record<string, never>;
  'velmorin-gift-retarget': GiftTarget;
  /** A window declined or cancelled a request with this user; the server tells none of the user's other windows. */
  'velmorin-friend-request-dropped': { userId: number };
  'dmcall-state': { code: string; snap: unknown };
  'dmcall-state-req': Record<string, never>;
  'dmcall-cmd': { code: string; cmd: unknown };
  'dmcall-note': { code: string; text: string };
  'stream-popout-closed': { code: string; kind: 'cam' | 'screen'; targetUserId: number };
  'stream-popout-change-source': { code: string; targetUserId: number };
  'room-viewers-request': { code: string };
  'room-viewers-data': { code: string; cam: unknown[]; screen: unknown[]; sharingCam: boolean; sharingScreen: boolean };
  'music-panel-action': { code: string; action: string; data?: unknown };
  'music-panel-state': {
    code: string;
    active: { title?: string; username?: string; url?: string } | null;
    playing: boolean;
    queue: MusicTrack[];
    volume: number;
  };
  'music-panel-results': { code: string; results: unknown[]; query: string; offset: number };
  'game-panel-action': { code: string; kind: GameKind; action: 'hello' | 'emit' | 'bye'; event?: string; data?: unknown };
  'game-panel-event': { code: string; kind: GameKind; event: string; data?: unknown };
  'app-quit-cleanup': Record<string, never>;
  /** A window shows a request's prompt (`card`: in the room's list) or settled it (`closed`). */
  'remote-control-prompt': { requestId: string; label: string; card?: boolean; closed?: true };
  /** The shell's own: a remote control stop gesture was made, whichever program had the keyboard. */
  'remote-control-stop-keys': { gesture?: 'escape-held' | 'chord' };
}

type GameKind = 'ntt' | 'trivia';

/** Whom a gift is for; every field is text except the sender's whole-coin balance. */
export interface GiftTarget {
  kind: string;
  uid: string;
  name: string;
  tier: string;
  code: string;
  bal: number;
}

/** What a receiver knows of its own window. */
export interface BusWindow {
  /** The kind, or null for the main window. */
  kind: string | null;
  /** The room or conversation code of the window, or null. */
  code: string | null;
  isToolWindow: boolean;
}

const STREAM_KINDS = new Set(['cam', 'screen']);
const GAME_KINDS = new Set(['ntt', 'trivia']);
const CONVERSATION_KINDS = new Set(['dm', 'room']);
const COMPANION_KINDS = new Set(['cam', 'screen', 'karaoke', 'viewers', 'music', 'ntt', 'trivia']);

/** The main window, the conversation windows and the room companion windows. */
function isNonToolWindow(self: BusWindow): boolean {
  if (self.isToolWindow) return false;
  return self.kind === null || CONVERSATION_KINDS.has(self.kind) || COMPANION_KINDS.has(self.kind);
}

type Payload = Record<string, unknown>;

function codeOf(payload: Payload): string | null {
  return typeof payload.code === 'string' ? payload.code : null;
}

const own = (self: BusWindow, payload: Payload): boolean => self.code !== null && codeOf(payload) === self.code;

/** The main window (which may show any room in the page) or the room's own pop-out. */
const showsRoom = (self: BusWindow, payload: Payload): boolean => self.kind === null || (self.kind === 'room' && own(self, payload));

/**
 * Whether a window of this kind takes the event, and for events addressed to one room, call or
 * game window, whether the payload is its own. Events for "the window that shows the room" reach
 * the main window and that room's pop-out; which of the main window's rooms, and whether it holds
 * the room's voice session or the streaming user's id, is the handler's to check.
 */
const ACCEPTS: Record<BusEvent, (self: BusWindow, payload: Payload) => boolean> = {
  'velmorin-theme-changed': () => true,
  'velmorin-fontsize-changed': () => true,
  'velmorin-session-sync': () => true,
  'velmorin-session-request': (self) => self.kind === null,
  'velmorin-services-retarget': (self) => self.kind === 'services',
  'velmorin-services-changed': (self) => self.kind === null,
  'velmorin-gift-retarget': (self) => self.kind === 'gift',
  'velmorin-friend-request-dropped': () => true,
  'dmcall-state': (self) => isNonToolWindow(self),
  'dmcall-state-req': (self) => self.kind === 'dmcall',
  'dmcall-cmd': (self, payload) => self.kind === 'dmcall' && own(self, payload),
  'dmcall-note': (self) => isNonToolWindow(self),
  'stream-popout-closed': showsRoom,
  'stream-popout-change-source': showsRoom,
  'room-viewers-request': showsRoom,
  'room-viewers-data': (self, payload) => (self.kind === 'viewers' || STREAM_KINDS.has(self.kind ?? '')) && own(self, payload),
  'music-panel-action': showsRoom,
  'music-panel-state': (self, payload) => self.kind === 'music' && own(self, payload),
  'music-panel-results': (self, payload) => self.kind === 'music' && own(self, payload),
  'game-panel-action': showsRoom,
  'game-panel-event': (self, payload) => GAME_KINDS.has(self.kind ?? '') && self.kind === payload.kind && own(self, payload),
  'app-quit-cleanup': (self) => self.kind === 'room',
  'remote-control-prompt': (self) => self.kind === null || self.kind === 'room',
  'remote-control-stop-keys': (self) => self.kind === null || self.kind === 'room',
};

/** Whether this window acts on the event; a missing payload counts as empty. */
export function acceptsBusEvent(event: BusEvent, self: BusWindow, payload: unknown): boolean {
  const record = payload && typeof payload === 'object' ? (payload as Payload) : {};
  return ACCEPTS[event](self, record);
}

export interface WindowBus {
  emit<E extends BusEvent>(event: E, payload: BusPayloads[E]): void;
  /**
   * Listens to an event in the windows it is for; the handler gets only payloads that this window
   * accepts. A missing payload reaches the handler as an empty object (the session sync keeps its
   * null, which means "signed out").
   */
  listen<E extends BusEvent>(event: E, handler: (payload: BusPayloads[E]) => void): Disposer;
}

export function windowBus(bridge: Pick<Bridge, 'emit' | 'listen'>, self: BusWindow): WindowBus {
  return {
    emit: (event, payload) => bridge.emit(event, payload),
    listen(event, handler) {
      return bridge.listen(event, (payload) => {
        if (!acceptsBusEvent(event, self, payload)) return;
        const given = payload ?? (event === BUS.sessionSync ? null : {});
        handler(given as BusPayloads[typeof event]);
      });
    },
  };
}
