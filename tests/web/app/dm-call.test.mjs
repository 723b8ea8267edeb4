// A DM video call in the real shell: another client (headless Chromium with fake devices) rings
// the app's user; the app's main window opens the call window, which answers, connects and ends
// when the other side hangs up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pressInApp, scrollBarBrightness, signedInMain, startApp } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../browser/browser.mjs';
import { FakeShell } from '../browser/fake-shell.mjs';
import { press } from '../support/press.mjs';

let server;
let browser;
let app;

before(async () => {
  server = await startTestServer({ demo: true, distDir });
  server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'x', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  // The call's DM goes in the clear (the demo's users encrypt theirs).
  for (const user of server.state.users) user.differentCountryLogin = false;
  browser = await launchBrowser(mediaArgs());
});

after(async () => {
  await app?.stop();
  await browser?.close();
  await server?.close();
});

const state = (page) => page.evaluate(`document.querySelector('.dm-call-win')?.dataset.state ?? null`);

test('a ring from another client opens the call window, which connects and ends', async () => {
  const code = server.createDm(1, 10, { code: 'appcall' }).code;
  app = await startApp({ env: { QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --proxy-server=http://127.0.0.1:9 --use-fake-device-for-media-stream --disable-features=WebRtcHideLocalIpsWithMdns' } });
  const home = await signedInMain(app, server.url);

  const other = await new FakeShell(browser, { baseUrl: server.url, commands: { set_window_pinned: null } }).start();
  try {
    other.context.setDefaultTimeout(60_000);
    const nina = server.state.users.find((u) => u.id === 10);
    const session = { token: server.issueToken(10), user: server.publicUser(nina) };
    const main = await other.open('main', '/index.html', { session });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    const dm = await other.open(`dm-${code}`, `/index.html?popout=dm&code=${code}`);
    await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', code);
    await press(dm, `#dm-float-call-btn-${code}`);
    const caller = await other.waitFor('the caller\'s call window', () => other.page(`dmcall-${code}`), { timeout: 60_000 });

    const callee = await app.page((url) => url.includes('popout=dmcall') && url.includes(`code=${code}`));
    await callee.waitFor('the ring', async () => (await state(callee)) === 'incoming', { timeout: 60_000 });
    // Accept is on screen and takes a trusted press at its centre.
    await pressInApp(callee, '.dm-call-accept');
    await callee.waitFor('the call connected', async () => (await state(callee)) === 'active', { timeout: 60_000 });
    await caller.waitForFunction(() => document.querySelector('.dm-call-win')?.dataset.state === 'active');
    await callee.waitFor('the caller\'s picture', () => callee.evaluate(`document.querySelector('.dm-call-remote').videoWidth > 0`), { timeout: 60_000 });
    // The picture is drawn with the window's room, not collapsed under the header.
    const drawn = await callee.evaluate(`(() => {
      const video = document.querySelector('.dm-call-remote').getBoundingClientRect();
      return { height: video.height, share: video.height / innerHeight };
    })()`);
    assert.ok(drawn.share > 0.5, `the partner's video is ${drawn.height} px high`);

    // The call window is dark in every theme (this profile's is the light one), its panel's scroll bar too.
    assert.equal(await home.evaluate(`document.documentElement.dataset.theme`), 'daylight');
    // The controls hide while the pointer rests: it moves over the picture first, as a hand does.
    for (const x of [120, 160]) await callee.client.Input.dispatchMouseEvent({ type: 'mouseMoved', x, y: 200 });
    await callee.waitFor('the controls', () => callee.evaluate(`!document.querySelector('.dm-call-win').classList.contains('dm-call-idle')`));
    await pressInApp(callee, '.dm-call-set');
    await callee.waitFor('the devices panel to scroll', () => callee.evaluate(`(() => {
      const panel = document.querySelector('.dm-call-devices');
      return getComputedStyle(panel).display === 'flex' && panel.scrollHeight > panel.clientHeight && panel.offsetWidth > panel.clientWidth;
    })()`));
    const bar = await scrollBarBrightness(callee, '.dm-call-devices');
    assert.ok(bar < 110, `the devices panel's scroll bar is dark (${bar})`);
    await pressInApp(callee, '.dm-call-set');

    // The ended view shows for a moment only: the page itself reports what it showed as it ended,
    // so a page already gone fails here instead of passing.
    const ended = callee.evaluate(`new Promise((resolve) => {
      const root = document.querySelector('.dm-call-win');
      const seen = () => root.dataset.state === 'ended'
        && resolve({ timer: document.querySelector('.dm-call-timer').textContent, shown: document.querySelector('.dm-call-timer').getBoundingClientRect().height > 0 });
      new MutationObserver(seen).observe(root, { attributes: true, attributeFilter: ['data-state'] });
      seen();
    })`);
    await press(caller, '.dm-call-hangup');
    assert.deepEqual(await ended, { timer: 'Call ended', shown: true });
    // The ended window closes itself.
    await callee.waitFor('the call window closed', async () => {
      const targets = await fetch(`http://127.0.0.1:${app.port}/json/list`).then((r) => r.json());
      return !targets.some((t) => t.type === 'page' && t.url.includes('popout=dmcall'));
    }, { timeout: 30_000 });
  } finally {
    await other.close();
  }
});
