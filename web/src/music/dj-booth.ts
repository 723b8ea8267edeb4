// The music window's private DJ booth: a local queue of the video site's tracks that only this
// user hears, played in the chat server's player page in a frame (or, when that page does not
// answer, the video site's player in the player host's sandboxed frame, which stays for the
// tracks after). No outside script runs in the window.
import type { AckAnswer } from '../net/socket-events';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DjPlayerBridge, PLAYER_PATH, serverOrigin } from './dj-bridge';
import { HostedPlayer } from './hosted-player';
import { EMBED_REFUSED, YOUTUBE_ERRORS } from './music-rules';
import { djEnqueue, djNext, djPlayTracks, djPrevious, isVideoId, type DjQueue, type DjTrack } from './panel-rules';

export interface DjBoothDeps {
  doc: Document;
  clock: Clock;
  code: string;
  serverUrl(): string;
  /** A local server's stand-ins of the players' interfaces, or null for the sites' own. */
  playerApiOrigin(): string | null;
  alternatives(payload: { title: string; artist: string; exclude: string }): Promise<AckAnswer>;
  notice(message: string, kind: NoticeKind): void;
  warn(message: string): void;
  /** Something the panel shows changed. */
  changed(): void;
}

/** The DJ's give-up message: title in curly quotes, else "that track"; the meaning of a known code. */
export function djErrorMessage(code: number, title: string): string {
  const meaning = YOUTUBE_ERRORS[code];
  return `Couldn’t play ${title ? `“${title}”` : 'that track'} — YouTube error ${code}${meaning ? ` (${meaning})` : ''}`;
}

export class DjBooth implements DjQueue {
  queue: DjTrack[] = [];
  history: DjTrack[] = [];
  current: DjTrack | null = null;
  isPlaying = false;
  lastError: string | null = null;
  /** Every id added, in order. */
  readonly playedIds: string[] = [];
  private alts: string[] | 'loading' | 'exhausted' | null = null;
  private player: DjPlayerBridge | HostedPlayer | null = null;
  private fallback: HTMLElement | null = null;
  /** The server's player page did not answer: the player host plays from then on. */
  private useHost = false;
  /** The video the player host was started with. */
  private hostVideo: string | null = null;

  constructor(private readonly deps: DjBoothDeps) {}

  private get frameId(): string {
    return `room-dj-iframe-${this.deps.code}`;
  }

  /** `djEnqueue`. */
  enqueue(track: DjTrack): void {
    this.lastError = null;
    this.playedIds.push(track.videoId);
    if (djEnqueue(this, track)) this.startCurrent();
    else this.deps.changed();
  }

  /** `djPlayTracks`: answers how many tracks it took. */
  playTracks(records: readonly unknown[], mode: 'play' | 'queue'): number {
    const { count, start } = djPlayTracks(this, records, mode);
    if (start) this.startCurrent();
    else if (count) this.deps.changed();
    return count;
  }

  removeAt(index: number): void {
    if (index < 0 || index >= this.queue.length) return;
    this.queue.splice(index, 1);
    this.deps.changed();
  }

  next(): void {
    if (djNext(this)) this.startCurrent();
    else {
      this.isPlaying = false;
      this.player?.pause();
      this.deps.changed();
    }
  }

  previous(): void {
    if (djPrevious(this)) this.startCurrent();
    else this.player?.seekTo(0);
    this.deps.changed();
  }

  playPause(): void {
    if (!this.current || !this.player) return;
    if (this.isPlaying) this.player.pause();
    else this.player.play();
  }

  /** `djStop`: everything cleared, the frame gone. */
  stop(): void {
    this.destroyPlayer();
    this.queue = [];
    this.history = [];
    this.current = null;
    this.isPlaying = false;
    this.deps.changed();
  }

  private startCurrent(): void {
    this.alts = null;
    const track = this.current;
    if (!track) return;
    if (this.player?.ready) this.loadInto(this.player, track.videoId);
    else if (!this.player) this.createPlayer();
    this.deps.changed();
  }

  private loadInto(player: DjPlayerBridge | HostedPlayer, videoId: string): void {
    if (!isVideoId(videoId)) return;
    if (player instanceof HostedPlayer) this.hostVideo = videoId;
    player.load(videoId);
    player.play();
  }

  private createPlayer(): void {
    const { doc, clock } = this.deps;
    const origin = serverOrigin(this.deps.serverUrl());
    if (!origin || this.useHost) {
      this.embedDirectly();
      return;
    }
    this.fallback?.remove();
    this.fallback = null;
    const bridge: DjPlayerBridge = new DjPlayerBridge({
      doc,
      clock,
      origin,
      videoId: this.current?.videoId ?? '',
      wrapper: doc.body,
      frameId: this.frameId,
      dj: true,
      ready: () => {
        if (this.player !== bridge) return;
        if (this.current) this.loadInto(bridge, this.current.videoId);
      },
      gaveUp: (reason) => {
        if (this.player !== bridge) return;
        this.player = null;
        this.useHost = true;
        this.deps.warn(`[DJ] ${origin}${PLAYER_PATH} ${reason} — falling back to the in-window player`);
        this.embedDirectly();
      },
      state: (state) => this.playerState(state),
      error: (code) => void this.playerError(code),
    });
    this.player = bridge;
  }

  /** The video site's player in the player host, out of sight; later tracks load into it. */
  private embedDirectly(): void {
    const { doc } = this.deps;
    this.fallback?.remove();
    this.fallback = null;
    const track = this.current;
    if (!track || !isVideoId(track.videoId)) {
      this.deps.changed();
      return;
    }
    const box = (this.fallback = doc.createElement('div'));
    Object.assign(box.style, { position: 'fixed', left: '0', bottom: '0', width: '200px', height: '200px', opacity: '0', pointerEvents: 'none', zIndex: '-1' });
    doc.body.append(box);
    this.hostVideo = track.videoId;
    const host: HostedPlayer = new HostedPlayer({
      doc,
      wrapper: box,
      platform: 'youtube',
      source: track.videoId,
      autoplay: true,
      volume: 100,
      apiOrigin: this.deps.playerApiOrigin(),
      frameId: this.frameId,
      height: 200,
      ready: () => {
        if (this.player !== host) return;
        // The queue moved on while the player started.
        if (this.current && this.current.videoId !== this.hostVideo) this.loadInto(host, this.current.videoId);
      },
      state: (state) => this.playerState(state),
      ended: () => this.playerState(0),
      error: (code) => void this.playerError(code),
    });
    this.player = host;
    this.deps.changed();
  }

  private playerState(state: number): void {
    if (state === 5 && this.current) this.player?.play();
    else if (state === 1) {
      this.isPlaying = true;
      this.lastError = null;
      this.deps.changed();
    } else if (state === 2) {
      this.isPlaying = false;
      this.deps.changed();
    } else if (state === 0) this.next();
  }

  private async playerError(code: number): Promise<void> {
    const track = this.current;
    if (!track || !this.player) return;
    if (EMBED_REFUSED.has(code) && this.alts !== 'exhausted') {
      if (this.alts === 'loading') return;
      if (this.alts === null) {
        this.alts = 'loading';
        const answer = await this.deps.alternatives({ title: track.title, artist: track.channel, exclude: track.originalId ?? track.videoId }).catch(() => null); // none: told as unplayable, the next track plays
        if (this.current !== track) return;
        const results = answer?.success === true && Array.isArray(answer.results) ? answer.results : [];
        this.alts = results.map((r) => (r && typeof r === 'object' ? (r as { videoId?: unknown }).videoId : null)).filter(isVideoId);
      }
      const alt = Array.isArray(this.alts) ? this.alts.shift() : undefined;
      if (alt && this.player) {
        track.originalId ??= track.videoId;
        track.videoId = alt;
        this.loadInto(this.player, alt);
        return;
      }
      this.alts = 'exhausted';
    }
    const message = djErrorMessage(code, track.title);
    this.deps.warn(`[DJ] ${message}`);
    this.lastError = message;
    this.deps.notice(message, 'info');
    this.isPlaying = false;
    this.next();
  }

  private destroyPlayer(): void {
    if (this.player instanceof DjPlayerBridge) this.player.stop();
    this.player?.destroy();
    this.player = null;
    this.fallback?.remove();
    this.fallback = null;
  }

  dispose(): void {
    this.destroyPlayer();
  }
}
