// A room's tool windows in the real shell, each opened as a user opens it (the room's toolbar and
// menu bar, the camera's own window) and used by its main control with trusted presses at their
// visible centre. One app, signed in as the administrator (who may use every tool) and in the
// lobby, serves the file; a fake camera lets it share one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fillInApp, openRoomFromDirectory, pressInApp, scrollBarBrightness, shownWithSize, useSignedInApp, waitFor, watchInApp } from './harness.mjs';
import { waitInVoice } from './room-voice.mjs';

let server;
let app;
let main;
let room;

useSignedInApp({
  account: { username: 'admin', password: 'admin1234' },
  appOptions: { env: { QTWEBENGINE_CHROMIUM_FLAGS: ['--disable-gpu', '--proxy-server=http://127.0.0.1:9', '--use-fake-device-for-media-stream'].join(' ') } },
  async ready(_server, app, main) {
    room = await openRoomFromDirectory(app, main, 'lobby');
    // Once the room has its members it is wired.
    await room.waitFor('the member list', () => room.evaluate(`!!document.querySelector('#room-float-sidebar-users-lobby .user-item-name')`), { timeout: 30_000 });
  },
}, (s, a, m) => { server = s; app = a; main = m; });

/** Presses a control of the room window and answers the tool window it opens, once `ready` shows there. */
async function openFromRoom(control, query, ready) {
  await room.waitFor(`${control} usable`, () => room.evaluate(`${shownWithSize(control)} && !document.querySelector(${JSON.stringify(control)}).disabled`), { timeout: 20_000 });
  // A room just entered can show a control a moment before its script listens on a starved machine:
  // with no window after a while, press again, as a user does.
  let page;
  for (let attempt = 1; !page; attempt++) {
    await pressInApp(room, control);
    try {
      page = await app.page((url) => url.includes(query), { timeout: attempt < 3 ? 8_000 : 30_000 });
    } catch (err) {
      if (attempt >= 3) throw err;
    }
  }
  await page.waitFor(`${ready} shown`, () => page.evaluate(shownWithSize(ready)), { timeout: 20_000 });
  return page;
}

test('music: the toolbar opens its window; a tab takes a press', async () => {
  const music = await openFromRoom('#room-float-tb-ytmusic-lobby', 'popout=music&code=lobby', '#rfm-tab-room-lobby');
  const other = await music.evaluate(`document.getElementById('rfm-tab-room-lobby').getAttribute('aria-selected') === 'true' ? 'dj' : 'room'`);
  const tab = `#rfm-tab-${other}-lobby`;
  await pressInApp(music, tab);
  await music.waitFor('the tab chosen', () => music.evaluate(`document.querySelector(${JSON.stringify(tab)}).getAttribute('aria-selected') === 'true'`));
  await waitFor('the music window', () => app.xWindow('Music — Lobby')?.state === 'IsViewable');

  // The window is dark in every theme (this profile's is the light one): a search long enough to
  // scroll shows its scroll bar dark too.
  assert.equal(await main.evaluate(`document.documentElement.dataset.theme`), 'daylight');
  server.state.musicSearch = (query, offset) => Array.from({ length: 8 }, (_, i) => ({
    videoId: `vid${String(offset + i).padStart(8, '0')}`, title: `${query} ${offset + i + 1}`, channel: 'Channel', thumbnail: '',
  }));
  await fillInApp(music, '#rfm-panel-search-input-lobby', 'deep house');
  await pressInApp(music, '#rfm-panel-search-btn-lobby');
  await music.waitFor('the results to scroll', () => music.evaluate(`(() => {
    const view = document.getElementById('music-popout-view');
    return document.querySelectorAll('#rfm-panel-queue-lobby .rfm-result-title').length === 8
      && view.scrollHeight > view.clientHeight && view.offsetWidth > view.clientWidth;
  })()`));
  const bar = await scrollBarBrightness(music, '#music-popout-view');
  assert.ok(bar < 110, `the music window's scroll bar is dark (${bar})`);
});

test('karaoke: the toolbar opens its window; the queue tab takes a press', async () => {
  const karaoke = await openFromRoom('#room-float-tb-karaoke-lobby', 'popout=karaoke&code=lobby', '#room-karaoke-tab-queue-lobby');
  await pressInApp(karaoke, '#room-karaoke-tab-queue-lobby');
  await karaoke.waitFor('the queue shown', () => karaoke.evaluate(`document.getElementById('room-karaoke-tab-queue-lobby').classList.contains('active')
    && !document.getElementById('room-karaoke-tab-search-lobby').classList.contains('active')`));
});

test('Name That Tune: the toolbar opens its window; a genre takes a press', async () => {
  const ntt = await openFromRoom('#room-float-tb-ntt-lobby', 'popout=ntt&code=lobby', '.ntt-genre-chip');
  await pressInApp(ntt, '.ntt-genre-chip');
  await ntt.waitFor('the genre chosen', () => ntt.evaluate(`document.querySelector('.ntt-genre-chip').getAttribute('aria-pressed') === 'true'`));
});

test('Trivia: the toolbar opens its window; Start starts a game whose question shows', async () => {
  const trivia = await openFromRoom('#room-float-tb-trivia-lobby', 'popout=trivia&code=lobby', '#room-trivia-start-btn-lobby');
  await pressInApp(trivia, '#room-trivia-start-btn-lobby');
  await trivia.waitFor('the first question', () => trivia.evaluate(`${shownWithSize('#room-trivia-qtext-lobby')} && document.getElementById('room-trivia-qtext-lobby').textContent.trim() !== ''`), { timeout: 20_000 });
});

test('Trivia: Manage, then Download template, stores the template in the Downloads folder, a second press stores it beside the first, and a download that fails leaves no file', async () => {
  const trivia = await openFromRoom('#room-float-tb-trivia-lobby', 'popout=trivia&code=lobby', '#room-trivia-manage-btn-lobby');
  await pressInApp(trivia, '#room-trivia-manage-btn-lobby');
  const downloads = path.join(app.home, 'Downloads');
  const stored = (name) => {
    try {
      return readFileSync(path.join(downloads, name), 'utf8');
    } catch {
      return null;
    }
  };
  for (const name of ['trivia-template.csv', 'trivia-template (1).csv']) {
    await pressInApp(trivia, '#room-trivia-template-lobby');
    await waitFor(`${name} in Downloads`, () => stored(name)?.startsWith('question,answers,hint,category\n'), { timeout: 20_000 });
  }
  assert.deepEqual(readdirSync(downloads).sort(), ['trivia-template (1).csv', 'trivia-template.csv']);

  // A download that fails leaves nothing under the name it was given. No control of the app
  // starts one, so the test shows a link of its own above the window and presses it.
  await trivia.evaluate(`(() => {
    const link = Object.assign(document.createElement('a'), { id: 'test-broken-download', href: '/missing.csv', download: 'broken.csv', textContent: 'broken.csv' });
    link.style.cssText = 'position:fixed;left:40%;top:40%;z-index:2147483647;padding:12px;background:#fff;color:#000';
    document.body.append(link);
  })()`);
  await pressInApp(trivia, '#test-broken-download');
  await waitFor('the download to fail', () => app.stderr.includes('download failed'), { timeout: 20_000 });
  await trivia.evaluate(`document.getElementById('test-broken-download').remove()`);
  assert.deepEqual(readdirSync(downloads).sort(), ['trivia-template (1).csv', 'trivia-template.csv']);
});

test('viewers: the own camera\'s window opens the viewers window, which says who watches and closes with its button', async () => {
  // A camera is shared once the room's voice is up.
  await waitInVoice(room, 'lobby');
  await pressInApp(room, '#room-float-tb-cam-lobby');
  const cam = await app.page((url) => url.includes('popout=cam&code=lobby'));
  await cam.waitFor('the own picture', () => cam.evaluate(`(() => {
    const video = document.getElementById('stream-popout-video');
    return !!video && video.videoWidth > 0 && ${shownWithSize('.stream-popout-viewers')};
  })()`), { timeout: 30_000 });
  await pressInApp(cam, '.stream-popout-viewers');
  const viewers = await app.page((url) => url.includes('popout=viewers&code=lobby'));
  await viewers.waitFor('nobody watching', () => viewers.evaluate(`document.querySelector('.svm-body')?.textContent === 'No viewers'`), { timeout: 20_000 });
  // The window is named for its room, as the taskbar shows it.
  assert.equal(await viewers.evaluate('document.title'), 'Lobby');
  await pressInApp(viewers, '.svm-close');
  await waitFor('the viewers window closed', async () => {
    const targets = await fetch(`http://127.0.0.1:${app.port}/json/list`).then((r) => r.json());
    return !targets.some((t) => t.type === 'page' && t.url.includes('popout=viewers'));
  });
});

test('Services: the room\'s menu bar opens the shop; a plan is bought with its pay button and the confirmation', async () => {
  const shop = await openFromRoom('#room-float-menubar-lobby [data-action="open-services"]', 'popout=services&code=self&room=lobby', '.svc-tier-card[data-tier="bronze"] .svc-tier-btn-pay');
  await pressInApp(shop, '.svc-tier-card[data-tier="bronze"] .svc-tier-btn-pay');
  await shop.waitFor('the confirmation', () => shop.evaluate(shownWithSize('#svc-confirm-modal .svc-confirm-yes')));
  // The shop closes itself soon after its receipt. (Last here: the user's other windows show the
  // receipt too, over the room's controls.)
  const receipt = watchInApp(shop, 'the receipt', `!!document.querySelector('#wallet-receipt-modal') && document.querySelector('#wallet-receipt-modal').getBoundingClientRect().height > 0`);
  await pressInApp(shop, '#svc-confirm-modal .svc-confirm-yes');
  assert.equal(await receipt, true);
});
