// The music panel in its pop-out, against the test server: three members in a room's voice, the
// room's music driven from one member's music window and heard in step by all; the private DJ
// booth silencing the room's music for its user only; a queue saved as a playlist and played
// back; and hostile strings through the panel and the playlist views. One server, one browser
// and one set of windows for the whole file.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { press } from '../support/press.mjs';
import { seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
let serverUrl;
const shells = [];
const ids = { alice: 90, bob: 91, carol: 92 };
const room = { id: 900, code: 'panel900', name: 'Panel Room', topic: '', is_dm: false, is_private: false, created_by: 2 };
const { code } = room;
const w = {};

/** A member's main window (hands the session to new windows) when asked, and their room pop-out in voice. */
async function enter(name, withMain) {
  const shell = await new FakeShell(browser, { baseUrl: server.url, commands: { default_server_url: () => serverUrl } }).start();
  shell.context.setDefaultTimeout(60_000);
  shells.push(shell);
  const who = server.state.users.find((u) => u.id === ids[name]);
  const session = { token: server.issueToken(who.id), user: server.publicUser(who) };
  if (withMain) await shell.open('main', '/index.html', { session });
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`, { session });
  page.shell = shell;
  await guard(page);
  await page.waitForFunction((c) => window.__velmorinVoice?.activeVoice(c)?.inVoice === true, code);
  return page;
}

async function guard(page) {
  page.pwned = [];
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  return page;
}

/** Opens the member's music window from the room toolbar. */
async function openPanel(roomPage) {
  await roomPage.click(`#room-float-tb-ytmusic-${code}`);
  const panel = await roomPage.shell.waitFor('the music window', () => roomPage.shell.page(`music-${code}`), { timeout: 30_000 });
  await guard(panel);
  await panel.waitForSelector(`#rfm-panel-title-${code}`);
  return panel;
}

before(async () => {
  server = await startTestServer({ distDir, demo: true });
  serverUrl = server.url.replace('127.0.0.1', 'localhost');
  browser = await launchBrowser(mediaArgs());
  seedUsers(server, Object.entries(ids).map(([name, id]) => [name, id, { effectiveLevel: 30 }]));
  server.state.rooms.push(room);
  w.alice = await enter('alice', true);
  w.bob = await enter('bob', true);
  w.carol = await enter('carol', false);
  w.rooms = [w.alice, w.bob, w.carol];
});
after(async () => {
  for (const shell of shells) await shell.close();
  await browser?.close();
  await server?.close();
});
beforeEach(() => {
  server.log.length = 0;
});

const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);
const text = (page, selector) => page.textContent(selector);
const player = async (page) => (await (await page.$(`#room-float-music-iframe-${code}`))?.contentFrame()) ?? null;
async function ask(page, probe) {
  const frame = await player(page);
  return frame ? frame.evaluate(probe).catch(() => null) : null;
}
const until = (page, what, probe) => page.shell.waitFor(what, async () => (await ask(page, probe)) === true, { timeout: 60_000 });
const label = (page) => page.$eval(`#room-float-music-label-${code}`, (el) => el.textContent);
const barHidden = (page) => page.waitForFunction((c) => document.getElementById(`room-float-music-bar-${c}`).style.display === 'none', code);
const resultTitles = (panel) => panel.$$eval(`#rfm-panel-queue-${code} .rfm-result-title`, (els) => els.map((el) => el.textContent));

async function positions(pages) {
  const reads = await Promise.all(pages.map((p) => ask(p, () => ({ at: window.dj.position(), now: Date.now(), playing: window.dj.playing() }))));
  const first = Math.min(...reads.map((r) => r.now));
  return reads.map((r) => (r.playing ? r.at - (r.now - first) / 1000 : r.at));
}

test('the room\'s music driven from the music window is heard in step by all; skip and stop keep the bar\'s rights', async () => {
  w.alicePanel = await openPanel(w.alice);
  const panel = w.alicePanel;
  assert.equal(await panel.title(), `Music — ${room.name}`);
  await w.alice.waitForSelector(`#room-float-music-queue-btn-${code}.active`, { state: 'attached' });
  // It opens on the DJ tab, idle, and loads the trending list through the room window's socket.
  assert.equal(await panel.getAttribute(`#rfm-tab-dj-${code}`, 'class'), 'rfm-tab rfm-tab--active');
  assert.equal(await text(panel, `#rfm-panel-title-${code}`), 'Nothing playing yet');
  assert.equal(await text(panel, `#rfm-panel-sharer-${code}`), 'Your private DJ booth — only you hear it 🎧');
  await panel.waitForFunction((c) => document.querySelectorAll(`#rfm-panel-queue-${c} .rfm-panel-result-item`).length === 3, code);
  assert.deepEqual(sent('music-search').map((e) => e.args[0].query), ['top hits']);
  assert.equal(await text(panel, `#rfm-panel-results-label-${code}`), 'Trending now');
  assert.equal(await w.alice.$('.music-search-picker'), null, 'the panel\'s results do not open the room\'s picker');

  await panel.click(`#rfm-tab-room-${code}`);
  assert.equal(await text(panel, `#rfm-panel-sharer-${code}`), 'Queue a song for the whole room 🎉');
  const adds = await panel.$$(`#rfm-panel-queue-${code} .rfm-result-add`);
  await adds[0].click();
  assert.equal(await adds[0].isDisabled(), true);
  assert.equal(await adds[0].getAttribute('title'), 'Added');
  const share = await w.alice.shell.waitFor('the share', async () => sent('music-share')[0]);
  assert.match(share.args[0].url, /^https:\/\/music\.youtube\.com\/watch\?v=[\w-]{11}$/);
  await Promise.all(w.rooms.map((p) => until(p, 'playing', () => window.dj?.playing())));
  for (const page of w.rooms) assert.equal(await label(page), 'top hits 1');
  await panel.waitForFunction((c) => document.getElementById(`rfm-panel-title-${c}`).textContent === 'top hits 1', code);
  assert.equal(await text(panel, `#rfm-panel-sharer-${code}`), 'shared by Alice');
  const cover = await panel.getAttribute(`#mp-cover-img-${code}`, 'src');
  assert.match(cover, /\/vi\/[\w-]{11}\/hqdefault\.jpg$/);

  await adds[1].click();
  for (const page of w.rooms) await page.waitForFunction((c) => document.getElementById(`room-float-music-upnext-${c}`).textContent === 'Up next: top hits 2', code);
  await panel.waitForFunction((c) => document.querySelector(`#mp-upnext-${c} .mp-upnext-name`)?.textContent === 'top hits 2', code);
  assert.equal(await panel.isVisible(`#rfm-panel-skip-${code}`), true);

  // Bob did not share the track and holds no queue right: his panel's skip sends nothing.
  w.bobPanel = await openPanel(w.bob);
  await w.bobPanel.click(`#rfm-tab-room-${code}`);
  await w.bobPanel.waitForSelector(`#rfm-panel-skip-${code}:visible`);
  await w.bobPanel.click(`#rfm-panel-skip-${code}`);
  await w.bobPanel.click(`#rfm-panel-stop-${code}`);
  await panel.click(`#rfm-panel-skip-${code}`);
  for (const page of w.rooms) await page.waitForFunction((c) => document.getElementById(`room-float-music-label-${c}`).textContent === 'top hits 2', code);
  assert.equal(sent('music-finished').length, 1);
  assert.equal(sent('music-stop').length, 0);
  await Promise.all(w.rooms.map((p) => until(p, 'the next track playing', () => window.dj?.playing() && window.dj.position() > 1)));
  const at = await positions(w.rooms);
  assert.ok(Math.max(...at) - Math.min(...at) < 1, `positions ${at}`);
});

test('the DJ booth plays privately in the music window and silences the room\'s music for its user only', async () => {
  const panel = w.alicePanel;
  await panel.click(`#rfm-tab-dj-${code}`);
  await panel.fill(`#rfm-panel-search-input-${code}`, 'deep house');
  await panel.press(`#rfm-panel-search-input-${code}`, 'Enter');
  await panel.waitForFunction((c) => document.querySelector(`#rfm-panel-queue-${c} .rfm-result-title`)?.textContent === 'deep house 1', code);
  assert.equal(await text(panel, `#rfm-panel-results-label-${code}`), 'Results');
  const adds = await panel.$$(`#rfm-panel-queue-${code} .rfm-result-add`);
  await adds[0].click();
  await adds[1].click();
  const dj = await (await panel.waitForSelector(`#room-dj-iframe-${code}`, { state: 'attached' })).contentFrame();
  await dj.waitForFunction(() => window.dj?.playing() === true);
  const wanted = await adds[0].getAttribute('data-video-id');
  assert.equal(await dj.evaluate(() => window.dj.videoId()), wanted);
  assert.equal(await text(panel, `#rfm-panel-eyebrow-${code}`), 'DJ MODE — LOCAL');
  assert.equal(await text(panel, `#rfm-panel-title-${code}`), 'deep house 1');
  assert.equal(await text(panel, `#mp-upnext-${code} .mp-upnext-name`), 'deep house 2');
  // The room's player in Alice's room window is muted; Bob's is not touched.
  await until(w.alice, 'muted by the DJ', () => window.dj.commands.at(-1)?.cmd === 'mute');
  assert.equal(await ask(w.bob, () => window.dj.commands.some((c) => c.cmd === 'mute')), false);

  await panel.click(`#rfm-panel-next-${code}`);
  await dj.waitForFunction((id) => window.dj.videoId() !== id && window.dj.playing(), wanted);
  assert.equal(await text(panel, `#rfm-panel-sharer-${code}`), '1 song played');
  await panel.click(`#rfm-panel-dj-stop-${code}`);
  assert.equal(await panel.$(`#room-dj-iframe-${code}`), null);
  await until(w.alice, 'unmuted', () => window.dj.commands.at(-1)?.cmd === 'unmute');
  assert.equal(await text(panel, `#rfm-panel-title-${code}`), 'Nothing playing yet');
  assert.deepEqual(sent('music-share'), [], 'the DJ shares nothing with the room');
  await panel.click(`#rfm-panel-search-clear-${code}`);
  await panel.waitForFunction((c) => document.querySelector(`#rfm-panel-queue-${c} .rfm-result-title`)?.textContent === 'top hits 1', code);
});

test('each tab shows only its own controls: the DJ tab the booth\'s, the Room tab the room\'s', async () => {
  const panel = w.alicePanel;
  const shown = () => panel.evaluate((c) => [...document.querySelectorAll(`#rfm-panel-shared-ctrl-${c} button, #rfm-panel-dj-ctrl-${c} button`)]
    .filter((b) => b.getClientRects().length > 0).map((b) => b.title), code);
  await press(panel, `#rfm-tab-dj-${code}`);
  await panel.waitForFunction((c) => document.querySelector(`#rfm-tab-dj-${c}`).classList.contains('rfm-tab--active'), code);
  assert.deepEqual(await shown(), ['Previous', 'Play', 'Next', 'Stop DJ']);
  await press(panel, `#rfm-tab-room-${code}`);
  await panel.waitForFunction((c) => document.querySelector(`#rfm-tab-room-${c}`).classList.contains('rfm-tab--active'), code);
  assert.deepEqual(await shown(), ['Mute music', 'Stop music']);
});

const flash = (panel) => panel.waitForSelector('.mpl-flash:not([hidden])').then((el) => el.textContent());

test('the queue saved as a playlist plays back into the room queue for everyone', async () => {
  const panel = w.alicePanel;
  await panel.click(`#rfm-tab-room-${code}`);
  // The room plays "top hits 2"; one more queued makes a queue of two with the current song.
  await panel.click(`#rfm-panel-queue-${code} .rfm-panel-result-item:nth-child(3) .rfm-result-add`);
  await panel.waitForFunction((c) => document.querySelectorAll(`#mp-upnext-${c} .mp-upnext-row`).length === 1, code);
  await panel.click(`#mp-upnext-wrap-${code} .mpl-save-queue`);
  await panel.waitForSelector('.mpl-sheet');
  // The sheet is drawn over the whole window by the page's style sheets.
  assert.deepEqual(await panel.$eval('.mpl-sheet', (el) => {
    const box = el.getBoundingClientRect();
    return [box.top, box.left, box.width === innerWidth, box.height === innerHeight];
  }), [0, 0, true, true]);
  assert.equal(await text(panel, '.mpl-sheet-title'), 'Save queue');
  assert.equal(await text(panel, '.mpl-sheet-sub'), '2 tracks');
  assert.equal(await panel.inputValue('.mpl-name-input'), 'Panel Room mix');
  await panel.click('.mpl-save-new');
  assert.equal(await flash(panel), 'Saved “Panel Room mix” · 2 tracks');
  const [saved] = server.musicPlaylistsOf(ids.alice);
  assert.deepEqual(saved.tracks.map((t) => t.title), ['top hits 2', 'top hits 3']);

  await w.alice.click(`#room-float-music-stop-btn-${code}`);
  for (const page of w.rooms) await barHidden(page);
  await panel.click(`#mp-upnext-wrap-${code} .mpl-open`);
  await panel.waitForSelector('.mpl-row');
  assert.equal(await text(panel, '.mpl-bar-title'), '1 playlist');
  assert.equal(await text(panel, '.mpl-row-meta'), '2 tracks · just now');
  // The video site is out of reach here: a cover whose picture fails shows the note, not a broken picture.
  await panel.waitForFunction(() => !document.querySelector('.mpl-cover img') && document.querySelector('.mpl-cover .is-empty')?.textContent === '♪');
  assert.equal(await panel.getAttribute('.mpl-row .mpl-play', 'title'), 'Add all to the room queue');
  await panel.click('.mpl-row .mpl-play');
  assert.equal(await flash(panel), 'Adding 2 tracks to the room queue');
  // The flash and the server's log are two channels: the request may land a little later.
  await w.alice.shell.waitFor('the playlist shared', () => sent('music-share-tracks').length > 0);
  assert.deepEqual(sent('music-share-tracks').map((e) => e.args[0].name), ['Panel Room mix']);
  for (const page of w.rooms) {
    await page.waitForFunction((c) => document.getElementById(`room-float-music-label-${c}`).textContent === 'top hits 2'
      && document.getElementById(`room-float-music-upnext-${c}`).textContent === 'Up next: top hits 3', code);
    await until(page, 'playing back', () => window.dj?.playing());
  }

  // A create answered without the playlist says so and opens nothing.
  server.state.musicPlaylistCreate = { ok: true };
  await panel.click('.mpl-new');
  await panel.fill('.mpl-sheet .mpl-name-input', 'Empty answer');
  await panel.click('.mpl-sheet .mpl-ok');
  assert.equal(await flash(panel), 'The server answered without the playlist');
  assert.equal(await panel.evaluate(() => document.getElementById('music-popout-view').dataset.mplView), 'list');
  assert.equal(await panel.isEnabled('.mpl-sheet .mpl-ok'), true);
  server.state.musicPlaylistCreate = null;
  await panel.click('.mpl-sheet .mpl-cancel');
  await w.alice.click(`#room-float-music-stop-btn-${code}`);
  for (const page of w.rooms) await barHidden(page);
});

test('hostile strings through the panel\'s results, the room queue, and the playlist views stay text', async () => {
  const panel = w.alicePanel;
  await panel.evaluate(() => document.getElementById('music-popout-view').mplController.close(true));
  const hostile = HOSTILE_STRINGS.slice(0, 12);
  server.state.musicSearch = (query, offset) => (offset > 0 ? [] : [
    ...hostile.map((s, i) => ({ videoId: `hostile${String(i).padStart(4, '0')}`, title: s, channel: s, thumbnail: s })),
    // Ids that are not ids never become a link, a picture or a queue entry.
    { videoId: '"><img src=x onerror=__pwned("vid")>', title: 'bad id', channel: '', thumbnail: '' },
    { videoId: 'short', title: 'short id', channel: '', thumbnail: '' },
  ]);
  await panel.fill(`#rfm-panel-search-input-${code}`, hostile[0]);
  await panel.press(`#rfm-panel-search-input-${code}`, 'Enter');
  await panel.waitForFunction((c) => document.querySelectorAll(`#rfm-panel-queue-${c} .rfm-panel-result-item`).length === 12, code);
  assert.deepEqual(await resultTitles(panel), hostile);
  assert.deepEqual(await panel.$$eval(`#rfm-panel-queue-${code} .rfm-result-channel`, (els) => els.map((el) => el.textContent)), hostile);
  assert.deepEqual(await panel.$$eval(`#rfm-panel-queue-${code} .rfm-result-thumb`, (els) => els.map((el) => el.tagName)), hostile.map(() => 'SPAN'));
  // Room tab: the first three go to the room queue and come back as its titles.
  const adds = await panel.$$(`#rfm-panel-queue-${code} .rfm-result-add`);
  for (const add of adds.slice(0, 3)) await add.click();
  await panel.waitForFunction((c) => document.querySelectorAll(`#mp-upnext-${c} .mp-upnext-row`).length === 2, code);
  assert.deepEqual(await panel.$$eval(`#mp-upnext-${code} .mp-upnext-name`, (els) => els.map((el) => el.textContent)), hostile.slice(1, 3));
  await w.bob.waitForFunction(([c, t]) => document.getElementById(`room-float-music-label-${c}`).textContent === t, [code, hostile[0]]);
  // The bookmark saves one song with its hostile title and channel.
  await panel.click(`#rfm-panel-queue-${code} .rfm-panel-result-item:nth-child(4) .mpl-save-one`);
  await panel.fill('.mpl-sheet .mpl-name-input', hostile[4]);
  await panel.click('.mpl-save-new');
  assert.equal(await flash(panel), `Saved “${hostile[4]}” · 1 track`);

  server.state.musicPlaylists.get(ids.alice).push({
    id: 9000, name: hostile[5], updatedAt: Date.now(),
    tracks: [
      ...hostile.map((s, i) => ({ url: `https://www.youtube.com/watch?v=hostile${String(i).padStart(4, '0')}`, title: s, artist: s })),
      { url: 'javascript:__pwned("track-url")', title: 'script link', artist: '' },
    ],
  });
  await panel.click(`#mp-upnext-wrap-${code} .mpl-open`);
  await panel.waitForFunction(() => document.querySelectorAll('.mpl-row').length >= 3);
  const names = await panel.$$eval('.mpl-row-name', (els) => els.map((el) => el.textContent));
  assert.ok(names.includes(hostile[4]) && names.includes(hostile[5]), names.join(' | '));
  await panel.click('.mpl-row[data-id="9000"]');
  await panel.waitForSelector('.mpl-detail-name');
  assert.equal(await text(panel, '.mpl-detail-name'), hostile[5]);
  // The script link is listed as the server holds it, and does not play.
  assert.deepEqual(await panel.$$eval('.mpl-track-title', (els) => els.map((el) => el.textContent)), [...hostile, 'script link']);
  assert.deepEqual(await panel.$$eval('.mpl-track-artist', (els) => els.map((el) => el.textContent)), hostile);
  assert.equal(await panel.isDisabled('.mpl-track:last-child .mpl-play'), true);
  await panel.click('.mpl-delete-btn');
  assert.equal(await text(panel, '.mpl-sheet-text b'), hostile[5]);
  await panel.click('.mpl-sheet .mpl-delete');
  assert.equal(await flash(panel), `Deleted “${hostile[5]}”`);

  for (const page of [panel, ...w.rooms]) {
    assert.deepEqual(page.pwned, []);
    assert.equal(await page.$('img[src="x"], script:not([src]):not([type]):not([id]), iframe[src^="javascript"]'), null);
  }
  server.state.musicSearch = null;
});

/** Drags the playlist's track row `nth` (from 1) by its grip above the first row. */
async function dragTrackToTop(panel, nth) {
  const grip = await (await panel.$(`.mpl-track:nth-child(${nth}) .mpl-grip`)).boundingBox();
  const top = await (await panel.$('.mpl-track:nth-child(1)')).boundingBox();
  await panel.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await panel.mouse.down();
  await panel.mouse.move(grip.x + grip.width / 2, top.y + 2, { steps: 8 });
  await panel.mouse.up();
}

test('a playlist keeps its tracks without a web link: a reorder and a removal send every other track back', async () => {
  const panel = w.alicePanel;
  await panel.evaluate(() => document.getElementById('music-popout-view').mplController.close(true));
  server.state.musicPlaylists.get(ids.alice).push({
    id: 9100, name: 'Mixed', updatedAt: Date.now(),
    tracks: [
      { url: 'https://www.youtube.com/watch?v=aaaaaaaaaaa', title: 'First', artist: '' },
      { title: 'Voice memo', artist: 'Alice' },
      { url: 'https://www.youtube.com/watch?v=ccccccccccc', title: 'Third', artist: '' },
    ],
  });
  const stored = () => server.musicPlaylistsOf(ids.alice).find((p) => p.id === 9100).tracks.map((t) => t.title);
  await press(panel, `#mp-upnext-wrap-${code} .mpl-open`);
  await panel.waitForSelector('.mpl-row[data-id="9100"]');
  await press(panel, '.mpl-row[data-id="9100"]');
  await panel.waitForFunction(() => document.querySelectorAll('.mpl-track').length === 3);
  assert.deepEqual(await panel.$$eval('.mpl-track-title', (els) => els.map((el) => el.textContent)), ['First', 'Voice memo', 'Third']);
  assert.equal(await text(panel, '.mpl-bar-count'), '3 tracks');
  assert.equal(await panel.isDisabled('.mpl-track:nth-child(2) .mpl-play'), true, 'it has nothing to play');

  // "Third" dragged by its grip above "First".
  await dragTrackToTop(panel, 3);
  await w.alice.shell.waitFor('the reorder saved', async () => stored().join() === 'Third,First,Voice memo');
  await panel.waitForFunction(() => [...document.querySelectorAll('.mpl-track-title')].map((el) => el.textContent).join() === 'Third,First,Voice memo');

  await press(panel, '.mpl-track:nth-child(2) .mpl-remove');
  await w.alice.shell.waitFor('the removal saved', async () => stored().join() === 'Third,Voice memo');
  await panel.waitForFunction(() => document.querySelector('.mpl-bar-count')?.textContent === '2 tracks');

  // Escape closes the rename sheet and leaves the playlist shown; a search takes the panel back.
  await press(panel, '.mpl-detail-name');
  assert.equal(await panel.inputValue('.mpl-sheet .mpl-name-input'), 'Mixed');
  await panel.keyboard.press('Escape');
  await panel.waitForSelector('.mpl-sheet', { state: 'detached' });
  assert.equal(await text(panel, '.mpl-detail-name'), 'Mixed');
  assert.equal(await panel.getAttribute(`#mp-upnext-wrap-${code} .mpl-open`, 'class'), 'mpl-btn mpl-open is-on');
  await panel.fill(`#rfm-panel-search-input-${code}`, 'lofi');
  await panel.press(`#rfm-panel-search-input-${code}`, 'Enter');
  await panel.waitForFunction((c) => document.querySelector(`#rfm-panel-queue-${c} .rfm-result-title`)?.textContent === 'lofi 1', code);
  assert.equal(await panel.$('.mpl-detail-name'), null);
  assert.equal(await panel.getAttribute(`#mp-upnext-wrap-${code} .mpl-open`, 'class'), 'mpl-btn mpl-open');
  await press(panel, `#rfm-panel-search-clear-${code}`);
  await panel.waitForFunction((c) => document.querySelector(`#rfm-panel-queue-${c} .rfm-result-title`)?.textContent === 'top hits 1', code);
});

test('a removal pressed while a reorder is still unanswered removes from the order shown, and the server takes both in turn', async () => {
  const panel = w.alicePanel;
  await panel.evaluate(() => document.getElementById('music-popout-view').mplController.close(true));
  server.state.musicPlaylists.get(ids.alice).push({
    id: 9101, name: 'Slow', updatedAt: Date.now(),
    tracks: ['One', 'Two', 'Three'].map((title, i) => ({ url: `https://www.youtube.com/watch?v=${'abc'[i].repeat(11)}`, title, artist: '' })),
  });
  const stored = () => server.musicPlaylistsOf(ids.alice).find((p) => p.id === 9101).tracks.map((t) => t.title).join();
  const shown = () => panel.evaluate(() => [...document.querySelectorAll('.mpl-track-title')].map((el) => el.textContent).join());
  await press(panel, `#mp-upnext-wrap-${code} .mpl-open`);
  await panel.waitForSelector('.mpl-row[data-id="9101"]');
  await press(panel, '.mpl-row[data-id="9101"]');
  await panel.waitForFunction(() => document.querySelectorAll('.mpl-track').length === 3);
  server.state.musicPlaylistAnswerDelayMs = 1500;
  try {
    // "Three" dragged above "One"; the server takes it and answers late.
    await dragTrackToTop(panel, 3);
    assert.equal(await shown(), 'Three,One,Two');
    // Before that answer: "One", now second, is removed.
    await press(panel, '.mpl-track:nth-child(2) .mpl-remove');
    await w.alice.shell.waitFor('both changes answered', () => panel.evaluate(() => document.querySelector('.mpl-bar-count')?.textContent === '2 tracks'), { timeout: 10_000 });
    assert.equal(stored(), 'Three,Two');
    assert.equal(await shown(), 'Three,Two');
  } finally {
    server.state.musicPlaylistAnswerDelayMs = 0;
  }
});

test('Stop empties the room\'s queue in every window: the next track shared has nothing after it', async () => {
  const panel = w.alicePanel;
  const play = async (url) => {
    await press(w.alice, `#room-float-input-${code}`);
    await w.alice.keyboard.type(`/play ${url}`);
    await w.alice.keyboard.press('Enter');
  };
  await press(panel, `#rfm-tab-room-${code}`);
  // The room may still play what an earlier test queued: it starts from silence.
  if (await w.alice.isVisible(`#room-float-music-bar-${code}`)) await press(w.alice, `#room-float-music-stop-btn-${code}`);
  for (const page of w.rooms) await barHidden(page);
  await play('https://youtu.be/AAAAAAAAAAA');
  await play('https://youtu.be/BBBBBBBBBBB');
  for (const page of w.rooms) await page.waitForFunction((c) => document.getElementById(`room-float-music-upnext-${c}`).textContent === 'Up next: Track BBBBBBBBBBB', code);
  await panel.waitForFunction((c) => document.querySelector(`#mp-upnext-${c} .mp-upnext-name`)?.textContent === 'Track BBBBBBBBBBB', code);

  await press(w.alice, `#room-float-music-stop-btn-${code}`);
  for (const page of w.rooms) await barHidden(page);
  await panel.waitForFunction((c) => document.getElementById(`mp-upnext-${c}`).textContent === 'The room queue is empty', code);
  await play('https://youtu.be/CCCCCCCCCCC');
  for (const page of w.rooms) {
    await page.waitForFunction((c) => document.getElementById(`room-float-music-label-${c}`).textContent === 'Track CCCCCCCCCCC', code);
    assert.equal(await text(page, `#room-float-music-upnext-${code}`), 'Up next: Nothing queued');
  }
  await panel.waitForFunction((c) => document.getElementById(`rfm-panel-title-${c}`).textContent === 'Track CCCCCCCCCCC', code);
  assert.equal(await text(panel, `#mp-upnext-${code}`), 'The room queue is empty');
  await press(w.alice, `#room-float-music-stop-btn-${code}`);
  for (const page of w.rooms) await barHidden(page);
});
