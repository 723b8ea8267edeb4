// Remote control in the main window and the room windows: the user menu asks through
// `requestRemoteControl`; the shell synthesises the controller's input on the controlled side.
import { setUpRemoteControl, type RemoteControl, type RemoteTarget } from '../../remote/remote';
import { BUS } from '../../shell/bus';
import { shell } from '../../shell/bridge';
import { displayCapture, FALLBACK_ICE_SERVERS } from '../../voice/voice';
import type { FeatureContext } from './context';

export interface RemoteLinks {
  requestRemoteControl(target: RemoteTarget): void;
}

export function wireRemote(ctx: FeatureContext): RemoteLinks | null {
  const { state, doc } = ctx;
  if (state.isPopout && state.windowKind !== 'room') return null;
  const remote: RemoteControl = setUpRemoteControl({
    doc,
    clock: ctx.clock,
    label: shell.currentLabel() ?? `page-${Math.random().toString(36).slice(2)}`,
    iceServers: FALLBACK_ICE_SERVERS,
    socket: ctx.socket,
    notice: ctx.notice,
    createConnection: (config) => new RTCPeerConnection(config),
    capture: () => displayCapture(navigator.mediaDevices ?? null, { video: { cursor: 'always' }, audio: false }),
    shell: shell.hasShell()
      ? {
        accessibilityTrusted: () => shell.invoke('accessibility_trusted'),
        openAccessibilitySettings: () => shell.invoke('open_accessibility_settings').then(() => undefined, () => undefined),
        inject: (event) => shell.invoke('inject_input_event', { event }),
        setActive: (active) => shell.invoke('set_remote_control_active', { active }),
      }
      : null,
    listenStopKeys: shell.hasBus() ? (handler) => ctx.bus.listen(BUS.remoteControlStopKeys, () => handler()) : null,
    screen: () => ({ width: window.screen.width, height: window.screen.height }),
    bus: shell.hasBus()
      ? { tell: (note) => ctx.bus.emit(BUS.remoteControlPrompt, note), listen: (handler) => ctx.bus.listen(BUS.remoteControlPrompt, handler) }
      : null,
  });
  ctx.teardown.add(() => remote.dispose());
  ctx.teardown.add(ctx.events.on('signedOut', () => {
    remote.controller.stop();
    remote.controlled.end();
    remote.requests.reset();
  }));
  if (__VELMORIN_TEST_HOOKS__) window.__velmorinRemote = remote;
  return { requestRemoteControl: (target) => remote.requestRemoteControl(target) };
}
