// The shared music player in headless Chromium: members in a room's voice, each in their room
// pop-out, hear a track in the test server's player page, which runs a simulated clock in a frame.
// The pages are loaded from 127.0.0.1 and talk to the server as localhost, so the player page is
// of another origin than the app, as the chat server is in the app.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { press } from '../support/press.mjs';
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

const ids = { alice: 80, bob: 81, carol: 82 };
let shells = [];

beforeEach(() => {
  server.log.length = 0;
  server.state.musicPlayer = { ver: 2, slowMs: 0, durationSeconds: 600, errors: {} };
  seedUsers(server, Object.entries(ids));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 700, (id) => ({ code: `music${id}`, name: `Music ${id}`, created_by: 2 }));

/** The member's room pop-out, in voice, with the chat server named by its other origin. */
async function inVoice(name, code) {
  const shell = await new FakeShell(browser, { baseUrl: server.url, commands: { default_server_url: () => serverUrl } }).start();
  shell.context.setDefaultTimeout(60_000);
  shells.push(shell);
  const who = server.state.users.find((u) => u.id === ids[name]);
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, {
    session: { token: server.issueToken(who.id), user: server.publicUser(who) },
  });
  page.shell = shell;
  page.on('console', (msg) => { if (msg.type() === 'warning') (page.warnings ??= []).push(msg.text()); });
  await page.waitForFunction((c) => window.__velmorinVoice?.activeVoice(c)?.inVoice === true, code);
  return page;
}

/** The page's player frame now (a rejoin may rebuild it), or null. */
async function frameOf(page, code) {
  const handle = await page.$(`#room-float-music-iframe-${code}`);
  return (await handle?.contentFrame()) ?? null;
}

/** What `probe(arg)` gives in the page's current player (its `window.dj`), or null while it has none. */
async function ask(page, code, probe, arg) {
  const frame = await frameOf(page, code);
  return frame ? frame.evaluate(probe, arg).catch(() => null) : null;
}

/** Waits until `probe` holds in the page's player. */
function until(page, code, what, probe, arg) {
  return page.shell.waitFor(what, async () => (await ask(page, code, probe, arg)) === true, { timeout: 60_000 });
}

/**
 * Each player's position, brought to one moment: the pages are read one after another, and a
 * playing player's clock moves on meanwhile.
 */
async function positions(pages, code) {
  const reads = await Promise.all(pages.map((p) => ask(p, code, () => ({ at: window.dj.position(), now: Date.now(), playing: window.dj.playing() }))));
  const first = Math.min(...reads.map((r) => r.now));
  return reads.map((r) => (r.playing ? r.at - (r.now - first) / 1000 : r.at));
}
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);

/** Types a chat line in the room as the member does ("/play" shares a link or searches). */
async function say(page, code, text) {
  await press(page, `#room-float-input-${code}`);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function playTogether(names, code) {
  const pages = [];
  for (const name of names) pages.push(await inVoice(name, code));
  await say(pages[0], code, '/play https://www.youtube.com/watch?v=dQw4w9WgXcQ');
  await Promise.all(pages.map((p) => until(p, code, 'playing', () => window.dj?.playing())));
  return pages;
}

test('three members hear the same track at the same position, and a late joiner lands there too', async () => {
  const { code } = addRoom();
  const pages = await playTogether(['alice', 'bob'], code);
  await until(pages[0], code, 'two seconds in', () => window.dj?.position() > 2);
  pages.push(await inVoice('carol', code));
  await until(pages[2], code, 'carol playing', () => window.dj?.playing());
  const at = await positions(pages, code);
  assert.ok(Math.max(...at) - Math.min(...at) < 1, `positions ${at}`);
  assert.ok(Math.min(...at) > 2, `positions ${at}`);
  for (const page of pages) {
    assert.equal(await page.textContent(`#room-float-music-label-${code}`), 'Track dQw4w9WgXcQ');
    assert.equal(await page.textContent(`#room-float-music-sharer-label-${code}`), '🎤 Alice is sharing audio');
  }
  // Nobody reported the start back: the room already knew it plays.
  assert.equal(sent('music-control').length, 0);
});

/**
 * Waits out the echo guard that the last remote command raised (1.5 s, a time window by design):
 * a pause inside it is not told to the room.
 */
function guardDown(page) {
  return page.waitForTimeout(1600);
}

test('a pause in one player and a seek reach everyone, with the hint naming the member', async () => {
  const { code } = addRoom();
  const pages = await playTogether(['alice', 'bob', 'carol'], code);
  await guardDown(pages[1]);
  await ask(pages[1], code, () => window.dj.userPause());
  await Promise.all(pages.map((p) => until(p, code, 'paused', () => window.dj?.playing() === false)));
  await pages[0].waitForFunction((c) => document.getElementById(`room-float-music-hint-${c}`).textContent === 'Bob paused playback.', code);
  assert.deepEqual(sent('music-control').map((e) => e.args[0].action), ['pause']);
  const paused = await positions(pages, code);
  assert.ok(Math.max(...paused) - Math.min(...paused) < 1, `positions ${paused}`);

  server.musicSeek(code, 300, 'Carol');
  await Promise.all(pages.map((p) => until(p, code, 'at 300 s', () => Math.abs(window.dj?.position() - 300) < 0.5)));
  assert.equal(await pages[1].textContent(`#room-float-music-hint-${code}`), 'Carol seeked.');
  assert.deepEqual(await Promise.all(pages.map((p) => ask(p, code, () => window.dj.playing()))), [false, false, false]);
});

test('a player that reports its play late starts no loop between members', async () => {
  const { code } = addRoom();
  server.state.musicPlayer.slowMs = 2500;
  const pages = await playTogether(['alice', 'bob', 'carol'], code);
  await ask(pages[0], code, () => window.dj.userPause());
  await Promise.all(pages.map((p) => until(p, code, 'pause reported', () => window.dj?.reported.includes(2))));
  await ask(pages[0], code, () => window.dj.userPlay());
  // Every player reports the play, long after the remote command's guard ran out.
  await Promise.all(pages.map((p) => until(p, code, 'play reported', () => window.dj?.reported.filter((s) => s === 1).length >= 2)));
  // A search from each page after the last report: what a page sent before it is in by then.
  for (const page of pages) await say(page, code, '/play marker');
  await pages[0].shell.waitFor('every marker', async () => sent('music-search').length === pages.length);
  assert.deepEqual(sent('music-control').map((e) => e.args[0].action), ['pause', 'play']);
  const at = await positions(pages, code);
  assert.ok(Math.max(...at) - Math.min(...at) < 1, `positions ${at}`);
});

test('next plays the queued track for everyone; stop ends it; a member who did not share may neither', async () => {
  const { code } = addRoom();
  const pages = await playTogether(['alice', 'bob'], code);
  const first = await frameOf(pages[0], code);
  await say(pages[1], code, '/play https://youtu.be/AAAAAAAAAAA');
  await pages[0].waitForFunction((c) => document.getElementById(`room-float-music-upnext-${c}`).textContent === 'Up next: Track AAAAAAAAAAA', code);
  assert.equal(await pages[1].isDisabled(`#room-float-music-next-btn-${code}`), true);
  assert.equal(await pages[1].isDisabled(`#room-float-music-stop-btn-${code}`), true);

  await pages[0].click(`#room-float-music-next-btn-${code}`);
  for (const page of pages) {
    await page.waitForFunction((c) => document.getElementById(`room-float-music-label-${c}`).textContent === 'Track AAAAAAAAAAA', code);
    await until(page, code, 'next track playing', () => window.dj?.videoId() === 'AAAAAAAAAAA' && window.dj.playing());
  }
  assert.equal(first.isDetached(), true);
  // Bob shared this one: now he may stop it.
  await pages[1].waitForFunction((c) => !document.getElementById(`room-float-music-stop-btn-${c}`).disabled, code);
  await pages[1].click(`#room-float-music-stop-btn-${code}`);
  for (const page of pages) {
    await page.waitForFunction((c) => document.getElementById(`room-float-music-bar-${c}`).style.display === 'none', code);
    assert.equal(await page.$(`#room-float-music-iframe-${code}`), null);
  }
});

test('a player page older than version 2 is dropped for the video site\'s player in the sandboxed player host', async () => {
  const { code } = addRoom();
  server.state.musicPlayer.ver = 1;
  const alice = await inVoice('alice', code);
  await say(alice, code, '/play https://www.youtube.com/watch?v=dQw4w9WgXcQ');
  const host = await alice.waitForSelector(`#room-float-music-embed-${code} .music-embed-wrapper iframe#room-float-music-host-${code}`, { state: 'attached' });
  // The app's own page, without the app's origin: it gets neither the bridge nor the app's storage.
  assert.equal(await host.getAttribute('sandbox'), 'allow-scripts');
  assert.equal(new URL(await host.getAttribute('src')).pathname, '/player-host.html');
  const frame = await host.contentFrame();
  assert.equal(await frame.evaluate(() => origin), 'null');
  assert.equal(await frame.evaluate(() => { try { return typeof localStorage.getItem('velmorin_server_url'); } catch { return 'denied'; } }), 'denied');
  assert.equal(await alice.$(`#room-float-music-iframe-${code}`), null);
  await alice.shell.waitFor('the warning', async () => alice.warnings?.includes(`[Music] ${serverUrl}/dj-player.html is too old (no volume/time support) — using the direct embed`));
  // The app page itself loaded no script from anywhere but itself.
  assert.deepEqual(await alice.evaluate(() => [...document.scripts].map((s) => s.src).filter((src) => src && new URL(src).origin !== location.origin)), []);
});

test('"/play" with words shows the search picker; a pick plays for the room, "/play" alone does nothing', async () => {
  const { code } = addRoom();
  const alice = await inVoice('alice', code);
  const bob = await inVoice('bob', code);
  const say = async (text) => {
    await alice.click(`#room-float-input-${code}`);
    await alice.keyboard.type(text);
    await alice.keyboard.press('Enter');
  };
  await say('/play');
  await say('/play lofi <b>beats</b>');
  await alice.waitForSelector(`#room-float-body-${code} .music-search-picker`);
  assert.equal(sent('music-search').length, 1);
  assert.equal(await alice.textContent('.music-search-picker-header span'), '🔍 Results for "lofi <b>beats</b>"');
  assert.deepEqual(await alice.$$eval('.music-search-picker-title', (rows) => rows.map((r) => r.textContent)),
    ['lofi <b>beats</b> 1', 'lofi <b>beats</b> 2', 'lofi <b>beats</b> 3']);
  assert.equal(await alice.$('.music-search-picker b'), null);

  await alice.click('.music-search-picker-row:nth-child(2)');
  const share = await alice.shell.waitFor('the share', async () => sent('music-share')[0]);
  assert.match(share.args[0].url, /^https:\/\/music\.youtube\.com\/watch\?v=[\w-]{11}$/);
  assert.equal(share.args[0].title, 'lofi <b>beats</b> 2');
  for (const page of [alice, bob]) {
    await page.waitForFunction((c) => document.getElementById(`room-float-music-label-${c}`).textContent === 'lofi <b>beats</b> 2', code);
    await until(page, code, 'playing', () => window.dj?.playing());
  }
  assert.equal(await alice.$('.music-search-picker'), null);
});
