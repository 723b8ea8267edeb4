// Room cameras and screen shares in headless Chromium with fake devices: members in a room's
// voice, each in their room pop-out with a fake shell whose new windows are signed in as the
// main window would sign them in. A stream is watched in a "cam" or "screen" window page with
// its own socket and connection to the sharer, and counted as shown when its video advances.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell, seedSession } from './fake-shell.mjs';
import { openInVoice, waitConnected } from './voice-support.mjs';
import { press } from '../support/press.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';
import { readable, textContrasts } from '../support/contrast.mjs';

let server;
let browser;
before(async () => {
  server = await startTestServer({ distDir, demo: true });
  browser = await launchBrowser([...mediaArgs(), '--auto-select-desktop-capture-source=Entire screen', '--enable-usermedia-screen-capturing']);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const ids = { alice: 70, bob: 71, carol: 72 };
let shells = [];

beforeEach(() => {
  server.log.length = 0;
  // Alice may share a screen (an administrator); the others may not.
  seedUsers(server, Object.entries(ids).map(([name, id]) => [name, id, { isAdmin: name === 'alice' }]));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 500, (id) => ({ code: `media${id}`, name: `Media ${id}`, created_by: 2 }));

/** The member's room pop-out in voice, in `theme` when given; every window its shell opens is signed in. */
async function inVoice(name, code, { theme } = {}) {
  const who = server.state.users.find((u) => u.id === ids[name]);
  const session = { token: server.issueToken(who.id), user: server.publicUser(who) };
  const init = theme ? { fn: (chosen) => localStorage.setItem('jorvo_theme', chosen), arg: theme } : undefined;
  const page = await openInVoice(browser, server, FakeShell, ids[name], code, { init });
  shells.push(page.shell);
  await page.shell.context.addInitScript(seedSession, session);
  return page;
}

const streamLabel = (kind, code, name) => `${kind}-${code}-${ids[name]}`;

/** The window the shell opened under `label`, once its stream window runs. */
async function streamWindow(shell, label) {
  const page = await shell.waitFor(`window ${label}`, async () => shell.page(label), { timeout: 60_000 });
  await page.waitForFunction(() => window.__velmorinStream !== undefined, null, { timeout: 60_000 });
  return page;
}

/** Waits until the window's video shows frames that move on. */
async function waitPlaying(page) {
  await page.waitForFunction(() => {
    const video = document.getElementById('stream-popout-video');
    return video && video.videoWidth > 0 && !video.paused;
  }, null, { timeout: 60_000 });
  const first = await page.evaluate(() => document.getElementById('stream-popout-video').currentTime);
  await page.waitForFunction((t) => document.getElementById('stream-popout-video').currentTime > t, first, { timeout: 30_000 });
}

const status = (page) => page.evaluate(() => {
  const el = document.getElementById('stream-popout-status');
  return el && el.style.display !== 'none' ? el.textContent : null;
});

/** Resolves once the shell has closed the window. */
const gone = (shell, label) => shell.waitFor(`${label} closed`, async () => shell.page(label) === null, { timeout: 30_000 });

async function twoInVoice() {
  const room = addRoom();
  const alice = await inVoice('alice', room.code);
  const bob = await inVoice('bob', room.code);
  await Promise.all([waitConnected(alice, room.code, [ids.bob]), waitConnected(bob, room.code, [ids.alice])]);
  return { code: room.code, alice, bob };
}

test('a camera is seen in a viewer\'s cam window, which ends and closes when the camera stops', async () => {
  const { code, alice, bob } = await twoInVoice();
  await alice.click(`#room-float-tb-cam-${code}`);
  const own = await streamWindow(alice.shell, streamLabel('cam', code, 'alice'));
  await waitPlaying(own);
  assert.deepEqual(server.streamState(code).cams, [ids.alice]);
  assert.equal(await alice.evaluate((c) => document.getElementById(`room-float-tb-cam-${c}`).classList.contains('sharing'), code), true);
  await bob.waitForFunction((c) => document.querySelector(`#room-float-camera-count-${c} .room-float-chip-value`)?.textContent === '1', code);

  await bob.evaluate(([c, id]) => window.__velmorinVoice.streams.openCameraWindow(c, id), [code, ids.alice]);
  const watching = await streamWindow(bob.shell, streamLabel('cam', code, 'alice'));
  await waitPlaying(watching);
  assert.equal(await watching.evaluate(() => document.title), 'Alice\'s Camera');
  // The title drags the window, as the whole header does, and selects no text.
  const title = await watching.$eval('.stream-popout-title', (el) => {
    const box = el.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await watching.mouse.move(title.x, title.y);
  await watching.mouse.down();
  await bob.shell.waitFor('the drag begun', () => bob.shell.calls.some((c) => c.name === 'outerPosition'));
  await watching.mouse.move(title.x + 30, title.y + 20, { steps: 3 });
  await watching.mouse.up();
  await bob.shell.waitFor('the window moved', () => bob.shell.calls.some((c) => c.name === 'setPosition'));
  assert.equal(await watching.evaluate(() => String(getSelection())), '');
  await bob.shell.waitFor('bob counted as a viewer', async () => server.streamState(code).camViewers[ids.alice]?.includes(ids.bob));
  await own.waitForFunction(() => document.querySelector('.stream-popout-viewers-label')?.textContent === '👁 1');

  // The sharer stops: the viewer's window says so, sends no close of its own and goes.
  await alice.click(`#room-float-tb-cam-${code}`);
  await watching.waitForFunction(() => document.getElementById('stream-popout-status')?.textContent === 'Camera ended');
  await gone(bob.shell, streamLabel('cam', code, 'alice'));
  assert.deepEqual(server.streamState(code).cams, []);
  assert.equal(bob.shell.calls.some((c) => c.kind === 'emit' && c.name === 'stream-popout-closed'), false);
});

test('a viewer closing its cam window leaves the camera on; the sharer closing its own window stops it', async () => {
  const { code, alice, bob } = await twoInVoice();
  await alice.click(`#room-float-tb-cam-${code}`);
  const ownLabel = streamLabel('cam', code, 'alice');
  const own = await streamWindow(alice.shell, ownLabel);
  await bob.evaluate(([c, id]) => window.__velmorinVoice.streams.openCameraWindow(c, id), [code, ids.alice]);
  const watching = await streamWindow(bob.shell, streamLabel('cam', code, 'alice'));
  await waitPlaying(watching);

  await watching.click('.stream-popout-close');
  await gone(bob.shell, streamLabel('cam', code, 'alice'));
  await bob.shell.waitFor('bob no longer a viewer', async () => server.streamState(code).camViewers[ids.alice]?.length === 0);
  assert.deepEqual(server.streamState(code).cams, [ids.alice]);
  assert.equal(await alice.evaluate((c) => window.__velmorinVoice.activeVoice(c).media.isWebcamActive, code), true);

  await own.click('.stream-popout-close');
  await alice.waitForFunction((c) => window.__velmorinVoice.activeVoice(c).media.isWebcamActive === false, code);
  await alice.shell.waitFor('camera off at the server', async () => server.streamState(code).cams.length === 0);
  assert.equal(await alice.evaluate((c) => document.getElementById(`room-float-tb-cam-${c}`).classList.contains('sharing'), code), false);
});

test('a shared screen is watched from the view-screen button and keeps playing when the sharer changes it', async () => {
  const { code, alice, bob } = await twoInVoice();
  await alice.click(`#room-float-tb-screen-${code}`);
  await streamWindow(alice.shell, streamLabel('screen', code, 'alice'));
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display !== 'none', code);
  assert.equal(await bob.textContent(`#room-float-tb-view-screen-${code}`), 'View Alice\'s screen');

  await bob.click(`#room-float-tb-view-screen-${code}`);
  const watching = await streamWindow(bob.shell, streamLabel('screen', code, 'alice'));
  await waitPlaying(watching);
  await bob.shell.waitFor('bob counted as a screen viewer', async () => server.streamState(code).screenViewers[ids.alice]?.includes(ids.bob));

  const trackOf = () => alice.evaluate((c) => window.__velmorinVoice.activeVoice(c).media.screenStream.getVideoTracks()[0].id, code);
  const before = await trackOf();
  await alice.click(`#room-float-menubar-${code} .room-menu-label:text-is("Tools")`);
  await alice.click(`#room-float-menubar-${code} [data-action="change-screen-source"]`);
  await alice.waitForFunction(([c, old]) => window.__velmorinVoice.activeVoice(c).media.screenStream.getVideoTracks()[0].id !== old, [code, before]);
  await waitPlaying(watching);
  assert.equal(await status(watching), null);

  await alice.click(`#room-float-tb-screen-${code}`);
  await watching.waitForFunction(() => document.getElementById('stream-popout-status')?.textContent === 'Screen share ended');
  await gone(bob.shell, streamLabel('screen', code, 'alice'));
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display === 'none', code);
});

test('a shared screen whose source ends stops the share and closes the sharer\'s own window and the viewer\'s', async () => {
  const { code, alice, bob } = await twoInVoice();
  await press(alice, `#room-float-tb-screen-${code}`);
  const ownLabel = streamLabel('screen', code, 'alice');
  await waitPlaying(await streamWindow(alice.shell, ownLabel));
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display !== 'none', code);
  await press(bob, `#room-float-tb-view-screen-${code}`);
  await waitPlaying(await streamWindow(bob.shell, ownLabel));

  // The shared window closes: the capture's video track ends as the engine ends it (no longer
  // live, then "ended"); a page's own stop() would not fire the event.
  await alice.evaluate((c) => {
    const track = window.__velmorinVoice.activeVoice(c).media.screenStream.getVideoTracks()[0];
    track.stop();
    track.dispatchEvent(new Event('ended'));
  }, code);
  await gone(alice.shell, ownLabel);
  await gone(bob.shell, ownLabel);
  await alice.waitForFunction((c) => !document.getElementById(`room-float-tb-screen-${c}`).classList.contains('sharing'), code);
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display === 'none', code);
  assert.deepEqual(server.streamState(code).screens, []);
});

test('a screen window that asks after the share stopped ends instead of waiting for an offer', async () => {
  const { code, alice } = await twoInVoice();
  // The share ended at the sharer (its source closed at once) before the server took the stop:
  // the server still forwards a window's request to a sharer that has no screen.
  server.state.streams.get(code).screens.set(ids.alice, { username: 'Alice', hasAudio: false, viewers: new Map() });
  const label = streamLabel('screen', code, 'alice');
  const own = await alice.shell.open(label, `/index.html?popout=screen&code=${code}&targetUserId=${ids.alice}&title=My%20Screen`);
  await own.waitForFunction(() => document.getElementById('stream-popout-status')?.textContent === 'Screen share ended', null, { timeout: 30_000 });
  await gone(alice.shell, label);
});

test('a viewer\'s screen window ignores an offer from a third member and keeps the sharer\'s stream', async () => {
  const { code, alice, bob } = await twoInVoice();
  const carol = await inVoice('carol', code);
  await alice.click(`#room-float-tb-screen-${code}`);
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display !== 'none', code);
  await bob.click(`#room-float-tb-view-screen-${code}`);
  const watching = await streamWindow(bob.shell, streamLabel('screen', code, 'alice'));
  await waitPlaying(watching);
  const sharer = await watching.evaluate(() => window.__velmorinStream.sharerSocket);

  const request = server.log.find((e) => e.kind === 'socket-event' && e.event === 'stream-window-request' && e.args[0]?.kind === 'screen'
    && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === ids.bob));
  const offer = await carol.evaluate(async () => {
    const pc = new RTCPeerConnection();
    const canvas = document.createElement('canvas');
    canvas.getContext('2d').fillRect(0, 0, 10, 10);
    pc.addTrack(canvas.captureStream().getVideoTracks()[0]);
    const made = await pc.createOffer();
    return { type: made.type, sdp: made.sdp };
  });
  const ignored = watching.waitForEvent('console', { predicate: (m) => m.text().includes('offer from another user ignored'), timeout: 30_000 });
  server.forgeStreamSignal(request.id, ids.carol, 'stream-window-offer', { code, offer });
  await ignored;
  assert.equal(await watching.evaluate(() => window.__velmorinStream.sharerSocket), sharer);
  await waitPlaying(watching);
  assert.equal(await status(watching), null);
});

test('the Camera button reads at 4.5:1 or better on the dark theme\'s accent while the camera is on, under the pointer too', async () => {
  const room = addRoom();
  const alice = await inVoice('alice', room.code, { theme: 'nord' });
  assert.equal(await alice.evaluate(() => document.documentElement.dataset.theme), 'nord');
  await press(alice, `#room-float-tb-cam-${room.code}`);
  await alice.waitForSelector(`#room-float-tb-cam-${room.code}.sharing`);
  // Under the pointer that pressed it, and once the pointer has left.
  for (const pointer of ['on', 'away']) {
    if (pointer === 'away') await alice.mouse.move(1, 1);
    const shown = (await textContrasts(alice, `#room-float-toolbar-${room.code}`)).filter(([name]) => name.includes('sharing'));
    assert.equal(shown.length, 1, `${pointer}: ${JSON.stringify(shown)}`);
    readable(shown);
  }
});

test('the own screen window\'s LIVE badge reads at 4.5:1 or better', async () => {
  const room = addRoom();
  const alice = await inVoice('alice', room.code);
  await press(alice, `#room-float-tb-screen-${room.code}`);
  const own = await streamWindow(alice.shell, streamLabel('screen', room.code, 'alice'));
  await own.waitForSelector('.stream-popout-live', { state: 'visible' });
  const badge = (await textContrasts(own, '#stream-popout-view')).filter(([name]) => name.includes('stream-popout-live'));
  assert.equal(badge.length, 1, JSON.stringify(badge));
  readable(badge);
});

test('a member who is not in the room\'s voice (no microphone) watches a camera all the same', async () => {
  const { code, alice } = await twoInVoice();
  await press(alice, `#room-float-tb-cam-${code}`);
  await streamWindow(alice.shell, streamLabel('cam', code, 'alice'));
  const carol = server.state.users.find((u) => u.id === ids.carol);
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const page = await shell.open(streamLabel('cam', code, 'alice'), `/index.html?popout=cam&code=${code}&targetUserId=${ids.alice}`, {
    session: { token: server.issueToken(carol.id), user: server.publicUser(carol) },
  });
  await page.waitForFunction(() => window.__velmorinStream !== undefined, null, { timeout: 60_000 });
  await waitPlaying(page);
  assert.equal(await status(page), null);
  assert.equal(server.voiceState(code).members.includes(ids.carol), false);
});

test('a share the room no longer allows stops by itself and says so; a running share can always be stopped', async () => {
  const { code, alice, bob } = await twoInVoice();
  const sharing = () => alice.evaluate((c) => window.__velmorinVoice.activeVoice(c).media.isScreenSharing, code);
  const button = `#room-float-tb-screen-${code}`;
  await press(alice, button);
  const ownLabel = streamLabel('screen', code, 'alice');
  await waitPlaying(await streamWindow(alice.shell, ownLabel));
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display !== 'none', code);

  // An owner switches screen sharing off mid-share: the share and the sharer's own window end.
  server.push('room:settings_updated', { channelCode: code, settings: { streams_enabled: 0 } });
  await alice.waitForFunction(() => [...document.querySelectorAll('#notice-stack *')].some((n) => n.textContent.includes('Screen sharing was turned off in this room, so your share stopped')));
  assert.equal(await sharing(), false);
  await gone(alice.shell, ownLabel);
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display === 'none', code);
  assert.equal(await alice.isDisabled(button), true, 'a share can start while sharing is off');

  // Sharing on again: a share starts and stops from the same button.
  server.push('room:settings_updated', { channelCode: code, settings: { streams_enabled: 1 } });
  await alice.waitForFunction((s) => !document.querySelector(s).disabled, button);
  await press(alice, button);
  await alice.waitForFunction((c) => window.__velmorinVoice.activeVoice(c).media.isScreenSharing, code);
  await press(alice, button);
  assert.equal(await sharing(), false);
});

test('asked to send its camera or screen to a member again, the sharer adds what that connection lacks and offers it', async () => {
  const { code, alice, bob } = await twoInVoice();
  await press(alice, `#room-float-tb-cam-${code}`);
  await alice.waitForFunction((c) => window.__velmorinVoice.activeVoice(c).media.isWebcamActive, code);
  await press(alice, `#room-float-tb-screen-${code}`);
  await alice.waitForFunction((c) => window.__velmorinVoice.activeVoice(c).media.isScreenSharing, code);
  /** Waits until Bob's connection to Alice receives `n` video streams. */
  const videosAtBob = (n) => bob.waitForFunction(([c, id, count]) => window.__velmorinVoice.activeVoice(c).mesh.peer(id).connection.getTransceivers()
    .filter((x) => x.receiver.track.kind === 'video' && x.currentDirection === 'recvonly').length === count, [code, ids.alice, n], { timeout: 30_000 });
  await videosAtBob(2);
  // Subtests would run the shells' teardown between the two kinds: one loop instead.
  for (const [event, kind] of [['renegotiate-webcam', 'camera'], ['renegotiate-screen', 'screen']]) {
    // Alice's connection to Bob loses that stream, as a stale connection would.
    await alice.evaluate(async ([c, id, which]) => {
      const voice = window.__velmorinVoice.activeVoice(c);
      const peer = voice.mesh.peer(id);
      const stream = which === 'camera' ? voice.media.webcamStream : voice.media.screenStream;
      for (const sender of peer.connection.getSenders()) if (sender.track && stream.getVideoTracks().includes(sender.track)) peer.connection.removeTrack(sender);
      const entry = voice.media.senders.get(peer);
      if (which === 'camera') entry.webcam = null;
      else entry.screen = entry.screen.filter((s) => s.track && !stream.getVideoTracks().includes(s.track));
      await voice.mesh.renegotiate(id);
    }, [code, ids.bob, kind]);
    await videosAtBob(1);
    server.askResend(code, event, ids.alice, ids.bob);
    await videosAtBob(2).catch((err) => assert.fail(`the ${kind} was not sent again: ${err.message}`));
  }
});
