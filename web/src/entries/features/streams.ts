// The stream windows ("cam", "screen") start once the window's socket first connects, signed in;
// the viewers window once the room list has arrived.
import { wirePinButton } from '../../chrome/pin';
import { StreamPopout } from '../../popout/stream-popout';
import { initViewersWindow } from '../../popout/viewers-window';
import { shell } from '../../shell/bridge';
import { FALLBACK_ICE_SERVERS } from '../../voice/ice-servers';
import type { OutgoingEvent } from '../../net/socket-events';
import type { FeatureContext } from './context';

export function wireStreams(ctx: FeatureContext): void {
  const { state, realtime, doc, clock } = ctx;
  const kind = state.windowKind;
  const code = state.windowCode ?? '';
  if (!state.isPopout || !code) return;
  if (kind === 'cam' || kind === 'screen') {
    const targetUserId = Number(state.query.targetUserId);
    if (!Number.isFinite(targetUserId)) return;
    let popout: StreamPopout | null = null;
    ctx.teardown.add(realtime.onConnect(() => {
      if (popout || !state.account.currentUser) return;
      popout = new StreamPopout({
        doc,
        clock,
        kind,
        code,
        targetUserId,
        query: state.query,
        currentUserId: () => state.account.currentUser?.id,
        local: ctx.local,
        addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
        emit: (event, payload) => realtime.emit(...([event, payload] as OutgoingEvent)),
        bus: shell.hasBus() ? ctx.bus : null,
        iceServers: FALLBACK_ICE_SERVERS,
        createConnection: (config) => new RTCPeerConnection(config),
        setWindowTitle: ctx.setWindowTitle,
        minimize: () => ctx.windowAction('minimize'),
        destroy: () => ctx.windowAction('destroy'),
        onCloseRequested: (handler) => shell.onCloseRequested((event) => {
          event.preventDefault();
          handler();
        }),
        wirePin: (button) => wirePinButton(button, { bridge: shell }),
        openViewersWindow: (room) => void ctx.popouts.openViewersWindow(room),
      });
      state.popoutRendered = true;
      if (__VELMORIN_TEST_HOOKS__) window.__velmorinStream = popout;
      popout.start();
    }));
    ctx.teardown.add(() => popout?.close());
    return;
  }
  if (kind === 'viewers') {
    let started = false;
    // Its title is the room's name, so it starts once the room list is in (after the list's own handler).
    ctx.teardown.add(ctx.socket.on('channels-list', () => clock.setTimeout(() => {
      if (started || !state.account.currentUser) return;
      started = true;
      const room = state.account.channels.find((c) => c.code === code);
      ctx.teardown.add(initViewersWindow({
        doc,
        clock,
        code,
        roomName: typeof room?.name === 'string' && room.name ? room.name : null,
        bus: ctx.bus,
        setWindowTitle: ctx.setWindowTitle,
        close: () => ctx.windowAction('close'),
      }));
      state.popoutRendered = true;
    }, 0)));
  }
}
