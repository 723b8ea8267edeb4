// The application script: the last script of the page. It settles which window this is and which
// chat server it talks to, then starts the main window's or the pop-out's sequence.
import type { BootState } from '../boot/boot-state';
import { popoutBlankDeadline } from '../boot/blank-deadline';
import { afterFirstFrame } from '../boot/first-frame';
import { addViewStyles } from '../boot/head';
import { readPageQuery } from '../boot/page-query';
import { setUpPerfMode } from '../boot/perf-mode';
import { clientPlatformOf } from '../boot/platform';
import { initialServerUrl, resolveServerUrl, storedServerUrl } from '../boot/server-url';
import { isStrayWindow, readWindowKind } from '../boot/window-kind';
import { WindowEvents } from '../app/window-events';
import { requestFriendsOnConnect } from '../friends/friends-data';
import { WindowChrome } from '../chrome/chrome';
import { windowBus } from '../shell/bus';
import { availableScreen } from '../popout/kinds';
import { PopoutManager } from '../popout/popouts';
import { deriveWrapSecret } from '../session/wrap-secret';
import { CurrentUserRecord } from '../session/current-user';
import { BalanceRecord } from '../wallet/balance-record';
import { PageE2E } from '../e2e/page-e2e';
import { Keychain } from '../signin/keychain';
import { LoginHistory } from '../signin/login-history';
import { ServerSwitch } from '../signin/server-switch';
import { SignInScreen } from '../signin/signin';
import { TermsModal } from '../signin/terms';
import { freshAccountState, type WindowState } from '../app/window-state';
import { freshConnectionState } from '../net/connection-state';
import { createConnectionView } from '../net/connection-ui';
import { RealtimeClient } from '../net/realtime';
import { apiRequest, type RequestOptions, type RestContext } from '../net/rest';
import { showServerNotices } from '../net/server-notices';
import { loadSocketLibrary } from '../net/socket-library';
import { tabSessionId } from '../net/tab-id';
import { QuitFlow } from '../session/quit';
import { followDarkThemeSetting, keepServerSettings } from '../session/server-settings';
import { Session, type SessionView } from '../session/session';
import { SessionStore } from '../session/session-store';
import { FALLBACK_VERSION, shell, shellHandles } from '../shell/bridge';
import { nativeDialog } from '../ui/native-dialog';
import { NoticeCentre, NoticeStack } from '../ui/notices';
import { bellOnScreen } from '../notifications/bell';
import { startUpdateDownload } from '../update/update-download';
import { runUpdateGate, startPeriodicVersionCheck, type GateDeps } from '../update/update-gate';
import { createUpdateView } from '../update/update-view';
import { fetchVersionInfo } from '../update/version-info';
import { systemClock } from '../util/clock';
import { DisposableStore, listenDom } from '../util/disposable';
import { byId, hide, setText, show } from '../util/dom';
import { httpUrlOrNull } from '../util/urls';
import { localStore, sessionStore } from '../util/storage';
import { openServerPage } from '../session/server-pages';
import { copyText } from '../ui/clipboard';
import type { BrowserOpeners } from '../shell/open-browser';

const builtInServerUrl = __VELMORIN_BUILT_IN_SERVER_URL__;
const clock = systemClock;
const local = localStore();
const perWindow = sessionStore();
const teardown = new DisposableStore();

/** Page-wide state of this window. */
const state: WindowState = {
  ...readWindowKind(window.location.search),
  query: readPageQuery(window.location.search),
  serverUrl: initialServerUrl(storedServerUrl(local), builtInServerUrl),
  clientPlatform: clientPlatformOf(navigator.platform, navigator.userAgent),
  installedVersion: FALLBACK_VERSION,
  offeredVersion: null,
  popoutRendered: false,
  giftRendered: false,
  account: freshAccountState(),
  connection: freshConnectionState(),
};
const isMain = !state.isPopout;

const serverUrlReady: Promise<void> = resolveServerUrl({
  storage: local,
  builtInServerUrl,
  askDefault: shell.hasShell() ? () => shell.invoke('default_server_url') : null,
}).then((url) => {
  state.serverUrl = url;
});

export const perfTierReady: Promise<string> = setUpPerfMode(shell, local, document.documentElement);

function setWindowTitle(title: string): void {
  document.title = title;
  void shell.windowQuery((win) => win.setTitle(title), undefined);
}

/** Opens a server page or link in the system browser; only http and https URLs are opened. */
function openExternal(url: string): void {
  const safe = httpUrlOrNull(url);
  if (safe) shell.openUrl(safe);
  else if (url) console.warn('[shell] not opening a non-web URL', url);
}

function showMainWindow(): void {
  shell.fire('show_main_window');
}

const events = new WindowEvents();

const notices = new NoticeCentre(() => clock.now());
// Notices pop up only where no bell is on screen to list them; in a conversation, over its messages.
const conversationMessages = (): Element | null =>
  [...document.querySelectorAll('[id^="room-float-messages-"], [id^="dm-float-messages-"]')].find((el) => el.getClientRects().length > 0) ?? null;
teardown.add(new NoticeStack(byId('notice-stack'), clock, 3, () => bellOnScreen(document), conversationMessages).bind(notices));

const store = new SessionStore(perWindow);
const tabId = (): string => tabSessionId(perWindow, crypto);
const rest: RestContext = { serverUrl: () => state.serverUrl, token: () => store.token(), fetch: (input, init) => fetch(input, init) };

const realtime: RealtimeClient = new RealtimeClient({
  connection: state.connection,
  serverUrl: () => state.serverUrl,
  clock,
  view: createConnectionView(document),
  loadLibrary: () => loadSocketLibrary(),
  // No socket before the window has entered the signed-in state: the token is stored a moment
  // before, and a focus then would connect a window that does not know its user yet.
  token: () => (state.account.currentUser ? store.token() : null),
  tabId,
  notice: (message, kind) => notices.post(message, kind),
  logoutExpired: () => session.logout(true),
});
teardown.add(showServerNotices(realtime, (message, kind) => notices.post(message, kind)));
teardown.add(keepServerSettings(state.connection, realtime, events));
teardown.add(followDarkThemeSetting(state.connection, events, (value) => {
  window.setDarkThemeEnabledCache?.(String(value));
  window.enforceDarkThemePolicy?.();
}));
teardown.add(requestFriendsOnConnect(realtime, state));

/** End-to-end encryption of this window's DMs; the key script provides the client class. */
const e2e = new PageE2E({
  state,
  clientClass: () => window.ZarnChatE2E,
  store,
  socket: realtime.port,
  dialog: (options) => nativeDialog(options),
  notice: (message, kind) => notices.post(message, kind),
  deriveWrapSecret: (password) => deriveWrapSecret(password),
  events,
  indexedDB: () => window.indexedDB,
  fetch: (url) => fetch(url),
  clock,
});

const sessionView: SessionView = {
  showSignedIn(main) {
    hide(byId('auth-screen'));
    if (main) show(byId('home-screen'));
  },
  showSignedOut() {
    hide(byId('home-screen'));
    show(byId('auth-screen'));
    signIn.showAuthForm('login');
    const password = byId<HTMLInputElement>('login-password');
    if (password) password.value = '';
  },
  setHomeVersion: (text) => setText(byId('home-server-url'), text),
  setConnecting() {
    const dot = byId('home-conn-dot');
    if (dot) dot.className = 'server-status-dot';
    const holder = byId('home-conn');
    if (holder) holder.title = 'Connecting…';
  },
};

const currentUser = new CurrentUserRecord({ state, events, save: (user) => store.setUser(user) });
const session: Session = new Session({
  currentUser,
  state,
  clock,
  bridge: shell,
  store,
  realtime,
  api: (method, path, options) => apiRequest(rest, method, path, options),
  sessionLogout(body) {
    // A typeless body: the endpoint reads the JSON text, and the request carries no content type.
    fetch(`${state.serverUrl}/api/session-logout`, { method: 'POST', body: new Blob([body]), keepalive: true }).catch(() => undefined);
  },
  tabId,
  notices,
  view: sessionView,
  events,
  deriveWrapSecret: (password) => deriveWrapSecret(password),
  deleteKeyDatabase: (user) => e2e.deleteKeyDatabase(user),
  fitMainWindow: () => chrome.fitMainWindowToCard(),
  planGiftWindow: () => void popouts.prewarmGiftWindow(false),
  dialog: (options) => nativeDialog(options),
  reload: () => window.location.reload(),
});
teardown.add(session.listen());
const quit = new QuitFlow({
  state,
  clock,
  bridge: shell,
  store,
  local,
  realtime,
  session,
  api: (method, path, options) => apiRequest(rest, method, path, options),
});
teardown.add(quit.listen());

const chrome = new WindowChrome({
  doc: document,
  clock,
  bridge: shell,
  isMain,
  isPopout: state.isPopout,
  kind: state.windowKind,
  closeRequest: () => quit.closeRequest(),
});

const bus = windowBus(shell, { kind: state.isPopout ? state.windowKind : null, code: state.windowCode, isToolWindow: state.isToolWindow });
/** The balance: the wallet writes it; the shop, gifts and a gift window's hand-over read it. */
const balance = new BalanceRecord(state);
const popouts = new PopoutManager({
  bridge: shell,
  clock,
  state,
  spendableCoins: () => balance.totalCoins,
  bus,
  events,
  pageTheme: () => document.documentElement.getAttribute('data-theme'),
  screen: () => availableScreen(window.screen),
  bringForward: (win) => chrome.bringForward(win),
  liteMode: () => window.__liteMode === true,
});

/** The system browser for pages whose opening the caller must know about. */
const browserOpeners: BrowserOpeners = {
  opener: shellHandles.urlOpener,
  openTab: (url) => window.open(url, '_blank') !== null,
};
const serverPage = (path: string): void => void openServerPage({
  serverUrl: () => state.serverUrl,
  token: () => store.token(),
  openers: browserOpeners,
  notice: (message, kind) => notices.post(message, kind),
}, path);

/**
 * Everything past the sign-in card, in a script of its own: it loads once `startFeatures` is
 * called (a pop-out at once, the main window once its first screen is on show), and is wired
 * before the session starts.
 */
let startFeatures: () => void = () => undefined;
const featuresReady: Promise<void> = new Promise<void>((resolve) => { startFeatures = resolve; }).then(() => loadFeatures());

// Their views' style sheet comes with them: nothing past the sign-in card shows before it has loaded.
const loadFeatures = (): Promise<void> => Promise.all([import('./features/features'), addViewStyles(document)]).then(([{ wireFeatures }]) => wireFeatures({
  doc: document,
  notices,
  clock,
  state,
  events,
  bus,
  local,
  rest,
  store,
  currentUser,
  balance,
  realtime,
  socket: realtime.port,
  popouts,
  chrome,
  e2e,
  openers: browserOpeners,
  teardown,
  api: (method, path, options) => apiRequest(rest, method, path, options),
  notice: (message, kind) => notices.post(message, kind),
  dialog: (options) => nativeDialog(options),
  copyText: (text) => copyText(document, text),
  setWindowTitle,
  windowAction: (action) => shell.windowAction(action),
  openExternal,
  openServerPage: serverPage,
  showMainWindow,
  perfTier: () => perfTierReady,
  appVersion: () => shell.appVersion(),
  showUpdateAvailable: (info) => updateView.showAvailable(info),
  deleteAccount: () => void session.deleteAccount(),
}));

/** The sign-in screen talks to the current server without the session's token. */
const signInApi = (method: string, path: string, options: RequestOptions = {}) => apiRequest(rest, method, path, { auth: false, ...options });
const keychain = new Keychain(shell);
const loginHistory = new LoginHistory(document, local, keychain);
const terms = new TermsModal({ doc: document, openGuidelines: () => openExternal(`${state.serverUrl}/guidelines`) });
const serverSwitch = new ServerSwitch({ doc: document, clock, state, builtInServerUrl, local, api: signInApi, notices });
const signIn = new SignInScreen({
  doc: document,
  clock,
  api: signInApi,
  notices,
  session: {
    acquireLoginLock: (username) => session.acquireLoginLock(username),
    // A sign-in quicker than the features' script waits for them before the session starts.
    storeSession: (answer, password) => featuresReady.then(() => session.storeSession(answer, password)),
    enterHome: (user) => session.enterHome(user),
  },
  history: loginHistory,
  keychain,
  terms,
  fitWindow: () => void chrome.fitMainWindowToCard(),
});

function download(url: string | undefined, controls: Parameters<typeof startUpdateDownload>[2]): void {
  void startUpdateDownload({
    bridge: shell,
    serverUrl: () => state.serverUrl,
    openExternal,
    quitCleanup: () => quit.quitCleanup(),
    afterFailure: () => quit.signOutAfterCleanup(),
  }, url, controls);
}

function closeThroughBrowser(): void {
  window.close();
}

/** Settles once the main window has been fitted to its first screen and asked to show. */
let revealed: Promise<void> = Promise.resolve();

const updateView = createUpdateView({
  doc: document,
  reveal() {
    setText(byId('auth-version'), `v${state.installedVersion}`);
    revealed = chrome.fitMainWindowToCard().then(showMainWindow);
  },
  download,
  quit() {
    if (!shell.hasShell()) return closeThroughBrowser();
    shell.invoke('quit_app').catch(closeThroughBrowser);
  },
});

const versionDeps: GateDeps = {
  clock,
  state,
  view: updateView,
  appVersion: () => shell.appVersion(),
  fetchVersion: (signal) => fetchVersionInfo((input, init) => fetch(input, init), state.serverUrl, state.clientPlatform, signal),
  makeAbort: () => (typeof AbortController === 'function' ? new AbortController() : null),
  fallbackVersion: FALLBACK_VERSION,
  cardReady: () => prepareCard(),
};

let cardPrepared: Promise<boolean> | null = null;

/**
 * The sign-in card's marked theme button and its server line. The main window sets them while the
 * update check runs, so the card's first picture already shows them rather than changing after it;
 * settles once the server line has its answer.
 */
function prepareCard(): Promise<boolean> {
  if (cardPrepared) return cardPrepared;
  window.initThemeSwitcher?.('auth-theme-bar');
  cardPrepared = serverSwitch.checkServerStatus();
  return cardPrepared;
}

/** Every window: theme buttons, the sign-in screen's own start, then a stored session. */
function startClient(): void {
  void prepareCard();
  loginHistory.renderLoginHistory('');
  session.restore();
}

function startBlankDeadline(): void {
  if (!shell.hasCurrentWindow()) return;
  popoutBlankDeadline({
    clock,
    rendered: () => state.popoutRendered || state.giftRendered,
    signedIn: () => state.account.currentUser !== null,
    isVisible: () => shell.windowQuery((win) => win.isVisible(), true),
    close: () => shell.windowAction('close'),
  });
}

function wireWindow(): void {
  teardown.add(chrome.setUp());
  if (isMain) {
    teardown.add(loginHistory.bind());
    teardown.add(terms.bind());
    teardown.add(serverSwitch.bind());
    teardown.add(signIn.bind());
  }
  teardown.add(realtime.startHealthTimer());
  teardown.add(listenDom(window, 'focus', () => realtime.checkHealth()));
  teardown.add(listenDom(window, 'online', () => realtime.networkRegained()));
  teardown.add(listenDom(document, 'visibilitychange', () => {
    if (!document.hidden) realtime.networkRegained();
  }));
  teardown.add(listenDom(window, 'pageshow', (event) => {
    if (event.persisted) realtime.networkRegained();
  }));
  if (isMain) {
    teardown.add(shell.onCloseRequested((event) => {
      event.preventDefault();
      quit.closeRequest();
    }));
  }
  const logoutButton = byId('home-logout');
  if (logoutButton) teardown.add(listenDom(logoutButton, 'click', () => void session.confirmLogout()));
  teardown.add(listenDom(window, 'pagehide', () => teardown.dispose()));
}

function bootState(): BootState {
  const { windowKind, windowCode, isPopout, isToolWindow, serverUrl } = state;
  return { windowKind, windowCode, isPopout, isToolWindow, serverUrl };
}

async function startMainWindow(booted: (state: BootState) => void): Promise<void> {
  await serverUrlReady;
  void prepareCard();
  const outcome = await runUpdateGate(versionDeps);
  await revealed;
  // The features' script would hold up the window's first picture: it runs once that is out.
  await afterFirstFrame(window, clock);
  startFeatures();
  await featuresReady;
  booted(bootState());
  if (outcome === 'blocked') return;
  startClient();
  teardown.add(startPeriodicVersionCheck(versionDeps));
}

async function startPopout(booted: (state: BootState) => void): Promise<void> {
  startBlankDeadline();
  // The realtime client loads while the session is handed over, rather than after it.
  void loadSocketLibrary();
  await serverUrlReady;
  await featuresReady;
  booted(bootState());
  await session.requestSessionFromMain();
  startClient();
}

if (isStrayWindow(shell.currentLabel(), state)) {
  // Neither the main window nor a pop-out this client opens: it closes rather than run as a
  // second main window (its own sign-in, quit and session answers).
  teardown.dispose();
  shell.windowAction('close');
} else {
  if (!isMain) startFeatures();
  wireWindow();
  window.__velmorinBoot = new Promise<BootState>((resolve) => {
    const started = isMain ? startMainWindow(resolve) : startPopout(resolve);
    started.catch((err: unknown) => console.error('[boot] start-up failed', err));
  });
}
