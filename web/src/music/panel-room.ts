// The room window's side of the music panel: the music window's actions arrive over the bus and
// run here, on this window's socket and with the music bar's own rights; the room's music state
// goes back as "music-panel-state" while the panel is connected.
import type { SocketPort } from '../net/socket-port';
import type { Disposer } from '../util/disposable';
import type { MusicRoom, Track } from './music-room';
import type { SearchPurposes } from '../app/search-purposes';
import { musicWatchUrl } from './music-rules';
import { isVideoId } from './panel-rules';

export interface PanelState {
  code: string;
  active: { title?: string; username?: string; url?: string } | null;
  playing: boolean;
  queue: Array<{ title?: string; username?: string; subColor?: string; url?: string }>;
  volume: number;
}

/** What the panel drives of the page's music players. */
export interface PanelPlayers {
  musicStateOf(code: string): MusicRoom;
  toggleMusicMute(code: string): void;
}

/** Whose a room's search results are while the panel searched last. */
export const PANEL_SEARCH_OWNER = 'music-panel';

export interface PanelRoomDeps {
  players: PanelPlayers;
  searches: Pick<SearchPurposes, 'set' | 'drop'>;
  socket: Pick<SocketPort, 'emit' | 'connected'>;
  /** This window shows the room, visibly. */
  showsVisibleRoom(code: string): boolean;
  listenActions(handler: (payload: { code: string; action: string; data?: unknown }) => void): Disposer;
  publish(state: PanelState): void;
  queueButton(code: string): HTMLElement | null;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

const trackOf = (track: Track, secret: boolean): PanelState['queue'][number] => {
  const out: PanelState['queue'][number] = {};
  for (const key of secret ? (['username', 'subColor'] as const) : (['title', 'username', 'subColor', 'url'] as const)) {
    const value = text(track[key]);
    if (value !== undefined) out[key] = value;
  }
  return out;
};

/** Playlist tracks the room queue takes: a web link and a title each. */
export function shareableTracks(value: unknown): Array<{ url: string; title: string }> {
  if (!Array.isArray(value)) return [];
  return value
    .filter((t): t is Record<string, unknown> => !!t && typeof t === 'object' && typeof t.url === 'string' && /^https?:\/\//i.test(t.url))
    .map((t) => ({ url: t.url as string, title: typeof t.title === 'string' ? t.title : '' }));
}

export class PanelRoom {
  private readonly connectedPanels = new Set<string>();

  constructor(private readonly deps: PanelRoomDeps) {}

  isConnected(code: string): boolean {
    return this.connectedPanels.has(code);
  }

  /** `publishPanelState`: only while the room's panel is connected. */
  publish(code: string): void {
    if (!this.connectedPanels.has(code)) return;
    const room = this.deps.players.musicStateOf(code);
    // A Name That Tune round's songs stay in this window: the others get them without a name or link.
    const secret = room.secrecy();
    this.deps.publish({
      code,
      active: room.active ? trackOf(room.active, secret.current) : null,
      playing: room.playing,
      queue: room.queue.map((track) => trackOf(track, secret.upcoming)),
      volume: room.volume,
    });
  }

  private setDj(code: string, active: boolean): void {
    const room = this.deps.players.musicStateOf(code);
    if (room.silenced === active) return;
    room.silenced = active;
    room.applyVolume();
  }

  private markButton(code: string, on: boolean): void {
    this.deps.queueButton(code)?.classList.toggle('active', on);
  }

  /** `closeMusicPanel` on this side: the room window let its room go. */
  forget(code: string): void {
    this.connectedPanels.delete(code);
    this.deps.searches.drop(code, PANEL_SEARCH_OWNER);
    this.markButton(code, false);
  }

  handle(code: string, action: string, data: unknown): void {
    if (!this.deps.showsVisibleRoom(code)) return;
    const { players, socket } = this.deps;
    const d = data && typeof data === 'object' ? (data as Record<string, unknown>) : {};
    const room = players.musicStateOf(code);
    switch (action) {
      case 'hello':
        this.connectedPanels.add(code);
        this.markButton(code, true);
        break;
      case 'djstatus':
        this.setDj(code, d.active === true);
        return;
      case 'bye':
        this.setDj(code, false);
        this.forget(code);
        return;
      case 'tab':
        break;
      case 'search': {
        const query = typeof d.query === 'string' ? d.query.trim() : '';
        if (!query || !socket.connected()) return;
        const offset = typeof d.offset === 'number' && Number.isInteger(d.offset) && d.offset >= 0 ? d.offset : 0;
        this.deps.searches.set(code, { owner: PANEL_SEARCH_OWNER, query, offset });
        socket.emit('music-search', { code, query, offset });
        return;
      }
      case 'exitSearch':
        this.deps.searches.drop(code, PANEL_SEARCH_OWNER);
        return;
      case 'add':
        // The id goes into a link only once it is known to be one.
        if (!isVideoId(d.videoId) || !socket.connected()) return;
        socket.emit('music-share', { code, url: musicWatchUrl(d.videoId), title: typeof d.title === 'string' ? d.title : '' });
        break;
      case 'addTracks': {
        const tracks = shareableTracks(d.tracks);
        if (tracks.length === 0 || !socket.connected()) return;
        socket.emit('music-share-tracks', { code, tracks, name: typeof d.name === 'string' ? d.name : '' });
        break;
      }
      case 'mute':
        players.toggleMusicMute(code);
        break;
      // The bar's own buttons, with its rights check.
      case 'skip':
        room.next();
        break;
      case 'stop':
        room.stop();
        break;
      default:
        return;
    }
    this.publish(code);
  }

  listen(): Disposer {
    return this.deps.listenActions(({ code, action, data }) => {
      if (typeof code === 'string' && typeof action === 'string') this.handle(code, action, data);
    });
  }
}

