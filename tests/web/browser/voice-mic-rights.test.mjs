// Who may be heard in a room's voice, against a hostile or slow server: a hand-over nobody asked
// for (or that was withdrawn) is given back with the microphone shut, listeners play only the
// member the room's state lets speak, slow answers leave the panel waiting for the server's word,
// and a member without a microphone is told so. What a listener hears is measured on the stream
// its page plays.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { HEARD, openInVoice, receivedLevel, SILENT, toneWav, waitConnected, waitHeard } from './voice-support.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
let bare;
before(async () => {
  server = await startTestServer({ distDir, demo: true });
  browser = await launchBrowser(mediaArgs(toneWav()));
  // No fake devices: this browser has no microphone at all.
  bare = await launchBrowser(['--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required']);
});
after(async () => {
  await bare?.close();
  await browser?.close();
  await server?.close();
});

const ids = { alice: 90, bob: 91, carol: 92, dave: 93 };
let shells = [];

beforeEach(() => {
  server.log.length = 0;
  seedUsers(server, Object.entries(ids));
  const script = server.state.voiceScript;
  script.refuse.clear();
  script.unanswered.clear();
  script.answerAfterMs.clear();
  script.snatchAfterMs = 2000;
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 900, (id) => ({ code: `rights${id}`, name: `Rights ${id}`, created_by: 2 }));

async function threeInVoice() {
  const room = addRoom();
  const pages = {};
  for (const name of ['alice', 'bob', 'carol']) {
    pages[name] = await openInVoice(browser, server, FakeShell, ids[name], room.code);
    shells.push(pages[name].shell);
  }
  const others = (name) => ['alice', 'bob', 'carol'].filter((n) => n !== name).map((n) => ids[n]);
  await Promise.all(Object.entries(pages).map(([name, page]) => waitConnected(page, room.code, others(name))));
  return { code: room.code, ...pages };
}

const sentBy = (name, event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event
  && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === ids[name]));
const text = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);

/** The loudest level of `fromId` at each listener, sampled for `ms`. */
async function loudestOver(listeners, code, fromId, ms = 3000) {
  const end = Date.now() + ms;
  let loudest = 0;
  while (Date.now() < end) {
    for (const page of listeners) loudest = Math.max(loudest, await receivedLevel(page, code, fromId, 300));
  }
  return loudest;
}

test('a hand-over nobody asked for is given back: the member stays unheard and the microphone is free again', async () => {
  const { code, alice, bob, carol } = await threeInVoice();
  // The server hands Bob the microphone although he asked for nothing.
  server.handMicTo(code, ids.bob);
  assert.ok(await loudestOver([alice, carol], code, ids.bob) < SILENT, 'an unasked owner is heard');
  assert.equal(sentBy('bob', 'mic-release-ownership').length, 1);
  assert.equal(server.voiceState(code).owner, null);
  await bob.waitForFunction((c) => document.getElementById(`room-float-sb-lock-${c}`)?.textContent === '🎙️ LOCK', code);
  // Asked for, the microphone is heard as before.
  await press(alice, `#room-float-sb-lock-${code}`);
  await waitHeard(bob, code, ids.alice);
  await press(alice, `#room-float-sb-jump-${code}`);
  // A forged owner event, with the server's state unchanged, opens nothing either.
  server.forgeOwnerChanged(code, ids.carol);
  assert.ok(await loudestOver([alice, bob], code, ids.carol) < SILENT, 'a forged owner is heard');
  assert.equal(sentBy('carol', 'mic-release-ownership').length, 1);
});

test('listeners play only the member the room lets speak: a client that sends its raw microphone past its own gate is not heard', async () => {
  const { code, alice, bob, carol } = await threeInVoice();
  await press(alice, `#room-float-sb-lock-${code}`);
  await waitHeard(bob, code, ids.alice);
  // Carol's client is modified: every connection carries and sends her raw capture instead of the gated track.
  await carol.evaluate(async (c) => {
    const voice = window.__velmorinVoice.activeVoice(c);
    const raw = voice.mic.rawTrack;
    for (const peer of voice.mesh.peers.values()) {
      for (const sender of voice.mesh.micSenders(peer.connection)) {
        await sender.replaceTrack(raw);
        const params = sender.getParameters();
        params.encodings[0].active = true;
        await sender.setParameters(params);
      }
    }
  }, code);
  // Her sound reaches Bob's page (its receiver measures it) but is not played.
  await bob.waitForFunction(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.playback.rtpLevel(id) > 50, [code, ids.carol], { timeout: 15000 });
  assert.ok(await loudestOver([bob], code, ids.carol, 2000) < SILENT, 'the raw microphone of a member without the mic is heard');
  assert.ok(await receivedLevel(bob, code, ids.alice) > HEARD, 'the owner is no longer heard');
  // Once the room hands her the microphone she is heard again.
  await press(alice, `#room-float-sb-jump-${code}`);
  await carol.waitForFunction((c) => document.getElementById(`room-float-sb-lock-${c}`)?.textContent === '🎙️ LOCK', code);
  await press(carol, `#room-float-sb-lock-${code}`);
  await waitHeard(bob, code, ids.carol);
});

test('a snatch answered late waits for the server instead of giving up, and the server\'s hand-over is taken; a withdrawn snatch is given back', async () => {
  const { code, alice, bob, carol } = await threeInVoice();
  // The answer comes well after the 8 s the panel waits before it says so; the hand-over after that.
  server.state.voiceScript.answerAfterMs.set('jump_activate', 16000);
  server.state.voiceScript.snatchAfterMs = 20000;
  await press(alice, `#room-float-sb-lock-${code}`);
  await waitHeard(bob, code, ids.alice);
  const members = `#room-float-sidebar-users-${code}`;
  const membersBefore = await carol.locator(members).boundingBox();
  await press(carol, `#room-float-sb-jump-${code}`);
  await carol.waitForFunction((c) => document.getElementById(`room-float-voice-note-${c}`)?.textContent === 'Waiting for the server to answer…', code, { timeout: 16000 });
  assert.deepEqual(await carol.locator(members).boundingBox(), membersBefore, 'the note pushed the member list');
  assert.equal(await text(carol, `#room-float-sb-jump-${code}`), '⚡ ACTIVATED', 'a slow answer was taken for a refusal');
  assert.deepEqual(server.voiceState(code).jump, [ids.carol]);
  // The late answer clears the note; the panel still agrees with the server.
  await carol.waitForFunction((c) => document.getElementById(`room-float-voice-note-${c}`)?.hidden === true, code, { timeout: 30000 });
  assert.equal(await text(carol, `#room-float-sb-jump-${code}`), '⚡ ACTIVATED');
  // The server then hands her the microphone she still wants.
  await waitHeard(bob, code, ids.carol, 30000);
  assert.equal(await text(carol, `#room-float-sb-jump-${code}`), 'Release Mic');

  // Bob arms a snatch and withdraws it; a hand-over that comes anyway is given back unheard.
  server.state.voiceScript.answerAfterMs.clear();
  server.state.voiceScript.snatchAfterMs = 60000;
  await press(bob, `#room-float-sb-jump-${code}`);
  await bob.waitForFunction((c) => document.getElementById(`room-float-sb-jump-${c}`).textContent === '⚡ ACTIVATED', code);
  await press(bob, `#room-float-sb-jump-${code}`);
  await bob.waitForFunction((c) => document.getElementById(`room-float-sb-jump-${c}`).textContent === '⚡ SNATCH', code);
  server.handMicTo(code, ids.bob);
  assert.ok(await loudestOver([alice, carol], code, ids.bob) < SILENT, 'a member who withdrew the snatch is heard');
  assert.equal(sentBy('bob', 'mic-release-ownership').length, 1);
});

test('a member without a microphone is told so, and retried joins leave no audio context open', async () => {
  const room = addRoom();
  const init = {
    fn: () => {
      const Real = window.AudioContext;
      window.__contexts = [];
      window.AudioContext = class extends Real {
        constructor(...args) {
          super(...args);
          window.__contexts.push(this);
        }
      };
      window.__micRefusals = 0;
      const media = navigator.mediaDevices;
      const capture = media.getUserMedia.bind(media);
      media.getUserMedia = (constraints) => capture(constraints).catch((err) => {
        window.__micRefusals++;
        throw err;
      });
    },
  };
  const shell = await new FakeShell(bare, { baseUrl: server.url }).start();
  shells.push(shell);
  const who = server.state.users.find((u) => u.id === ids.dave);
  const page = await shell.open(`room-${room.code}`, `/index.html?popout=room&code=${room.code}`, {
    session: { token: server.issueToken(who.id), user: server.publicUser(who) },
    init,
  });
  const note = `#room-float-voice-note-${room.code}`;
  await page.waitForFunction((s) => document.querySelector(s)?.textContent === 'No microphone found', note, { timeout: 30000 });
  assert.equal(await page.isVisible(note), true);
  for (const button of ['lock', 'raise', 'jump']) {
    const selector = `#room-float-sb-${button}-${room.code}`;
    assert.equal(await page.isDisabled(selector), true);
    assert.equal(await page.getAttribute(selector, 'title'), 'No microphone found');
  }
  // A reconnect tries the room's voice again; it fails the same way and opens no audio context.
  const refusals = await page.evaluate(() => window.__micRefusals);
  server.dropClient(ids.dave);
  await page.waitForFunction((n) => window.__micRefusals > n, refusals, { timeout: 30000 });
  await page.waitForFunction((s) => document.querySelector(s)?.textContent === 'No microphone found', note);
  assert.equal(await page.evaluate(() => window.__contexts.filter((c) => c.state !== 'closed').length), 0);
  assert.deepEqual(server.voiceState(room.code).members, []);
});
