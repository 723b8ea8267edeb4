// A shared screen's sound in a room, by pitch: the mic owner's microphone plays a 440 Hz tone and
// the screen they share carries 1,200 Hz. Listeners hear the microphone's pitch in the room and
// the screen's only in a stream window they opened, also when the owner's microphone falls silent
// and the room looks for another live receiver.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell, seedSession } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { HEARD, openInVoice, pitchInPage, SILENT, toneWav, waitConnected, waitPitch } from './voice-support.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

const MIC_HZ = 440;
const SCREEN_HZ = 1200;

let server;
let browser;
before(async () => {
  server = await startTestServer({ distDir, demo: true });
  browser = await launchBrowser(mediaArgs(toneWav({ hz: MIC_HZ })));
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const ids = { alice: 95, bob: 96, carol: 97 };
let shells = [];
const addRoom = roomMaker(() => server, 950, (id) => ({ code: `sound${id}`, name: 'Sound', created_by: 2 }));

beforeEach(() => {
  // Alice may share a screen (an administrator).
  seedUsers(server, Object.entries(ids).map(([name, id]) => [name, id, { isAdmin: name === 'alice' }]));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

/** The screen picker gives a moving picture with a 1,200 Hz tone, as a shared window with sound would. */
function screenWithSound(hz) {
  navigator.mediaDevices.getDisplayMedia = async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 320;
    canvas.height = 240;
    const g = canvas.getContext('2d');
    let frame = 0;
    setInterval(() => {
      g.fillStyle = `hsl(${(frame += 7) % 360} 80% 50%)`;
      g.fillRect(0, 0, 320, 240);
    }, 40);
    const ctx = new AudioContext();
    const osc = ctx.createOscillator();
    osc.frequency.value = hz;
    const gain = ctx.createGain();
    gain.gain.value = 0.5;
    const out = ctx.createMediaStreamDestination();
    osc.connect(gain).connect(out);
    osc.start();
    return new MediaStream([...canvas.captureStream(25).getVideoTracks(), ...out.stream.getAudioTracks()]);
  };
}

async function inVoice(name, code, init) {
  const who = server.state.users.find((u) => u.id === ids[name]);
  const page = await openInVoice(browser, server, FakeShell, ids[name], code, { init });
  shells.push(page.shell);
  await page.shell.context.addInitScript(seedSession, { token: server.issueToken(who.id), user: server.publicUser(who) });
  return page;
}

/** The pitches `page` plays for `selector` over `ms`, each sample that is heard. */
async function pitchesOver(page, selector, ms) {
  const end = Date.now() + ms;
  const heard = [];
  while (Date.now() < end) {
    const sample = await page.evaluate(pitchInPage, [selector, 400]);
    if (sample.rms > SILENT) heard.push(Math.round(sample.hz));
  }
  return heard;
}

const near = (hz, target) => Math.abs(hz - target) < target * 0.05;

test('a sharing mic owner is heard at the microphone\'s pitch in the room and the screen\'s only in the stream window', async () => {
  const { code } = addRoom();
  const alice = await inVoice('alice', code, { fn: screenWithSound, arg: SCREEN_HZ });
  const bob = await inVoice('bob', code);
  const carol = await inVoice('carol', code);
  await Promise.all([
    waitConnected(alice, code, [ids.bob, ids.carol]),
    waitConnected(bob, code, [ids.alice, ids.carol]),
    waitConnected(carol, code, [ids.alice, ids.bob]),
  ]);
  const inRoom = `#voice-audio-${code}-${ids.alice}`;
  await press(alice, `#room-float-sb-lock-${code}`);
  await waitPitch(bob, inRoom, MIC_HZ);

  await press(alice, `#room-float-tb-screen-${code}`);
  await bob.waitForFunction((c) => document.getElementById(`room-float-tb-view-screen-${c}`)?.style.display !== 'none', code);
  // The screen's tracks have reached both listeners' connections.
  for (const page of [bob, carol]) {
    await page.waitForFunction(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.peer(id).connection.getReceivers()
      .filter((r) => r.track.kind === 'audio' && r.track.readyState === 'live').length >= 2, [code, ids.alice], { timeout: 30000 });
  }
  for (const page of [bob, carol]) {
    const heard = await pitchesOver(page, inRoom, 3000);
    assert.ok(heard.some((hz) => near(hz, MIC_HZ)) && !heard.some((hz) => near(hz, SCREEN_HZ)), `the room plays ${heard.join(', ')} Hz for the owner`);
  }

  // Bob opens the screen: its window plays the screen's sound.
  await press(bob, `#room-float-tb-view-screen-${code}`);
  const label = `screen-${code}-${ids.alice}`;
  const watching = await bob.shell.waitFor(`window ${label}`, async () => bob.shell.page(label), { timeout: 60_000 });
  await watching.waitForFunction(() => window.__velmorinStream !== undefined, null, { timeout: 60_000 });
  const heardThere = await waitPitch(watching, '#stream-popout-video', SCREEN_HZ, 30000);
  assert.ok(heardThere.rms > HEARD);

  // The owner mutes: the room finds her microphone silent and looks for another live receiver,
  // but the screen's is not one.
  await alice.evaluate((c) => document.getElementById(`room-float-sb-selfmute-${c}`).click(), code);
  await bob.waitForFunction(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.playback.rtpLevel(id) === 0, [code, ids.alice], { timeout: 15000 });
  for (const page of [bob, carol]) {
    const heard = await pitchesOver(page, inRoom, 5000);
    assert.ok(heard.every((hz) => !near(hz, SCREEN_HZ)), `the room plays the screen's sound (${heard.join(', ')} Hz)`);
  }
  await waitPitch(watching, '#stream-popout-video', SCREEN_HZ);
});
