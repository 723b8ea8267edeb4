// One room's shared music (`musicStateOf`): the track that plays, the queue, the hidden player
// and how it follows the room. Remote commands raise the echo guard; a player's own change is
// told to the room only when it changes what the room knows, so late reports start no loop.
import type { SharedTrack } from '../net/game-events';
import type { User } from '../net/records';
import type { AckAnswer, Emit } from '../net/socket-events';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DjPlayerBridge, PLAYER_PATH, serverOrigin, type VideoPlayer } from './dj-bridge';
import { HostedPlayer } from './hosted-player';
import { MusicBar } from './music-bar';
import { NO_TUNE_GAME, tuneSecrecy, type TuneGame, type TuneSecrecy } from './tune-secret-rules';
import {
  canControlTrack, ECHO_GUARD_MS, EMBED_REFUSED, errorMessage, platformOf, projectedPosition, reportsChange,
  trackTitle, upNextText, youtubeIdOf, type Platform, type SyncState,
} from './music-rules';

/** A track as the server sends it. */
export type Track = SharedTrack;

export interface MusicRoomDeps {
  doc: Document;
  clock: Clock;
  serverUrl(): string;
  currentUser(): User | null;
  audible(): boolean;
  emit: Emit;
  alternatives(payload: { title: string; artist: string; exclude: string }): Promise<AckAnswer>;
  notice(message: string, kind: NoticeKind): void;
  /** A local server's stand-ins of the players' interfaces, or null for the sites' own. */
  playerApiOrigin(): string | null;
  /** The name colour of a member of the room's voice, or null. */
  memberColor(userId: number): string | null;
  warn(message: string): void;
  /** The room's Name That Tune game, which hides the songs it plays. */
  tuneGame?(): TuneGame;
}

const number = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function syncStateOf(value: unknown): SyncState | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const sync: SyncState = {};
  if (typeof v.isPlaying === 'boolean') sync.isPlaying = v.isPlaying;
  for (const key of ['positionSeconds', 'durationSeconds', 'updatedAt'] as const) {
    const n = number(v[key]);
    if (n !== null) sync[key] = n;
  }
  return sync;
}

export class MusicRoom {
  readonly bar: MusicBar;
  active: Track | null = null;
  queue: Track[] = [];
  upNext: Track | null = null;
  platform: Platform | null = null;
  trackId: string | null = null;
  requestorId: number | null = null;
  playing = false;
  suppressUntil = 0;
  ytPlayer: VideoPlayer | null = null;
  ytPending: DjPlayerBridge | null = null;
  /** The player host's player (the direct embed or the audio widget) until it is ready. */
  hostPending: HostedPlayer | null = null;
  /** The audio widget waits for the room to be heard before it starts. */
  scDeferredPlay = false;
  /** The audio widget holds a later track of its set. */
  private widgetHasNext = false;
  pendingSyncState: SyncState | null = null;
  lastSync: SyncState | null = null;
  altIds: string[] | 'loading' | 'exhausted' | null = null;
  altResync = false;
  volume: number;
  prevVolume: number | null = null;
  /** The music window's DJ plays: the shared music stays silent meanwhile. */
  silenced = false;
  /** The video that plays now: the track's, or a replacement. */
  private videoId: string | null = null;

  constructor(private readonly deps: MusicRoomDeps, readonly code: string, volume: number) {
    this.volume = volume;
    this.bar = new MusicBar(deps.doc, deps.clock, code);
  }

  private guard(): void {
    this.suppressUntil = this.deps.clock.now() + ECHO_GUARD_MS;
  }

  /** What a running Name That Tune game hides now. */
  secrecy(): TuneSecrecy {
    return tuneSecrecy(this.deps.tuneGame?.() ?? NO_TUNE_GAME, this.active);
  }

  /** The playing track's title as players may read it: null while it is a round's secret. */
  readableTitle(): string | null {
    return this.secrecy().current ? null : trackTitle(this.active);
  }

  /** Title, up-next line and player as the game allows them now. */
  showSecrecy(): void {
    if (!this.active) return;
    const secret = this.secrecy();
    this.bar.showContainer(this.platform !== null && !secret.player);
    this.bar.setTitle(secret.current ? '' : trackTitle(this.active));
    this.renderQueue();
  }

  mayControl(): boolean {
    return canControlTrack(this.deps.currentUser(), this.requestorId);
  }

  /** `onSharedTrack`: every new track rebuilds the players. */
  start(track: Track): void {
    this.destroyPlayers();
    const sync = syncStateOf(track.syncState);
    this.active = track;
    this.trackId = track.trackId === undefined || track.trackId === null ? null : String(track.trackId);
    this.requestorId = track.userId === undefined || track.userId === null ? null : number(Number(track.userId));
    this.playing = sync?.isPlaying !== false;
    this.pendingSyncState = sync;
    this.lastSync = sync;
    this.suppressUntil = 0;
    this.altIds = null;
    this.altResync = false;
    this.scDeferredPlay = false;
    this.widgetHasNext = false;
    const url = typeof track.url === 'string' ? track.url : '';
    this.platform = platformOf(url);
    this.videoId = youtubeIdOf(url);
    const box = this.bar.container;
    box?.replaceChildren();
    const { bar } = this;
    bar.collapse(false);
    if (this.platform === 'youtube' && box) {
      const wrapper = this.deps.doc.createElement('div');
      wrapper.className = 'music-embed-wrapper';
      box.append(wrapper);
      bar.collapse(true);
      this.createVideoPlayer(wrapper);
    } else if (this.platform === 'soundcloud' && box) {
      this.hostPlayer(box, 'soundcloud', url, 166);
    }
    const secret = this.secrecy();
    bar.showContainer(this.platform !== null && !secret.player);
    bar.setTitle(secret.current ? '' : trackTitle(track));
    bar.setVisible(true);
    if (this.requestorId !== null) {
      const name = typeof track.username === 'string' && track.username ? track.username : 'someone';
      bar.setSharer({ name, color: this.deps.memberColor(this.requestorId) });
    } else {
      bar.setSharer(null);
    }
    bar.setMuted(this.volume === 0);
    bar.setPlaying(this.playing);
    this.renderQueue();
  }

  private createVideoPlayer(wrapper: HTMLElement): void {
    const origin = serverOrigin(this.deps.serverUrl());
    const videoId = this.videoId!;
    if (!origin) {
      this.embedDirectly(wrapper, videoId);
      return;
    }
    const bridge: DjPlayerBridge = new DjPlayerBridge({
      doc: this.deps.doc,
      clock: this.deps.clock,
      origin,
      videoId,
      wrapper,
      frameId: this.bar.frameId('musicFrame'),
      ready: () => {
        if (this.ytPending !== bridge) {
          bridge.destroy();
          return;
        }
        this.ytPending = null;
        this.playerReady(bridge);
      },
      gaveUp: (reason) => {
        this.deps.warn(`[Music] ${origin}${PLAYER_PATH} ${reason} — using the direct embed`);
        if (this.ytPending !== bridge) return;
        this.ytPending = null;
        this.embedDirectly(wrapper, videoId);
      },
      state: (state) => this.playerState(state),
      error: (code) => void this.playerError(code),
    });
    this.ytPending = bridge;
  }

  /** The video site's own player, run by the player host. */
  private embedDirectly(wrapper: HTMLElement, videoId: string): void {
    wrapper.replaceChildren();
    this.hostPlayer(wrapper, 'youtube', videoId, 200);
  }

  private heardVolume(): number {
    return this.deps.audible() && !this.silenced ? this.volume : 0;
  }

  /** A player in the player host; the audio widget starts by itself only in a room that is heard. */
  private hostPlayer(holder: HTMLElement, platform: 'youtube' | 'soundcloud', source: string, height: number): void {
    const audible = this.deps.audible();
    this.scDeferredPlay = platform === 'soundcloud' && !audible;
    const player: HostedPlayer = new HostedPlayer({
      doc: this.deps.doc,
      wrapper: holder,
      platform,
      source,
      autoplay: platform === 'youtube' || audible,
      volume: this.heardVolume(),
      apiOrigin: this.deps.playerApiOrigin(),
      frameId: this.bar.frameId('musicHostFrame'),
      height,
      ready: () => {
        if (this.hostPending !== player && this.ytPlayer !== player) return;
        this.hostPending = null;
        this.playerReady(player);
        this.startDeferred();
      },
      state: (state) => this.playerState(state),
      ended: () => this.playerState(0),
      error: (code) => void this.playerError(code),
      sounds: (count, index) => {
        this.widgetHasNext = index + 1 < count;
      },
    });
    this.hostPending = player;
  }

  /** The video player answered: it takes the room's volume and the sync that waited. */
  playerReady(player: VideoPlayer): void {
    this.ytPlayer = player;
    this.applyVolume();
    const pending = this.pendingSyncState;
    this.pendingSyncState = null;
    // A widget that waits to be heard keeps still until then; the room's state waits in `lastSync`.
    if (pending && !this.scDeferredPlay) this.applySyncState(pending);
  }

  private position(): { positionSeconds: number; durationSeconds: number } {
    return { positionSeconds: this.ytPlayer?.currentTime() ?? 0, durationSeconds: this.ytPlayer?.duration() ?? 0 };
  }

  /** The video site's player states: 1 playing, 2 paused, 0 ended. */
  playerState(state: number): void {
    const now = this.deps.clock.now();
    if (state === 1) {
      this.scDeferredPlay = false;
      if (this.altResync) {
        this.altResync = false;
        if (this.lastSync) this.applySyncState(this.lastSync);
        return;
      }
      const report = reportsChange(now, this.suppressUntil, this.playing, true);
      this.setPlaying(true);
      if (report) this.deps.emit('music-control', { code: this.code, action: 'play', ...this.position() });
    } else if (state === 2) {
      // The widget that keeps still until the room is heard is not a member's pause.
      if (this.scDeferredPlay) return;
      const report = reportsChange(now, this.suppressUntil, this.playing, false);
      this.setPlaying(false);
      if (report) this.deps.emit('music-control', { code: this.code, action: 'pause', ...this.position() });
    } else if (state === 0) {
      this.setPlaying(false);
      if (this.trackId !== null) this.deps.emit('music-finished', { code: this.code, trackId: this.trackId, ...this.position() });
    }
  }

  private async playerError(code: number): Promise<void> {
    if (!this.active || !this.ytPlayer) return;
    if (EMBED_REFUSED.has(code) && this.altIds === null && this.videoId) {
      this.altIds = 'loading';
      const trackId = this.trackId;
      const answer = await this.deps.alternatives({ title: trackTitle(this.active) ?? '', artist: '', exclude: this.videoId }).catch(() => null); // none: told as unplayable below
      if (this.trackId !== trackId || !this.active) return;
      const results = Array.isArray(answer?.results) ? answer.results : [];
      this.altIds = results
        .map((r) => (r && typeof r === 'object' ? (r as { videoId?: unknown }).videoId : null))
        .filter((id): id is string => typeof id === 'string' && id !== '');
    }
    if (EMBED_REFUSED.has(code) && Array.isArray(this.altIds) && this.altIds.length > 0) {
      this.videoId = this.altIds.shift()!;
      this.altResync = true;
      this.ytPlayer.load(this.videoId);
      return;
    }
    if (this.altIds !== null) this.altIds = 'exhausted';
    const message = errorMessage(code, this.readableTitle());
    this.deps.warn(`[Music] ${message}`);
    this.setPlaying(false);
    this.bar.hint(message);
    if (this.mayControl()) this.deps.notice(`${message}. Skip it to continue.`, 'info');
  }

  private setPlaying(playing: boolean): void {
    this.playing = playing;
    this.bar.setPlaying(playing);
  }

  /** `applySyncState`: without a player the state waits, to be projected when one is ready. */
  applySyncState(sync: SyncState): void {
    this.lastSync = sync;
    const player = this.ytPlayer;
    if (!player) {
      this.pendingSyncState = sync;
      return;
    }
    const at = projectedPosition(sync, this.deps.clock.now());
    this.guard();
    if (at !== null) player.seekTo(at);
    if (sync.isPlaying === true) player.play();
    else if (sync.isPlaying === false) player.pause();
    if (sync.isPlaying !== undefined) this.setPlaying(sync.isPlaying);
  }

  /** A member's play, pause, next or prev. */
  control(action: unknown, username: unknown, sync: SyncState | null): void {
    const who = typeof username === 'string' && username ? username : 'Someone';
    this.guard();
    if (action === 'pause') {
      this.ytPlayer?.pause();
      this.setPlaying(false);
      this.bar.hint(`${who} paused playback.`);
    } else if (action === 'play') {
      this.ytPlayer?.play();
      this.setPlaying(true);
      this.bar.hint(`${who} resumed playback.`);
    } else if ((action === 'next' || action === 'prev') && this.platform === 'soundcloud') {
      if (action === 'next') this.ytPlayer?.next?.();
      else this.ytPlayer?.prev?.();
    }
    if (sync) this.applySyncState(sync);
  }

  /** A jump: a sync, a position, or a share of the length. */
  seek(payload: Record<string, unknown>): void {
    const sync = syncStateOf(payload.syncState);
    const seconds = number(payload.positionSeconds);
    const percent = number(payload.position);
    if (sync) this.applySyncState(sync);
    else if (seconds !== null) this.applySyncState({ positionSeconds: seconds });
    else if (percent !== null && this.ytPlayer) {
      this.guard();
      this.ytPlayer.seekTo((this.ytPlayer.duration() * percent) / 100);
    }
    if (typeof payload.username === 'string' && payload.username) this.bar.hint(`${payload.username} seeked.`);
  }

  setQueue(queue: Track[], upNext: Track | null): void {
    this.queue = queue;
    this.upNext = upNext ?? queue[0] ?? null;
    this.renderQueue();
  }

  private renderQueue(): void {
    const text = this.secrecy().upcoming ? '' : upNextText(trackTitle(this.upNext));
    this.bar.setUpNext(text, this.queue.length > 0 || this.platform === 'soundcloud');
    this.bar.setControls(this.mayControl());
  }

  /** The bar's next: only for a member who may control the track. */
  next(): void {
    if (!this.active || !this.mayControl()) return;
    this.guard();
    // The widget moves on within its set; past its last track, the room's queue does.
    if (this.platform === 'soundcloud' && this.widgetHasNext) {
      this.ytPlayer?.next?.();
      this.deps.emit('music-control', { code: this.code, action: 'next' });
    } else if (this.trackId !== null) this.deps.emit('music-finished', { code: this.code, trackId: this.trackId, ...this.position(), isSkip: true });
  }

  stop(): void {
    if (this.active && this.mayControl()) this.deps.emit('music-stop', { code: this.code });
  }

  /** The room's volume on its player: 0 (muted) unless the room is heard and no DJ plays. */
  applyVolume(): void {
    const volume = this.heardVolume();
    this.bar.setMuted(this.volume === 0);
    const player = this.ytPlayer;
    if (!player) return;
    player.setVolume(volume);
    if (volume === 0) player.mute();
    else player.unMute();
  }

  /** A room that comes to be heard starts a widget that waited, in step with the room. */
  audibleChanged(): void {
    this.applyVolume();
    this.startDeferred();
  }

  private startDeferred(): void {
    if (!this.scDeferredPlay || !this.deps.audible() || !this.ytPlayer) return;
    this.scDeferredPlay = false;
    this.applySyncState(this.lastSync ?? { isPlaying: true });
  }

  private destroyPlayers(): void {
    this.ytPending?.destroy();
    this.ytPending = null;
    this.hostPending?.destroy();
    this.hostPending = null;
    this.ytPlayer?.destroy();
    this.ytPlayer = null;
  }

  /** "music-stopped", leaving the room or its voice: back to idle. */
  clear(): void {
    this.destroyPlayers();
    this.active = null;
    this.trackId = null;
    this.requestorId = null;
    this.platform = null;
    this.videoId = null;
    this.pendingSyncState = null;
    this.lastSync = null;
    this.altIds = null;
    this.playing = false;
    // The room's queue ends with its music: windows told about the room see it empty.
    this.queue = [];
    this.upNext = null;
    this.bar.clear();
    this.renderQueue();
  }

  dispose(): void {
    this.clear();
    this.bar.dispose();
  }
}
