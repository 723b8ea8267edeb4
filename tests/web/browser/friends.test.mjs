// Friends and presence between demo and nina, each with their own app against the test server: a
// request sent from Add Friend, accepted and removed; presence and status reaching the other side;
// a blocked user's messages hidden and shown again; the search showing only the newest answer.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { press } from '../support/press.mjs';
import { bubbles, freshDm, sent, signedIn, useDmServer, userWithDm } from './dm-pages.mjs';

let server;
useDmServer((s) => { server = s; });

beforeEach(() => {
  server.state.friends.clear();
  server.state.blocked.clear();
  server.state.ignored.clear();
  server.state.searchUserDelays = {};
  server.state.searchUsersInOrder = true;
  server.state.searchUserSilent = new Set();
  for (const user of server.state.users) {
    user.status = 'online';
    user.statusText = '';
  }
});

const rows = (page, list) => page.$$eval(`#${list} .friend-item`, (items) => items.map((i) => i.querySelector('.friend-name').textContent));
const labels = (page, list) => page.$$eval(`#${list} .friends-group-label`, (items) => items.map((i) => i.textContent));

async function addFriendWindow(app) {
  await app.main.click('#home-open-addfriend-btn');
  await app.shell.waitFor('the Add Friend window', () => app.shell.page('addfriend-self'));
  const page = app.shell.page('addfriend-self');
  await page.waitForSelector('#add-friend-modal', { state: 'visible' });
  return page;
}

test('a request sent from Add Friend is accepted on the home card, then removed on both sides', async () => {
  const nina = await signedIn('nina');
  const demo = await signedIn('demo');
  try {
    const search = await addFriendWindow(nina);
    assert.equal(await search.title(), 'Add Friend');
    assert.equal(await search.textContent('#add-friend-empty-text'), 'Type at least 2 characters to search for a username.');
    await search.fill('#add-friend-search-input', 'dem');
    await search.waitForSelector('.add-friend-result[data-uid="1"]');
    assert.equal(await search.textContent('.add-friend-result .add-friend-name'), 'Demo User');
    await search.click('.add-friend-result .state-add');
    assert.equal(await search.textContent('.add-friend-result .add-friend-btn'), 'Cancel Request');

    await demo.main.waitForFunction(() => document.getElementById('friends-pending-badge').textContent === '1');
    assert.equal(await demo.main.isVisible('#home-stat-requests-chip'), true);
    await demo.main.click('#friends-tab-requests');
    assert.deepEqual(await labels(demo.main, 'friends-requests-list'), ['Incoming — 1']);
    assert.deepEqual(await rows(demo.main, 'friends-requests-list'), ['Nina']);
    await nina.main.click('#friends-tab-requests');
    await nina.main.waitForFunction(() => document.querySelector('#friends-requests-list .friend-pending-sent'));
    assert.deepEqual(await labels(nina.main, 'friends-requests-list'), ['Outgoing — 1']);

    await press(demo.main, '#friends-requests-list .friend-accept-btn');
    await demo.main.waitForFunction(() => document.getElementById('home-friend-count').textContent === '· 1 friend');
    await nina.main.waitForFunction(() => document.getElementById('home-friend-count').textContent === '· 1 friend');
    // Demo came online after nina's window had its online list and was no friend then: nina's
    // windows learn demo's presence from the friends list they ask for on the acceptance.
    await nina.main.click('#friends-tab-friends');
    await nina.main.waitForSelector('#friends-list-online .friend-item[data-uid="1"] .friend-status-dot.online');
    assert.deepEqual(await labels(nina.main, 'friends-list-online'), ['Online — 2']);
    assert.equal(await nina.main.textContent('#home-stat-online'), '1');
    assert.equal(await nina.main.isVisible('#friends-list-offline'), false);
    await search.waitForFunction(() => document.querySelector('.add-friend-result[data-uid="1"] .add-friend-btn')?.textContent === 'Friends');
    assert.equal(await search.isDisabled('.add-friend-result[data-uid="1"] .add-friend-btn'), true);
    await demo.main.click('#friends-tab-friends');
    assert.deepEqual(await labels(demo.main, 'friends-list-online'), ['Online — 2']);
    assert.deepEqual(await rows(demo.main, 'friends-list-online'), ['Demo User', 'Nina']);
    assert.equal(await demo.main.textContent('#home-stat-online'), '1');
    assert.equal(await demo.main.isVisible('#friends-requests-empty'), false);

    await demo.main.click('#friends-list-online .friend-item[data-uid="10"] .friend-remove-btn');
    assert.equal(await demo.main.textContent('#native-dialog-text'), 'Remove Nina from your friends list?');
    await demo.main.click('#native-dialog-ok');
    await nina.main.waitForFunction(() => document.getElementById('home-friend-count').textContent === '· 0 friends');
    await demo.main.waitForFunction(() => document.getElementById('friends-empty').style.display === '');
    assert.deepEqual(await rows(demo.main, 'friends-list-online'), ['Demo User']);
    for (const app of [demo, nina]) assert.deepEqual(app.shell.windows.get('main').errors, []);
  } finally {
    await nina.shell.close();
    await demo.shell.close();
  }
});

test('a double press on Add asks once, and a request taken back in Add Friend leaves the home card too', async () => {
  const nina = await signedIn('nina');
  const demo = await signedIn('demo');
  try {
    const search = await addFriendWindow(nina);
    await search.fill('#add-friend-search-input', 'dem');
    await search.waitForSelector('.add-friend-result[data-uid="1"]');
    const button = '.add-friend-result[data-uid="1"] .add-friend-btn';
    await press(search, button, { clickCount: 2 });
    await demo.main.waitForFunction(() => document.getElementById('friends-pending-badge').textContent === '1');
    await nina.main.click('#friends-tab-requests');
    await nina.main.waitForSelector('#friends-requests-list .friend-pending-sent[data-uid="1"]');
    assert.equal(await search.textContent(button), 'Cancel Request');
    assert.deepEqual(sent('cancel-friend-request'), []);

    // The server answers a cancel to its target only: the sender's home card learns it from the window that sent it.
    await press(search, button);
    assert.equal(await search.textContent(button), 'Add');
    await nina.main.waitForSelector('#friends-requests-empty', { state: 'visible' });
    assert.equal(await nina.main.$('#friends-requests-list .friend-item'), null);
    await demo.main.waitForFunction(() => document.getElementById('friends-pending-badge').style.display === 'none');
    for (const app of [demo, nina]) assert.deepEqual(app.shell.windows.get('main').errors, []);
  } finally {
    await nina.shell.close();
    await demo.shell.close();
  }
});

test('a double press on Decline declines that request only, not the one that moves up under the pointer', async () => {
  server.state.users.push({ id: 13, username: 'otto', displayName: 'Otto', password: 'x', email: 'o@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  const entry = (id, username, display_name, direction) => ({ friend_id: id, username, display_name, avatar: null, role: null, status: 'pending', direction, userStatus: 'online', statusText: '' });
  server.state.friends.set(1, [entry(10, 'nina', 'Nina', 'received'), entry(13, 'otto', 'Otto', 'received')]);
  server.state.friends.set(10, [entry(1, 'demo', 'Demo User', 'sent')]);
  server.state.friends.set(13, [entry(1, 'demo', 'Demo User', 'sent')]);
  const demo = await signedIn('demo');
  try {
    await demo.main.click('#friends-tab-requests');
    await demo.main.waitForSelector('#friends-requests-list .friend-pending[data-uid="13"]');
    const declined = sent('friend-request-action').length;
    await press(demo.main, '#friends-requests-list .friend-pending[data-uid="10"] .friend-decline-btn', { clickCount: 2 });
    await demo.main.waitForFunction(() => !document.querySelector('#friends-requests-list .friend-item[data-uid="10"]'));
    assert.deepEqual(await rows(demo.main, 'friends-requests-list'), ['Otto']);
    assert.deepEqual(sent('friend-request-action').slice(declined), [{ requesterId: 10, action: 'decline' }]);
  } finally {
    await demo.shell.close();
    server.state.users.splice(server.state.users.findIndex((u) => u.id === 13), 1);
  }
});

test('a request accepted after its sender left: the sender is listed offline, not as the stale online list had it', async () => {
  // Demo's online list, from its connect, has nina in it.
  const nina = await signedIn('nina');
  const demo = await signedIn('demo');
  try {
    const search = await addFriendWindow(nina);
    await search.fill('#add-friend-search-input', 'dem');
    await search.waitForSelector('.add-friend-result[data-uid="1"] .state-add');
    await press(search, '.add-friend-result[data-uid="1"] .state-add');
    await demo.main.waitForFunction(() => document.getElementById('friends-pending-badge').textContent === '1');
  } finally {
    await nina.shell.close();
  }
  // Nina was no friend when she left: demo heard nothing of it.
  await demo.shell.waitFor('nina gone', () => ![...server.io.of('/').sockets.values()].some((s) => s.data.user?.id === 10));
  await press(demo.main, '#friends-tab-requests');
  await press(demo.main, '#friends-requests-list .friend-accept-btn');
  await demo.main.waitForFunction(() => document.getElementById('home-friend-count').textContent === '· 1 friend');
  await press(demo.main, '#friends-tab-friends');
  await demo.main.waitForSelector('#friends-list-offline .friend-item[data-uid="10"] .friend-status-dot.offline');
  assert.deepEqual(await labels(demo.main, 'friends-list-online'), ['Online — 1']);
  assert.equal(await demo.main.textContent('#home-stat-online'), '0');
  await demo.shell.close();
});

test('a friend coming online, changing status and going offline reaches the other side', async () => {
  server.befriend('demo', 'nina');
  const demo = await signedIn('demo');
  try {
    await demo.main.waitForFunction(() => document.querySelector('#friends-list-offline .friend-item[data-uid="10"]'));
    assert.deepEqual(await labels(demo.main, 'friends-list-offline'), ['Offline — 1']);
    const nina = await signedIn('nina');
    await demo.main.waitForFunction(() => document.querySelector('#friends-list-online .friend-item[data-uid="10"] .friend-status-dot.online'));
    assert.equal(await demo.main.isVisible('#friends-list-offline'), false);
    server.setStatus('nina', 'dnd', 'busy <b>coding</b>');
    await demo.main.waitForFunction(() => document.querySelector('#friends-list-online .friend-item[data-uid="10"] .friend-status-dot.dnd'));
    assert.equal(await demo.main.textContent('#friends-list-online .friend-item[data-uid="10"] .friend-status-text'), 'busy <b>coding</b>');
    server.setStatus('nina', 'invisible', 'hidden');
    await demo.main.waitForFunction(() => document.querySelector('#friends-list-offline .friend-item[data-uid="10"]'));
    assert.equal(await demo.main.$('#friends-list-offline .friend-item[data-uid="10"] .friend-status-text'), null);
    server.setStatus('nina', 'online');
    await demo.main.waitForFunction(() => document.querySelector('#friends-list-online .friend-item[data-uid="10"]'));
    await nina.shell.close();
    await demo.main.waitForFunction(() => document.querySelector('#friends-list-offline .friend-item[data-uid="10"]'));
    assert.deepEqual(demo.shell.windows.get('main').errors, []);
  } finally {
    await demo.shell.close();
  }
});

test('a blocked user\'s messages are hidden, and shown again once unblocked', async () => {
  const room = freshDm();
  const demo = await userWithDm('demo', room.code);
  try {
    const said = server.sendDmAs(room.code, 10, 'hello from nina');
    await demo.dm.waitForFunction(([c, id]) => document.querySelector(`#dm-float-messages-${CSS.escape(c)} [data-msg-id="${id}"]`), [room.code, said.id]);
    const hidden = () => demo.dm.evaluate(([c, id]) => document.querySelector(`#dm-float-messages-${CSS.escape(c)} [data-msg-id="${id}"]`).classList.contains('user-blocked-hidden'), [room.code, said.id]);
    assert.equal(await hidden(), false);
    server.block('demo', 10);
    await demo.dm.waitForFunction(([c, id]) => document.querySelector(`#dm-float-messages-${CSS.escape(c)} [data-msg-id="${id}"]`).classList.contains('user-blocked-hidden'), [room.code, said.id]);
    const later = server.sendDmAs(room.code, 10, 'still here');
    await demo.dm.waitForFunction(([c, id]) => document.querySelector(`#dm-float-messages-${CSS.escape(c)} [data-msg-id="${id}"]`), [room.code, later.id]);
    assert.deepEqual((await bubbles(demo.dm, room.code)).map(([id]) => id).filter((id) => id === String(later.id)), [String(later.id)]);
    assert.equal(await demo.dm.isVisible(`[data-msg-id="${later.id}"]`), false);
    server.unblock('demo', 10);
    await demo.dm.waitForFunction(([c, id]) => !document.querySelector(`#dm-float-messages-${CSS.escape(c)} [data-msg-id="${id}"]`).classList.contains('user-blocked-hidden'), [room.code, said.id]);
    assert.equal(await demo.dm.isVisible(`[data-msg-id="${later.id}"]`), true);
    assert.equal(await hidden(), false);
  } finally {
    await demo.close();
  }
});

test('the search draws only the answer to the newest text, not a slow answer to an older one', async () => {
  server.state.searchUserDelays = { ni: 600 };
  const demo = await signedIn('demo');
  try {
    const search = await addFriendWindow(demo);
    await search.evaluate(() => {
      window.__drawn = new Set();
      new MutationObserver(() => {
        for (const row of document.querySelectorAll('.add-friend-result')) window.__drawn.add(row.dataset.uid);
      }).observe(document.getElementById('add-friend-results-list'), { childList: true });
    });
    await search.fill('#add-friend-search-input', 'ni');
    await demo.shell.waitFor('the search for "ni"', () => server.log.some((e) => e.kind === 'socket-event' && e.event === 'search-users' && e.args[0]?.query === 'ni'));
    await search.fill('#add-friend-search-input', 'adm');
    await search.waitForSelector('.add-friend-result[data-uid="2"]');
    assert.deepEqual(await search.evaluate(() => [...window.__drawn]), ['2']);
    await search.fill('#add-friend-search-input', ' x ');
    await search.waitForFunction(() => document.getElementById('add-friend-empty-text').textContent === 'Type at least 2 characters to search for a username.');
    assert.equal(await search.$('.add-friend-result'), null);
  } finally {
    await demo.shell.close();
  }
});

test('search answers out of order and one never answered: each answer is matched to its text, and nothing sticks on "Searching…"', async () => {
  server.state.searchUsersInOrder = false;
  server.state.searchUserDelays = { ni: 1500 };
  server.state.searchUserSilent = new Set(['zzz']);
  const demo = await signedIn('demo');
  try {
    const search = await addFriendWindow(demo);
    await search.evaluate(() => {
      window.__drawn = [];
      new MutationObserver(() => {
        const rows = [...document.querySelectorAll('.add-friend-result')].map((row) => row.dataset.uid);
        if (rows.length) window.__drawn.push(rows.join(','));
      }).observe(document.getElementById('add-friend-results-list'), { childList: true });
    });
    const answered = (query) => server.log.some((e) => e.kind === 'search-answered' && e.query === query);
    // "adm" is answered first, then the slow answer to the older "ni": only "adm" is drawn.
    await search.fill('#add-friend-search-input', 'ni');
    await demo.shell.waitFor('the search for "ni"', () => server.log.some((e) => e.kind === 'socket-event' && e.event === 'search-users' && e.args[0]?.query === 'ni'));
    await search.fill('#add-friend-search-input', 'adm');
    await search.waitForSelector('.add-friend-result[data-uid="2"]');
    await demo.shell.waitFor('the late answer to "ni"', () => answered('ni'));
    // Sent after it on the same connection: once drawn, the late answer was handled.
    await search.fill('#add-friend-search-input', 'admi');
    await search.waitForFunction(() => window.__drawn.length === 2);
    assert.deepEqual(await search.evaluate(() => window.__drawn), ['2', '2']);

    // No answer at all: the view says so instead of searching for ever, and the next search works.
    await search.fill('#add-friend-search-input', 'zzz');
    await search.waitForFunction(() => document.getElementById('add-friend-empty-text').textContent === 'Searching…');
    await search.waitForFunction(() => document.getElementById('add-friend-empty-text').textContent === 'No response from server', null, { timeout: 15_000 });
    await search.fill('#add-friend-search-input', 'nin');
    await search.waitForSelector('.add-friend-result[data-uid="10"]');
    assert.equal(await search.textContent('.add-friend-result[data-uid="10"] .add-friend-btn'), 'Add');
  } finally {
    await demo.shell.close();
  }
});

test('a flood of 2,000 friend requests and 100 presence events of strangers: the panel draws 50 requests and counts the rest, strangers get no toast', async () => {
  const demo = await signedIn('demo');
  try {
    const socket = await demo.shell.waitFor('the main socket', () => [...server.io.of('/').sockets.values()].find((s) => s.data.user?.id === 1));
    // The longest gap between two frames of the main window while the flood lasts.
    await demo.main.evaluate(() => {
      window.__longest = 0;
      let last = performance.now();
      const tick = (now) => {
        window.__longest = Math.max(window.__longest, now - last);
        last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    for (let i = 0; i < 2000; i++) socket.emit('friend-request-received', { requesterId: 5000 + i, username: `flood${i}`, display_name: `Flood ${i}`, avatar: null, role: null });
    for (let i = 0; i < 100; i++) socket.emit('friend:presence', { userId: 9000 + i, online: i % 2 === 0, username: `stranger${i}`, display_name: '', avatar: null });
    await demo.main.waitForFunction(() => document.getElementById('friends-pending-badge').textContent === '2000', null, { timeout: 300_000 });
    // A friend made after the flood, coming online, still reaches the panel and gets its toast.
    socket.emit('friend-request-accepted', { friendId: 10, username: 'nina', display_name: 'Nina', avatar: null, isOnline: false });
    socket.emit('friend:presence', { userId: 10, online: true, username: 'nina', display_name: 'Nina', avatar: null });
    await demo.main.waitForSelector('#friends-list-online .friend-item[data-uid="10"]', { state: 'attached' });
    console.log(`longest frame gap of the main window during the flood: ${Math.round(await demo.main.evaluate(() => window.__longest))} ms`);

    await press(demo.main, '#friends-tab-requests');
    assert.deepEqual(await labels(demo.main, 'friends-requests-list'), ['Incoming — 2000']);
    assert.equal(await demo.main.$$eval('#friends-requests-list .friend-pending', (rows) => rows.length), 50);
    assert.equal(await demo.main.textContent('#friends-requests-list .friends-more'), '+ 1950 more requests');
    assert.equal(await demo.main.textContent('#home-stat-requests'), '2000');
    // A request answered from the top of the list brings the next one into view.
    await press(demo.main, '#friends-requests-list .friend-item[data-uid="5000"] .friend-decline-btn');
    await demo.main.waitForSelector('#friends-requests-list .friend-item[data-uid="5050"]');
    assert.equal(await demo.main.textContent('#friends-requests-list .friends-more'), '+ 1949 more requests');
    // The friend's toast goes out from its queue, a moment after the presence.
    const toastsMade = () => demo.shell.calls.filter((c) => c.kind === 'create' && c.name.startsWith('toast-'));
    await demo.shell.waitFor('the friend\'s toast', () => toastsMade().length > 0);
    const toasts = toastsMade();
    assert.equal(toasts.length, 1, 'one toast, for the friend');
    assert.match(toasts[0].args.url, /name=Nina/);
  } finally {
    await demo.shell.close();
  }
});
