// A subscriber whose tier includes YouTube music opens the music window from the room toolbar, as
// staff do; one whose subscription ended cannot.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { press } from '../support/press.mjs';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { sessionFor } from './signed-in.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => {
  server = s;
  browser = b;
  server.state.users.push({ id: SUBSCRIBER, username: 'subber', displayName: 'Subber', password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [] });
  server.state.rooms.push(room);
  server.state.services.user.push({ id: 'tuneful', name: 'Tuneful', color: '#22c55e', cost_qn: 10, featureYtmusic: true, active: true });
});

const SUBSCRIBER = 70;
const room = { id: 700, code: 'tiers700', name: 'Tier Room', topic: '', is_dm: false, is_private: false, created_by: 2 };
const DAY_MS = 24 * 60 * 60 * 1000;

const shells = [];
afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

async function roomWindow() {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const page = await shell.open('main', '/index.html', { session: sessionFor(server, 'subber') });
  await page.waitForSelector('#home-screen', { state: 'visible' });
  const roomPage = await shell.open(`room-${room.code}`, `/index.html?popout=room&code=${room.code}`, { session: sessionFor(server, 'subber') });
  await roomPage.waitForSelector(`#room-float-modal-${room.code}`, { state: 'visible' });
  return { shell, roomPage };
}

test('a subscriber\'s press on the music button opens the music window', async () => {
  server.state.subscriptions.set(SUBSCRIBER, { 'my-subscription': { tier: 'tuneful', expires_at: new Date(Date.now() + 30 * DAY_MS).toISOString(), color: '#22c55e' } });
  const { shell, roomPage } = await roomWindow();
  const button = `#room-float-tb-ytmusic-${room.code}`;
  await roomPage.waitForSelector(button, { state: 'visible' });
  await press(roomPage, button);
  const music = await shell.waitFor('the music window', () => shell.page(`music-${room.code}`), { timeout: 30_000 });
  await music.waitForSelector(`#rfm-panel-title-${room.code}`);
});

test('a subscription that has ended leaves the music button off', async () => {
  server.state.subscriptions.set(SUBSCRIBER, { 'my-subscription': { tier: 'tuneful', expires_at: new Date(Date.now() - DAY_MS).toISOString(), color: '#22c55e' } });
  const { shell, roomPage } = await roomWindow();
  // The composer and the toolbar are drawn from one control state, once the room's settings are in.
  await roomPage.waitForFunction((code) => document.getElementById(`room-float-input-${code}`)?.getAttribute('contenteditable') === 'true', room.code);
  const button = `#room-float-tb-ytmusic-${room.code}`;
  await assert.rejects(press(roomPage, button), /it is disabled/);
  assert.equal(shell.page(`music-${room.code}`), null);
});
