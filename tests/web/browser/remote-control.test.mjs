// Remote control between two members of a room in headless Chromium with a fake screen: the
// request and its card, consent, the picture reaching the controller's window over the direct
// connection, the controller's mouse and keys reaching the controlled side's shell as
// inject_input_event calls, Stop; a request left unanswered, a decline, a refused picker, a refused
// request, and one prompt when the controlled user has two windows open.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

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

const ids = { alice: 80, bob: 81 };
let shells = [];

beforeEach(() => {
  server.log.length = 0;
  server.state.settings.remote_control_enabled = 'true';
  server.state.remoteControl.ttlMs = 30_000;
  server.state.remoteControl.requestAnswer = null;
  seedUsers(server, Object.entries(ids));
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 700, (id) => ({ code: `remote${id}`, name: `Remote ${id}`, created_by: 2 }));

/**
 * A shell for one user whose inject_input_event calls are kept in `shell.injected`, and its
 * set_remote_control_active calls in `shell.sessions`.
 */
async function shellOf(name, { trusted = true } = {}) {
  const injected = [];
  const sessions = [];
  const shell = await new FakeShell(browser, {
    baseUrl: server.url,
    commands: {
      accessibility_trusted: () => trusted,
      open_accessibility_settings: null,
      inject_input_event: ({ args }) => {
        injected.push(args.event);
        return null;
      },
      set_remote_control_active: ({ args }) => {
        sessions.push(args.active);
        return true;
      },
    },
  }).start();
  shell.injected = injected;
  shell.sessions = sessions;
  shells.push(shell);
  const who = server.state.users.find((u) => u.id === ids[name]);
  shell.session = { token: server.issueToken(who.id), user: server.publicUser(who) };
  return shell;
}

/** The user's room window, once the server counts them in the room. */
async function openRoom(shell, name, code, init) {
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session: shell.session, init });
  await page.waitForSelector(`#room-float-messages-${code}`);
  await shell.waitFor(`${name} in ${code}`, async () => server.state.roomPresence.get(code)?.includes(ids[name]));
  await page.waitForFunction(() => window.__velmorinRemote !== undefined);
  return page;
}

async function twoInRoom({ bobInit } = {}) {
  const room = addRoom();
  const aliceShell = await shellOf('alice');
  const bobShell = await shellOf('bob');
  const alice = await openRoom(aliceShell, 'alice', room.code);
  const bob = await openRoom(bobShell, 'bob', room.code, bobInit);
  return { code: room.code, alice, bob, bobShell };
}

const ask = (page, code, target = 'bob') => page.evaluate(([c, id, name]) => window.__velmorinRemote.requestRemoteControl({ userId: id, username: name, code: c }), [code, ids[target], target[0].toUpperCase() + target.slice(1)]);

const noticeShown = (page, text) => page.waitForFunction((t) => [...document.querySelectorAll('#notice-stack *')].some((n) => n.textContent.includes(t)), text, { polling: 100 });
const noticesOf = (page) => page.evaluate(() => [...document.querySelectorAll('#notice-stack *')].map((n) => n.textContent).join('\n'));

/** The newest card's title: a finished card stays a few seconds after the next one comes. */
const cardTitle = (page) => page.evaluate(() => [...document.querySelectorAll('.remote-control-inline-title')].at(-1)?.textContent ?? null);

test('a member asks, the other accepts: the picture reaches the controller, a click and typed keys reach the shell, and Stop ends it', async () => {
  const { code, alice, bob, bobShell } = await twoInRoom();
  await ask(alice, code);
  await bob.waitForSelector('.remote-control-inline-card .remote-control-accept-btn');
  assert.equal(await cardTitle(bob), 'Alice wants to control your screen');
  assert.match(await bob.textContent('.remote-control-inline-countdown'), /^Auto-declining in (30|29)s$/);
  assert.equal(await cardTitle(alice), 'Requesting remote control from Bob…');

  await bob.click('.remote-control-accept-btn');
  await alice.waitForSelector('.remote-control-inline-title:text-is("Bob accepted — connecting…")');
  await bob.waitForSelector('.remote-control-banner');
  assert.equal(await bob.textContent('.remote-control-banner-text'), 'Being controlled by Alice');
  assert.equal(await bob.$('.remote-control-banner-grant'), null);
  // The shell holds the stop keys from the banner on.
  await bobShell.waitFor('the shell told of the session', async () => bobShell.sessions.length === 1);
  assert.deepEqual(bobShell.sessions, [true]);
  await alice.waitForFunction(() => {
    const video = document.querySelector('.remote-control-video');
    return video && video.videoWidth > 0 && !video.paused;
  }, null, { timeout: 60_000, polling: 100 });
  assert.equal(await alice.textContent('.remote-control-modal-title'), 'Controlling Bob’s screen');
  assert.equal(await alice.$eval('.remote-control-status', (el) => el.style.display), 'none');

  // The channel opens once the connection does; then a click in the picture's middle and two keys.
  const box = await alice.locator('.remote-control-video').boundingBox();
  await bobShell.waitFor('the input channel', async () => {
    await alice.mouse.move(box.x + box.width / 2 + 1, box.y + box.height / 2);
    return bobShell.injected.some((e) => e.kind === 'move');
  });
  await alice.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await alice.mouse.down();
  await alice.mouse.up();
  await alice.keyboard.type('hi');
  await bobShell.waitFor('the keys', async () => bobShell.injected.filter((e) => e.kind === 'keyup').length === 2);
  const screen = await bob.evaluate(() => ({ width: screen.width, height: screen.height }));
  const presses = bobShell.injected.filter((e) => e.kind !== 'move');
  assert.deepEqual(presses.map(({ kind, button, key }) => [kind, button ?? key]), [['down', 'left'], ['up', 'left'], ['keydown', 'h'], ['keyup', 'h'], ['keydown', 'i'], ['keyup', 'i']]);
  // The picture's middle is the screen's middle, give or take a pixel of the page's rounding.
  for (const { x, y } of presses.slice(0, 2)) {
    assert.ok(Math.abs(x - screen.width / 2) <= 2 && Math.abs(y - screen.height / 2) <= 2, `${x},${y} on ${screen.width}x${screen.height}`);
  }

  await bob.click('.remote-control-banner-stop');
  await noticeShown(alice, 'Bob ended the remote control session');
  await alice.waitForSelector('.remote-control-modal', { state: 'detached' });
  assert.equal(await bob.$('.remote-control-banner'), null);
  assert.deepEqual(server.remoteSessions(), []);
  // ... and is told of its end, to release what the input holds and give the keys back.
  await bobShell.waitFor('the shell told of the end', async () => bobShell.sessions.length === 2);
  assert.deepEqual(bobShell.sessions, [true, false]);
  const count = bobShell.injected.length;
  await alice.mouse.move(box.x + 10, box.y + 10);
  await alice.keyboard.type('x');
  await bob.waitForTimeout(300);
  assert.equal(bobShell.injected.length, count, 'nothing reaches the shell after Stop');
});

test('a request left unanswered: the server times it out, the target\'s countdown declines, and that late answer is ignored', async () => {
  server.state.remoteControl.ttlMs = 1_500;
  const { code, alice, bob, bobShell } = await twoInRoom();
  await ask(alice, code);
  await bob.waitForSelector('.remote-control-inline-card');
  assert.equal(await bob.textContent('.remote-control-inline-countdown'), 'Auto-declining in 2s');
  await noticeShown(alice, 'Bob did not respond');
  assert.equal(await cardTitle(alice), 'Bob did not respond');
  await bob.waitForSelector('.remote-control-inline-card', { state: 'detached' });
  // Bob's countdown answered after the server gave up: that answer goes nowhere.
  const responses = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'remote-control-response');
  await bobShell.waitFor('the late answer', async () => responses().length === 1);
  assert.deepEqual(responses().map((e) => e.args[0].accepted), [false]);
  assert.equal((await noticesOf(alice)).includes('declined'), false);
  // Asked again, Bob declines.
  server.state.remoteControl.ttlMs = 30_000;
  await ask(alice, code);
  await bob.click('.remote-control-decline-btn');
  await noticeShown(alice, 'Bob declined the remote control request');
  assert.equal(await cardTitle(alice), 'Bob declined');
});

test('refusing the screen picker after accepting ends the controller\'s session too', async () => {
  const refuse = { fn: () => { navigator.mediaDevices.getDisplayMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError')); }, arg: null };
  const { code, alice, bob } = await twoInRoom({ bobInit: refuse });
  await ask(alice, code);
  await bob.click('.remote-control-accept-btn');
  await noticeShown(bob, 'Screen capture was not granted — remote control canceled');
  await noticeShown(alice, 'Bob ended the remote control session');
  await alice.waitForSelector('.remote-control-modal', { state: 'detached' });
  assert.equal(await bob.$('.remote-control-banner'), null);
  assert.deepEqual(server.remoteSessions(), []);
});

test('a refused request shows the server\'s reason; a second request while one is pending is refused locally', async () => {
  const { code, alice } = await twoInRoom();
  server.state.settings.remote_control_enabled = 'false';
  await ask(alice, code);
  await noticeShown(alice, 'Remote control is disabled on this server');
  assert.equal(await cardTitle(alice), null);
  server.state.settings.remote_control_enabled = 'true';
  server.state.remoteControl.requestAnswer = 'silent';
  await ask(alice, code);
  await ask(alice, code);
  await noticeShown(alice, 'A remote control request is already pending');
});

test('with two windows open, the controlled user gets one prompt: the room\'s card, and the modal elsewhere goes', async () => {
  const { code, alice, bob, bobShell } = await twoInRoom();
  const other = addRoom();
  const countModals = { fn: () => {
    window.__remoteModals = 0;
    new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) if (node.classList?.contains('remote-control-request-modal')) window.__remoteModals += 1;
    }).observe(document, { childList: true, subtree: true });
  }, arg: null };
  const second = await openRoom(bobShell, 'bob', other.code, countModals);
  await ask(alice, code);
  await bob.waitForSelector('.remote-control-inline-card');
  // The other window heard the request too and stood back for the card.
  await second.waitForFunction(() => window.__remoteModals > 0 && !document.querySelector('.remote-control-request-modal'), null, { polling: 100 });
  await bob.click('.remote-control-decline-btn');
  await noticeShown(alice, 'Bob declined the remote control request');
  assert.equal(await second.$('.remote-control-request-modal'), null);
  const answers = server.log.filter((e) => e.kind === 'socket-event' && e.event === 'remote-control-response');
  assert.equal(answers.length, 1);
});
