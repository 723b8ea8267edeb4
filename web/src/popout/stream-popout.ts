// The stream window ("cam" or "screen"): one member's camera or shared screen, over a connection
// of its own straight to the sharer's room voice, signalled through this window's socket. The
// connection is bound to the sharer the window was opened for: an offer from anyone else is
// ignored, and so are candidates and closes from other sockets. The sharer's own window is its
// preview, with the viewers count and the Stop (and Change) buttons.
import { sameId } from '../net/records';
import type { AddSocketHandler, ClientEvents } from '../net/socket-events';
import { BUS, type WindowBus } from '../shell/bus';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { kindIcon, kindName, STREAM_VOLUMES_KEY, storedStreamVolume, streamTitle, volumeIcon, withStreamVolume, type StreamKind } from './stream-rules';

const VIEWERS_ASK_MS = [0, 400];
const ENDED_CLOSE_MS = 1500;
const UNAVAILABLE_CLOSE_MS = 1800;

type Sent = 'stream-window-request' | 'stream-window-answer' | 'stream-window-ice' | 'stream-watch' | 'stream-unwatch' | 'webcam-view-start' | 'webcam-view-stop';

export interface StreamPopoutDeps {
  doc: Document;
  clock: Clock;
  kind: StreamKind;
  code: string;
  targetUserId: number;
  query: { title?: string | null; name?: string | null; color?: string | null };
  currentUserId(): unknown;
  local: Storage | null;
  addSocketHandler: AddSocketHandler;
  emit<E extends Sent>(event: E, payload: ClientEvents[E]): void;
  /** The window bus, when the page has one. */
  bus: WindowBus | null;
  iceServers: RTCIceServer[];
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  setWindowTitle(title: string): void;
  minimize(): void;
  /** Destroys the window. */
  destroy(): void;
  onCloseRequested(handler: () => void): Disposer;
  wirePin(button: HTMLElement): Disposer;
  openViewersWindow(code: string): void;
}

function part<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, className: string, text = ''): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  el.className = className;
  if (text) el.textContent = text;
  return el;
}

function button(doc: Document, className: string, text: string, title: string): HTMLButtonElement {
  const el = part(doc, 'button', className, text);
  el.type = 'button';
  el.title = title;
  el.setAttribute('aria-label', title);
  return el;
}

/**
 * The whole header moves the window, as in the other pop-outs: the drag starts only on an element
 * that itself carries the mark, so every part that is not a control gets it.
 */
function markDragRegions(header: HTMLElement): void {
  for (const el of header.querySelectorAll('*')) {
    if (!el.closest('button, input, .stream-popout-volume-panel')) el.setAttribute('data-drag-region', '');
  }
}

export class StreamPopout {
  readonly view: HTMLElement;
  readonly video: HTMLVideoElement;
  private readonly statusText: HTMLElement;
  private readonly status: HTMLElement;
  private readonly store = new DisposableStore();
  private connection: RTCPeerConnection | null = null;
  /** The socket of the sharer whose offer this window took. */
  sharerSocket: string | null = null;
  ended = false;
  private closed = false;
  readonly own: boolean;

  constructor(private readonly deps: StreamPopoutDeps) {
    const { doc, kind } = deps;
    this.own = sameId(deps.currentUserId(), deps.targetUserId);
    this.view = part(doc, 'div', 'stream-popout-view');
    this.view.id = 'stream-popout-view';
    this.video = part(doc, 'video', 'stream-popout-video');
    this.video.id = 'stream-popout-video';
    this.video.autoplay = true;
    this.video.playsInline = true;
    this.status = part(doc, 'div', 'stream-popout-status');
    this.status.id = 'stream-popout-status';
    this.statusText = part(doc, 'span', 'stream-popout-status-text');
    this.status.append(this.statusText);
    this.view.append(this.header(), this.video, this.status);
    doc.body.append(this.view);
    deps.setWindowTitle(streamTitle(kind, deps.query).plain);
  }

  private header(): HTMLElement {
    const { doc, kind, query } = this.deps;
    const header = part(doc, 'div', 'stream-popout-header');
    header.setAttribute('data-drag-region', '');
    const title = part(doc, 'span', 'stream-popout-title');
    const shown = streamTitle(kind, query);
    if (shown.name) {
      const name = part(doc, 'span', 'stream-popout-name', shown.name.text);
      name.style.color = shown.name.color;
      title.append(name, shown.name.suffix);
    } else {
      title.textContent = shown.plain;
    }
    header.append(part(doc, 'span', 'stream-popout-kind-icon', kindIcon(kind)), title);
    const live = part(doc, 'span', 'stream-popout-live', 'LIVE');
    const controls = part(doc, 'div', 'stream-popout-controls');
    const pin = button(doc, 'stream-popout-pin', '📌', 'Pin on top');
    const minimize = button(doc, 'stream-popout-minimize', '–', 'Minimize');
    const close = button(doc, 'stream-popout-close', '✕', 'Close');
    this.store.add(listenDom(minimize, 'click', () => this.deps.minimize()));
    this.store.add(listenDom(close, 'click', () => this.close()));
    this.store.add(this.deps.wirePin(pin));
    if (this.own) {
      controls.append(this.viewersButton());
      if (kind === 'screen') {
        if (this.deps.bus) {
          const change = button(doc, 'stream-popout-change', 'Change', 'Change the shared screen');
          this.store.add(listenDom(change, 'click', () => this.deps.bus?.emit(BUS.streamPopoutChangeSource, { code: this.deps.code, targetUserId: this.deps.targetUserId })));
          controls.append(change);
        }
        const stop = button(doc, 'stream-popout-stop', 'Stop', 'Stop sharing');
        this.store.add(listenDom(stop, 'click', () => this.close()));
        controls.append(stop);
        close.style.display = 'none';
        header.append(live);
      } else {
        controls.append(this.volumeControl());
      }
    } else {
      live.style.display = 'none';
      controls.append(this.volumeControl());
    }
    controls.append(pin, minimize, close);
    header.append(controls);
    markDragRegions(header);
    return header;
  }

  private viewersButton(): HTMLElement {
    const { doc, bus, code, clock } = this.deps;
    const viewers = button(doc, 'stream-popout-viewers', '', 'Viewers');
    const label = part(doc, 'span', 'stream-popout-viewers-label', '👁 0');
    viewers.append(label);
    this.store.add(listenDom(viewers, 'click', () => this.deps.openViewersWindow(code)));
    if (bus) {
      this.store.add(bus.listen(BUS.roomViewersData, (data) => {
        const count = (Array.isArray(data.cam) ? data.cam.length : 0) + (Array.isArray(data.screen) ? data.screen.length : 0);
        label.textContent = `👁 ${count}`;
      }));
      for (const at of VIEWERS_ASK_MS) {
        const handle = clock.setTimeout(() => bus.emit(BUS.roomViewersRequest, { code }), at);
        this.store.add(() => clock.clearTimeout(handle));
      }
    }
    return viewers;
  }

  private volumeControl(): HTMLElement {
    const { doc, local, targetUserId } = this.deps;
    const wrap = part(doc, 'div', 'stream-popout-volume');
    const toggle = button(doc, 'stream-popout-volume-btn', '', 'Volume');
    const panel = part(doc, 'div', 'stream-popout-volume-panel');
    const slider = part(doc, 'input', 'stream-popout-volume-slider');
    slider.type = 'range';
    slider.min = '0';
    slider.max = '100';
    const value = part(doc, 'span', 'stream-popout-volume-value');
    panel.append(slider, value);
    wrap.append(toggle, panel);
    const apply = (volume: number): void => {
      this.video.volume = volume / 100;
      this.video.muted = volume === 0;
      toggle.textContent = volumeIcon(volume);
      slider.value = String(volume);
      value.textContent = `${volume}%`;
    };
    apply(storedStreamVolume(local?.getItem(STREAM_VOLUMES_KEY) ?? null, targetUserId));
    this.store.add(listenDom(toggle, 'click', () => panel.classList.toggle('open')));
    this.store.add(listenDom(doc, 'click', (event) => {
      if (!wrap.contains(event.target as Node)) panel.classList.remove('open');
    }));
    this.store.add(listenDom(slider, 'input', () => {
      const volume = Number(slider.value);
      apply(volume);
      local?.setItem(STREAM_VOLUMES_KEY, withStreamVolume(local.getItem(STREAM_VOLUMES_KEY), targetUserId, volume));
    }));
    return wrap;
  }

  private setStatus(text: string | null): void {
    this.status.style.display = text === null ? 'none' : '';
    this.statusText.textContent = text ?? '';
  }

  private later(ms: number, fn: () => void): void {
    const handle = this.deps.clock.setTimeout(fn, ms);
    this.store.add(() => this.deps.clock.clearTimeout(handle));
  }

  /** Asks the sharer for the stream and takes its offer. */
  start(): void {
    const { deps } = this;
    const { code, kind, targetUserId } = deps;
    this.setStatus('Connecting…');
    this.store.add(deps.addSocketHandler('stream-window-offer', ({ code: room, fromSocketId, fromUserId, offer }) => {
      if (room !== code) return;
      if (!sameId(fromUserId, targetUserId)) {
        console.warn('[StreamPopout] offer from another user ignored:', fromUserId);
        return;
      }
      void this.answer(fromSocketId, offer);
    }));
    this.store.add(deps.addSocketHandler('stream-window-ice', ({ code: room, fromSocketId, candidate }) => {
      if (room !== code || fromSocketId !== this.sharerSocket || !this.connection) return;
      this.connection.addIceCandidate(candidate).catch(() => undefined); // stale candidate
    }));
    this.store.add(deps.addSocketHandler('stream-window-closed', ({ code: room, fromSocketId, fromUserId }) => {
      if (room !== code) return;
      // Before any offer the sharer's socket is unknown: a share that ended meanwhile is told by its user.
      if (this.sharerSocket ? fromSocketId !== this.sharerSocket : !sameId(fromUserId, targetUserId)) return;
      this.ended = true;
      this.video.srcObject = null;
      this.setStatus(`${kindName(kind)} ended`);
      this.later(ENDED_CLOSE_MS, () => this.close());
    }));
    this.store.add(deps.addSocketHandler('stream-window-unavailable', ({ code: room }) => {
      if (room !== code) return;
      this.ended = true;
      this.setStatus('No longer available');
      this.later(UNAVAILABLE_CLOSE_MS, () => this.close());
    }));
    this.store.add(deps.onCloseRequested(() => this.close()));
    deps.emit('stream-window-request', { code, targetUserId, kind });
    if (this.own) return;
    if (kind === 'screen') deps.emit('stream-watch', { code, sharerId: targetUserId });
    else deps.emit('webcam-view-start', { code, cameraUserId: targetUserId });
  }

  private async answer(fromSocketId: string, offer: RTCSessionDescriptionInit): Promise<void> {
    this.connection?.close();
    this.sharerSocket = fromSocketId;
    const connection = this.deps.createConnection({ iceServers: this.deps.iceServers });
    this.connection = connection;
    connection.ontrack = (event) => {
      const stream = event.streams[0] ?? new MediaStream([event.track]);
      if (this.video.srcObject !== stream) this.video.srcObject = stream;
      this.video.play().catch(() => undefined); // autoplay starts it once allowed
      this.setStatus(null);
    };
    connection.onicecandidate = (event) => {
      if (event.candidate && this.connection === connection) {
        this.deps.emit('stream-window-ice', { code: this.deps.code, toSocketId: fromSocketId, candidate: event.candidate.toJSON() });
      }
    };
    connection.onconnectionstatechange = () => {
      const state = connection.connectionState;
      if ((state === 'failed' || state === 'closed') && this.connection === connection && !this.ended) this.setStatus('Connection lost');
    };
    try {
      await connection.setRemoteDescription(offer);
      const answer = await connection.createAnswer();
      await connection.setLocalDescription(answer);
      if (this.connection !== connection || !connection.localDescription) return;
      const { type, sdp } = connection.localDescription;
      this.deps.emit('stream-window-answer', { code: this.deps.code, toSocketId: fromSocketId, answer: { type, sdp } });
    } catch (err) {
      console.error('[StreamPopout] Failed to answer offer:', err);
      this.setStatus('Could not connect');
    }
  }

  /** Runs once: tells the server and the sharer's room, then the window goes. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    const { deps } = this;
    const { code, kind, targetUserId } = deps;
    if (!this.own) {
      if (kind === 'screen') deps.emit('stream-unwatch', { code, sharerId: targetUserId });
      else deps.emit('webcam-view-stop', { code, cameraUserId: targetUserId });
    }
    if (!this.ended) deps.bus?.emit(BUS.streamPopoutClosed, { code, kind, targetUserId });
    this.connection?.close();
    this.connection = null;
    this.store.dispose();
    deps.destroy();
  }
}
