// Name That Tune in the app's windows, against the test server: three members of a room. The
// host (the room's creator) starts a game from the game window, whose searches and requests go
// through her room window; the players cannot steer it or award rounds; the host awards a round
// to a guess the server missed, naming the winner by id. Hostile strings through the game views.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { launchBrowser, mediaArgs, useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { ensureUser, enterRoom, guard, say } from './room-companions.mjs';
import { press } from '../support/press.mjs';
import { roomMaker } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

// Level 30 sees the game; only the room's creator (host) steers it before it runs.
const MEMBERS = [['host', 80], ['bob', 81], ['carol', 82]];
let shells = [];

beforeEach(() => {
  for (const [name, id] of MEMBERS) ensureUser(server, name, id, 30);
});

afterEach(async () => {
  server.stopNtt();
  server.state.musicSearch = null;
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 500, (id) => ({ code: `tune${id}`, name: `Tune ${id}`, created_by: 80, members: MEMBERS.map(([, member]) => member) }));

async function openGame(room, code) {
  await room.click(`#room-float-tb-ntt-${code}`);
  const game = await guard(await room.shell.waitFor('the game window', () => room.shell.page(`ntt-${code}`)));
  await game.waitForSelector(`#room-ntt-search-panel-${code}:visible, #room-ntt-game-panel-${code}:visible`);
  return game;
}

const clientEvents = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);
const resultTitles = (page, code) => page.$$eval(`#room-ntt-search-results-${code} .room-karaoke-item-title`, (els) => els.map((el) => el.textContent));

async function searchInGame(game, code, query) {
  await game.fill(`#room-ntt-search-input-${code}`, query);
  await game.press(`#room-ntt-search-input-${code}`, 'Enter');
  await game.waitForFunction(([c, q]) => document.querySelector(`#room-ntt-search-results-${c} .room-karaoke-item-title`)?.textContent === `${q} 1`, [code, query]);
}

test('a round approved by the host only: the winner named by id, the scoreboard and the lines everywhere', async () => {
  const room = addRoom();
  const { code } = room;
  const rooms = [];
  for (const [name] of MEMBERS) rooms.push(await enterRoom(FakeShell, browser, server, shells, name, code));
  const [hostRoom, bobRoom, carolRoom] = rooms;
  const game = await openGame(hostRoom, code);
  assert.equal(await game.title(), `Name That Tune — ${room.name}`);
  assert.equal(await game.textContent(`#room-ntt-status-${code}`), 'Idle');

  // The search goes out once, through the room window; its results come back to the game window.
  await searchInGame(game, code, 'hello');
  assert.deepEqual(clientEvents('music-search').map((e) => e.args[0]), [{ code, query: 'hello', offset: 0 }]);
  assert.equal(await hostRoom.$('.music-search-picker'), null, 'not the room\'s picker');
  await game.click(`#room-ntt-search-results-${code} .room-karaoke-item:first-child .ntt-select-btn`);
  await game.waitForSelector(`#room-ntt-ready-panel-${code}`, { state: 'visible' });
  await game.click(`#room-ntt-start-btn-${code}`);
  await game.waitForSelector(`#room-ntt-game-panel-${code}`, { state: 'visible' });
  await game.waitForFunction((c) => document.getElementById(`room-ntt-status-${c}`).textContent === 'Live', code);
  assert.equal(await game.textContent(`#room-ntt-game-content-${code} .ntt-song-title`), 'hello 1');
  assert.equal(await game.textContent(`#room-ntt-scoreboard-${code}`), 'ScoreboardNo scores yet. First correct guess wins the round!');
  const [start] = clientEvents('ntt-start').map((e) => e.args[0]);
  assert.deepEqual([start.title, start.continuous, start.timeLimitEnabled, start.winScore, start.queue, start.genres], ['hello 1', false, false, 0, [], []]);

  // The players cannot open the game's controls.
  for (const page of [bobRoom, carolRoom]) {
    await page.waitForSelector(`#room-float-tb-ntt-${code}[disabled]`);
    assert.match(await page.getAttribute(`#room-float-tb-ntt-${code}`, 'title'), /^NTT game in progress/);
  }
  // Guesses: a near miss the server does not take; the host awards it.
  await say(carolRoom, code, 'goodbye');
  await say(bobRoom, code, 'helo 1');
  const bobLine = `#room-float-messages-${code} [data-user-id="81"]`;
  await hostRoom.waitForSelector(`${bobLine} .ntt-approve-btn`);
  assert.equal(await hostRoom.$$eval(`#room-float-messages-${code} .ntt-approve-btn`, (els) => els.length), 2);
  for (const page of [bobRoom, carolRoom]) {
    await page.waitForSelector(bobLine);
    assert.equal(await page.$(`#room-float-messages-${code} .ntt-approve-btn`), null, 'only the host approves');
    assert.equal(await page.$eval(`#room-float-messages-${code}`, (el) => el.classList.contains('ntt-gm-active')), false);
  }
  await hostRoom.click(`${bobLine} .ntt-approve-btn`);
  await hostRoom.click('#native-dialog-ok');
  await game.waitForFunction((c) => document.querySelector(`#room-ntt-scoreboard-${c} .ntt-score-row`)?.textContent === '🥇bob1 pt', code);
  assert.deepEqual(clientEvents('ntt-manual-approve').map((e) => e.args[0]), [{ code, userId: 81, username: 'bob' }]);
  // Outside continuous mode the panel goes back to the search for the next song.
  await game.waitForSelector(`#room-ntt-search-panel-${code}`, { state: 'visible' });
  for (const page of rooms) {
    await page.waitForFunction((c) => [...document.querySelectorAll(`#room-float-messages-${c} .ntt-announcement-msg`)].some((el) => el.textContent.includes('bob named it')), code);
  }

  // The host ends the game: the players' buttons come back.
  await game.click(`#room-ntt-search-results-${code} .room-karaoke-item:nth-child(2) .ntt-select-btn`);
  await game.click(`#room-ntt-start-btn-${code}`);
  await game.waitForFunction((c) => document.querySelector(`#room-ntt-game-content-${c} .ntt-song-title`)?.textContent === 'hello 2', code);
  await game.click(`#room-ntt-end-btn-${code}`);
  await game.click('#native-dialog-ok');
  for (const page of [bobRoom, carolRoom]) await page.waitForSelector(`#room-float-tb-ntt-${code}:not([disabled])`);
  await game.waitForFunction((c) => document.getElementById(`room-ntt-status-${c}`).textContent === 'Idle', code);
  await hostRoom.waitForFunction((c) => document.querySelectorAll(`#room-float-messages-${c} .ntt-approve-btn`).length === 0, code);
  for (const page of [...rooms, game]) assert.deepEqual(page.pwned, []);
});

test('hostile strings through the Name That Tune views stay text', async () => {
  const room = addRoom();
  const { code } = room;
  const hostRoom = await enterRoom(FakeShell, browser, server, shells, 'host', code);
  const game = await openGame(hostRoom, code);
  const hostile = HOSTILE_STRINGS;
  // Search results relayed to the game window.
  await searchInGame(game, code, 'x');
  server.push('music-search-results', {
    code, query: 'x', offset: 0,
    results: hostile.map((text) => ({ videoId: 'abcdefghijk', title: text, channel: text, thumbnail: text, duration: text })),
  });
  await game.waitForFunction(([c, n]) => document.querySelectorAll(`#room-ntt-search-results-${c} .room-karaoke-item`).length === n, [code, hostile.length]);
  assert.deepEqual(await resultTitles(game, code), hostile);
  // States from the server: the current song, the up-next list and the scores.
  const scores = Object.fromEntries(hostile.map((name, i) => [String(100 + i), { username: name, score: i }]));
  for (const text of hostile.slice(0, 5)) {
    server.push('ntt-state', { channelCode: code, active: true, paused: false, currentSong: { title: text, channel: text, thumbnail: text }, scores, queue: hostile.map((t) => ({ title: t, thumbnail: t })) });
    await game.waitForFunction(([c, t]) => document.querySelector(`#room-ntt-game-content-${c} .ntt-song-title`)?.textContent === t, [code, text]);
  }
  assert.deepEqual(await game.$$eval(`#room-ntt-scoreboard-${code} .ntt-score-name`, (els) => els.map((el) => el.textContent)), [...hostile].reverse());
  assert.deepEqual(await game.$$eval(`#room-ntt-queue-section-${code} .ntt-queue-title`, (els) => els.map((el) => el.textContent)), hostile);
  // Lines in the room chat: hints in two parts, names coloured only with checked colours.
  const colors = Object.fromEntries(hostile.map((name) => [name, name]));
  colors.amp = '#00ff00';
  for (const text of hostile) server.sendRoomMessageAs(code, 80, `Hint: ${text}`, { ntt_announcement: true, ntt_type: 'hint' });
  for (const text of [...hostile, 'amp won']) server.sendRoomMessageAs(code, 80, text, { ntt_announcement: true, ntt_type: text, ntt_score_colors: colors });
  await hostRoom.waitForFunction(([c, n]) => document.querySelectorAll(`#room-float-messages-${c} .ntt-announcement-msg`).length === n, [code, hostile.length * 2 + 1]);
  assert.deepEqual(await hostRoom.$$eval(`#room-float-messages-${code} .ntt-hint-text`, (els) => els.map((el) => el.textContent)), hostile);
  const lines = await hostRoom.$$eval(`#room-float-messages-${code} .ntt-announcement-msg:not(.hint)`, (els) => els.map((el) => [el.textContent, el.className]));
  assert.deepEqual(lines.slice(0, -1).map(([t]) => t), hostile);
  assert.ok(lines.every(([, cls]) => cls === 'ntt-announcement-msg'), 'an unknown type adds no class');
  assert.equal(await hostRoom.$eval(`#room-float-messages-${code} .ntt-announcement-msg:last-child span`, (el) => el.style.color), 'rgb(0, 255, 0)');
  assert.deepEqual([...hostRoom.pwned, ...game.pwned], []);
});

/** From now on the page keeps every text and attribute value it shows, however briefly. */
function recordShown(page) {
  return page.evaluate(() => {
    const shown = (window.__shown = []);
    const keep = (el) => {
      shown.push(el.textContent ?? '');
      if (el.nodeType === 1) for (const node of [el, ...el.querySelectorAll('*')]) for (const attr of node.attributes) shown.push(attr.value);
    };
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'characterData') shown.push(r.target.data);
        else if (r.type === 'attributes') shown.push(r.target.getAttribute(r.attributeName) ?? '');
        else r.addedNodes.forEach(keep);
      }
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  });
}

/**
 * Where a player could read `needle` in a page or its frames: text, the title, any attribute, a
 * field's value, and whatever the page showed for a moment since it began recording.
 */
async function placesShowing(page, needle) {
  const found = [];
  if (await page.evaluate((n) => window.__shown?.some((t) => t.toLowerCase().includes(n)), needle.toLowerCase())) found.push('shown for a moment');
  for (const frame of page.frames()) {
    const hits = await frame.evaluate((n) => {
      const has = (text) => typeof text === 'string' && text.toLowerCase().includes(n);
      const out = [];
      if (has(document.title)) out.push('document title');
      if (has(document.documentElement?.textContent)) out.push('text');
      for (const el of document.querySelectorAll('*')) {
        for (const attr of el.attributes) if (has(attr.value)) out.push(`${el.tagName.toLowerCase()}[${attr.name}]`);
        if ('value' in el && has(el.value)) out.push(`${el.tagName.toLowerCase()} value`);
      }
      return out;
    }, needle.toLowerCase()).catch(() => []);
    found.push(...hits.map((hit) => `${frame.url()}: ${hit}`));
  }
  return found;
}

/** The video a page's room player plays now (the test server's player page), or null. */
async function playingVideo(page) {
  for (const frame of page.frames()) {
    const id = await frame.evaluate(() => window.dj?.videoId?.() ?? null).catch(() => null);
    if (id) return id;
  }
  return null;
}

const SONGS = [
  { videoId: 'mOOnlight01', title: 'Moonlight Ferry', channel: 'Harbour Band', thumbnail: '' },
  { videoId: 'paperLant02', title: 'Paper Lanterns', channel: 'Night Market', thumbnail: '' },
];

test('the round\'s song plays on the room\'s music without its name in any window of a player, until its answer is out', async () => {
  const media = await launchBrowser(mediaArgs());
  const bobUser = server.state.users.find((u) => u.id === 81);
  const carolUser = server.state.users.find((u) => u.id === 82);
  try {
    // Bob may skip tracks, so a failing song's notice reaches him too; Carol's name has a colour.
    bobUser.permissions = ['manage_music_queue'];
    carolUser.subColor = '#12ab34';
    server.state.musicSearch = (query) => (query === 'harbour' ? SONGS : []);
    server.state.musicPlayer.errors = { [SONGS[0].videoId]: 100 };
    const room = addRoom();
    const { code } = room;
    const [hostRoom, bobRoom, carolRoom] = [
      await enterRoom(FakeShell, media, server, shells, 'host', code),
      await enterRoom(FakeShell, media, server, shells, 'bob', code),
      await enterRoom(FakeShell, media, server, shells, 'carol', code),
    ];
    for (const page of [hostRoom, bobRoom, carolRoom]) page.shell.context.setDefaultTimeout(90_000);
    const slow = { timeout: 90_000 };
    await bobRoom.shell.waitFor('Bob in the room\'s voice', async () => server.state.voice.get(code)?.members.some((m) => m.userId === 81 && m.socketId), slow);
    // Bob's music window, on the room's tab, open before the game locks its button.
    await press(bobRoom, `#room-float-tb-ytmusic-${code}`);
    const bobMusic = await guard(await bobRoom.shell.waitFor('the music window', () => bobRoom.shell.page(`music-${code}`), slow));
    await bobMusic.waitForSelector(`#rfm-tab-room-${code}`);
    await press(bobMusic, `#rfm-tab-room-${code}`);
    const bobMain = bobRoom.shell.page('main');
    const bobPages = () => [bobMain, bobRoom, bobMusic];
    for (const page of bobPages()) await recordShown(page);

    // The host queues both songs and starts from the queue: the first plays, the second waits.
    await press(hostRoom, `#room-float-tb-ntt-${code}`);
    const game = await guard(await hostRoom.shell.waitFor('the game window', () => hostRoom.shell.page(`ntt-${code}`), slow));
    await game.waitForSelector(`#room-ntt-search-input-${code}:visible`);
    await game.fill(`#room-ntt-search-input-${code}`, 'harbour');
    await game.press(`#room-ntt-search-input-${code}`, 'Enter');
    await game.waitForFunction((c) => document.querySelectorAll(`#room-ntt-search-results-${c} .room-karaoke-item`).length === 2, code);
    for (const n of [1, 2]) await press(game, `#room-ntt-search-results-${code} .room-karaoke-item:nth-child(${n}) .ntt-queue-btn`);
    await game.waitForSelector(`#room-ntt-start-queued-btn-${code}:visible`);
    await press(game, `#room-ntt-start-queued-btn-${code}`);
    await game.waitForFunction((c) => document.getElementById(`room-ntt-status-${c}`).textContent === 'Live', code);

    // Round one: the bar shows, the song plays, its failure is told without its name.
    await bobRoom.waitForFunction((c) => document.getElementById(`room-float-music-bar-${c}`).style.display !== 'none', code);
    await bobRoom.shell.waitFor('the first song playing for Bob', async () => (await playingVideo(bobRoom)) === SONGS[0].videoId, slow);
    // The bar's hint and the notice show for a few seconds only: what the page showed is kept.
    await bobRoom.waitForFunction(() => window.__shown.includes('Couldn’t play this track — YouTube error 100 (video removed or private)'));
    await bobRoom.waitForFunction(() => window.__shown.some((t) => t.includes('Couldn’t play this track — YouTube error 100 (video removed or private). Skip it to continue.')));
    await bobMusic.waitForFunction((c) => document.getElementById(`rfm-panel-sharer-${c}`).textContent === 'shared by NTT Bot', code);
    assert.equal(await bobRoom.textContent(`#room-float-music-label-${code}`), '');
    assert.equal(await bobRoom.textContent(`#room-float-music-upnext-${code}`), '');
    assert.equal(await bobRoom.isDisabled(`#room-float-tb-ytmusic-${code}`), true);
    for (const song of SONGS) {
      for (const page of bobPages()) assert.deepEqual(await placesShowing(page, song.title), [], `${song.title} in ${page.url()}`);
    }

    // Dave opens the room mid-game: his window heard no "ntt-active", and names no song either.
    ensureUser(server, 'dave', 83, 30);
    room.members.push(83);
    const daveRoom = await enterRoom(FakeShell, media, server, shells, 'dave', code);
    daveRoom.shell.context.setDefaultTimeout(90_000);
    await recordShown(daveRoom);
    await daveRoom.waitForFunction((c) => document.getElementById(`room-float-music-bar-${c}`).style.display !== 'none', code);
    assert.equal(await daveRoom.textContent(`#room-float-music-label-${code}`), '');
    for (const song of SONGS) assert.deepEqual(await placesShowing(daveRoom, song.title), [], `${song.title} for a player who came mid-game`);

    // Carol names it: the answer is out, and the next round's song is the secret now.
    await say(carolRoom, code, 'moonlight ferry');
    await bobRoom.waitForFunction((c) => document.getElementById(`room-float-messages-${c}`).textContent.includes('The song was Moonlight Ferry'), code);
    await bobRoom.shell.waitFor('the second song playing for Bob', async () => (await playingVideo(bobRoom)) === SONGS[1].videoId, slow);
    for (const page of bobPages()) assert.deepEqual(await placesShowing(page, SONGS[1].title), [], `${SONGS[1].title} in ${page.url()}`);
    assert.equal(await bobRoom.textContent(`#room-float-music-label-${code}`), '');
    await game.waitForFunction((c) => document.querySelector(`#room-ntt-scoreboard-${c} .ntt-score-row`)?.textContent === '🥇carol1 pt', code);
    assert.equal(await game.$eval(`#room-ntt-scoreboard-${code} .ntt-score-name`, (el) => el.style.color), 'rgb(18, 171, 52)');

    // Carol names the last one: with nothing queued it plays on, named, in the bar and the music window.
    await say(carolRoom, code, 'Paper Lanterns');
    await bobRoom.waitForFunction((c) => document.getElementById(`room-float-music-label-${c}`).textContent === 'Paper Lanterns', code);
    await bobMusic.waitForFunction((c) => document.getElementById(`rfm-panel-title-${c}`).textContent === 'Paper Lanterns', code);
    assert.equal(await bobRoom.textContent(`#room-float-music-upnext-${code}`), '', 'songs to come stay hidden while the game runs');

    // Outside continuous mode the panel went back to the search: the host picks a song, then ends
    // the game, and its music stops and the Music button is back.
    await game.waitForSelector(`#room-ntt-search-panel-${code}:visible`);
    await press(game, `#room-ntt-search-results-${code} .room-karaoke-item:nth-child(1) .ntt-select-btn`);
    await game.waitForSelector(`#room-ntt-start-btn-${code}:visible`);
    await press(game, `#room-ntt-start-btn-${code}`);
    await game.waitForSelector(`#room-ntt-end-btn-${code}:visible`);
    await press(game, `#room-ntt-end-btn-${code}`);
    await game.waitForSelector('#native-dialog-ok:visible');
    await press(game, '#native-dialog-ok');
    await bobRoom.waitForSelector(`#room-float-tb-ytmusic-${code}:not([disabled])`);
    await bobRoom.waitForFunction((c) => document.getElementById(`room-float-music-bar-${c}`).style.display === 'none', code);
    for (const page of [...bobPages(), hostRoom, carolRoom, game]) assert.deepEqual(page.pwned ?? [], []);
  } finally {
    bobUser.permissions = [];
    delete carolUser.subColor;
    server.state.musicPlayer.errors = {};
    for (const shell of shells.splice(0)) await shell.close();
    await media.close();
  }
});
