// A member's camera in a "cam" pop-out of the real shell: a member in headless Chromium with a fake
// camera turns it on in the lobby's voice; the app's user, in the same voice from the lobby's
// pop-out, clicks the camera badge beside the member's name, and the shell opens a window of its
// own titled with the member's camera, whose video plays the member's picture.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRoomFromDirectory, pressInApp, signedInMain, startApp, waitFor, windowsTitled } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../browser/browser.mjs';
import { FakeShell, seedSession } from '../browser/fake-shell.mjs';
import { openInVoice } from '../browser/voice-support.mjs';
import { waitInVoice } from './room-voice.mjs';

const ALICE = 70;
let server;
let browser;
let app;
let sharer;

before(async () => {
  server = await startTestServer({ demo: true, distDir });
  server.state.users.push({ id: ALICE, username: 'alice', displayName: 'Alice', password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [] });
  browser = await launchBrowser(mediaArgs());
});

after(async () => {
  await sharer?.shell.close();
  await app?.stop();
  await browser?.close();
  await server?.close();
});

test('a member\'s camera opens in a cam window of the app, which plays it', async () => {
  const flags = ['--disable-gpu', '--proxy-server=http://127.0.0.1:9', '--use-fake-device-for-media-stream', '--disable-features=WebRtcHideLocalIpsWithMdns'].join(' ');
  app = await startApp({ env: { QTWEBENGINE_CHROMIUM_FLAGS: flags } });
  const main = await signedInMain(app, server.url);
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await waitInVoice(room, 'lobby');

  sharer = await openInVoice(browser, server, FakeShell, ALICE, 'lobby', { timeoutMs: 60_000 });
  // The windows the sharer's page opens (its own camera's preview) are signed in as its shell would.
  await sharer.shell.context.addInitScript(seedSession, { token: server.issueToken(ALICE), user: server.publicUser(server.state.users.find((u) => u.id === ALICE)) });
  await sharer.click('#room-float-tb-cam-lobby');
  await waitFor('the camera on at the server', () => server.streamState('lobby').cams.includes(ALICE), { timeout: 60_000 });

  const badge = `#room-float-sidebar-users-lobby .user-item[data-user-id="${ALICE}"] .voice-badge.cam-active`;
  await room.waitFor('the camera badge', () => room.evaluate(`!!document.querySelector(${JSON.stringify(badge)})`), { timeout: 30_000 });
  await pressInApp(room, badge);

  const cam = await app.page((url) => url.includes('popout=cam') && url.includes('code=lobby'));
  await cam.waitFor('the camera\'s window', () => windowsTitled('Alice\'s Camera').length === 1, { timeout: 30_000 });
  await cam.waitFor('the picture', () => cam.evaluate(`(() => {
    const video = document.getElementById('stream-popout-video');
    return !!video && video.videoWidth > 0 && !video.paused;
  })()`), { timeout: 60_000 });
  // Frames keep coming, not one still.
  const first = await cam.evaluate(`document.getElementById('stream-popout-video').currentTime`);
  await cam.waitFor('the picture to move on', () => cam.evaluate(`document.getElementById('stream-popout-video').currentTime > ${first}`), { timeout: 30_000 });
  assert.equal(await cam.evaluate('document.title'), 'Alice\'s Camera');
  await waitFor('the app counted as a viewer', () => server.streamState('lobby').camViewers[ALICE]?.includes(1));
});
