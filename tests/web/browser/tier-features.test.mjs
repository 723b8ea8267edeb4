// A subscriber whose tier includes YouTube music opens the music window from the room toolbar, as
// staff do; one whose subscription ended cannot. The profile card shows a member's crown and
// leaderboard rank.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { press } from '../support/press.mjs';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { sessionFor, signedInMain } from './signed-in.mjs';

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

test('the profile card opened from a room shows the member\'s crown and leaderboard rank', async () => {
  Object.assign(server.state.users.find((u) => u.id === SUBSCRIBER), { crownSubTier: 'gold', patronSpent: 5_000_000, patronReceived: 0 });
  server.state.rankings = { patrons: [
    { user_id: 2, display_name: 'Admin', total_qn: 9_000_000 },
    { user_id: SUBSCRIBER, display_name: 'Subber', total_qn: 5_000_000 },
  ] };
  try {
    await roomWindow();
    const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
    shells.push(shell);
    await signedInMain(server, shell, 'demo');
    const page = await shell.open(`room-${room.code}`, `/index.html?popout=room&code=${room.code}`, { session: sessionFor(server, 'demo') });
    const member = `#room-float-sidebar-users-${room.code} .user-item[data-user-id="${SUBSCRIBER}"]`;
    await page.waitForSelector(member);
    await press(page, member, { button: 'right' });
    await page.waitForSelector('#user-context-menu');
    // Marks the entry by its label so the press finds it where the user sees it.
    await page.$$eval('#user-context-menu .user-ctx-item', (items) => items.find((i) => i.textContent === 'View Profile').dataset.testEntry = 'profile');
    await press(page, '#user-context-menu [data-test-entry="profile"]');
    const card = await shell.waitFor('the profile card', () => shell.page(`profile-${SUBSCRIBER}`));
    await card.waitForSelector('#profile-view-name .crown-badge-emoji');
    assert.equal(await card.getAttribute('#profile-view-name .crown-badge-emoji', 'style').then((s) => s.includes('--cglow')), true);
    await card.waitForSelector('.pv-rank-pill');
    assert.equal(await card.textContent('.pv-rank-pill'), '🥈');
  } finally {
    server.state.rankings = { patrons: [] };
  }
});
