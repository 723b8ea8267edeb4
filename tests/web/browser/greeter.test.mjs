// The room greeter between users, against a test server that, like the chat server, answers a
// greeter save with nothing but the room's new greeter going out: a long greeter is warned about
// and saved; a slow, silent or missed update never reads as a failure and the edits stay; who may
// edit it; and a user who comes in again and again sees one greeter, as everyone else does.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { press } from '../support/press.mjs';
import { gapsBetween } from '../support/layout.mjs';
import { FakeShell } from './fake-shell.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const PEOPLE = [['greetowner', []], ['greetguest', []], ['greetkagawad', []], ['greetmaker', ['create_channel']]];
let shells = [];

beforeEach(() => {
  seedUsers(server, PEOPLE.map(([name, permissions], index) => [name, 80 + index, { permissions: [...permissions] }]));
  server.state.greeterUpdateDelayMs = 0;
  server.state.greeterUpdateSilent = false;
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);
const saves = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'update-channel-greeter-settings').map((e) => e.args[0]);

const addRoom = roomMaker(() => server, 700, (id) => ({ code: `greet${id}`, name: `Greet ${id}`, created_by: user('greetowner').id }));

/** One user's app with the room's window open, as the shell opens it. */
async function openRoom(name, code, shell = null) {
  const own = shell ?? await new FakeShell(browser, { baseUrl: server.url }).start();
  if (!shell) shells.push(own);
  const session = { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) };
  const page = await own.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, { session });
  await page.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  return { shell: own, page };
}

async function openGreeter(page, code) {
  await press(page, `#room-float-menubar-${code} .room-menu:nth-child(4) > .room-menu-label`);
  await press(page, `#room-float-menubar-${code} [data-action="open-greeter"]`);
  await page.waitForSelector('#greeter-modal .greeter-editor', { state: 'visible' });
}

async function typeGreeter(page, text) {
  await press(page, '#greeter-modal .greeter-editor');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.insertText(text);
}

const status = (page) => page.textContent('#greeter-modal .greeter-status');

test('a greeter over 500 characters is warned about and saved; the save is done when the room\'s greeter comes back, slow or not, and a second click sends nothing', async () => {
  const room = addRoom();
  const { page } = await openRoom('greetowner', room.code);
  await openGreeter(page, room.code);
  await press(page, '#greeter-modal .greeter-enabled');
  const [gap] = await gapsBetween(page, ['#greeter-modal .greeter-cancel', '#greeter-modal .greeter-save']);
  assert.ok(gap >= 4, `Cancel and Save ${gap} px apart`);
  const [attachGap] = await gapsBetween(page, ['#greeter-modal .greeter-attach', '#greeter-modal .greeter-image-hint']);
  assert.ok(attachGap >= 4, `Attach and its hint ${attachGap} px apart`);
  await typeGreeter(page, `Hi {{username}} ${'x'.repeat(590)}`);
  assert.equal(await page.textContent('#greeter-modal .greeter-counter'), '606/500');
  assert.match(await status(page), /606 characters long/);

  server.state.greeterUpdateDelayMs = 1500;
  await press(page, '#greeter-modal .greeter-save');
  assert.equal(await status(page), 'Saving…');
  assert.equal(await page.isDisabled('#greeter-modal .greeter-save'), true);
  await page.dispatchEvent('#greeter-modal .greeter-save', 'click');
  await page.waitForSelector('#greeter-modal', { state: 'detached', timeout: 8000 });
  assert.equal(saves().length, 1, 'sent once');
  assert.equal(saves()[0].greeter_config.segments.map((s) => s.text).join(''), `Hi {{username}} ${'x'.repeat(590)}`);
  assert.equal(room.greeter_enabled, true);
});

test('a save whose update a reconnect swallows says the result is not known yet and keeps the edits; saved again once connected', async () => {
  const room = addRoom();
  const { shell, page } = await openRoom('greetowner', room.code);
  await openGreeter(page, room.code);
  await typeGreeter(page, 'Welcome aboard');

  // The update goes out while the connection is down: the editor never hears it.
  const connects = () => server.log.filter((e) => e.kind === 'socket-connect' && e.userId === user('greetowner').id).length;
  const before = connects();
  server.state.greeterUpdateDelayMs = 300;
  await press(page, '#greeter-modal .greeter-save');
  server.dropSockets({ outageMs: 1500 });
  await page.waitForFunction(() => document.querySelector('#greeter-modal .greeter-status')?.textContent.includes('not confirmed'), null, { timeout: 15_000 });
  const shown = await status(page);
  assert.doesNotMatch(shown, /no (response|answer)|failed|not saved/i);
  assert.equal(await page.$eval('#greeter-modal .greeter-status', (el) => el.classList.contains('error')), true);
  assert.equal(await page.textContent('#greeter-modal .greeter-editor'), 'Welcome aboard', 'the edits stay');
  assert.equal(await page.isDisabled('#greeter-modal .greeter-save'), false);

  // Connected again, a second save goes through.
  server.state.greeterUpdateDelayMs = 0;
  await shell.waitFor('the reconnect', () => connects() > before);
  const sentBefore = saves().length;
  await press(page, '#greeter-modal .greeter-save');
  await page.waitForSelector('#greeter-modal', { state: 'detached', timeout: 12_000 });
  assert.equal(saves().length, sentBefore + 1);
  assert.equal(JSON.parse(room.greeter_config).segments[0].text, 'Welcome aboard');
});

test('the greeter is the admins\', the creator\'s and create_channel holders\': a Kagawad without it sees no entry and the server takes nothing from him', async () => {
  const room = addRoom({ seniorEnforcers: [user('greetkagawad').id] });
  const kagawad = await openRoom('greetkagawad', room.code);
  assert.equal(await kagawad.page.isVisible(`#room-float-menubar-${room.code} [data-action="open-greeter"]`), false);
  const entryShown = await kagawad.page.$eval(`#room-float-menubar-${room.code} [data-action="open-greeter"]`, (el) => el.style.display !== 'none');
  assert.equal(entryShown, false);

  const maker = await openRoom('greetmaker', room.code);
  await openGreeter(maker.page, room.code);
  await press(maker.page, '#greeter-modal .greeter-enabled');
  await typeGreeter(maker.page, 'From the maker');
  await press(maker.page, '#greeter-modal .greeter-save');
  await maker.page.waitForSelector('#greeter-modal', { state: 'detached' });
  assert.equal(JSON.parse(room.greeter_config).segments[0].text, 'From the maker');
});

test('a user who comes in three times sees one greeter, the newest, as does everyone else', async () => {
  const room = addRoom({ greeter_enabled: true, greeter_config: JSON.stringify({ segments: [{ text: 'Hello {{username}}' }], image_url: null }) });
  const owner = await openRoom('greetowner', room.code);
  const guestShell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(guestShell);
  const greeters = (page) => page.$$eval(`#room-float-messages-${room.code} .greeter-announcement .greeter-text`, (els) => els.map((el) => el.textContent));
  const greeterLines = () => (server.state.messages.get(room.code) ?? []).filter((m) => Array.isArray(m.greeter_segments) && m.content === 'Hello Greetguest').length;
  await owner.page.waitForSelector(`#room-float-messages-${room.code} .greeter-announcement`);
  for (let visit = 1; visit <= 3; visit++) {
    const { page } = await openRoom('greetguest', room.code, guestShell);
    await guestShell.waitFor(`greeter ${visit} posted`, () => greeterLines() === visit);
    await page.waitForFunction((code) => document.querySelectorAll(`#room-float-messages-${code} .greeter-announcement`).length > 0, room.code);
    // The history of the room holds every earlier greeting too: the list shows one.
    await page.waitForFunction((code) => !document.querySelector(`#room-float-messages-${code} .room-float-empty`), room.code);
    assert.deepEqual(await greeters(page), ['Hello Greetguest'], `visit ${visit}`);
    if (visit < 3) {
      await press(page, `#room-float-close-btn-${room.code}`);
      await guestShell.waitFor('the window to close', () => !guestShell.windows.has(`room-${room.code}`));
      await guestShell.waitFor('the leave', () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'leave-room-modal').length >= visit);
    }
  }
  await owner.page.waitForFunction((code) => document.querySelectorAll(`#room-float-messages-${code} .greeter-announcement`).length === 1, room.code);
  assert.deepEqual(await greeters(owner.page), ['Hello Greetguest']);
});
