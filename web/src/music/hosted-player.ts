// A player of the video or audio site run by the player host: the app's host page in a frame
// sandboxed without same-origin rights, so the sites' scripts never run in an app page and the
// host reaches neither the bridge nor the app's storage. Commands go to that frame's window only,
// and only its messages, of the protocol's shape, count.
import type { VideoPlayer } from './dj-bridge';
import { COMMAND_TYPE, hostEventOf, hostPageUrl, type HostPlatform } from './player-host-rules';

export interface HostedPlayerDeps {
  doc: Document;
  wrapper: HTMLElement;
  platform: HostPlatform;
  /** The video id, or the audio site's track URL. */
  source: string;
  autoplay: boolean;
  /** The volume it starts with (0 starts it muted). */
  volume: number;
  /** A local server's stand-in interfaces, or null for the sites' own. */
  apiOrigin: string | null;
  frameId?: string;
  height: number;
  /** The player can be driven; again after a new player of the audio site. */
  ready(player: HostedPlayer): void;
  /** The video site's state numbers; the audio widget's play and pause as 1 and 2. */
  state(code: number): void;
  ended(): void;
  error(code: number): void;
  /** How many tracks the audio widget holds and which one plays. */
  sounds?(count: number, index: number): void;
}

export class HostedPlayer implements VideoPlayer {
  readonly frame: HTMLIFrameElement;
  private isReady = false;
  private loaded = false;
  private done = false;
  private position = 0;
  private length = 0;
  private volume: number;
  private readonly waiting: Record<string, unknown>[] = [];
  private readonly onMessage = (event: MessageEvent): void => this.receive(event);

  constructor(private readonly deps: HostedPlayerDeps) {
    this.volume = deps.volume;
    const frame = (this.frame = deps.doc.createElement('iframe'));
    if (deps.frameId) frame.id = deps.frameId;
    // Scripts only: no same-origin rights, so the page runs without the app's origin.
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.allow = 'autoplay; encrypted-media';
    frame.tabIndex = -1;
    frame.setAttribute('aria-hidden', 'true');
    Object.assign(frame.style, { width: '100%', height: `${deps.height}px`, border: '0' });
    frame.src = hostPageUrl(deps.doc.baseURI, deps.apiOrigin);
    frame.addEventListener('load', () => {
      this.loaded = true;
      for (const message of this.waiting.splice(0)) this.post(message);
    }, { once: true });
    deps.doc.defaultView?.addEventListener('message', this.onMessage);
    deps.wrapper.append(frame);
    this.send({ cmd: 'load', platform: deps.platform, source: deps.source, autoplay: deps.autoplay, volume: deps.volume });
  }

  get ready(): boolean {
    return this.isReady;
  }

  private post(message: Record<string, unknown>): void {
    // The host's origin is opaque and cannot be named; the message goes to that frame's window.
    this.frame.contentWindow?.postMessage({ type: COMMAND_TYPE, ...message }, '*');
  }

  private send(message: Record<string, unknown>): void {
    if (this.done) return;
    if (this.loaded) this.post(message);
    else this.waiting.push(message);
  }

  private command(message: Record<string, unknown>): void {
    if (this.isReady) this.send(message);
  }

  private receive(event: MessageEvent): void {
    if (this.done || event.source !== this.frame.contentWindow) return;
    const report = hostEventOf(event.data);
    if (!report) return;
    switch (report.event) {
      case 'ready':
        this.isReady = true;
        this.deps.ready(this);
        return;
      case 'time':
        this.position = report.current;
        this.length = report.duration;
        return;
      case 'state':
        this.deps.state(report.state);
        return;
      case 'ended':
        this.deps.ended();
        return;
      case 'error':
        this.deps.error(report.code);
        return;
      case 'sounds':
        this.deps.sounds?.(report.count, report.index);
        return;
      default:
    }
  }

  play(): void {
    this.command({ cmd: 'play' });
  }

  pause(): void {
    this.command({ cmd: 'pause' });
  }

  seekTo(seconds: number): void {
    const at = Math.max(0, seconds);
    this.position = at;
    this.command({ cmd: 'seek', seconds: at });
  }

  setVolume(volume: number): void {
    this.volume = Math.min(100, Math.max(0, volume));
    this.command({ cmd: 'volume', volume: this.volume });
  }

  mute(): void {
    this.command({ cmd: 'mute' });
  }

  unMute(): void {
    this.command({ cmd: 'unmute' });
  }

  next(): void {
    this.command({ cmd: 'next' });
  }

  prev(): void {
    this.command({ cmd: 'prev' });
  }

  /** Another video in the same player. */
  load(videoId: string): void {
    this.position = 0;
    this.length = 0;
    this.command({ cmd: 'load', platform: 'youtube', source: videoId, autoplay: true, volume: this.volume });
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
    this.waiting.length = 0;
    this.deps.doc.defaultView?.removeEventListener('message', this.onMessage);
    this.frame.remove();
  }
}
