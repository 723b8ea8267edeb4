// Remote control in a window: asking another member of a room for control of their screen, the
// prompt that asks this user, and the two sessions (controlling and controlled) with their
// signalling on the window's socket.
import type { ClientEvent, OutgoingEvent } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import type { RemoteInputEvent } from '../shell/commands';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { Controlled } from './controlled';
import { Controller } from './controller';
import { Prompts, type PromptNote } from './prompt';
import { RequestFlow } from './request-flow';
import { showRoomCard } from './remote-views';

export { pictureFraction, toRemoteEvent } from './remote-rules';

/** Whom the user menu asks for control, in which room. */
export interface RemoteTarget {
  userId: unknown;
  username: string;
  code: string;
}

export interface RemoteSetup {
  doc: Document;
  clock: Clock;
  /** This window's label. */
  label: string;
  /** Two public STUN servers: remote control never uses the server's ICE list. */
  iceServers: RTCIceServer[];
  socket: Pick<SocketPort, 'connected' | 'on' | 'emit' | 'request'>;
  notice(message: string, kind: NoticeKind): void;
  createConnection(config: RTCConfiguration): RTCPeerConnection;
  /** The screen capture the user picks. */
  capture(): Promise<MediaStream>;
  /** The shell's commands, or null without a shell. */
  shell: {
    accessibilityTrusted(): Promise<boolean>;
    openAccessibilitySettings(): void;
    inject(event: RemoteInputEvent): Promise<unknown>;
    /** `set_remote_control_active`. */
    setActive(active: boolean): Promise<unknown>;
  } | null;
  /** The shell's stop keys, or null without a bus. */
  listenStopKeys: ((handler: () => void) => Disposer) | null;
  screen(): { width: number; height: number };
  /** The user's other windows, or null without a bus. */
  bus: { tell(note: PromptNote): void; listen(handler: (note: PromptNote) => void): Disposer } | null;
}

export interface RemoteControl {
  /** `requestRemoteControl`, for the user menu. */
  requestRemoteControl(target: RemoteTarget): void;
  readonly controller: Controller;
  readonly controlled: Controlled;
  readonly requests: RequestFlow;
  dispose(): void;
}

export function setUpRemoteControl(setup: RemoteSetup): RemoteControl {
  const { doc, clock, socket } = setup;
  // Both sides build the payloads of the remote events they send.
  const emit = (event: ClientEvent, payload: Record<string, unknown>): void => socket.emit(...([event, payload] as OutgoingEvent));
  const controller = new Controller({ doc, iceServers: setup.iceServers, createConnection: setup.createConnection, emit, notice: setup.notice });
  const controlled = new Controlled({
    doc,
    clock,
    iceServers: setup.iceServers,
    createConnection: setup.createConnection,
    emit,
    notice: setup.notice,
    capture: setup.capture,
    accessibilityTrusted: setup.shell ? () => setup.shell!.accessibilityTrusted() : null,
    openAccessibilitySettings: () => setup.shell?.openAccessibilitySettings(),
    inject: setup.shell ? (event) => setup.shell!.inject(event) : null,
    screen: setup.screen,
    shellSession: setup.shell
      ? { start: () => setup.shell!.setActive(true), end: () => void setup.shell!.setActive(false).catch((err) => console.warn('[RemoteControl] shell session not ended:', err)) }
      : null,
    listenStopKeys: setup.listenStopKeys,
  });
  const requests = new RequestFlow({
    connected: () => socket.connected(),
    controlling: () => controller.active,
    requestAck: (payload) => socket.request('remote-control-request', payload),
    notice: setup.notice,
    card: (code, title, sub) => showRoomCard(doc, clock, code, { title, sub }),
    startControlling: (sessionId, targetId, name) => controller.start(sessionId, targetId, name),
  });
  const prompts = new Prompts({
    doc,
    clock,
    label: setup.label,
    respond: (requestId, accepted) => emit('remote-control-response', { requestId, accepted }),
    busy: () => controlled.active,
    accept: (controllerId, name) => void controlled.start(controllerId, name),
    tell: (note) => setup.bus?.tell(note),
  });

  const store = new DisposableStore();
  const on = socket.on;
  store.add(on('remote-control-request', (data) => prompts.request(data)));
  store.add(on('remote-control-response', (data) => requests.response(data)));
  store.add(on('remote-offer', (data) => void controlled.offer(data)));
  store.add(on('remote-answer', (data) => void controller.answer(data)));
  store.add(on('remote-ice-candidate', (data) => {
    controller.candidate(data);
    controlled.candidate(data);
  }));
  store.add(on('remote-control-end', (data) => {
    if (!controller.ended(data.sessionId)) controlled.ended(data.sessionId);
  }));
  if (setup.bus) store.add(setup.bus.listen((note) => prompts.note(note)));

  return {
    requestRemoteControl: (target) => void requests.request(target.code, target.userId, target.username),
    controller,
    controlled,
    requests,
    dispose() {
      store.dispose();
      prompts.dispose();
      requests.reset();
      controller.stop();
      controlled.end();
    },
  };
}
