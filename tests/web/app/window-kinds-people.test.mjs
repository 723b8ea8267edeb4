// The windows about people in the real shell, each opened as a user opens it (a member's user
// menu in a room, the home card, Settings, an invitation from another user) and used by its main
// control with trusted presses at their visible centre. One app, signed in as the administrator,
// serves the file; the demo user is the other member, through a plain Socket.IO client.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  fillInApp, openRoomFromDirectory, pressInApp, pressTextInApp, scrollBarBrightness, shownWithSize, typeInApp, useSignedInApp, userSocket, waitFor, watchInApp,
} from './harness.mjs';

const DEMO = 1;
let server;
let app;
let main;
let room;
let demo;
const demoHeard = [];

useSignedInApp({
  account: { username: 'admin', password: 'admin1234' },
  prepare(server) {
    // The DM here goes in the clear (e2e-dm.test.mjs tests the encrypted one).
    for (const user of server.state.users) user.differentCountryLogin = false;
    // A colour plan lets the administrator choose a display name in Edit Profile.
    server.state.users.find((user) => user.username === 'admin').subTier = 'bronze';
    server.state.rooms.push({ id: 50, code: 'den', name: 'Den', topic: '', is_dm: false, is_private: true, created_by: DEMO, members: [DEMO] });
    // Patrons enough for the leaderboard to scroll.
    server.state.rankings = {
      patrons: Array.from({ length: 30 }, (_, i) => ({ user_id: 500 + i, username: `patron${i}`, display_name: `Patron ${i}`, total_qn: 30_000 - i * 500 })),
    };
  },
  async ready(server, app, main) {
    demo = await userSocket(server, 'demo');
    demo.on('new-message', (payload) => demoHeard.push(payload));
    demo.emit('join-channel', { code: 'lobby' });
    demo.emit('request-online-users', { code: 'lobby' });
    room = await openRoomFromDirectory(app, main, 'lobby');
    await room.waitFor('the demo user in the member list', () => room.evaluate(`!!document.querySelector(${JSON.stringify(demoRow)})`), { timeout: 30_000 });
  },
}, (s, a, m) => { server = s; app = a; main = m; });

after(() => demo?.close());

const demoRow = `#room-float-sidebar-users-lobby .user-item[data-user-id="${DEMO}"]`;
const textOf = (selector) => `(document.querySelector(${JSON.stringify(selector)})?.textContent ?? null)`;

/**
 * Presses until the page shows that the press acted, as a user presses again when nothing happens:
 * on a starved machine a new window can show a control a moment before its script listens to it.
 * A control that never acts still fails.
 */
async function pressUntil(page, selector, what, expression) {
  for (let attempt = 1; ; attempt++) {
    await pressInApp(page, selector);
    try {
      return await page.waitFor(what, () => page.evaluate(expression), { timeout: attempt < 3 ? 8_000 : 30_000 });
    } catch (err) {
      if (attempt >= 3) throw err;
    }
  }
}

/** A right press on the demo user's row, as a user opens the user menu. */
async function openDemoMenu() {
  await pressInApp(room, `${demoRow} .user-item-name`, { button: 'right' });
  await room.waitFor('the user menu', () => room.evaluate(shownWithSize('#user-context-menu')));
}

test('profile and DM: a member\'s user menu opens the profile card, whose Message opens a DM that sends', async () => {
  await openDemoMenu();
  await pressTextInApp(room, '#user-context-menu .user-ctx-item', 'View Profile');
  const profile = await app.page((url) => url.includes(`popout=profile&code=${DEMO}`));
  await profile.waitFor('the card', () => profile.evaluate(`${shownWithSize('#profile-view-message-btn')} && document.getElementById('profile-view-name').textContent === 'Demo User'`), { timeout: 20_000 });
  await waitFor('the profile\'s window', () => app.xWindow('Demo User’s Profile'));

  await pressInApp(profile, '#profile-view-message-btn');
  const dm = await app.page((url) => url.includes('popout=dm&code='));
  const code = await dm.evaluate(`new URLSearchParams(location.search).get('code')`);
  const byId = (id) => `[id=${JSON.stringify(`${id}-${code}`)}]`;
  await dm.waitFor('the DM window', () => dm.evaluate(shownWithSize(byId('dm-float-send-btn'))), { timeout: 20_000 });
  assert.equal(await dm.evaluate(textOf(byId('dm-float-name'))), 'Demo User');
  await pressInApp(dm, byId('dm-float-input'));
  await typeInApp(dm, 'hello from the profile');
  await pressInApp(dm, byId('dm-float-send-btn'));
  await dm.waitFor('the message in the DM', () => dm.evaluate(`document.querySelector(${JSON.stringify(byId('dm-float-messages'))}).textContent.includes('hello from the profile')`));
  await waitFor('the partner to receive it', () => demoHeard.some((p) => p.channelCode === code && p.message?.content === 'hello from the profile'));
});

test('gift: the user menu\'s Send a Gift opens the gift window, whose Send sends the chosen badge', async () => {
  await openDemoMenu();
  await pressTextInApp(room, '#user-context-menu .user-ctx-submenu-trigger', 'Send a Gift');
  await room.waitFor('the gifts submenu', () => room.evaluate(shownWithSize('#user-context-menu .user-ctx-submenu .user-ctx-item')));
  await pressTextInApp(room, '#user-context-menu .user-ctx-submenu .user-ctx-item', 'Gift Badge');
  const gift = await app.page((url) => url.includes('popout=gift'));
  await gift.waitFor('the badge tiers', () => gift.evaluate(`${shownWithSize('.gift-tier[data-tier="star"]')} && document.title === 'Gift a Badge'`), { timeout: 20_000 });
  await pressUntil(gift, '.gift-tier[data-tier="star"]', 'the tier chosen', `document.querySelector('.gift-tier[data-tier="star"]').classList.contains('active')`);
  await pressUntil(gift, '.gift-dur[data-dur="w2"]', 'the total', `${JSON.stringify('Star badge · 2 Weeks')} === ${textOf('.gift-window-total-hint')}`);
  // The window hides itself soon after it says the gift went.
  const sent = watchInApp(gift, 'the gift sent', `document.querySelector('.gift-window-total-hint').textContent === '🎉 Gift sent!'`);
  await pressInApp(gift, '.gift-window-go');
  assert.equal(await sent, true);
});

test('All Members: the home dock opens it; a filter takes a press and shows only its members', async () => {
  await pressInApp(main, '#home-members-btn');
  const members = await app.page((url) => url.includes('popout=members'));
  await members.waitFor('the member rows', () => members.evaluate(`document.querySelectorAll('.aml-member-row').length >= 3 && ${shownWithSize('.aml-filter-pill[data-filter="new"]')}`), { timeout: 20_000 });
  await pressInApp(members, '.aml-filter-pill[data-filter="new"]');
  await members.waitFor('only the new member', () => members.evaluate(`document.querySelector('.aml-filter-pill[data-filter="new"]').classList.contains('active')
    && [...document.querySelectorAll('.aml-member-row .aml-name')].map((el) => el.textContent).join() === 'Secure User'`));
});

test('Audit Logs: Settings opens it for the administrator; a category tab takes a press', async () => {
  await pressInApp(main, '#home-settings-btn');
  const settings = await app.page((url) => url.includes('popout=settings'));
  const entry = '.settings-nav-item[data-target="section-audit-logs"]';
  await settings.waitFor('the audit logs entry', () => settings.evaluate(shownWithSize(entry)), { timeout: 20_000 });
  await pressInApp(settings, entry);
  await settings.waitFor('the audit logs section', () => settings.evaluate(shownWithSize('#settings-open-audit-logs-btn')));
  await pressInApp(settings, '#settings-open-audit-logs-btn');
  const audit = await app.page((url) => url.includes('popout=auditlogs'));
  const tab = '.audit-tab[data-category="moderation"]';
  await audit.waitFor('the categories', () => audit.evaluate(shownWithSize(tab)), { timeout: 20_000 });
  await pressUntil(audit, tab, 'the category chosen', `document.querySelector(${JSON.stringify(tab)}).classList.contains('active')`);
  await audit.waitFor('the category shown', () => audit.evaluate(`!document.querySelector('#audit-list .audit-skeleton') && document.getElementById('audit-list').textContent.trim() !== ''`), { timeout: 30_000 });
});

test('Leaderboard: the home dock opens it; its close button closes the window', async () => {
  await pressInApp(main, '#home-leaderboard-btn');
  const board = await app.page((url) => url.includes('popout=leaderboard'));
  await board.waitFor('the board', () => board.evaluate(`${shownWithSize('.lb-list')} && ${shownWithSize('.lb-close-btn')}`), { timeout: 20_000 });
  await waitFor('the board\'s window', () => app.xWindow('Leaderboard')?.state === 'IsViewable');
  // The board is dark in every theme (this profile's is the light one): its list's scroll bar too.
  assert.equal(await main.evaluate(`document.documentElement.dataset.theme`), 'daylight');
  await board.waitFor('the list to scroll', () => board.evaluate(`(() => {
    const list = document.querySelector('.lb-list');
    return list.scrollHeight > list.clientHeight && list.offsetWidth > list.clientWidth;
  })()`));
  const bar = await scrollBarBrightness(board, '.lb-list');
  assert.ok(bar < 110, `the leaderboard's scroll bar is dark (${bar})`);
  // As with the other windows here, a close shown a moment before its script listens is pressed again.
  for (let attempt = 1; ; attempt++) {
    await pressInApp(board, '.lb-close-btn').catch(() => undefined);
    try {
      await waitFor('the board\'s window gone', () => app.xWindow('Leaderboard')?.state !== 'IsViewable', { timeout: attempt < 3 ? 8_000 : 30_000 });
      break;
    } catch (err) {
      if (attempt >= 3) throw err;
    }
  }
});

test('room invitation: another member\'s invitation opens its window, whose Join Room opens the room', async () => {
  demo.emit('room-invite-friend', { channelCode: 'den', targetUserId: 2 });
  const invite = await app.page((url) => url.includes('popout=roominvite'));
  await invite.waitFor('the invitation', () => invite.evaluate(`${shownWithSize('#room-invite-popout-accept')} && ${textOf('#room-invite-popout-room-name')} === 'Den'`), { timeout: 20_000 });
  await pressInApp(invite, '#room-invite-popout-accept');
  const den = await app.page((url) => url.includes('popout=room&code=den'));
  await den.waitFor('the room entered', () => den.evaluate(shownWithSize('#room-float-modal-den')), { timeout: 30_000 });
  await waitFor('the room\'s window', () => app.xWindow('Den')?.state === 'IsViewable');
  await waitFor('the invitation\'s window gone', () => app.xWindow('Room Invitation')?.state !== 'IsViewable');
});

test('Edit Profile: the home card opens it; Save renames the user, as the home card shows', async () => {
  await pressInApp(main, '#home-edit-profile-btn');
  const edit = await app.page((url) => url.includes('popout=editprofile'));
  await edit.waitFor('the name field', () => edit.evaluate(`${shownWithSize('#rename-input')} && document.getElementById('rename-input').value === 'Admin'`), { timeout: 20_000 });
  await fillInApp(edit, '#rename-input', 'Admin Renamed');
  await pressInApp(edit, '#save-rename-btn');
  await main.waitFor('the new name on the home card', () => main.evaluate(`${textOf('#home-username')} === 'Admin Renamed'`));
});
