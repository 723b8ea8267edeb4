// The bell's notification centre in headless Chromium against the test server: the server's
// notifications and the page's own notices in one list, a click that opens the room it names, two
// windows of one user that keep in step with the server without a request loop, a panel that
// follows the window's size, and one tone per notification however many windows are open.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { press } from '../support/press.mjs';
import { withFakeShell } from './fake-shell.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

beforeEach(() => {
  server.state.rooms = [
    { id: 1, code: 'lobby', name: 'Lobby', topic: '', is_dm: false, is_private: false },
    { id: 2, code: 'music', name: 'Music', topic: '', is_dm: false, is_private: false },
  ];
  server.state.notifications.clear();
});

const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);
const socketsOfDemo = () => [...server.io.sockets.sockets.values()].filter((s) => s.data.user?.id === 1);
const entries = (page) => page.$$eval('#notification-list .nc-item:not([hidden])', (items) => items.map((item) => ({
  title: item.querySelector('.nc-item-title').textContent,
  message: item.querySelector('.nc-item-msg').textContent,
  unread: item.classList.contains('unread'),
})));

async function signedInMain(shell, label = 'main') {
  const main = await shell.open(label, '/index.html', { session: { token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) } });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  return main;
}

test('the server\'s notifications and the page\'s notices share the list; a click opens the room it names in the main window', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await signedInMain(shell);
    await shell.waitFor('the main socket', () => socketsOfDemo().length === 1);
    const mention = server.notify(1, { type: 'mention', title: 'Mentioned in Music', message: '<b>@demo</b> hi', data: { channelId: 2 } });
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '1');

    // A notice of the server's own becomes a local entry: counted, titled by its kind.
    socketsOfDemo()[0].emit('error-msg', 'That did not work');
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '2');
    const asked = sent('get-notifications').length;
    await press(main, '#home-notif-btn');
    await main.waitForSelector('#notification-center-modal.is-open');
    // Opening the panel loads the server's list again; the page's notice stays where it was.
    await shell.waitFor('the list asked for', () => sent('get-notifications').length > asked);
    // Sent after the answer on the same connection: once it shows, the answer was applied.
    server.notify(1, { type: 'system', title: 'Later', message: '' });
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '3');
    assert.deepEqual(await entries(main), [
      { title: 'Later', message: '', unread: true },
      { title: 'Error', message: 'That did not work', unread: true },
      { title: 'Mentioned in Music', message: '<b>@demo</b> hi', unread: true },
    ]);

    await press(main, '#notification-list .nc-item[data-id="' + mention.id + '"]');
    // The main window shows the room itself, floating over the home screen.
    await main.waitForSelector('#room-float-modal-music', { state: 'visible' });
    assert.deepEqual([...shell.windows.keys()], ['main']);
    assert.equal(await main.isVisible('#notification-center-modal.is-open'), false);
    assert.deepEqual(sent('mark-notification-read').map((e) => e.args[0]), [{ id: mention.id }]);
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '2');
  });
});

test('the bell counts what the panel lists: notices with no server notification are listed, not "No notifications yet"', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await signedInMain(shell);
    await shell.waitFor('the main socket', () => socketsOfDemo().length === 1);
    for (const text of ['First refusal', 'Second refusal']) socketsOfDemo()[0].emit('error-msg', text);
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '2');
    // The connect's list answer may come after them: it keeps them too.
    server.dropSockets({ mode: 'transport' });
    await shell.waitFor('the reconnect', () => socketsOfDemo().length === 1 && sent('get-notifications').length >= 2);
    const asked = sent('get-notifications').length;
    await press(main, '#home-notif-btn');
    await shell.waitFor('the panel\'s list asked for', () => sent('get-notifications').length > asked);
    server.notify(1, { type: 'system', title: 'Later', message: '' });
    await main.waitForFunction(() => [...document.querySelectorAll('#notification-list .nc-item-title')].some((t) => t.textContent === 'Later'));
    const shown = await entries(main);
    assert.deepEqual(shown.filter((e) => e.title === 'Error').map((e) => e.message), ['Second refusal', 'First refusal']);
    assert.equal(await main.$('#notification-list .nc-empty'), null);
    assert.equal(await main.textContent('#home-notif-badge'), String(shown.filter((e) => e.unread).length));
  });
});

test('"Mark all read" in one window reaches the other through the server, and neither asks again', async () => {
  await withFakeShell(browser, server, {}, async (first) => {
    await withFakeShell(browser, server, {}, async (second) => {
      const a = await signedInMain(first);
      const b = await signedInMain(second);
      await first.waitFor('both sockets', () => socketsOfDemo().length === 2);
      for (const title of ['one', 'two']) server.notify(1, { type: 'system', title, message: '' });
      for (const page of [a, b]) await page.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '2');

      await a.click('#home-notif-btn');
      await a.click('#mark-all-read-btn');
      await b.waitForFunction(() => document.getElementById('home-notif-badge')?.style.display === 'none');
      // One more round trip from each window: any request the server's "clear" set off is in by now.
      for (const page of [a, b]) await page.click('#home-notif-btn');
      await first.waitFor('both lists asked for', () => sent('get-notifications').length >= 4);
      assert.equal(sent('mark-all-notifications-read').length, 1);
      assert.ok(server.state.notifications.get(1).every((n) => n.readAt));
    });
  });
});

/** Whether the open panel sits under the bell, 10 px below it and 8 px inside the window's edges and bottom. */
const panelUnderBell = (page) => page.evaluate(() => {
  const bell = document.getElementById('home-notif-btn').getBoundingClientRect();
  const panel = document.getElementById('notification-center-modal').getBoundingClientRect();
  const left = Math.max(8, Math.min(bell.left, innerWidth - panel.width - 8));
  const caret = parseFloat(document.getElementById('notification-center-modal').style.getPropertyValue('--notif-caret-x'));
  const fits = panel.left >= 8 && panel.right <= innerWidth - 8 && panel.bottom <= innerHeight - 8;
  const under = Math.abs(panel.left - left) < 1 && Math.abs(panel.top - (bell.bottom + 10)) < 1 && Math.abs(panel.left + caret - (bell.left + bell.width / 2)) < 1;
  return { fits, under, size: [innerWidth, innerHeight] };
});

test('the open panel follows a resize of the window: under the bell and inside the window at every width', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await signedInMain(shell);
    await main.setViewportSize({ width: 1280, height: 720 });
    await shell.waitFor('the main socket', () => socketsOfDemo().length === 1);
    // Enough entries to make the panel taller than a short window.
    for (let i = 1; i <= 12; i++) server.notify(1, { type: 'system', title: `Entry ${i}`, message: 'A line of text' });
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '12');
    await press(main, '#home-notif-btn');
    await main.waitForSelector('#notification-center-modal.is-open');
    await main.waitForFunction(() => document.querySelectorAll('#notification-list .nc-item').length === 12);
    assert.deepEqual(await panelUnderBell(main), { fits: true, under: true, size: [1280, 720] });
    for (const [width, height] of [[380, 720], [900, 200], [1280, 720]]) {
      await main.setViewportSize({ width, height });
      await main.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      // The resize event is handled before the next frame.
      await main.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.deepEqual(await panelUnderBell(main), { fits: true, under: true, size: [width, height] });
    }
  });
});

/** Counts the tones a page starts: what the user would hear, with no audio device here. */
function countTones() {
  window.__tones = 0;
  const start = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function (...args) {
    window.__tones += 1;
    return start.apply(this, args);
  };
}

test('one notification sounds once with two windows open, and again once after the window that sounded closes', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const session = { token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) };
    const main = await shell.open('main', '/index.html', { session, init: { fn: countTones } });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    const room = await shell.open('room-lobby', '/index.html?popout=room&code=lobby', { session, init: { fn: countTones } });
    await shell.waitFor('both sockets', () => socketsOfDemo().length === 2);
    const tones = () => Promise.all([main, room].filter((p) => !p.isClosed()).map((p) => p.evaluate(() => window.__tones)));
    /** Sends a notification ("ping", one tone) and waits until every open window has taken it (the main window's badge then reads `badge`). */
    const notifyAndSettle = async (title, badge) => {
      server.notify(1, { type: 'system', title, message: '' });
      // Sent after it on each connection: once every window shows this, each has the notification.
      for (const socket of socketsOfDemo()) socket.emit('error-msg', `after ${title}`);
      if (!main.isClosed()) await main.waitForFunction((n) => document.getElementById('home-notif-badge')?.textContent === n, String(badge));
      await room.waitForFunction((t) => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === t), `after ${title}`);
      // A tone starts in the same task as the notification's handling.
      return tones();
    };
    const first = await notifyAndSettle('one', 2);
    assert.equal(first.reduce((a, b) => a + b, 0), 1, `tones per window: ${first}`);
    // The main window, hidden or not, owns the sound while it runs.
    assert.deepEqual(first, [1, 0]);

    await shell.closeWindow('main', shell.windows.get('main'));
    await shell.waitFor('one socket', () => socketsOfDemo().length === 1);
    assert.deepEqual(await notifyAndSettle('two', 0), [1]);
  });
});

test('a notice goes into the bell\'s list where the bell is on screen, with no pop-up; a window without a bell shows it briefly', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const session = { token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) };
    const main = await signedInMain(shell);
    const room = await shell.open('room-lobby', '/index.html?popout=room&code=lobby', { session });
    await shell.waitFor('both sockets', () => socketsOfDemo().length === 2);
    // Every notice a pop-up shows in either window, as it comes.
    const popUps = (page) => page.evaluate(() => {
      window.__popUps = [];
      new MutationObserver(() => {
        for (const n of document.querySelectorAll('#notice-stack .notice')) if (!window.__popUps.includes(n.textContent)) window.__popUps.push(n.textContent);
      }).observe(document.getElementById('notice-stack'), { childList: true, subtree: true });
    });
    await popUps(main);
    await popUps(room);
    for (const socket of socketsOfDemo()) socket.emit('error-msg', 'That did not work');
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '1');
    await room.waitForFunction(() => window.__popUps.includes('That did not work'));
    // Sent after it on the main window's connection: once this is listed, the first had its chance to pop up.
    for (const socket of socketsOfDemo()) socket.emit('toast', { message: 'Later', type: 'info' });
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '2');
    assert.deepEqual(await main.evaluate(() => window.__popUps), []);
    await press(main, '#home-notif-btn');
    await main.waitForSelector('#notification-center-modal.is-open');
    assert.deepEqual((await entries(main)).map((e) => [e.title, e.message]), [['Notice', 'Later'], ['Error', 'That did not work']]);
  });
});

/** This machine's clock set two days ahead, for the page's own reading of it. */
function clockTwoDaysAhead() {
  const real = Date.now.bind(Date);
  Date.now = () => real() + 2 * 24 * 3_600_000;
}

test('with the machine\'s clock two days ahead, a notification the server just sent reads "Just now"', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const session = { token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) };
    const main = await shell.open('main', '/index.html', { session, init: { fn: clockTwoDaysAhead } });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await shell.waitFor('the main socket', () => socketsOfDemo().length === 1);
    server.notify(1, { type: 'system', title: 'Fresh', message: '' });
    await main.waitForFunction(() => document.getElementById('home-notif-badge')?.textContent === '1');
    await press(main, '#home-notif-btn');
    await main.waitForSelector('#notification-list .nc-item');
    assert.deepEqual(await main.$$eval('#notification-list .nc-item', (items) => items.map((i) => [i.querySelector('.nc-item-title').textContent, i.querySelector('.nc-item-time').textContent])),
      [['Fresh', 'Just now']]);
  });
});
