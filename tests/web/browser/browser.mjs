// Headless Debian Chromium for the browser tests, and where the built client is.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, beforeEach } from 'node:test';
import { chromium } from 'playwright-core';
import { startTestServer } from '../../server/server.mjs';

const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The built client: $VELMORIN_DIST, else the test build (with the hooks the tests read), <repo>/build/dist-test. */
export const distDir = path.resolve(process.env.VELMORIN_DIST || path.join(repoDir, 'build/dist-test'));

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Pages reach only this machine: everything else goes to a proxy that is not there (loopback
  // addresses always bypass a proxy), without intercepting requests, which would turn the cache off.
  '--proxy-server=http://127.0.0.1:9',
  // Source positions come with the bytecode. Otherwise the first request a script makes while its
  // top level runs has DevTools record the initiator's stack, which parses the whole bundle again.
  '--js-flags=--no-enable-lazy-source-positions',
];

// Chromium keeps only the last --disable-features, so the launcher's own list is repeated here.
const LAUNCHER_DISABLED_FEATURES = [
  'AvoidUnnecessaryBeforeUnloadCheckSync', 'DestroyProfileOnBrowserClose', 'HttpsUpgrades',
  'HttpsFirstBalancedModeAutoEnable', 'LensOverlay', 'MediaRouter', 'PaintHolding',
  'SuppressFullscreenFromUnfocusedView', 'ThirdPartyStoragePartitioning', 'AvoidCorsURLLoaderRestartOnRedirect',
  'OptimizationHints', 'NetworkTimeServiceQuerying', 'AimEnabled', 'PreconnectToSearch',
];
// Every browser context opens a hidden window whose omnibox pop-up page would load in a renderer
// of its own: ~3 CPU-seconds per context, which the tests never look at.
const OMNIBOX_PAGES = ['WebUIOmniboxPopup', 'WebUIOmniboxFullPopup', 'WebUIOmniboxAimPopup'];
// WebRTC host candidates as plain loopback addresses rather than mDNS names.
const DISABLED_FEATURES = [...LAUNCHER_DISABLED_FEATURES, ...OMNIBOX_PAGES, 'WebRtcHideLocalIpsWithMdns'];

/**
 * Fake microphone and camera, granted without asking, and sound without a gesture; `toneFile`
 * (a WAV) replaces the fake microphone's beep.
 */
export function mediaArgs(toneFile = null) {
  return [
    '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required',
    ...(toneFile ? [`--use-file-for-fake-audio-capture=${toneFile}`] : []),
  ];
}

/** Each launch gets a fresh temporary profile (user-data-dir) that playwright removes on close. */
export function launchBrowser(extraArgs = []) {
  const args = [...CHROMIUM_ARGS, ...extraArgs, `--disable-features=${DISABLED_FEATURES.join(',')}`];
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
}

/**
 * A browser context whose pages reach only loopback addresses (the browser's proxy fails every
 * other request as a network error would) and whose local storage names `serverUrl` as the chat
 * server.
 */
export async function newLoopbackContext(browser, { serverUrl } = {}) {
  const context = await browser.newContext();
  if (serverUrl) {
    await context.addInitScript((url) => {
      if (!localStorage.getItem('velmorin_server_url')) localStorage.setItem('velmorin_server_url', url);
    }, serverUrl);
  }
  return context;
}

/**
 * Registers the hooks of a test file that drives pages against one test server: the server and
 * the browser start before its tests and stop after them, and each test starts with an empty
 * server log. `started` receives both once they run.
 */
export function useServerAndBrowser(serverOptions, started) {
  let server;
  let browser;
  before(async () => {
    server = await startTestServer({ distDir, ...serverOptions });
    browser = await launchBrowser();
    started(server, browser);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  beforeEach(() => {
    server.log.length = 0;
  });
}
