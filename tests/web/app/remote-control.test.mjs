// Remote control of the real app: a controller in headless Chromium asks the app's user for
// control in the lobby; the app's room window accepts and shares the display; the controller's
// click and typed word land in a test X window on the app's display (xev reports them), and from
// the app's Stop on nothing more reaches it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { openRoomFromDirectory, signedInMain, startApp, waitFor, xtool } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../browser/browser.mjs';
import { FakeShell } from '../browser/fake-shell.mjs';

let server;
let browser;
const cleanups = [];

before(async () => {
  // The controller's page comes from the test server, so it serves the built client.
  server = await startTestServer({ demo: true, distDir });
  server.state.settings.remote_control_enabled = 'true';
  browser = await launchBrowser(mediaArgs());
});

after(async () => {
  for (const clean of cleanups.reverse()) await clean();
  await browser?.close();
  await server?.close();
});

/** A test X window that reports its key and button presses; `text()` is what it reported so far. */
async function targetWindow() {
  let out = '';
  const child = spawn('xev', ['-geometry', '240x160+60+60', '-name', 'remote-target', '-event', 'keyboard', '-event', 'button'], { stdio: ['ignore', 'pipe', 'ignore'] });
  child.stdout.on('data', (chunk) => { out += chunk; });
  cleanups.push(() => child.kill());
  const id = await waitFor('the test window', () => xtool('xdotool', 'search', '--onlyvisible', '--name', '^remote-target$')?.split('\n')[0]);
  const geometry = xtool('xdotool', 'getwindowgeometry', '--shell', id);
  const at = (name) => Number(new RegExp(`^${name}=(\\d+)`, 'm').exec(geometry)[1]);
  return { id, x: at('X'), y: at('Y'), width: at('WIDTH'), height: at('HEIGHT'), text: () => out };
}

const pressed = (text, what) => text.split('\n\n').filter((block) => block.startsWith(what));
const keysOf = (text) => pressed(text, 'KeyPress').map((block) => /keysym 0x[0-9a-f]+, (\w+)\)/.exec(block)?.[1]);

test('a browser controls the app: a click and a typed word land in a test window, and the app\'s Stop ends it at once', async () => {
  const flags = ['--disable-gpu', '--proxy-server=http://127.0.0.1:9', '--disable-features=WebRtcHideLocalIpsWithMdns'].join(' ');
  const app = await startApp({ env: { QTWEBENGINE_CHROMIUM_FLAGS: flags } });
  cleanups.push(() => app.stop());
  const main = await signedInMain(app, server.url, { username: 'admin', password: 'admin1234' });
  const room = await openRoomFromDirectory(app, main, 'lobby');
  const admin = server.state.users.find((u) => u.username === 'admin');
  const demo = server.state.users.find((u) => u.username === 'demo');
  await room.waitFor('the app in the lobby', () => server.state.roomPresence.get('lobby')?.includes(admin.id), { timeout: 60_000 });

  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  cleanups.push(() => shell.close());
  shell.context.setDefaultTimeout(60_000);
  const controller = await shell.open('room-lobby', '/index.html?popout=room&code=lobby', { session: { token: server.issueToken(demo.id), user: server.publicUser(demo) } });
  await shell.waitFor('the controller in the lobby', async () => server.state.roomPresence.get('lobby')?.includes(demo.id), { timeout: 60_000 });
  await controller.waitForFunction(() => window.__velmorinRemote !== undefined);
  const target = await targetWindow();

  await controller.evaluate((id) => window.__velmorinRemote.requestRemoteControl({ userId: id, username: 'Admin', code: 'lobby' }), admin.id);
  await room.waitFor('the prompt', () => room.evaluate(`!!document.querySelector('.remote-control-inline-card .remote-control-accept-btn')`), { timeout: 30_000 });
  // The main window heard the request too and left the prompt to the room's window.
  assert.equal(await main.evaluate(`!!document.querySelector('.remote-control-request-modal')`), false);
  await room.evaluate(`document.querySelector('.remote-control-accept-btn').click()`);
  await room.waitFor('the banner', () => room.evaluate(`!!document.querySelector('.remote-control-banner')`), { timeout: 30_000 });
  // The shell's own answer: XTest is there on this display, so no button to grant access shows.
  assert.equal(await room.evaluate(`!!document.querySelector('.remote-control-banner-grant')`), false);
  await controller.waitForFunction(() => {
    const video = document.querySelector('.remote-control-video');
    return video && video.videoWidth > 0 && !video.paused;
  }, null, { timeout: 60_000, polling: 100 });

  // Where the test window's middle shows in the controller's letterboxed picture.
  const screen = await room.evaluate(`({ width: screen.width, height: screen.height })`);
  const box = await controller.locator('.remote-control-video').boundingBox();
  const picture = await controller.$eval('.remote-control-video', (v) => ({ width: v.videoWidth, height: v.videoHeight }));
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const shown = { width: picture.width * scale, height: picture.height * scale };
  const clientOf = (x, y) => [
    box.x + (box.width - shown.width) / 2 + (x / screen.width) * shown.width,
    box.y + (box.height - shown.height) / 2 + (y / screen.height) * shown.height,
  ];
  const [cx, cy] = clientOf(target.x + target.width / 2, target.y + target.height / 2);
  await controller.mouse.move(cx, cy);
  // The input channel opens a little after the picture shows: until then a click goes nowhere.
  await waitFor('the click in the test window', async () => {
    await controller.mouse.click(cx, cy);
    return pressed(target.text(), 'ButtonPress').length > 0;
  }, { timeout: 30_000, every: 500 });
  await controller.keyboard.type('hi');
  await waitFor('the typed word', () => keysOf(target.text()).join('').includes('hi'), { timeout: 30_000 });

  // The controller goes on clicking and typing as the app's user presses Stop.
  await room.evaluate(`document.querySelector('.remote-control-banner-stop').click()`);
  const clicks = pressed(target.text(), 'ButtonPress').length;
  await controller.mouse.click(cx, cy).catch(() => {});
  await controller.keyboard.type('zz').catch(() => {});
  await controller.waitForSelector('.remote-control-modal', { state: 'detached' });
  assert.equal(await room.evaluate(`!!document.querySelector('.remote-control-banner')`), false);
  await waitFor('the session gone at the server', () => server.remoteSessions().length === 0);
  // A key sent straight to the test window marks the end: whatever the app still injected came before it.
  xtool('xdotool', 'key', '--window', target.id, 'q');
  await waitFor('the marker key', () => keysOf(target.text()).includes('q'));
  assert.equal(keysOf(target.text()).includes('z'), false, 'no key reaches the display after Stop');
  assert.equal(pressed(target.text(), 'ButtonPress').length, clicks, 'no click reaches the display after Stop');
});
