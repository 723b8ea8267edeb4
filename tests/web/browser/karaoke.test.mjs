// Karaoke in the app's windows, against the test server: three members of a room, each with a
// karaoke window of their own. Searches and "Load more", a queue that advances when the server's
// player page says the song ended, the watch window for a video that cannot be embedded, and
// hostile strings through the karaoke view.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { ensureUser, enterRoom, guard } from './room-companions.mjs';
import { press } from '../support/press.mjs';
import { roomMaker } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

// Level 30 may use karaoke in any room.
const MEMBERS = [['alice', 70], ['bob', 71], ['carol', 72]];
let shells = [];

beforeEach(() => {
  for (const [name, id] of MEMBERS) ensureUser(server, name, id, 30);
  server.state.karaoke.delayMs = {};
  server.state.karaoke.silent = new Set();
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 400, (id) => ({ code: `sing${id}`, name: `Sing ${id}`, created_by: 70 }));

/** Opens the member's karaoke window from the room's toolbar. */
async function openKaraoke(room, code) {
  await room.click(`#room-float-tb-karaoke-${code}`);
  const page = await guard(await room.shell.waitFor('the karaoke window', () => room.shell.page(`karaoke-${code}`)));
  await page.waitForSelector('#karaoke-popout-view', { state: 'visible' });
  return page;
}

const titles = (page, code) => page.$$eval(`#room-karaoke-results-${code} .room-karaoke-item-title`, (els) => els.map((el) => el.textContent));
const waitForTitles = (page, code, n, first) => page.waitForFunction(([c, count, t]) => {
  const els = document.querySelectorAll(`#room-karaoke-results-${c} .room-karaoke-item-title`);
  return els.length === count && els[0].textContent === t;
}, [code, n, first], { polling: 100 });
const searches = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'karaoke-search').map((e) => e.args[0]);
const nowPlaying = (page, code) => page.textContent(`#room-karaoke-now-playing-${code}`);
const playerFrame = (page) => page.frames().find((f) => f.url().includes('/dj-player.html'));

test('three members, each their own karaoke: searches, a queue that advances, the watch window', async () => {
  const room = addRoom();
  const { code } = room;
  const rooms = [];
  for (const [name] of MEMBERS) rooms.push(await enterRoom(FakeShell, browser, server, shells, name, code));
  const windows = [];
  for (const page of rooms) windows.push(await openKaraoke(page, code));
  const [aliceK, bobK, carolK] = windows;
  const alice = rooms[0];
  assert.equal(await aliceK.title(), `Karaoke — ${room.name}`);

  // The suggestions come first, for each window on its own.
  for (const page of windows) await waitForTitles(page, code, 5, 'popular karaoke songs 1');
  assert.deepEqual(searches().slice(0, 3), Array(3).fill({ query: 'popular karaoke songs', offset: 0, code, includeBlocked: true }));

  // A search replaces the list; "Load more results" appends until the server has no more.
  await aliceK.fill(`#room-karaoke-input-${code}`, '  moon  ');
  await aliceK.press(`#room-karaoke-input-${code}`, 'Enter');
  await waitForTitles(aliceK, code, 5, 'moon 1');
  await aliceK.click(`#room-karaoke-more-btn-${code}`);
  await waitForTitles(aliceK, code, 10, 'moon 1');
  await aliceK.click(`#room-karaoke-more-btn-${code}`);
  await waitForTitles(aliceK, code, 12, 'moon 1');
  assert.equal(await aliceK.isVisible(`#room-karaoke-footer-${code}`), false);
  assert.deepEqual(searches().slice(3).map((s) => [s.query, s.offset]), [['moon', 0], ['moon', 5], ['moon', 10]]);
  // Every fourth song may play only on the video site.
  assert.deepEqual(await aliceK.$$eval(`#room-karaoke-results-${code} .room-karaoke-item--yt .room-karaoke-item-title`, (els) => els.map((el) => el.textContent)), ['moon 4', 'moon 8', 'moon 12']);

  const item = (title) => `#room-karaoke-results-${code} .room-karaoke-item:has(.room-karaoke-item-title:text-is("${title}"))`;
  await aliceK.click(`${item('moon 2')} .room-karaoke-queue-btn`);
  await aliceK.click(`${item('moon 3')} .room-karaoke-queue-btn`);
  assert.equal(await aliceK.textContent(`#room-karaoke-tab-count-${code}`), '2');
  assert.equal(await aliceK.isVisible(`#room-karaoke-next-${code}`), false, 'no Next while nothing plays');

  // Playing: the server's player page in a frame, with its own controls.
  await aliceK.click(`${item('moon 1')} .room-karaoke-play-btn`);
  await aliceK.waitForSelector(`#room-karaoke-player-wrap-${code}`, { state: 'visible' });
  assert.equal(await nowPlaying(aliceK, code), 'moon 1');
  assert.equal(await aliceK.getAttribute(`#room-karaoke-next-${code}`, 'title'), 'Play next: moon 2');
  const src = new URL(await aliceK.getAttribute(`#room-karaoke-iframe-wrap-${code} iframe`, 'src'));
  assert.equal(`${src.origin}${src.pathname}`, `${server.url}/dj-player.html`);
  assert.equal(src.searchParams.get('controls'), '1');
  assert.equal(src.searchParams.get('v'), server.karaokeVideoId('moon', 0));

  // The song ends: the next queued one plays, and the queue moves up.
  await alice.shell.waitFor('the player page', () => playerFrame(aliceK));
  await playerFrame(aliceK).waitForFunction(() => window.dj?.playing());
  await playerFrame(aliceK).evaluate(() => window.dj.finish());
  await aliceK.waitForFunction((c) => document.getElementById(`room-karaoke-now-playing-${c}`).textContent === 'moon 2', code);
  assert.equal(await aliceK.textContent(`#room-karaoke-tab-count-${code}`), '1');
  await aliceK.click(`#room-karaoke-tab-queue-${code}`);
  assert.equal(await aliceK.isVisible(`#room-karaoke-footer-${code}`), false);
  assert.deepEqual(await aliceK.$$eval(`#room-karaoke-queue-list-${code} > *`, (els) => els.map((el) => el.textContent)),
    ['Now Playingmoon 2', 'Up Next', '1🎵moon 3Singer 3▶×']);
  await playerFrame(aliceK).waitForFunction(() => window.dj?.playing());
  await playerFrame(aliceK).evaluate(() => window.dj.finish());
  await aliceK.waitForFunction((c) => document.getElementById(`room-karaoke-now-playing-${c}`).textContent === 'moon 3', code);
  assert.equal(await aliceK.isVisible(`#room-karaoke-next-${code}`), false, 'nothing left to play next');
  assert.equal(await aliceK.textContent(`#room-karaoke-queue-list-${code}`), 'Now Playingmoon 3');

  // Nothing of it reaches the others' windows.
  for (const page of [bobK, carolK]) {
    assert.equal(await page.isVisible(`#room-karaoke-player-wrap-${code}`), false);
    await page.click(`#room-karaoke-tab-queue-${code}`);
    assert.equal(await page.textContent(`#room-karaoke-queue-list-${code}`), 'Queue is emptyAdd songs from search using the Queue button');
  }

  // A video that cannot be embedded opens the video site's watch window, once.
  await aliceK.click(`#room-karaoke-tab-search-${code}`);
  await aliceK.click(`${item('moon 4')} .room-karaoke-play-btn`);
  await aliceK.waitForSelector(`#room-karaoke-iframe-wrap-${code} .room-karaoke-yt-note`);
  const creates = () => alice.shell.calls.filter((c) => c.kind === 'create' && c.name.startsWith(`ytwatch-${code}-`));
  await alice.shell.waitFor('the watch window', () => creates().length === 1);
  const [watch] = creates();
  assert.equal(watch.args.url, `https://www.youtube.com/watch?v=${server.karaokeVideoId('moon', 3)}`);
  assert.equal(watch.args.title, 'YouTube — moon 4');
  assert.equal(watch.args.decorations, true);
  assert.equal(await aliceK.$(`#room-karaoke-iframe-wrap-${code} iframe`), null, 'the player is gone');
  await alice.shell.waitFor('the watch window\'s page', () => alice.shell.windows.has(watch.name));
  await aliceK.click(`#room-karaoke-iframe-wrap-${code} .room-karaoke-yt-again`);
  await alice.shell.waitFor('the watch window brought forward', () => alice.shell.calls.some((c) => c.kind === 'window' && c.name === 'setFocus' && c.args.target === watch.name));
  assert.equal(creates().length, 1, 'the same window again');
  // An embeddable song closes it.
  await aliceK.click(`${item('moon 5')} .room-karaoke-play-btn`);
  await alice.shell.waitFor('the watch window closed', () => !alice.shell.windows.has(watch.name));
  assert.equal(await nowPlaying(aliceK, code), 'moon 5');

  // Close: the window goes.
  await aliceK.click('#karaoke-popout-close');
  await alice.shell.waitFor('the karaoke window closed', () => !alice.shell.page(`karaoke-${code}`));
  for (const page of [...rooms, bobK, carolK]) assert.deepEqual(page.pwned, []);
  for (const shell of shells) assert.deepEqual([...shell.windows.values()].flatMap((w) => w.errors).filter((e) => !/ERR_ADDRESS_UNREACHABLE|net::/.test(e)), []);
});

test('the header\'s pin, expand and close buttons stand one height, each showing its mark, and Expand asks the window to maximise', async () => {
  const { code } = addRoom();
  const member = await enterRoom(FakeShell, browser, server, shells, 'alice', code);
  const page = await openKaraoke(member, code);
  const buttons = await page.$$eval('#karaoke-popout-pin, #karaoke-popout-expand, #karaoke-popout-close', (els) => els.map((el) => {
    const mark = el.querySelector('svg')?.getBoundingClientRect();
    return { id: el.id, text: el.textContent, height: Math.round(el.getBoundingClientRect().height), mark: mark ? Math.round(Math.min(mark.width, mark.height)) : null };
  }));
  assert.deepEqual(buttons.map(({ id, text }) => [id, text]), [['karaoke-popout-pin', '📌'], ['karaoke-popout-expand', ''], ['karaoke-popout-close', '×']]);
  assert.ok(buttons[1].mark >= 12, `the expand mark is drawn ${buttons[1].mark} px`);
  assert.ok(buttons[0].height >= 20 && buttons.every((b) => b.height === buttons[0].height), `heights ${buttons.map((b) => b.height)}`);
  await press(page, '#karaoke-popout-expand');
  await member.shell.waitFor('the maximise', () => member.shell.calls.some((c) => c.name === 'toggleMaximize' && c.label === `karaoke-${code}`));
});

test('hostile strings through the karaoke view stay text, and a bad video id opens no watch window', async () => {
  const room = addRoom();
  const { code } = room;
  const member = await enterRoom(FakeShell, browser, server, shells, 'bob', code);
  const page = await openKaraoke(member, code);
  await waitForTitles(page, code, 5, 'popular karaoke songs 1');
  const hostile = HOSTILE_STRINGS;
  const results = hostile.map((text, i) => ({ videoId: text, title: text, channel: text, thumbnail: text, embeddable: i % 2 === 0 }));
  // The window takes answers to its own newest search only: the server keeps quiet and the test answers.
  server.state.karaoke.silent = new Set([hostile[0], 'x']);
  await page.fill(`#room-karaoke-input-${code}`, hostile[0]);
  await press(page, `#room-karaoke-search-btn-${code}`);
  server.push('karaoke-search-results', { code, results, query: hostile[0], offset: 0, hasMore: false });
  await waitForTitles(page, code, hostile.length, hostile[0]);
  assert.deepEqual(await titles(page, code), hostile);
  assert.deepEqual(await page.$$eval(`#room-karaoke-results-${code} .room-karaoke-item`, (els) => els.map((el) => el.dataset.videoId)), hostile);
  const thumbs = await page.$$eval(`#room-karaoke-results-${code} img`, (els) => els.map((el) => el.getAttribute('src')));
  assert.deepEqual(thumbs, hostile.filter((t) => /^https:\/\/a\.test\//.test(t.trim())), 'only http(s) addresses load as thumbnails');

  // Queued and played, they stay text too; the odd ones may play only on the video site, and
  // with an id that is no video id no watch window opens.
  for (const i of [0, 1]) await page.click(`#room-karaoke-results-${code} .room-karaoke-item:nth-child(${i + 1}) .room-karaoke-queue-btn`);
  await page.click(`#room-karaoke-results-${code} .room-karaoke-item:nth-child(2) .room-karaoke-play-btn`);
  await page.waitForSelector(`#room-karaoke-iframe-wrap-${code} .room-karaoke-yt-note`);
  assert.equal(await page.textContent(`#room-karaoke-now-playing-${code}`), hostile[1]);
  await page.click(`#room-karaoke-tab-queue-${code}`);
  const queued = await page.$$eval(`#room-karaoke-queue-list-${code} .room-karaoke-item-title, #room-karaoke-queue-list-${code} .room-karaoke-queue-now-title`, (els) => els.map((el) => el.textContent));
  assert.deepEqual(queued, [hostile[1], hostile[0], hostile[1]]);
  // An answer without results: the empty block.
  await page.click(`#room-karaoke-tab-search-${code}`);
  await page.fill(`#room-karaoke-input-${code}`, 'x');
  await press(page, `#room-karaoke-search-btn-${code}`);
  server.push('karaoke-search-results', { code, results: [], query: 'x', offset: 0, hasMore: false });
  await page.waitForFunction((c) => document.getElementById(`room-karaoke-results-${c}`).textContent === 'No results foundTry a different search term', code);
  assert.equal(member.shell.calls.some((c) => c.kind === 'create' && c.name.startsWith('ytwatch-')), false);
  assert.deepEqual([...member.pwned, ...page.pwned], []);
});

test('answers of older searches, late or never, replace nothing: the newest search\'s results stay', async () => {
  const { code } = addRoom();
  const member = await enterRoom(FakeShell, browser, server, shells, 'carol', code);
  // What reaches the karaoke window's socket, to know when the late answer is in.
  const frames = [];
  member.shell.context.on('page', (p) => p.on('websocket', (ws) => ws.on('framereceived', ({ payload }) => frames.push(String(payload)))));
  const page = await openKaraoke(member, code);
  await waitForTitles(page, code, 5, 'popular karaoke songs 1');
  server.state.karaoke.delayMs = { slow: 4000 };
  server.state.karaoke.silent = new Set(['lost']);
  for (const query of ['slow', 'lost', 'fast']) {
    await page.fill(`#room-karaoke-input-${code}`, query);
    await press(page, `#room-karaoke-search-btn-${code}`);
  }
  await waitForTitles(page, code, 5, 'fast 1');
  await member.shell.waitFor('the late answer', async () => frames.some((f) => f.includes('karaoke-search-results') && f.includes('"query":"slow"')));
  // The next page of the newest search comes after the late answer on the same socket.
  await press(page, `#room-karaoke-more-btn-${code}`);
  await waitForTitles(page, code, 10, 'fast 1');
  assert.deepEqual(await titles(page, code), Array.from({ length: 10 }, (_, i) => `fast ${i + 1}`));
  assert.deepEqual(searches().slice(-4).map((s) => [s.query, s.offset]), [['slow', 0], ['lost', 0], ['fast', 0], ['fast', 5]]);
});
