// The shared music player of a page (`MusicPlayer`): each shown room's music, the socket events
// that drive it, "/play" and its search picker, the bar's buttons, volume and the audible room.
import type { User } from '../net/records';
import type { SocketPort } from '../net/socket-port';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { effectiveLevel } from '../session/permissions';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { roomWindow, type RoomPart } from '../rooms/setup';
import { askAlternatives } from './alternatives';
import { MusicRoom, syncStateOf } from './music-room';
import { musicWatchUrl, muteToggled, shareKind, storedVolume, VOLUME_KEY } from './music-rules';
import { API_ORIGIN_KEY, playerApiOrigin } from './player-host-rules';
import { removePicker, searchResultsOf, showPicker } from './search-picker';
import type { TuneGame } from './tune-secret-rules';

export { listenRoomShortcuts } from './room-shortcuts';
export { DjPlayerBridge, PLAYER_PATH, serverOrigin } from './dj-bridge';
export { karaokeEmbedFrame } from './embeds';
export { API_ORIGIN_KEY, playerApiOrigin } from './player-host-rules';
export { isVideoId, videoWatchUrl } from './music-rules';
export { PANEL_SEARCH_OWNER, PanelRoom, type PanelState } from './panel-room';
export { MusicWindow } from './music-window';
export { mount as mountPlaylists, type PlaylistController, type PlaylistHost } from './playlists';
export { toTrack, videoIdOf } from './panel-rules';

/** Who may open the music panel: an administrator, level 30 or more, or a tier with the feature. */
export function mayOpenMusicPanel(user: User | null | undefined, tierAllows: boolean): boolean {
  if (!user) return false;
  return user.isAdmin === true || effectiveLevel(user) >= 30 || tierAllows;
}

export interface MusicDeps {
  doc: Document;
  clock: Clock;
  local: Pick<Storage, 'getItem' | 'setItem'> | null;
  /** This page is a room pop-out: its one room is always heard. */
  isRoomPopout: boolean;
  serverUrl(): string;
  currentUser(): User | null;
  /** The room shows in this page. */
  showsRoom(code: string): boolean;
  inVoice(code: string): boolean;
  socket: SocketPort;
  notice(message: string, kind: NoticeKind): void;
  memberColor(code: string, userId: number): string | null;
  openMusicPanel(code: string): void;
  /** Hands search results to the panel that asked for them; false leaves them to the picker. */
  routeSearchResults?(code: string, payload: Record<string, unknown>): boolean;
  /** The room's music changed: the music panel's copy is refreshed. */
  changed?(code: string): void;
}

export class MusicPlayers {
  private readonly rooms = new Map<string, MusicRoom>();
  private readonly wired = new Map<string, Disposer>();
  private audibleRoom: string | null = null;
  /** Each room's Name That Tune game; it outlives the room's music (leaving voice, a new track). */
  private readonly tunes = new Map<string, TuneGame>();

  constructor(private readonly deps: MusicDeps) {}

  private storedVolume(): number {
    try {
      return storedVolume(this.deps.local?.getItem(VOLUME_KEY) ?? null);
    } catch {
      // Storage blocked: the default volume.
      return storedVolume(null);
    }
  }

  /** `musicStateOf`: made on first use, its bar wired once. */
  musicStateOf(code: string): MusicRoom {
    let room = this.rooms.get(code);
    if (room) return room;
    room = new MusicRoom({
      doc: this.deps.doc,
      clock: this.deps.clock,
      serverUrl: () => this.deps.serverUrl(),
      currentUser: () => this.deps.currentUser(),
      audible: () => this.isAudible(code),
      emit: this.deps.socket.emit,
      alternatives: (query) => askAlternatives(this.deps.socket, query),
      notice: (message, kind) => this.deps.notice(message, kind),
      playerApiOrigin: () => this.playerApiOrigin(),
      memberColor: (userId) => this.deps.memberColor(code, userId),
      warn: (message) => console.warn(message),
      tuneGame: () => this.tunes.get(code) ?? { active: false, revealed: null },
    }, code, this.storedVolume());
    this.rooms.set(code, room);
    this.wired.set(code, this.wireBar(room));
    return room;
  }

  /** Stand-ins of the players' interfaces on a local server, for development and tests. */
  private playerApiOrigin(): string | null {
    try {
      return playerApiOrigin(this.deps.local?.getItem(API_ORIGIN_KEY) ?? null);
    } catch {
      // Storage blocked: the default origin.
      return null;
    }
  }

  canControlTrack(code: string): boolean {
    return this.rooms.get(code)?.mayControl() === true;
  }

  /** The room heard in a page of several rooms, or null. */
  get audible(): string | null {
    return this.audibleRoom;
  }

  private isAudible(code: string): boolean {
    return this.deps.isRoomPopout || this.audibleRoom === code;
  }

  private wireBar(room: MusicRoom): Disposer {
    const store = new DisposableStore();
    const click = (name: RoomPart, fn: () => void): void => {
      const button = room.bar.part(name);
      if (button) store.add(listenDom(button, 'click', fn));
    };
    click('musicNext', () => room.next());
    click('musicStop', () => room.stop());
    click('musicMute', () => this.toggleMusicMute(room.code));
    click('musicCollapse', () => room.bar.collapse(!room.bar.collapsed));
    click('musicQueue', () => this.deps.openMusicPanel(room.code));
    return () => store.dispose();
  }

  /** `shareMusic`: "/play" with a link shares it, with words searches; only in the room's voice. */
  shareMusic(code: string, text: string): void {
    const kind = shareKind(text);
    if (!kind || !this.deps.socket.connected() || !this.deps.inVoice(code)) return;
    const query = text.trim();
    if (kind === 'url') this.deps.socket.emit('music-share', { code, url: query });
    else this.deps.socket.emit('music-search', { code, query, offset: 0 });
  }

  setMusicVolume(code: string, volume: number): void {
    const room = this.musicStateOf(code);
    room.volume = Math.round(Math.min(100, Math.max(0, volume)));
    try {
      this.deps.local?.setItem(VOLUME_KEY, String(room.volume));
    } catch {
      // The volume holds for this page only.
    }
    room.applyVolume();
    this.deps.changed?.(code);
  }

  toggleMusicMute(code: string): void {
    const room = this.musicStateOf(code);
    const next = muteToggled(room.volume, room.prevVolume);
    room.prevVolume = next.prevVolume;
    this.setMusicVolume(code, next.volume);
  }

  /** `setAudibleRoom`: only that room's players sound in a page of several rooms. */
  setAudibleRoom(code: string | null): void {
    if (this.audibleRoom === code) return;
    const before = this.audibleRoom;
    this.audibleRoom = code;
    for (const changed of [before, code]) if (changed) this.rooms.get(changed)?.audibleChanged();
  }

  /** "ntt-active": while a game runs its songs are hidden; a new game reveals nothing yet. */
  setTuneGame(code: string, active: boolean): void {
    if (active === (this.tunes.get(code)?.active === true)) return;
    if (active) this.tunes.set(code, { active: true, revealed: null });
    else this.tunes.delete(code);
    this.tuneChanged(code);
  }

  /** A round's answer is out: the track that plays now may be named. */
  revealTune(code: string): void {
    const game = this.tunes.get(code);
    const room = this.rooms.get(code);
    if (!game || !room?.active) return;
    game.revealed = room.active;
    this.tuneChanged(code);
  }

  private tuneChanged(code: string): void {
    const room = this.rooms.get(code);
    if (!room) return;
    room.showSecrecy();
    this.deps.changed?.(code);
  }

  /** `clearRoomMusic`: the room or its voice was left. */
  clearRoomMusic(code: string): void {
    removePicker(this.body(code));
    const room = this.rooms.get(code);
    if (!room) return;
    room.dispose();
    this.rooms.delete(code);
    this.wired.get(code)?.();
    this.wired.delete(code);
  }

  clearAll(): void {
    this.tunes.clear();
    for (const code of [...this.rooms.keys()]) this.clearRoomMusic(code);
  }

  private body(code: string): HTMLElement | null {
    return roomWindow(this.deps.doc, code).part('body');
  }

  /** The room's music for a server event, when this page shows the room. */
  private roomFor(code: string): MusicRoom | null {
    return this.deps.showsRoom(code) ? this.musicStateOf(code) : null;
  }

  private showResults(code: string, payload: Record<string, unknown>): void {
    const body = this.body(code);
    if (!body) return;
    const offset = typeof payload.offset === 'number' && payload.offset >= 0 ? payload.offset : 0;
    const query = typeof payload.query === 'string' ? payload.query : '';
    const picker = showPicker({
      doc: this.deps.doc,
      body,
      query,
      offset,
      results: searchResultsOf(payload.results),
      pick: (result) => {
        if (!this.deps.socket.connected() || !this.deps.inVoice(code)) return;
        this.deps.socket.emit('music-share', { code, url: musicWatchUrl(result.videoId), title: result.title ?? '' });
        picker?.remove();
      },
      more: (next) => {
        if (this.deps.socket.connected()) this.deps.socket.emit('music-search', { code, query, offset: next });
      },
    });
  }

  listen(): Disposer {
    const { on } = this.deps.socket;
    const store = new DisposableStore();
    store.add(on('music-shared', (payload) => {
      const room = this.roomFor(payload.channelCode);
      if (room) {
        room.start(payload);
        removePicker(this.body(room.code));
        this.deps.changed?.(room.code);
      }
    }));
    store.add(on('music-queue-update', (payload) => {
      const room = this.roomFor(payload.channelCode);
      if (!room) return;
      room.setQueue(payload.queue, payload.upNext ?? null);
      this.deps.changed?.(room.code);
    }));
    store.add(on('music-stopped', (payload) => {
      const room = this.roomFor(payload.channelCode);
      room?.clear();
      if (room) this.deps.changed?.(room.code);
    }));
    store.add(on('music-control', (payload) => {
      const room = this.roomFor(payload.channelCode);
      room?.control(payload.action, payload.username, syncStateOf(payload.syncState));
      if (room) this.deps.changed?.(room.code);
    }));
    store.add(on('music-seek', (payload) => this.roomFor(payload.channelCode)?.seek(payload)));
    store.add(on('music-search-results', (payload) => {
      if (this.deps.routeSearchResults?.(payload.code, payload)) return;
      if (this.deps.showsRoom(payload.code)) this.showResults(payload.code, payload);
    }));
    return () => {
      store.dispose();
      this.clearAll();
    };
  }
}
