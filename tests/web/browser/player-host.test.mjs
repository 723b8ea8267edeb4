// The room's audio-site tracks and the video site's direct embed, played by the player host (the
// app's page in a sandboxed frame) over the test server's stand-ins of the sites' player
// interfaces: each member's player follows the room's mute, pause, seek and next, and a track's end
// moves the room's queue on. Messages from any other window are ignored on both sides.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { press } from '../support/press.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
let serverUrl;
before(async () => {
  server = await startTestServer({ distDir, demo: true });
  serverUrl = server.url.replace('127.0.0.1', 'localhost');
  browser = await launchBrowser(mediaArgs());
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const ids = { alice: 84, bob: 85, carol: 86, dana: 87 };
let shells = [];
const AUDIO = 'https://soundcloud.com/velmorin-artist/first-light';

beforeEach(() => {
  server.log.length = 0;
  server.state.musicPlayer = { ver: 1, slowMs: 0, durationSeconds: 600, errors: {} };
  server.state.playerApis = { durationSeconds: 600, errors: {} };
  // Dana may open the music window (level 30).
  seedUsers(server, Object.entries(ids).map(([name, id]) => [name, id, name === 'dana' ? { effectiveLevel: 30 } : {}]));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 740, (id) => ({ code: `host${id}`, name: `Host ${id}`, created_by: 2 }));

/**
 * The member's room pop-out, in voice, with the players' stand-ins named in every window's storage;
 * `withMain` opens their main window first (it hands the session to the windows it opens).
 */
async function inVoice(name, code, { withMain = false } = {}) {
  const shell = await new FakeShell(browser, { baseUrl: server.url, commands: { default_server_url: () => serverUrl } }).start();
  shell.context.setDefaultTimeout(60_000);
  shells.push(shell);
  await shell.context.addInitScript((origin) => {
    if (window === window.top) localStorage.setItem('velmorin_player_api_origin', origin);
  }, server.url);
  const who = server.state.users.find((u) => u.id === ids[name]);
  const session = { token: server.issueToken(who.id), user: server.publicUser(who) };
  if (withMain) await shell.open('main', '/index.html', { session });
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session });
  page.shell = shell;
  page.on('console', (msg) => { if (process.env.DEBUG_PAGES) console.log(name, msg.type(), msg.text()); if (msg.type() === 'warning') (page.warnings ??= []).push(msg.text()); });
  await shell.waitFor('in voice', async () => server.voiceState(code).members.includes(who.id), { timeout: 60_000 });
  return page;
}

/** Types a chat line as the member does. */
async function say(page, code, text) {
  await press(page, `#room-float-input-${code}`);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** The member's player frame (inside the host), or null while there is none. */
async function hostFrame(page, code) {
  const handle = await page.$(`#room-float-music-host-${code}`);
  return (await handle?.contentFrame()) ?? null;
}

/** What `probe(arg)` gives in the member's stand-in player (its `window.standIn`), or null. */
async function ask(page, code, probe, arg) {
  const frame = await hostFrame(page, code);
  return frame ? frame.evaluate(probe, arg).catch(() => null) : null;
}

function until(page, code, what, probe, arg) {
  return page.shell.waitFor(what, async () => (await ask(page, code, probe, arg)) === true, { timeout: 60_000 });
}

const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);
const barText = (page, code, part) => page.textContent(`#room-float-music-${part}-${code}`);

/** Waits until the page's echo guard (1.5 s after a remote command) is surely down. */
const guardDown = (page) => page.waitForTimeout(1600);

test('an audio-site track: mute, pause, seek and its end reach each member\'s widget, and the queue moves on', async () => {
  const { code } = addRoom();
  const alice = await inVoice('alice', code);
  const bob = await inVoice('bob', code);
  await say(alice, code, `/play ${AUDIO}`);
  for (const page of [alice, bob]) await until(page, code, 'the widget playing', () => window.standIn?.playing() && window.standIn.heard() > 0);
  const host = await alice.$(`#room-float-music-host-${code}`);
  assert.equal(await host.getAttribute('sandbox'), 'allow-scripts');

  // Mute is Alice's alone: her widget goes silent, Bob's plays on.
  await press(alice, `#room-float-music-mute-btn-${code}`);
  await until(alice, code, 'silent', () => window.standIn.heard() === 0 && window.standIn.playing());
  assert.ok(await ask(bob, code, () => window.standIn.heard()) > 0);
  await press(alice, `#room-float-music-mute-btn-${code}`);
  await until(alice, code, 'heard again', () => window.standIn.heard() === 80);

  await bob.waitForTimeout(1600);
  await ask(bob, code, () => window.standIn.userPause());
  await until(alice, code, 'paused', () => window.standIn.playing() === false);
  await alice.waitForFunction((c) => document.getElementById(`room-float-music-hint-${c}`).textContent === 'Bob paused playback.', code);
  server.musicSeek(code, 300, 'Carol');
  for (const page of [alice, bob]) await until(page, code, 'at 300 s', () => Math.abs(window.standIn.position() - 300) < 0.5);

  // A second track waits in the queue; the first one's end plays it for everyone.
  await say(bob, code, `/play ${AUDIO}-2`);
  await alice.waitForFunction((c) => document.getElementById(`room-float-music-upnext-${c}`).textContent === 'Up next: Track rst-light-2', code);
  const first = server.musicState(code).active.trackId;
  for (const page of [alice, bob]) await ask(page, code, () => { window.standIn.userPlay(); window.standIn.finish(); });
  await alice.shell.waitFor('the next track', async () => server.musicState(code)?.active?.trackId !== first);
  assert.ok(sent('music-finished').some((e) => e.args[0].trackId === first && e.args[0].isSkip === undefined));
  for (const page of [alice, bob]) await until(page, code, 'the next track playing from its start', () => window.standIn?.playing() && window.standIn.position() < 60);
});

test('the direct embed, when the server\'s player page is too old, joins at the room\'s position and follows seek, mute and next', async () => {
  const { code } = addRoom();
  const alice = await inVoice('alice', code);
  const bob = await inVoice('bob', code);
  await say(alice, code, '/play https://www.youtube.com/watch?v=dQw4w9WgXcQ');
  for (const page of [alice, bob]) await until(page, code, 'the video playing', () => window.standIn?.videoId() === 'dQw4w9WgXcQ' && window.standIn.playing());
  await alice.shell.waitFor('the warning', async () => alice.warnings?.includes(`[Music] ${serverUrl}/dj-player.html is too old (no volume/time support) — using the direct embed`));
  // No script of another origin runs in the app's page itself.
  assert.deepEqual(await alice.evaluate(() => [...document.scripts].map((s) => s.src).filter((src) => src && new URL(src).origin !== location.origin)), []);

  server.musicSeek(code, 200, 'Alice');
  for (const page of [alice, bob]) await until(page, code, 'at 200 s', () => window.standIn.position() > 199 && window.standIn.position() < 230);
  // A late joiner starts where the room is, not at 0.
  const carol = await inVoice('carol', code);
  await until(carol, code, 'Carol at the room\'s position', () => window.standIn?.playing() && window.standIn.position() > 199);

  await press(carol, `#room-float-music-mute-btn-${code}`);
  await until(carol, code, 'silent', () => window.standIn.heard() === 0);
  assert.equal(await ask(alice, code, () => window.standIn.heard() > 0), true);

  await say(bob, code, '/play https://youtu.be/AAAAAAAAAAA');
  await alice.waitForFunction((c) => document.getElementById(`room-float-music-upnext-${c}`).textContent === 'Up next: Track AAAAAAAAAAA', code);
  await press(alice, `#room-float-music-next-btn-${code}`);
  for (const page of [alice, bob, carol]) await until(page, code, 'the queued video', () => window.standIn?.videoId() === 'AAAAAAAAAAA' && window.standIn.playing());
  assert.equal(sent('music-finished').at(-1).args[0].isSkip, true);
  // Carol's mute holds for the next video too.
  await until(carol, code, 'still silent', () => window.standIn.heard() === 0);

  // Its end, with nothing queued, ends the room's music.
  for (const page of [alice, bob, carol]) await ask(page, code, () => window.standIn.finish());
  for (const page of [alice, bob, carol]) {
    await page.waitForFunction((c) => document.getElementById(`room-float-music-bar-${c}`).style.display === 'none', code);
    assert.equal(await page.$(`#room-float-music-host-${code}`), null);
  }
});

test('messages from another window reach neither the player host nor the room', async () => {
  const { code } = addRoom();
  const alice = await inVoice('alice', code);
  await say(alice, code, `/play ${AUDIO}`);
  await until(alice, code, 'the widget playing', () => window.standIn?.playing() && window.standIn.heard() > 0);
  // The audio site's own frame inside the host tries to drive the host and to end the room's track.
  const widget = alice.frames().find((f) => f.url().includes('/player-apis/soundcloud/player/'));
  await widget.evaluate(() => {
    window.parent.postMessage({ type: 'velmorin-player', cmd: 'pause' }, '*');
    window.parent.postMessage({ type: 'velmorin-player', cmd: 'seek', seconds: 590 }, '*');
    window.top.postMessage({ type: 'velmorin-player-event', event: 'ended' }, '*');
    window.top.postMessage({ type: 'velmorin-player-event', event: 'state', state: 2 }, '*');
  });
  // The room's own command, sent after them, is carried out: by then theirs were read and dropped.
  await press(alice, `#room-float-music-mute-btn-${code}`);
  await until(alice, code, 'muted by the room', () => window.standIn.heard() === 0);
  assert.equal(await ask(alice, code, () => window.standIn.playing() && window.standIn.position() < 100), true);
  await guardDown(alice);
  await ask(alice, code, () => window.standIn.userPause());
  await alice.shell.waitFor('the real pause', async () => sent('music-control').length > 0);
  assert.deepEqual(sent('music-control').map((e) => e.args[0].action), ['pause']);
  assert.deepEqual(sent('music-finished'), []);
  assert.equal(await barText(alice, code, 'label'), 'Track first-light');
});

test('the DJ booth\'s fallback, when the server\'s player page does not answer, plays, pauses and moves on in one sandboxed host, and silences the room\'s audio-site music', async () => {
  const { code } = addRoom();
  server.state.musicPlayer.ver = null;
  const dana = await inVoice('dana', code, { withMain: true });
  const bob = await inVoice('bob', code);
  await say(bob, code, `/play ${AUDIO}`);
  for (const page of [dana, bob]) await until(page, code, 'the room\'s widget heard', () => window.standIn?.playing() && window.standIn.heard() === 80);

  await press(dana, `#room-float-tb-ytmusic-${code}`);
  const panel = await dana.shell.waitFor('the music window', () => dana.shell.page(`music-${code}`), { timeout: 30_000 });
  await panel.waitForSelector(`#rfm-panel-title-${code}`);
  await press(panel, `#rfm-tab-dj-${code}`);
  await press(panel, `#rfm-panel-search-input-${code}`);
  await panel.keyboard.type('deep house');
  await panel.keyboard.press('Enter');
  await panel.waitForFunction((c) => document.querySelector(`#rfm-panel-queue-${c} .rfm-result-title`)?.textContent === 'deep house 1', code);
  const [first, second] = await panel.$$eval(`#rfm-panel-queue-${code} .rfm-result-add`, (adds) => adds.map((a) => a.dataset.videoId));
  await press(panel, `#rfm-panel-queue-${code} .rfm-result-add[data-video-id="${first}"]`);
  await press(panel, `#rfm-panel-queue-${code} .rfm-result-add[data-video-id="${second}"]`);

  // The server's player page never answers: after its handshake gives up, the host plays.
  const handle = await panel.waitForSelector(`iframe#room-dj-iframe-${code}[sandbox="allow-scripts"]`, { state: 'attached', timeout: 60_000 });
  const dj = await handle.contentFrame();
  const djPlays = (id) => dj.waitForFunction((v) => window.standIn?.videoId() === v && window.standIn.playing(), id, { timeout: 30_000 });
  await djPlays(first);
  assert.equal(await panel.textContent(`#rfm-panel-title-${code}`), 'deep house 1');
  // Dana's room music falls silent while her DJ plays; Bob's does not.
  await until(dana, code, 'silenced by the DJ', () => window.standIn.heard() === 0 && window.standIn.playing());
  assert.equal(await ask(bob, code, () => window.standIn.heard()), 80);

  await press(panel, `#rfm-panel-playpause-${code}`);
  await dj.waitForFunction(() => window.standIn.playing() === false);
  await panel.waitForFunction((c) => document.getElementById(`rfm-panel-playpause-${c}`).title === 'Play', code);
  await press(panel, `#rfm-panel-playpause-${code}`);
  await djPlays(first);

  // The track's end plays the next one in the same player, with no new handshake.
  const pagesBefore = server.log.filter((e) => e.kind === 'http' && e.path === '/player-host.html').length;
  await dj.evaluate(() => window.standIn.finish());
  await djPlays(second);
  assert.equal(await handle.evaluate((el) => el.isConnected), true);
  assert.equal(server.log.filter((e) => e.kind === 'http' && e.path === '/player-host.html').length, pagesBefore);
  assert.equal(await panel.textContent(`#rfm-panel-title-${code}`), 'deep house 2');

  await press(panel, `#rfm-panel-dj-stop-${code}`);
  assert.equal(await panel.$(`#room-dj-iframe-${code}`), null);
  await until(dana, code, 'heard again', () => window.standIn.heard() === 80);
  assert.deepEqual(sent('music-share').map((e) => e.args[0].url), [AUDIO], 'the DJ shares nothing with the room');
});
