// Remote control of the real app: a controller in headless Chromium asks the app's user for
// control in the lobby; the app's room window accepts and shares the display; the controller's
// click and typed word land in a test X window on the app's display (xev reports them), and from
// the app's Stop on nothing more reaches it. While a session runs the shell holds the stop keys on
// the whole display, so they end it while the test window has the keyboard, and gives them back
// after; a button the controller left down is released when the session ends.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { openRoomFromDirectory, signedInMain, startApp, waitFor, xtool } from './harness.mjs';
import { pressInApp } from '../support/press.mjs';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../browser/browser.mjs';
import { FakeShell } from '../browser/fake-shell.mjs';

let server;
let browser;
const cleanups = [];
/** The app signed in as admin with the lobby open, the controller (demo) in the lobby, and the test window. */
let app;
let room;
let controller;
let target;
let admin;

before(async () => {
  // The controller's page comes from the test server, so it serves the test build of the client,
  // whose `window.__velmorinRemote` asks for control (the app itself embeds the production build).
  server = await startTestServer({ demo: true, distDir });
  server.state.settings.remote_control_enabled = 'true';
  browser = await launchBrowser(mediaArgs());
  const flags = ['--disable-gpu', '--proxy-server=http://127.0.0.1:9', '--disable-features=WebRtcHideLocalIpsWithMdns'].join(' ');
  app = await startApp({ env: { QTWEBENGINE_CHROMIUM_FLAGS: flags } });
  cleanups.push(() => app.stop());
  const main = await signedInMain(app, server.url, { username: 'admin', password: 'admin1234' });
  room = await openRoomFromDirectory(app, main, 'lobby');
  admin = server.state.users.find((u) => u.username === 'admin');
  const demo = server.state.users.find((u) => u.username === 'demo');
  await room.waitFor('the app in the lobby', () => server.state.roomPresence.get('lobby')?.includes(admin.id), { timeout: 60_000 });

  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  cleanups.push(() => shell.close());
  shell.context.setDefaultTimeout(60_000);
  controller = await shell.open('room-lobby', '/index.html?popout=room&code=lobby', { session: { token: server.issueToken(demo.id), user: server.publicUser(demo) } });
  await shell.waitFor('the controller in the lobby', async () => server.state.roomPresence.get('lobby')?.includes(demo.id), { timeout: 60_000 });
  await controller.waitForFunction(() => window.__velmorinRemote !== undefined);
  target = await targetWindow();
});

afterEach(async () => {
  await controller?.mouse.up().catch(() => {});
  if (!room || !(await bannerShown().catch(() => false))) return;
  await pressInApp(room, '.remote-control-banner-stop').catch(() => {});
  await sessionGone().catch(() => {});
});

after(async () => {
  for (const clean of cleanups.reverse()) await clean();
  await browser?.close();
  await server?.close();
});

/** A test X window that reports its keys, buttons and pointer motion; `text()` is what it reported so far. */
async function targetWindow() {
  let out = '';
  const child = spawn('xev', ['-geometry', '240x160+60+60', '-name', 'remote-target', '-event', 'keyboard', '-event', 'mouse'], { stdio: ['ignore', 'pipe', 'ignore'] });
  child.stdout.on('data', (chunk) => { out += chunk; });
  cleanups.push(() => child.kill());
  const id = await waitFor('the test window', () => xtool('xdotool', 'search', '--onlyvisible', '--name', '^remote-target$')?.split('\n')[0]);
  const geometry = xtool('xdotool', 'getwindowgeometry', '--shell', id);
  const at = (name) => Number(new RegExp(`^${name}=(\\d+)`, 'm').exec(geometry)[1]);
  return { id, x: at('X'), y: at('Y'), width: at('WIDTH'), height: at('HEIGHT'), text: () => out };
}

const pressed = (text, what) => text.split('\n\n').filter((block) => block.startsWith(what));
const keysOf = (text) => pressed(text, 'KeyPress').map((block) => /keysym 0x[0-9a-f]+, (\w+)\)/.exec(block)?.[1]);
/** Whether the X key (with Shift held it reports its upper case) reached the test window. */
const gotX = (text) => keysOf(text).some((key) => key === 'x' || key === 'X');
/** The button mask of the pointer at the test window's last motion report. */
const lastMotionState = (text) => Number.parseInt(/state 0x([0-9a-f]+)/.exec(pressed(text, 'MotionNotify').at(-1) ?? '')?.[1] ?? 'NaN', 16);
const BUTTON1 = 0x100;

const bannerShown = () => room.evaluate(`!!document.querySelector('.remote-control-banner')`);

/** The controller asks, the app's user accepts; with `picture`, until the controller sees the shared screen. */
async function controlled({ picture = true } = {}) {
  await controller.evaluate((id) => window.__velmorinRemote.requestRemoteControl({ userId: id, username: 'Admin', code: 'lobby' }), admin.id);
  await room.waitFor('the prompt', () => room.evaluate(`!!document.querySelector('.remote-control-inline-card .remote-control-accept-btn')`), { timeout: 30_000 });
  await pressInApp(room, '.remote-control-inline-card .remote-control-accept-btn');
  await room.waitFor('the banner', bannerShown, { timeout: 30_000 });
  if (!picture) return;
  await controller.waitForFunction(() => {
    const video = document.querySelector('.remote-control-video');
    return video && video.videoWidth > 0 && !video.paused;
  }, null, { timeout: 60_000, polling: 100 });
}

/** Where a point of the screen shows in the controller's letterboxed picture. */
async function pictureClient(x, y) {
  const screen = await room.evaluate(`({ width: screen.width, height: screen.height })`);
  const box = await controller.locator('.remote-control-video').boundingBox();
  const picture = await controller.$eval('.remote-control-video', (v) => ({ width: v.videoWidth, height: v.videoHeight }));
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const shown = { width: picture.width * scale, height: picture.height * scale };
  return [
    box.x + (box.width - shown.width) / 2 + (x / screen.width) * shown.width,
    box.y + (box.height - shown.height) / 2 + (y / screen.height) * shown.height,
  ];
}

/** Until the controller's click lands in the test window: the input channel opens a little after the picture shows. */
async function clickThrough(cx, cy) {
  await controller.mouse.move(cx, cy);
  const clicks = pressed(target.text(), 'ButtonPress').length;
  await waitFor('the click in the test window', async () => {
    await controller.mouse.click(cx, cy);
    return pressed(target.text(), 'ButtonPress').length > clicks;
  }, { timeout: 30_000, every: 500 });
}

/**
 * The controller presses and holds the left button, until the X server reports it held. Clicks
 * sent while waiting for the channel may still be arriving (a loaded machine queues them), so
 * the test window's press count alone could be a late click's; a small move asks the server.
 */
async function holdButton() {
  await controller.mouse.down();
  let step = 1;
  await waitFor('button 1 held', () => {
    xtool('xdotool', 'mousemove_relative', '--', String(step), String(step));
    step = -step;
    return (lastMotionState(target.text()) & BUTTON1) !== 0;
  }, { timeout: 30_000, every: 300 });
}

const sessionGone = () => waitFor('the session gone at the server', () => server.remoteSessions().length === 0);

/** The keyboard focus on the test window, as a user's click there would put it. */
async function focusTarget() {
  xtool('xdotool', 'windowactivate', '--sync', target.id);
  await waitFor('the test window focused', () => xtool('xdotool', 'getwindowfocus') === target.id);
}

test('a browser controls the app: a click and a typed word land in a test window, and the app\'s Stop ends it at once', async () => {
  await controlled();
  const [cx, cy] = await pictureClient(target.x + target.width / 2, target.y + target.height / 2);
  await clickThrough(cx, cy);
  await controller.keyboard.type('hi');
  await waitFor('the typed word', () => keysOf(target.text()).join('').includes('hi'), { timeout: 30_000 });

  // The controller goes on clicking and typing as the app's user presses Stop.
  await pressInApp(room, '.remote-control-banner-stop');
  const clicks = pressed(target.text(), 'ButtonPress').length;
  await controller.mouse.click(cx, cy).catch(() => {});
  await controller.keyboard.type('zz').catch(() => {});
  await controller.waitForSelector('.remote-control-modal', { state: 'detached' });
  assert.equal(await bannerShown(), false);
  await sessionGone();
  // A key sent straight to the test window marks the end: whatever the app still injected came before it.
  xtool('xdotool', 'key', '--window', target.id, 'q');
  await waitFor('the marker key', () => keysOf(target.text()).includes('q'));
  assert.equal(keysOf(target.text()).includes('z'), false, 'no key reaches the display after Stop');
  assert.equal(pressed(target.text(), 'ButtonPress').length, clicks, 'no click reaches the display after Stop');
});

test('a button the controller holds down is released when the app\'s user stops the session', async () => {
  await controlled();
  const [cx, cy] = await pictureClient(target.x + target.width / 2, target.y + target.height / 2);
  await clickThrough(cx, cy);
  await holdButton();

  const releases = pressed(target.text(), 'ButtonRelease').length;
  await pressInApp(room, '.remote-control-banner-stop');
  await waitFor('the release in the test window', () => pressed(target.text(), 'ButtonRelease').length > releases);
  const motions = pressed(target.text(), 'MotionNotify').length;
  xtool('xdotool', 'mousemove_relative', '--', '-1', '-1');
  await waitFor('a move after the end', () => pressed(target.text(), 'MotionNotify').length > motions);
  assert.equal(lastMotionState(target.text()) & BUTTON1, 0, 'no button held after the session');
  await sessionGone();
  await controller.mouse.up().catch(() => {});
});

test('Ctrl+Shift+X ends the session while another program has the keyboard, and reaches programs again after', async () => {
  await controlled({ picture: false });
  await focusTarget();
  const seen = target.text().length;
  await room.evaluate(`window.__VELMORIN__.event.listen('remote-control-stop-keys', () => { window.__stopHeard = Date.now(); })`);
  const at = Date.now();
  xtool('xdotool', 'key', 'ctrl+shift+x');
  await room.waitFor('the banner gone', async () => !(await bannerShown()), { timeout: 10_000 });
  console.log(`# the chord ended the session in ${Date.now() - at} ms (the page heard it after ${(await room.evaluate('window.__stopHeard')) - at} ms)`);
  await sessionGone();
  assert.equal(gotX(target.text().slice(seen)), false, 'the chord was the shell\'s while the session ran');
  // Given back with the session: the same chord now reaches the focused program.
  await focusTarget();
  xtool('xdotool', 'key', 'ctrl+shift+x');
  await waitFor('the chord in the test window', () => gotX(target.text().slice(seen)));
  assert.equal(await bannerShown(), false);
});

test('Escape reaches the focused program during a session, and held for a second ends it', async () => {
  await controlled({ picture: false });
  await focusTarget();
  const seen = target.text().length;
  xtool('xdotool', 'key', 'Escape');
  await waitFor('the tapped Escape in the test window', () => keysOf(target.text().slice(seen)).includes('Escape'));
  assert.equal(await bannerShown(), true, 'a tap does not stop');
  const at = Date.now();
  xtool('xdotool', 'keydown', 'Escape');
  try {
    await room.waitFor('the banner gone', async () => !(await bannerShown()), { timeout: 10_000 });
  } finally {
    xtool('xdotool', 'keyup', 'Escape');
  }
  const took = Date.now() - at;
  console.log(`# Escape held ended the session in ${took} ms`);
  assert.ok(took >= 1_000, `ended after ${took} ms, before the hold was complete`);
  await sessionGone();
});

test('a button held when the app quits is released', async () => {
  await controlled();
  const [cx, cy] = await pictureClient(target.x + target.width / 2, target.y + target.height / 2);
  await clickThrough(cx, cy);
  await holdButton();
  const releases = pressed(target.text(), 'ButtonRelease').length;
  await room.evaluate(`window.__VELMORIN__.invoke('quit_app').catch(() => {})`).catch(() => {});
  await waitFor('the release in the test window', () => pressed(target.text(), 'ButtonRelease').length > releases);
  await controller.mouse.up().catch(() => {});
});
