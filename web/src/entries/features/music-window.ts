// The music window's page: its panel starts once the room list (and so the room's name) is in.
import { API_ORIGIN_KEY, MusicWindow, playerApiOrigin } from '../../music/music';
import { BUS } from '../../shell/bus';
import { shell } from '../../shell/bridge';
import type { FeatureContext } from './context';

export function wireMusicWindow(ctx: FeatureContext): void {
  const { doc, clock, state, teardown } = ctx;
  const code = state.windowCode;
  const root = doc.getElementById('music-popout-view');
  if (!code || !root) return;
  let started = false;
  teardown.add(ctx.socket.on('channels-list', () => clock.setTimeout(() => {
    if (started) return;
    started = true;
    const name = state.account.channels.find((c) => c.code === code)?.name;
    const panel = new MusicWindow({
      doc,
      clock,
      code,
      roomName: typeof name === 'string' && name ? name : null,
      serverUrl: () => state.serverUrl,
      playerApiOrigin: () => {
        try {
          return playerApiOrigin(ctx.local?.getItem(API_ORIGIN_KEY) ?? null);
        } catch {
          // Storage blocked: the default origin.
          return null;
        }
      },
      token: () => ctx.rest.token(),
      sendAction: (action, data) => ctx.bus.emit(BUS.musicPanelAction, data === undefined ? { code, action } : { code, action, data }),
      listenState: (handler) => ctx.bus.listen(BUS.musicPanelState, handler),
      listenResults: (handler) => ctx.bus.listen(BUS.musicPanelResults, handler),
      socket: ctx.socket,
      notice: ctx.notice,
      wirePin: (button) => ctx.chrome.wirePinButton(button),
      closeWindow: () => {
        if (shell.hasCurrentWindow()) ctx.windowAction('close');
        else window.close();
      },
      setTitle: ctx.setWindowTitle,
      mountPlaylists: (host) => window.QNMusicPlaylists?.mount(host) ?? null,
    });
    teardown.add(panel.start(root));
    state.popoutRendered = true;
  }, 0)));
}
