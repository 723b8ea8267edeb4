// Karaoke: the toolbar button in room windows, and the karaoke window's own page.
import { setUpKaraoke } from '../../karaoke/karaoke';
import { availableScreen } from '../../popout/kinds';
import { shell } from '../../shell/bridge';
import type { FeatureContext } from './context';

export function wireKaraoke(ctx: FeatureContext): void {
  const { doc, clock, state, teardown } = ctx;
  const windowCode = state.isPopout && state.windowKind === 'karaoke' ? state.windowCode : null;
  const karaoke = setUpKaraoke({
    doc,
    clock,
    windowCode,
    roomName: (code) => {
      const name = state.account.channels.find((channel) => channel.code === code)?.name;
      return typeof name === 'string' && name ? name : null;
    },
    setWindowTitle: ctx.setWindowTitle,
    openKaraokeWindow: (code) => void ctx.popouts.openKaraokeWindow(code),
    serverUrl: () => state.serverUrl,
    socket: ctx.socket,
    toggleMaximize: () => ctx.windowAction('toggleMaximize'),
    isMaximized: () => shell.windowQuery((win) => win.isMaximized(), false),
    onResized: (handler) => shell.onResized(handler),
    wirePin: (button) => ctx.chrome.wirePinButton(button),
    closeWindow: () => {
      if (shell.hasCurrentWindow()) ctx.windowAction('close');
      else window.close();
    },
    warn: (message) => console.warn(message),
    watchDeps: {
      hasShell: () => shell.hasWebviews(),
      now: () => clock.now(),
      screen: () => availableScreen(typeof window === 'undefined' ? null : window.screen),
      create: (label, options) => shell.createWindow(label, options),
      lookup: (label) => shell.lookupWindow(label),
      all: () => shell.allWindows(),
      log: (message) => console.warn(message),
    },
  });
  teardown.add(karaoke.dispose);
  if (!windowCode) return;
  teardown.add(ctx.socket.on('karaoke-search-results', (payload) => karaoke.results(payload)));
  teardown.add(ctx.socket.on('channels-list', () => clock.setTimeout(() => {
    karaoke.startKaraokeWindow();
    state.popoutRendered = true;
  }, 0)));
}
