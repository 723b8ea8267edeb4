// Voice in the real shell. The web engine asks the shell before a page captures (no fake
// permission prompt here): app pages may, the watch window and toasts may not. Two instances of
// the app, signed in as two users in one room, connect over WebRTC with fake devices, and the mic
// owner's tone reaches the other instance.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRoomFromDirectory, pressInApp, signedInMain, startApp } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';
import { HEARD, levelInPage, SILENT, toneWav } from '../browser/voice-support.mjs';
import { soundWired, waitInVoice } from './room-voice.mjs';

let server;
const apps = [];
let flags;

before(async () => {
  server = await startTestServer({ demo: true });
  flags = [
    '--disable-gpu', '--proxy-server=http://127.0.0.1:9', '--use-fake-device-for-media-stream',
    `--use-file-for-fake-audio-capture=${toneWav()}`, '--disable-features=WebRtcHideLocalIpsWithMdns',
    // The engine offers capture to secure pages only: the outside page stands for an https one.
    `--unsafely-treat-insecure-origin-as-secure=${server.url}`,
  ].join(' ');
});

after(async () => {
  for (const app of apps) await app.stop();
  await server?.close();
});

async function signedIn(username, password) {
  const app = await startApp({ env: { QTWEBENGINE_CHROMIUM_FLAGS: flags } });
  apps.push(app);
  const main = await signedInMain(app, server.url, { username, password });
  return { app, main };
}

/** The lobby's pop-out, opened from the rooms directory, once its voice has joined. */
async function lobbyInVoice({ app, main }) {
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await waitInVoice(room, 'lobby');
  return room;
}

const capture = (page) => page.evaluate(`navigator.mediaDevices.getUserMedia({ audio: true })
  .then((s) => { s.getTracks().forEach((t) => t.stop()); return 'granted'; }, (e) => e.name)`);

/** The loudest RMS of what the page plays for member `id` over a second. */
const received = (page, id) => page.evaluate(`(${levelInPage})(${JSON.stringify(['lobby', id, 1000])})`);

test('two instances in one room: capture granted to the room page, and the owner\'s tone reaches the other', async () => {
  const demo = await signedIn('demo', 'demo1234');
  const admin = await signedIn('admin', 'admin1234');
  const [demoRoom, adminRoom] = [await lobbyInVoice(demo), await lobbyInVoice(admin)];
  assert.equal(await capture(demoRoom), 'granted');
  await adminRoom.waitFor('the owner-to-be\'s connection', () => soundWired(adminRoom, 'lobby', 1), { timeout: 60_000 });
  assert.ok((await received(adminRoom, 1)) < SILENT, 'heard before owning the mic');
  await pressInApp(demoRoom, '#room-float-sb-lock-lobby');
  let level = 0;
  await adminRoom.waitFor('the tone at the other instance', async () => (level = await received(adminRoom, 1)) > HEARD, { timeout: 30_000, every: 200 });
  assert.ok(level > HEARD);
  // This engine has no encodings before a connection's first description: the senders' closed
  // state and bitrate cap are set once it has, without a refusal on the way.
  for (const { app } of [demo, admin]) assert.ok(!app.stderr.includes('parameters not applied'), app.stderr);
});

test('the watch window (an outside page) and a toast may not capture', async () => {
  const { app, main } = apps.length ? { app: apps[0], main: await apps[0].page() } : await signedIn('demo', 'demo1234');
  const create = (label, options) => main.evaluate(`(window.__VELMORIN__.webview.create(${JSON.stringify(label)}, ${JSON.stringify(options)}), true)`);
  await create('ytwatch-lobby-test', { url: `${server.url}/api/version`, width: 400, height: 300 });
  const watch = await app.page((url) => url.startsWith(server.url));
  assert.equal(await capture(watch), 'NotAllowedError');
  await create('toast-voice-test', { url: '/toast.html?name=x', width: 300, height: 100 });
  const toast = await app.page((url) => url.includes('toast.html'));
  assert.equal(await capture(toast), 'NotAllowedError');
});
