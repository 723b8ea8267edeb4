// The application script: the last script of the page. It settles which window this is and which
// chat server it talks to, then starts the main window's or the pop-out's sequence.
import type { BootState } from '../boot/boot-state';
import { initialServerUrl, resolveServerUrl, storedServerUrl } from '../boot/server-url';
import { readWindowKind } from '../boot/window-kind';
import { appVersion, FALLBACK_VERSION, hasShell, invoke } from '../shell/bridge';
import { byId, hide, setText, show } from '../util/dom';
import { localStore } from '../util/storage';

const builtInServerUrl = __VELMORIN_BUILT_IN_SERVER_URL__;
const storage = localStore();

/** Page-wide state of this window. */
const page = {
  ...readWindowKind(window.location.search),
  serverUrl: initialServerUrl(storedServerUrl(storage), builtInServerUrl),
  installedVersion: FALLBACK_VERSION,
};

const serverUrlReady: Promise<void> = resolveServerUrl({
  storage,
  builtInServerUrl,
  askDefault: hasShell() ? () => invoke('default_server_url') : null,
}).then((url) => {
  page.serverUrl = url;
});

function bootState(): BootState {
  const { windowKind, windowCode, isPopout, isToolWindow, serverUrl } = page;
  return { windowKind, windowCode, isPopout, isToolWindow, serverUrl };
}

/** Reveals the main window, which the shell created hidden. Errors are ignored. */
function showMainWindow(): void {
  if (!hasShell()) return;
  invoke('show_main_window').catch((err: unknown) => console.warn('[boot] show_main_window failed', err));
}

function writeStatus(): void {
  const kind = page.isPopout ? `${page.windowKind} window` : 'main window';
  setText(byId('boot-status'), `${page.serverUrl} · ${kind}`);
  setText(byId('auth-version'), `v${page.installedVersion}`);
}

function enterSignIn(): void {
  hide(byId('update-gate-screen'));
  show(byId('auth-screen'));
  writeStatus();
  window.initThemeSwitcher?.('auth-theme-bar');
  showMainWindow();
}

async function startMainWindow(): Promise<void> {
  show(byId('update-gate-screen'));
  await serverUrlReady;
  page.installedVersion = await appVersion();
  enterSignIn();
}

async function start(): Promise<BootState> {
  if (page.isPopout) await serverUrlReady;
  else await startMainWindow();
  return bootState();
}

// Signing in arrives with the session; until then the form must not navigate the page away.
byId('login-form')?.addEventListener('submit', (event) => event.preventDefault());

window.__velmorinBoot = start();
