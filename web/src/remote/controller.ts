// The controlling side: the window with the remote picture, the direct connection whose offer
// carries the "remote-input" channel and asks to receive one video track, and the user's mouse
// and keyboard on the picture sent as input messages.
import type { ServerEvents } from '../net/socket-events';
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, listenDom } from '../util/disposable';
import { buttonName, INPUT_CHANNEL, pictureFraction, type RemoteInputMessage, type SessionId } from './remote-rules';
import { showControllerWindow, type ControllerWindow } from './remote-views';

export interface ControllerDeps {
  doc: Document;
  iceServers: RTCIceServer[];
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  emit(event: 'remote-offer' | 'remote-ice-candidate' | 'remote-control-end', payload: Record<string, unknown>): void;
  notice(message: string, kind: NoticeKind): void;
}

/** `controllingSession`. */
interface Controlling {
  sessionId: SessionId;
  targetId: unknown;
  targetName: string;
  pc: RTCPeerConnection;
  dc: RTCDataChannel;
  view: ControllerWindow;
  listeners: DisposableStore;
}

export class Controller {
  private session: Controlling | null = null;

  constructor(private readonly deps: ControllerDeps) {}

  get active(): boolean {
    return this.session !== null;
  }

  get sessionId(): SessionId | null {
    return this.session?.sessionId ?? null;
  }

  start(sessionId: SessionId, targetId: unknown, targetName: string): void {
    if (this.session) return;
    const { deps } = this;
    const view = showControllerWindow(deps.doc, targetName, () => this.stop());
    const pc = deps.createConnection({ iceServers: deps.iceServers });
    const dc = pc.createDataChannel(INPUT_CHANNEL, { ordered: true });
    // The offer asks for the picture it only receives.
    pc.addTransceiver('video', { direction: 'recvonly' });
    const session: Controlling = { sessionId, targetId, targetName, pc, dc, view, listeners: new DisposableStore() };
    this.session = session;

    pc.ontrack = (event) => {
      if (this.session !== session || event.track.kind !== 'video') return;
      view.video.srcObject = event.streams[0] ?? new MediaStream([event.track]);
      void view.video.play().catch(() => undefined); // muted autoplay starts it anyway
      view.setStatus(null);
    };
    pc.onicecandidate = (event) => {
      if (event.candidate && this.session === session) deps.emit('remote-ice-candidate', { sessionId, candidate: event.candidate.toJSON() });
    };
    pc.onconnectionstatechange = () => {
      if (this.session === session && (pc.connectionState === 'failed' || pc.connectionState === 'closed')) view.setStatus('Connection lost');
    };
    this.wireInput(session);
    void this.offer(session);
    deps.notice(`Remote control started with ${targetName}`, 'info');
  }

  private async offer(session: Controlling): Promise<void> {
    try {
      const offer = await session.pc.createOffer();
      await session.pc.setLocalDescription(offer);
      if (this.session !== session) return;
      this.deps.emit('remote-offer', { sessionId: session.sessionId, offer: session.pc.localDescription?.toJSON() ?? offer });
    } catch (err) {
      console.warn('[RemoteControl] offer failed:', err);
      if (this.session === session) session.view.setStatus('Could not connect');
    }
  }

  private wireInput(session: Controlling): void {
    const { video } = session.view;
    const send = (message: RemoteInputMessage): void => {
      if (session.dc.readyState !== 'open') return;
      try {
        session.dc.send(JSON.stringify(message));
      } catch {
        // A message lost to a closing channel is not worth telling the user about.
      }
    };
    const at = (event: MouseEvent): { x: number; y: number } => {
      const rect = video.getBoundingClientRect();
      return pictureFraction(rect, { width: video.videoWidth, height: video.videoHeight }, event.clientX, event.clientY);
    };
    const { listeners } = session;
    listeners.add(listenDom(video, 'mousemove', (event) => send({ t: 'move', ...at(event) })));
    listeners.add(listenDom(video, 'mousedown', (event) => {
      event.preventDefault();
      send({ t: 'down', ...at(event), button: buttonName(event.button) });
    }));
    listeners.add(listenDom(video, 'mouseup', (event) => send({ t: 'up', ...at(event), button: buttonName(event.button) })));
    listeners.add(listenDom(video, 'wheel', (event) => {
      event.preventDefault();
      send({ t: 'wheel', deltaY: event.deltaY });
    }, { passive: false }));
    listeners.add(listenDom(video, 'keydown', (event) => {
      event.preventDefault();
      send({ t: 'keydown', key: event.key });
    }));
    listeners.add(listenDom(video, 'keyup', (event) => {
      event.preventDefault();
      send({ t: 'keyup', key: event.key });
    }));
    listeners.add(listenDom(video, 'contextmenu', (event) => event.preventDefault()));
    listeners.add(listenDom(video, 'click', () => video.focus()));
  }

  /** "remote-answer" for the session. */
  async answer(data: ServerEvents['remote-answer']): Promise<void> {
    const session = this.session;
    if (!session || data.sessionId !== session.sessionId) return;
    try {
      await session.pc.setRemoteDescription(data.answer);
    } catch (err) {
      console.warn('[RemoteControl] setRemoteDescription failed:', err);
    }
  }

  /** "remote-ice-candidate" for the session. */
  candidate(data: ServerEvents['remote-ice-candidate']): void {
    const session = this.session;
    if (!session || data.sessionId !== session.sessionId) return;
    session.pc.addIceCandidate(data.candidate).catch(() => undefined); // stale candidate
  }

  /** "remote-control-end" from the other side; false when it is not this session's. */
  ended(sessionId: SessionId): boolean {
    const session = this.session;
    if (!session || sessionId !== session.sessionId) return false;
    this.close(session);
    this.deps.notice(`${session.targetName} ended the remote control session`, 'info');
    return true;
  }

  /** `stopControlling`. */
  stop(): void {
    const session = this.session;
    if (!session) return;
    this.close(session);
    this.deps.emit('remote-control-end', { sessionId: session.sessionId });
  }

  private close(session: Controlling): void {
    if (this.session === session) this.session = null;
    session.listeners.dispose();
    try {
      session.dc.close();
    } catch {
      // already closed
    }
    session.pc.close();
    session.view.el.remove();
  }
}
