// The player host: a page of the app that runs only in a sandboxed frame of its own origin-less
// kind, loads the video site's IFrame Player API or the audio site's Widget API, and drives the
// one player it holds by the room window's commands. It has no bridge and no app storage; it
// takes commands only from its parent window and tells its parent what the player does.
import { audioWidgetUrl } from './embeds';
import { hostCommandOf, type HostCommand, type HostEvent, type HostPlatform, type InterfaceUrls, EVENT_TYPE } from './player-host-rules';

const API_POLL_MS = 200;
const API_WAIT_MS = 10_000;
const TIME_POLL_MS = 1000;

/** What the host needs of a player, whichever site it comes from. */
interface Driver {
  readonly platform: HostPlatform;
  run(command: HostCommand): void;
  /** Tells the position and length. */
  poll(): void;
  destroy(): void;
}

type Send = (event: HostEvent) => void;

interface YtPlayer {
  playVideo(): void;
  pauseVideo(): void;
  seekTo(seconds: number, allowSeekAhead: boolean): void;
  setVolume(volume: number): void;
  mute(): void;
  unMute(): void;
  loadVideoById(videoId: string): void;
  getCurrentTime(): number;
  getDuration(): number;
  destroy(): void;
}

interface ScWidget {
  bind(event: string, handler: () => void): void;
  play(): void;
  pause(): void;
  seekTo(ms: number): void;
  setVolume(volume: number): void;
  next(): void;
  prev(): void;
  getPosition(done: (ms: number) => void): void;
  getDuration(done: (ms: number) => void): void;
  getSounds(done: (sounds: unknown[]) => void): void;
  getCurrentSoundIndex(done: (index: number) => void): void;
}

interface HostGlobals {
  YT?: { Player?: new (el: HTMLElement, options: Record<string, unknown>) => YtPlayer };
  SC?: { Widget?: ((frame: HTMLIFrameElement) => ScWidget) & { Events?: Record<string, string> } };
}

/** Adds an interface's script once and waits for its global, for 10 s at most. */
function whenLoaded<T>(doc: Document, id: string, src: string, probe: () => T | undefined, done: (api: T) => void): () => void {
  if (!doc.getElementById(id)) {
    const script = doc.createElement('script');
    script.id = id;
    script.src = src;
    doc.head.append(script);
  }
  const started = Date.now();
  let timer: ReturnType<typeof setInterval> | null = null;
  const check = (): boolean => {
    const api = probe();
    if (api !== undefined) {
      done(api);
      return true;
    }
    return false;
  };
  if (!check()) {
    timer = setInterval(() => {
      if (check() || Date.now() - started >= API_WAIT_MS) {
        if (timer !== null) clearInterval(timer);
        timer = null;
      }
    }, API_POLL_MS);
  }
  return () => {
    if (timer !== null) clearInterval(timer);
  };
}

function videoDriver(doc: Document, urls: InterfaceUrls, load: Extract<HostCommand, { cmd: 'load' }>, send: Send): Driver {
  const globals = window as unknown as HostGlobals;
  let player: YtPlayer | null = null;
  let gone = false;
  const holder = doc.createElement('div');
  holder.id = 'player';
  doc.body.append(holder);
  const stopWaiting = whenLoaded(doc, 'video-api', urls.videoApi, () => globals.YT?.Player, (Player) => {
    if (gone) return;
    const created: YtPlayer = new Player(holder, {
      width: '100%',
      height: '100%',
      videoId: load.source,
      playerVars: { autoplay: load.autoplay ? 1 : 0, mute: load.volume === 0 ? 1 : 0, rel: 0, playsinline: 1 },
      events: {
        onReady: () => {
          if (gone) return;
          player = created;
          created.setVolume(load.volume);
          if (load.volume === 0) created.mute();
          else created.unMute();
          send({ event: 'ready' });
        },
        onStateChange: (e: { data: unknown }) => {
          if (e.data === 0) send({ event: 'ended' });
          else if (Number.isInteger(e.data)) send({ event: 'state', state: e.data as number });
        },
        onError: (e: { data: unknown }) => {
          if (Number.isInteger(e.data)) send({ event: 'error', code: e.data as number });
        },
      },
    });
  });
  return {
    platform: 'youtube',
    run(command) {
      const p = player;
      if (!p) return;
      switch (command.cmd) {
        case 'play': return p.playVideo();
        case 'pause': return p.pauseVideo();
        case 'seek': return p.seekTo(command.seconds, true);
        case 'volume': return p.setVolume(command.volume);
        case 'mute': return p.mute();
        case 'unmute': return p.unMute();
        // A new video in the same player: no new handshake.
        case 'load': return p.loadVideoById(command.source);
        default:
      }
    },
    poll() {
      if (player) send({ event: 'time', current: Math.max(0, player.getCurrentTime() || 0), duration: Math.max(0, player.getDuration() || 0) });
    },
    destroy() {
      gone = true;
      stopWaiting();
      player?.destroy();
      doc.getElementById('player')?.remove();
    },
  };
}

function audioDriver(doc: Document, urls: InterfaceUrls, load: Extract<HostCommand, { cmd: 'load' }>, send: Send): Driver {
  const globals = window as unknown as HostGlobals;
  let widget: ScWidget | null = null;
  let gone = false;
  // The widget has no mute: a muted widget plays at volume 0 and comes back at the last volume.
  let volume = load.volume;
  let muted = load.volume === 0;
  const frame = doc.createElement('iframe');
  frame.id = 'player';
  frame.src = audioWidgetUrl(load.source, load.autoplay, urls.audioWidget);
  frame.allow = 'autoplay';
  Object.assign(frame.style, { width: '100%', height: '166px', border: '0' });
  doc.body.append(frame);
  const tellSounds = (w: ScWidget): void => {
    w.getSounds((sounds) => w.getCurrentSoundIndex((index) => {
      if (!gone && Array.isArray(sounds) && Number.isInteger(index)) send({ event: 'sounds', count: sounds.length, index });
    }));
  };
  const stopWaiting = whenLoaded(doc, 'audio-api', urls.audioApi, () => globals.SC?.Widget, (Widget) => {
    if (gone) return;
    const w = Widget(frame);
    const events = Widget.Events ?? {};
    w.bind(events.READY ?? 'ready', () => {
      if (gone) return;
      widget = w;
      w.setVolume(muted ? 0 : volume);
      send({ event: 'ready' });
      tellSounds(w);
    });
    w.bind(events.PLAY ?? 'play', () => {
      send({ event: 'state', state: 1 });
      tellSounds(w);
    });
    w.bind(events.PAUSE ?? 'pause', () => send({ event: 'state', state: 2 }));
    w.bind(events.FINISH ?? 'finish', () => send({ event: 'ended' }));
  });
  return {
    platform: 'soundcloud',
    run(command) {
      const w = widget;
      if (!w) return;
      switch (command.cmd) {
        case 'play': return w.play();
        case 'pause': return w.pause();
        case 'seek': return w.seekTo(command.seconds * 1000);
        case 'volume':
          volume = command.volume;
          return w.setVolume(muted ? 0 : volume);
        case 'mute':
          muted = true;
          return w.setVolume(0);
        case 'unmute':
          muted = false;
          return w.setVolume(volume);
        case 'next': return w.next();
        case 'prev': return w.prev();
        default:
      }
    },
    poll() {
      const w = widget;
      w?.getPosition((at) => w.getDuration((length) => {
        if (!gone && Number.isFinite(at) && Number.isFinite(length)) send({ event: 'time', current: Math.max(0, at / 1000), duration: Math.max(0, length / 1000) });
      }));
    },
    destroy() {
      gone = true;
      stopWaiting();
      frame.remove();
    },
  };
}

/** Runs the host in its page: one player at a time, driven by the parent's messages only. */
export function runPlayerHost(win: Window, urls: InterfaceUrls): void {
  const doc = win.document;
  const parent = win.parent;
  // The host's origin is opaque, so its parent's is unknown to it; only that window receives.
  const send: Send = (event) => parent.postMessage({ type: EVENT_TYPE, ...event }, '*');
  let driver: Driver | null = null;
  win.addEventListener('message', (event) => {
    if (event.source !== parent || parent === win) return;
    const command = hostCommandOf(event.data);
    if (!command) return;
    if (command.cmd === 'load') {
      // The video player takes a new video as it is; anything else starts a new player.
      if (driver?.platform === 'youtube' && command.platform === 'youtube') return driver.run(command);
      driver?.destroy();
      driver = (command.platform === 'youtube' ? videoDriver : audioDriver)(doc, urls, command, send);
      return;
    }
    driver?.run(command);
  });
  win.setInterval(() => driver?.poll(), TIME_POLL_MS);
}
