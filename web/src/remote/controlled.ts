// The controlled side: the screen capture, the banner with Stop, the answer to the controller's
// offer, and each input message handed to the shell one at a time. The session is recorded
// before the screen picker opens, so an offer that arrives while the user is still choosing is
// held and answered once the capture is there. The session ends at once on Stop, on Escape held
// or the banner's chord (heard by the page, and by the shell wherever the keyboard focus is), when
// the capture ends, when the connection is lost, and when the controller ends it. The shell is
// told of the session's start and end, so that it holds the stop keys meanwhile and releases
// whatever the controller's input left pressed.
import { sameId } from '../net/records';
import type { RemoteInputEvent } from '../shell/commands';
import type { ServerEvents } from '../net/socket-events';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import {
  ESCAPE_HOLD_MS, INPUT_CHANNEL, InputRateLimit, isStopChord, parseInputMessage, toRemoteEvent, type SessionId,
} from './remote-rules';
import { showBanner } from './remote-views';

export interface ControlledDeps {
  doc: Document;
  clock: Clock;
  iceServers: RTCIceServer[];
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  emit(event: 'remote-answer' | 'remote-ice-candidate' | 'remote-control-end', payload: Record<string, unknown>): void;
  notice(message: string, kind: NoticeKind): void;
  /** The screen capture the user picks: video with the cursor, no audio. */
  capture(): Promise<MediaStream>;
  /** The shell's `accessibility_trusted`, or null without a shell. */
  accessibilityTrusted: (() => Promise<boolean>) | null;
  openAccessibilitySettings(): void;
  /** The shell's `inject_input_event`, or null without a shell (input is then not injected). */
  inject: ((event: RemoteInputEvent) => Promise<unknown>) | null;
  /** The screen that shows this window, in points. */
  screen(): { width: number; height: number };
  /** The shell's `set_remote_control_active`, or absent without a shell. */
  shellSession?: { start(): Promise<unknown>; end(): void } | null;
  /** The shell's stop keys, made wherever the keyboard focus is; absent without a bus. */
  listenStopKeys?: ((handler: () => void) => Disposer) | null;
}

interface Offer {
  sessionId: SessionId;
  offer: RTCSessionDescriptionInit;
}

/** `controlledSession`. */
interface ControlledSession {
  sessionId: SessionId | null;
  controllerId: unknown;
  controllerName: string;
  /** True while the screen picker is open. */
  capturing: boolean;
  /** An offer that came while the picker was open. */
  heldOffer: Offer | null;
  pc: RTCPeerConnection | null;
  dc: RTCDataChannel | null;
  stream: MediaStream | null;
  bannerEl: HTMLElement | null;
  queue: RemoteInputEvent[];
  injecting: boolean;
  limit: InputRateLimit;
  listeners: DisposableStore;
  /** Whether the shell was told the session started, so it is told of its end. */
  shellHeld: boolean;
}

export class Controlled {
  private session: ControlledSession | null = null;
  /** A controller whose offer is still to come after the picker was refused: it is told so then. */
  private refusedController: unknown = null;

  constructor(private readonly deps: ControlledDeps) {}

  /** Whether this window is being controlled, the picker included. */
  get active(): boolean {
    return this.session !== null;
  }

  get sessionId(): SessionId | null {
    return this.session?.sessionId ?? null;
  }

  /** `startBeingControlled`. */
  async start(controllerId: unknown, controllerName: string): Promise<void> {
    if (this.session) return;
    const { deps } = this;
    this.refusedController = null;
    const session: ControlledSession = {
      sessionId: null, controllerId, controllerName, capturing: true, heldOffer: null, pc: null, dc: null, stream: null, bannerEl: null,
      queue: [], injecting: false, limit: new InputRateLimit(deps.clock), listeners: new DisposableStore(), shellHeld: false,
    };
    this.session = session;
    let stream: MediaStream;
    try {
      stream = await deps.capture();
    } catch {
      if (this.session !== session) return;
      this.session = null;
      deps.notice('Screen capture was not granted — remote control canceled', 'error');
      // The controller hears of it: now when its offer came, else as soon as it comes.
      if (session.heldOffer) deps.emit('remote-control-end', { sessionId: session.heldOffer.sessionId });
      else this.refusedController = controllerId;
      return;
    }
    if (this.session !== session) {
      for (const track of stream.getTracks()) track.stop();
      return;
    }
    session.stream = stream;
    session.capturing = false;
    stream.getVideoTracks()[0]?.addEventListener('ended', () => {
      if (this.session === session) this.end();
    });
    const trusted = await this.trusted();
    if (this.session !== session) return;
    session.bannerEl = showBanner(deps.doc, controllerName, trusted, {
      grant: () => deps.openAccessibilitySettings(),
      stop: () => this.end(),
    });
    if (!trusted) {
      deps.notice(`${controllerName} can see your screen, but mouse/keyboard control needs Accessibility access — click "Enable Mouse/Keyboard Control" in the banner, then have them try again.`, 'info');
    }
    this.watchStopKeys(session);
    this.holdInShell(session);
    const held = session.heldOffer;
    session.heldOffer = null;
    if (held) await this.answer(session, held);
  }

  /** No shell: trusted (nothing is injected then). A failing question: not trusted. */
  private async trusted(): Promise<boolean> {
    const ask = this.deps.accessibilityTrusted;
    if (!ask) return true;
    try {
      return (await ask()) === true;
    } catch {
      return false;
    }
  }

  private watchStopKeys(session: ControlledSession): void {
    const { doc, clock } = this.deps;
    let escapeTimer: unknown = null;
    const cancel = (): void => {
      if (escapeTimer !== null) clock.clearTimeout(escapeTimer);
      escapeTimer = null;
    };
    session.listeners.add(cancel);
    session.listeners.add(listenDom(doc, 'keydown', (event) => {
      if (this.session !== session) return;
      if (isStopChord(event)) {
        event.preventDefault();
        this.end();
      } else if (event.key === 'Escape' && escapeTimer === null) {
        escapeTimer = clock.setTimeout(() => {
          escapeTimer = null;
          if (this.session === session) this.end();
        }, ESCAPE_HOLD_MS);
      }
    }, { capture: true }));
    session.listeners.add(listenDom(doc, 'keyup', (event) => {
      if (event.key === 'Escape') cancel();
    }, { capture: true }));
    const win = doc.defaultView;
    if (win) session.listeners.add(listenDom(win, 'blur', cancel));
  }

  /** The shell holds the stop keys for the session and hears their gestures from any program. */
  private holdInShell(session: ControlledSession): void {
    const { shellSession, listenStopKeys } = this.deps;
    if (listenStopKeys) {
      session.listeners.add(listenStopKeys(() => {
        if (this.session === session) this.end();
      }));
    }
    if (!shellSession) return;
    session.shellHeld = true;
    shellSession.start().catch((err: unknown) => console.warn('[RemoteControl] set_remote_control_active failed:', err instanceof Error ? err.message : String(err)));
  }

  /** The connection is gone: the controller can no longer reach this computer, nor let go of what it holds. */
  private lost(session: ControlledSession): void {
    if (this.session !== session) return;
    this.end();
    this.deps.notice('Remote control session ended', 'info');
  }

  /** "remote-offer": only from the expected controller, and only the first one of a session. */
  async offer(data: ServerEvents['remote-offer']): Promise<void> {
    const { sessionId } = data;
    const fromId = data.from?.id;
    if (this.refusedController !== null && sameId(fromId, this.refusedController)) {
      this.refusedController = null;
      this.deps.emit('remote-control-end', { sessionId });
      return;
    }
    const session = this.session;
    if (!session || !sameId(fromId, session.controllerId) || session.sessionId !== null) return;
    const offer = { sessionId, offer: data.offer };
    if (session.capturing) session.heldOffer = offer;
    else await this.answer(session, offer);
  }

  private async answer(session: ControlledSession, { sessionId, offer }: Offer): Promise<void> {
    const { deps } = this;
    session.sessionId = sessionId;
    const pc = deps.createConnection({ iceServers: deps.iceServers });
    session.pc = pc;
    pc.onicecandidate = (event) => {
      if (event.candidate && this.session === session) deps.emit('remote-ice-candidate', { sessionId, candidate: event.candidate.toJSON() });
    };
    pc.ondatachannel = (event) => {
      if (event.channel.label !== INPUT_CHANNEL || this.session !== session) return;
      session.dc = event.channel;
      event.channel.onmessage = (message) => this.input(session, message.data);
      event.channel.onclose = () => this.lost(session);
    };
    pc.onconnectionstatechange = () => {
      if (pc.connectionState === 'failed' || pc.connectionState === 'closed') this.lost(session);
    };
    try {
      await pc.setRemoteDescription(offer);
      // The offer's video section takes the capture, so the picture goes on this connection.
      for (const track of session.stream?.getTracks() ?? []) pc.addTrack(track, session.stream!);
      const answer = await pc.createAnswer();
      await pc.setLocalDescription(answer);
      if (this.session !== session) return;
      deps.emit('remote-answer', { sessionId, answer: pc.localDescription?.toJSON() ?? answer });
    } catch (err) {
      console.warn('[RemoteControl] answer failed:', err);
      if (this.session === session) this.end();
    }
  }

  /** One input message: checked, paced, and queued for the shell; a newer move replaces a waiting one. */
  private input(session: ControlledSession, data: unknown): void {
    if (this.session !== session || !this.deps.inject) return;
    const event = toRemoteEvent(parseInputMessage(data), this.deps.screen());
    if (!event || !session.limit.take(event.kind)) return;
    const last = session.queue[session.queue.length - 1];
    if (event.kind === 'move' && last?.kind === 'move') session.queue[session.queue.length - 1] = event;
    else session.queue.push(event);
    this.pump(session);
  }

  /** One call to the shell at a time, so nothing waits in the shell when the session ends. */
  private pump(session: ControlledSession): void {
    const inject = this.deps.inject;
    if (!inject || session.injecting || this.session !== session) return;
    const event = session.queue.shift();
    if (!event) return;
    session.injecting = true;
    inject(event)
      .catch((err: unknown) => console.warn('[RemoteControl] inject_input_event failed:', err instanceof Error ? err.message : String(err)))
      .finally(() => {
        session.injecting = false;
        this.pump(session);
      });
  }

  /** "remote-ice-candidate" for the session. */
  candidate(data: ServerEvents['remote-ice-candidate']): void {
    const session = this.session;
    if (!session?.pc || session.sessionId === null || data.sessionId !== session.sessionId) return;
    session.pc.addIceCandidate(data.candidate).catch(() => undefined); // stale candidate
  }

  /** "remote-control-end" from the controller; false when it is not this session's. */
  ended(sessionId: SessionId): boolean {
    const session = this.session;
    if (!session || session.sessionId === null || sessionId !== session.sessionId) return false;
    this.close(session);
    this.deps.notice('Remote control session ended', 'info');
    return true;
  }

  /** `endBeingControlled`. */
  end(): void {
    const session = this.session;
    if (!session) return;
    this.close(session);
    if (session.sessionId !== null) this.deps.emit('remote-control-end', { sessionId: session.sessionId });
  }

  private close(session: ControlledSession): void {
    if (this.session === session) this.session = null;
    session.queue.length = 0;
    session.listeners.dispose();
    session.dc?.close();
    session.pc?.close();
    for (const track of session.stream?.getTracks() ?? []) track.stop();
    session.bannerEl?.remove();
    // Released by the shell: the buttons the controller's input still holds, and the stop keys.
    if (session.shellHeld) this.deps.shellSession?.end();
  }
}
