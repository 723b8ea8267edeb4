// `DjPlayerBridge`: the video plays in the chat server's player page, in a frame, driven by
// window messages. The page runs the video site's player on the server's origin, so no script
// from an outside host runs in the app's page. Only messages from that frame's window and the
// server's origin count, and commands go to that origin only.
import type { Clock, TimerHandle } from '../util/clock';

export const HELLO_EVERY_MS = 500;
export const HELLO_TRIES = 16;
export const PLAYER_PATH = '/dj-player.html';

/** What the room's player does, whichever way the video plays. */
export interface VideoPlayer {
  play(): void;
  pause(): void;
  seekTo(seconds: number): void;
  setVolume(volume: number): void;
  mute(): void;
  unMute(): void;
  load(videoId: string): void;
  /** The audio widget's next and previous track of a set. */
  next?(): void;
  prev?(): void;
  currentTime(): number;
  duration(): number;
  destroy(): void;
}

export interface BridgeDeps {
  doc: Document;
  clock: Clock;
  /** The chat server's origin, checked on every message. */
  origin: string;
  videoId: string;
  wrapper: HTMLElement;
  frameId?: string;
  /**
   * A player the user sees and works (the karaoke window's): the page has its own controls and
   * fills its holder. Otherwise a hidden, muted player driven by the room's commands.
   */
  shown?: boolean;
  ready(bridge: DjPlayerBridge): void;
  /** The page did not answer or is too old; the frame is gone by then. */
  gaveUp(reason: string): void;
  state(code: number): void;
  error(code: number): void;
  /**
   * The music window's private DJ form: the page loads without a video and is told what to load,
   * its frame sits out of sight, and any version answers.
   */
  dj?: boolean;
}

/** The server's origin of a chat server URL, or null when it has none. */
export function serverOrigin(serverUrl: string): string | null {
  try {
    const url = new URL(serverUrl);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.origin : null;
  } catch {
    // Not a URL.
    return null;
  }
}

/** The player page for a video: muted and driven, or with its own controls. */
export function playerPageUrl(origin: string, videoId: string, controls: boolean): string {
  const src = new URL(PLAYER_PATH, origin);
  if (controls) src.searchParams.set('controls', '1');
  else src.searchParams.set('mute', '1');
  src.searchParams.set('v', videoId);
  return src.href;
}

const finite = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export class DjPlayerBridge implements VideoPlayer {
  readonly frame: HTMLIFrameElement;
  private isReady = false;
  private done = false;
  private tries = 0;
  private hello: TimerHandle | null = null;
  private position = 0;
  private length = 0;
  private readonly onMessage = (event: MessageEvent): void => this.receive(event);

  constructor(private readonly deps: BridgeDeps) {
    const frame = (this.frame = deps.doc.createElement('iframe'));
    if (deps.frameId) frame.id = deps.frameId;
    // The DJ form loads without a video and is told what to load.
    frame.src = deps.dj ? new URL(PLAYER_PATH, deps.origin).href : playerPageUrl(deps.origin, deps.videoId, deps.shown === true);
    frame.style.border = '0';
    if (deps.shown) {
      frame.allow = 'autoplay; fullscreen; encrypted-media; picture-in-picture';
      frame.allowFullscreen = true;
      frame.style.width = '100%';
      frame.style.height = '100%';
    } else {
      frame.allow = 'autoplay; encrypted-media';
      if (deps.dj) {
        Object.assign(frame.style, {
          position: 'fixed', left: '0', bottom: '0', width: '200px', height: '200px',
          background: 'transparent', zIndex: '-1', pointerEvents: 'none', opacity: '0',
        });
      } else {
        frame.style.width = '100%';
        frame.style.height = '200px';
      }
      frame.tabIndex = -1;
      frame.setAttribute('aria-hidden', 'true');
    }
    frame.addEventListener('load', () => this.startHello(), { once: true });
    deps.doc.defaultView?.addEventListener('message', this.onMessage);
    deps.wrapper.append(frame);
  }

  get ready(): boolean {
    return this.isReady;
  }

  private startHello(): void {
    if (this.done || this.isReady) return;
    this.sayHello();
    this.hello = this.deps.clock.setInterval(() => this.sayHello(), HELLO_EVERY_MS);
  }

  private sayHello(): void {
    if (this.isReady || this.done) return;
    if (this.tries >= HELLO_TRIES) {
      this.giveUp('did not answer');
      return;
    }
    this.tries += 1;
    this.post({ type: 'dj', cmd: 'hello' });
  }

  private stopHello(): void {
    if (this.hello !== null) this.deps.clock.clearInterval(this.hello);
    this.hello = null;
  }

  private post(message: Record<string, unknown>): void {
    this.frame.contentWindow?.postMessage(message, this.deps.origin);
  }

  private receive(event: MessageEvent): void {
    if (this.done || event.source !== this.frame.contentWindow || event.origin !== this.deps.origin) return;
    const data = event.data as Record<string, unknown> | null;
    if (!data || typeof data !== 'object' || data.type !== 'dj-player') return;
    switch (data.event) {
      case 'ready': {
        if (this.isReady) return;
        const ver = finite(data.ver);
        // The room's player drives volume and time; a player the user works, or the DJ booth's, needs neither.
        if (!this.deps.shown && !this.deps.dj && (ver === null || ver < 2)) {
          this.giveUp('is too old (no volume/time support)');
          return;
        }
        this.isReady = true;
        this.stopHello();
        this.deps.ready(this);
        return;
      }
      case 'time':
        this.position = finite(data.current) ?? this.position;
        this.length = finite(data.duration) ?? this.length;
        return;
      case 'state': {
        const state = finite(data.state);
        if (state !== null) this.deps.state(state);
        return;
      }
      case 'error': {
        const code = finite(data.code);
        if (code !== null) this.deps.error(code);
        return;
      }
      default:
    }
  }

  private giveUp(reason: string): void {
    this.destroy();
    this.deps.gaveUp(reason);
  }

  private command(cmd: string, extra: Record<string, unknown> = {}): void {
    if (this.isReady && !this.done) this.post({ type: 'dj', cmd, ...extra });
  }

  play(): void {
    this.command('play');
  }

  pause(): void {
    this.command('pause');
  }

  stop(): void {
    this.command('stop');
  }

  seekTo(seconds: number): void {
    this.position = seconds;
    this.command('seek', { seconds });
  }

  setVolume(volume: number): void {
    this.command('volume', { volume });
  }

  mute(): void {
    this.command('mute');
  }

  unMute(): void {
    this.command('unmute');
  }

  load(videoId: string): void {
    this.position = 0;
    this.length = 0;
    this.command('load', { videoId });
  }

  currentTime(): number {
    return this.position;
  }

  duration(): number {
    return this.length;
  }

  destroy(): void {
    if (this.done) return;
    this.done = true;
    this.stopHello();
    this.deps.doc.defaultView?.removeEventListener('message', this.onMessage);
    this.frame.remove();
  }
}
