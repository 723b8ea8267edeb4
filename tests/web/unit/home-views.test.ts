import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { CurrentUserRecord } from '../../../web/src/session/current-user.ts';
import { setUpHome } from '../../../web/src/home/home.ts';
import type { Channel, User } from '../../../web/src/net/records.ts';
import type { NativeDialogOptions } from '../../../web/src/ui/native-dialog.ts';
import type { CrownTier } from '../../../web/src/tiers/crowns.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { FakeSocket, fakeDecodingPort } from './support/fake-socket.ts';
import { memoryStorage } from './support/memory-storage.ts';
import { recordingEvents, windowState } from './support/window.ts';

/** The application page's body, without its scripts. */
const PAGE_BODY = (() => {
  const html = readFileSync(new URL('../../../web/pages/index.html', import.meta.url), 'utf8');
  const body = html.slice(html.indexOf('<body'), html.lastIndexOf('</body>'));
  return body.slice(body.indexOf('>') + 1).replace(/<script[^>]*><\/script>/g, '');
})();

interface HomeOptions {
  query?: string;
  user?: User;
  channels?: Channel[];
  crowns?: CrownTier[];
  storage?: ReturnType<typeof memoryStorage>;
  answers?: Array<string | true | null>;
}

function homePage({ query = '', user = { id: 7, username: 'me' }, channels = [], crowns = [], storage = memoryStorage(), answers = [] }: HomeOptions = {}) {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = PAGE_BODY;
  const clock = new FakeClock();
  const state = windowState(query);
  state.account.currentUser = user;
  state.account.channels = channels;
  const socket = new FakeSocket('http://127.0.0.1:1', { auth: { token: 't', sessionId: 's', isNative: true } } as never);
  socket.connected = true;
  const eventLog: string[] = [];
  const events = recordingEvents(eventLog);
  const connectHooks: Array<(first: boolean) => void> = [];
  const dialogs: NativeDialogOptions[] = [];
  const notices: Array<[string, string]> = [];
  const opened: string[] = [];
  const home = setUpHome({
    doc,
    state,
    clock,
    events,
    storage: storage as unknown as Storage,
    socket: {
      ...fakeDecodingPort(socket, clock),
      onConnect: (listener) => {
        connectHooks.push(listener);
        return () => {};
      },
      onRegained: () => () => {},
    },
    notice: (message, kind) => void notices.push([kind, message]),
    dialog: async (options) => {
      dialogs.push(options);
      return answers.length ? answers.shift()! : null;
    },
    openRoomWindow: (channel) => void opened.push(`room ${channel.code}`),
    openDmWindow: (channel) => void opened.push(`dm ${channel.code}`),
    openTool: (kind) => void opened.push(`tool ${kind}`),
    openExternal: (url) => void opened.push(`external ${url}`),
    updateUser: new CurrentUserRecord({ state, events, save: (saved) => void opened.push(`saved ${String(saved.canViewReports)}`) }).update,
    setWindowTitle: (title) => void opened.push(`title ${title}`),
    windowAction: (action) => void opened.push(`window ${action}`),
    crowns: () => crowns,
  });
  // Most tests look at the rows, which only a window showing the directory builds.
  home.directory.shown = true;
  const $ = <T extends HTMLElement = HTMLElement>(selector: string) => doc.querySelector<T>(selector)!;
  const rows = () => [...doc.querySelectorAll<HTMLElement>('#home-room-items .room-list-item')].map((row) => row.dataset.code);
  const sentSince = (from: number) => socket.sent.slice(from).map(([event, payload]) => (payload === undefined ? [event] : [event, payload]));
  const reconnect = () => { for (const hook of connectHooks) hook(false); };
  return { window, doc, clock, state, socket, events, eventLog, dialogs, notices, opened, home, $, rows, sentSince, storage, reconnect };
}

const room = (code: string, fields: Partial<Channel> = {}): Channel => ({ id: code.length, code, name: code, ...fields });

function rightClick(doc: Document, target: Element, x = 10, y = 20): void {
  const view = doc.defaultView as unknown as { MouseEvent: typeof MouseEvent };
  target.dispatchEvent(new view.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y }));
}

function dblclick(doc: Document, target: Element): void {
  const view = doc.defaultView as unknown as { MouseEvent: typeof MouseEvent };
  target.dispatchEvent(new view.MouseEvent('dblclick', { bubbles: true }));
}

test('a channel list replaces the list, records DM codes and redraws; anything else empties it', () => {
  const page = homePage();
  page.socket.fire('channels-list', [room('lobby'), room('dm-1', { is_dm: true }), { name: 'no code' }]);
  assert.deepEqual(page.state.account.channels.map((c) => c.code), ['lobby', 'dm-1']);
  assert.deepEqual([...page.state.account.knownDmCodes], ['dm-1']);
  assert.deepEqual(page.rows(), ['lobby']);
  assert.equal(page.$('#home-stat-rooms').textContent, '1');
  assert.ok(page.eventLog.includes('friendsChanged'));
  page.socket.fire('channels-list', { channels: [room('x')] });
  assert.deepEqual(page.state.account.channels, []);
  assert.deepEqual([...page.state.account.knownDmCodes], ['dm-1'], 'known DM codes are kept');
  assert.equal(page.$('#home-room-items').textContent, '🔍No rooms found');
});

test('a window that does not show the directory keeps only its counts', () => {
  const page = homePage();
  page.home.directory.shown = false;
  page.socket.fire('channels-list', [room('lobby', { avatar: '/a.png' }), room('music')]);
  assert.equal(page.$('#home-stat-rooms').textContent, '2');
  assert.equal(page.$('#home-room-items').childElementCount, 0);
  page.events.emit('toolWindowShown', 'rooms');
  assert.deepEqual(page.rows(), ['lobby', 'music']);
  assert.equal(page.$('#rooms-popout-view').style.display, 'flex');
});

test('room events within 450 ms cause one request for the list, and only while connected', async () => {
  const page = homePage();
  for (const event of ['channel-renamed', 'channel-deleted', 'channel-topic-changed', 'temp-channel-created', 'channel-code-rotated']) {
    page.socket.fire(event, {});
    await page.clock.advance(100);
  }
  assert.deepEqual(page.sentSince(0), []);
  await page.clock.advance(450);
  assert.deepEqual(page.sentSince(0), [['get-channels'], ['get-welcome-room-counts']]);
  page.socket.connected = false;
  page.socket.fire('channel-renamed', {});
  await page.clock.advance(1000);
  assert.equal(page.socket.sent.length, 2);
});

test('a created room is joined and replaces its entry; the main window opens it, pop-outs do not', () => {
  const main = homePage({ channels: [room('a'), room('new', { name: 'old name' })] });
  main.socket.fire('channel-created', { id: 3, code: 'new', name: 'Fresh' });
  assert.deepEqual(main.state.account.channels.map((c) => [c.code, c.name, c.is_member]), [['a', 'a', undefined], ['new', 'Fresh', true]]);
  assert.deepEqual(main.opened, ['room new']);
  main.socket.fire('channel-created', { code: 'other' });
  assert.deepEqual(main.state.account.channels.map((c) => c.code), ['a', 'new', 'other']);

  const popout = homePage({ query: '?popout=rooms&code=self' });
  popout.socket.fire('channel-created', { id: 4, code: 'mine', name: 'Mine' });
  assert.deepEqual(popout.rows(), ['mine']);
  assert.deepEqual(popout.opened, []);
});

test('user counts replace the old ones; a row shows the live count, its badges and the owner colours', () => {
  const crowns = [{ id: 'gold', name: 'Gold' }];
  const page = homePage({
    crowns,
    channels: [
      room('lit', { online_user_count: 9, unreadCount: 150, is_member: 1, topic: 'Topic', owner_sub_color: '#ffffff', owner_crown_color: '#ffcc00', owner_crown_tier: 'gold' }),
      room('plain', { online_user_count: 2, unread_count: 3, owner_crown_color: '#ffcc00', owner_crown_tier: 'bronze' }),
    ],
  });
  page.socket.fire('channel-user-counts', { lit: 0 });
  const [lit, plain] = [...page.doc.querySelectorAll<HTMLElement>('.room-list-item')];
  assert.deepEqual([...lit!.querySelectorAll('.room-list-badges > *')].map((b) => b.className), [
    'room-list-unread', 'room-list-joined', 'room-list-users', 'room-sub-tier-badge',
  ]);
  assert.equal(lit!.querySelector('.room-list-unread')!.textContent, '99+');
  assert.equal(lit!.querySelector('.room-list-users-count')!.textContent, '0');
  assert.equal(lit!.className, 'room-list-item room-sub-active');
  assert.equal(lit!.querySelector('.room-sub-name')!.textContent, 'lit');
  assert.deepEqual(['--room-color', '--room-color-rgb', '--header-fg', '--header-fg-muted'].map((p) => lit!.style.getPropertyValue(p)),
    ['#ffffff', '255,255,255', 'rgba(0,0,0,0.85)', 'rgba(0,0,0,0.58)']);
  assert.equal(lit!.querySelector('.room-sub-tier-badge')!.getAttribute('title'), 'Gold Crown');
  assert.equal(plain!.className, 'room-list-item');
  assert.equal(plain!.querySelector('.room-list-users-count')!.textContent, '2');
  assert.equal(plain!.querySelector('.room-list-unread')!.textContent, '3');
  assert.equal(plain!.querySelector('.room-sub-tier-badge'), null, 'a crown not in the catalogue has no badge');
  assert.equal(plain!.querySelector('.room-list-avatar')!.textContent, 'P');
});

test('tabs and search redraw the list; the counts ignore the search', () => {
  const page = homePage({ channels: [room('alpha'), room('beta', { topic: 'ALPHA fans' }), room('gamma'), room('adult1', { room_category: 'adult' })] });
  page.home.directory.render();
  const search = page.$<HTMLInputElement>('#home-room-search');
  search.value = 'alpha';
  search.dispatchEvent(new page.window.Event('input') as unknown as Event);
  assert.deepEqual(page.rows(), ['alpha', 'beta']);
  assert.equal(page.$('#home-room-count').textContent, '· 3 rooms');
  page.$('[data-category="adult"]').click();
  assert.deepEqual(page.rows(), []);
  assert.equal(page.$('#home-room-count').textContent, '· 1 room');
  assert.deepEqual([...page.doc.querySelectorAll('.room-list-tab.active')].map((t) => (t as HTMLElement).dataset.category), ['adult']);
});

test('a double click opens a room unless it is restricted and the user is not a member', () => {
  const page = homePage({ query: '?popout=rooms&code=self', channels: [room('open'), room('locked', { code_visibility: 'invite_only', created_by: 7 }), room('inside', { is_private: true, is_member: true })] });
  page.home.directory.render();
  dblclick(page.doc, page.$('[data-code="open"] .room-list-name'));
  page.$('[data-category="private"]').click();
  dblclick(page.doc, page.$('[data-code="locked"]'));
  dblclick(page.doc, page.$('[data-code="inside"]'));
  assert.deepEqual(page.opened, ['room open', 'room inside']);
});

test('the owner\'s menu opens only for rooms the user may manage, and closes on an outside click', () => {
  const page = homePage({ channels: [room('mine', { created_by: 7 }), room('theirs', { created_by: 9 }), room('secret', { created_by: 7, is_private: true })] });
  page.home.directory.render();
  const menu = page.$('#home-room-ctx');
  rightClick(page.doc, page.$('[data-code="mine"]'), 30, 40);
  assert.equal(menu.style.display, 'block');
  assert.deepEqual([menu.style.left, menu.style.top], ['30px', '40px']);
  assert.equal(page.$('#home-room-ctx-vis').textContent, '🔒Make Private');
  rightClick(page.doc, page.$('[data-code="theirs"]'));
  assert.equal(menu.style.display, 'none');
  rightClick(page.doc, page.$('[data-code="mine"]'));
  page.$('#home-logout').click();
  assert.equal(menu.style.display, 'none');
  page.$('[data-category="private"]').click();
  rightClick(page.doc, page.$('[data-code="secret"]'));
  assert.equal(page.$('#home-room-ctx-vis').textContent, '🌐Make Public');
});

async function chooseAction(page: ReturnType<typeof homePage>, code: string, action: string): Promise<void> {
  rightClick(page.doc, page.$(`[data-code="${code}"]`));
  page.$(`#home-room-ctx [data-action="${action}"]`).click();
  await settle();
  await page.clock.advance(450);
}

test('rename asks with the current name and sends only a new, non-empty name', async () => {
  const cases: Array<[string | true | null, unknown[][]]> = [
    ['Lounge', [['rename-channel', { code: 'mine', name: 'Lounge' }]]],
    ['Old', []],
    ['', []],
    [null, []],
  ];
  for (const [answer, sent] of cases) {
    const page = homePage({ channels: [room('mine', { created_by: 7, name: 'Old' })], answers: [answer] });
    page.home.directory.render();
    await chooseAction(page, 'mine', 'rename');
    assert.deepEqual(page.dialogs, [{ title: 'Rename Room', text: 'Enter a new name for "Old":', value: 'Old', okLabel: 'Rename' }]);
    assert.deepEqual(page.sentSince(0), [...sent, ['get-channels'], ['get-welcome-room-counts']], String(answer));
  }
});

test('delete sends only after both confirmations; visibility toggles at once', async () => {
  const cases: Array<[Array<true | null>, number, boolean]> = [
    [[true, true], 2, true],
    [[true, null], 2, false],
    [[null], 1, false],
  ];
  for (const [answers, asked, deleted] of cases) {
    const page = homePage({ channels: [room('mine', { created_by: 7, name: 'Den' })], answers: [...answers] });
    page.home.directory.render();
    await chooseAction(page, 'mine', 'delete');
    assert.equal(page.dialogs.length, asked);
    assert.deepEqual(page.dialogs[0], { title: 'Delete Room', text: 'Delete "Den"? This cannot be undone.', okLabel: 'Delete', danger: true });
    if (asked === 2) {
      assert.deepEqual(page.dialogs[1], {
        title: 'Delete Room', text: 'Are you sure? All messages in "Den" will be permanently deleted.', okLabel: 'Delete Forever', danger: true,
      });
    }
    assert.equal(page.sentSince(0).some(([event]) => event === 'delete-channel'), deleted);
  }
  const page = homePage({ channels: [room('mine', { created_by: 7, code_visibility: 'invite_only' })] });
  page.home.directory.selectTab('private');
  rightClick(page.doc, page.$('[data-code="mine"]'));
  assert.equal(page.$('#home-room-ctx-vis').textContent, '🔒Make Private');
  await chooseAction(page, 'mine', 'visibility');
  assert.deepEqual(page.sentSince(0)[0], ['toggle-channel-private', { code: 'mine' }]);
});

test('without a connection the menu, Create Room and Direct Message say so and send nothing', async () => {
  const page = homePage({ user: { id: 7, isAdmin: true }, channels: [room('mine', { created_by: 7 })] });
  page.home.directory.render();
  page.socket.connected = false;
  await chooseAction(page, 'mine', 'rename');
  page.$('#home-create-room').click();
  page.$('#home-dm-btn').click();
  await settle();
  assert.deepEqual(page.notices, Array(3).fill(['warning', 'Not connected to the server.']));
  assert.deepEqual([page.dialogs, page.socket.sent], [[], []]);
  assert.equal(page.$('#create-room-modal').style.display, '');
});

test('Create Room: shown to creators; sends the trimmed name and the chosen category', async () => {
  const page = homePage({ user: { id: 7, permissions: ['create_channel'] } });
  page.home.card.updateCreateButtons();
  assert.deepEqual([page.$('#home-create-room').style.display, page.$('#home-dm-btn').style.display], ['', '']);
  page.$('#home-create-room').click();
  const save = page.$<HTMLButtonElement>('#create-room-save-btn');
  const name = page.$<HTMLInputElement>('#new-room-name');
  assert.equal(page.$('#create-room-modal').style.display, 'flex');
  assert.equal(save.disabled, true);
  name.value = '   ';
  name.dispatchEvent(new page.window.Event('input') as unknown as Event);
  assert.equal(save.disabled, true);
  name.value = '  Night Owls ';
  name.dispatchEvent(new page.window.Event('input') as unknown as Event);
  page.$('.create-room-category-option[data-category="adult"]').click();
  assert.deepEqual([...page.doc.querySelectorAll('.create-room-category-option.active')].map((o) => (o as HTMLElement).dataset.category), ['adult']);
  save.click();
  assert.equal(page.$('#create-room-modal').style.display, 'none');
  page.$('#home-create-room').click();
  assert.equal(name.value, '');
  page.$('.create-room-category-option[data-category="private"]').click();
  name.value = 'Hidden';
  name.dispatchEvent(new page.window.Event('input') as unknown as Event);
  name.dispatchEvent(new page.window.KeyboardEvent('keydown', { key: 'Enter' }) as unknown as Event);
  await page.clock.advance(450);
  assert.deepEqual(page.sentSince(0), [
    ['create-channel', { name: 'Night Owls', isPrivate: false, roomCategory: 'adult' }],
    ['create-channel', { name: 'Hidden', isPrivate: true, roomCategory: 'general' }],
    ['get-channels'], ['get-welcome-room-counts'],
  ]);
  const plain = homePage({ user: { id: 7 } });
  plain.home.card.updateCreateButtons();
  assert.deepEqual([plain.$('#home-create-room').style.display, plain.$('#home-dm-btn').style.display], ['none', 'none']);
});

test('Direct Message by name opens the DM of an accepted friend from the friends list', async () => {
  const page = homePage({ user: { id: 7, isAdmin: true }, answers: ['@Alice', 'pending'] });
  page.state.account.friends = [{ friend_id: 5, username: 'alice', status: 'accepted' }, { friend_id: 6, username: 'pending', status: 'pending' }];
  page.$('#home-dm-btn').click();
  await settle();
  page.$('#home-dm-btn').click();
  await settle();
  assert.deepEqual(page.dialogs[0], {
    title: 'Direct Message', text: "Enter a friend's username to start a conversation:", value: '', placeholder: 'Username', okLabel: 'Message',
  });
  assert.ok(page.eventLog.includes('openDmWith'));
  assert.deepEqual(page.notices, [['warning', 'No friend named "pending" — you can only message friends from here.']]);
});

test('My Connections opens the stored tab; an unknown stored tab shows no panel and loads nothing', () => {
  const storage = memoryStorage();
  storage.setItem('jorvo_connections_tab', 'bogus');
  const page = homePage({ query: '?popout=connections&code=self', storage });
  page.events.emit('toolWindowShown', 'connections');
  assert.equal(page.$('#connections-modal').style.display, 'flex');
  assert.deepEqual(page.opened, ['title My Connections']);
  const panels = [...page.doc.querySelectorAll<HTMLElement>('.connections-panel')];
  assert.deepEqual(panels.map((p) => p.style.display), ['none', 'none', 'none', 'none']);
  assert.deepEqual([...page.doc.querySelectorAll('.connections-tab')].map((t) => t.getAttribute('aria-selected')), ['false', 'false', 'false', 'false']);
  assert.deepEqual(page.socket.sent, []);
  page.$('.connections-tab[data-tab="reports"]').click();
  assert.equal(storage.getItem('jorvo_connections_tab'), 'reports');
  assert.deepEqual(panels.map((p) => p.style.display), ['none', 'none', 'none', '']);
  page.$('#connections-modal-close').click();
  assert.deepEqual(page.opened.slice(1), ['window close']);
});

test('the blocked tab asks for both lists, renders the answers and unblocks by integer id', () => {
  const page = homePage();
  page.home.connections.show();
  page.$('.connections-tab[data-tab="blocked"]').click();
  assert.deepEqual(page.sentSince(0), [['get-blocked-users'], ['get-ignored-users']]);
  page.socket.fire('blocked-users-list', { blocked: [{ user_id: '12', username: 'troll', display_name: 'The Troll' }, { user_id: 13, username: 'spam' }] });
  page.socket.fire('ignored-users-list', { ignored: 'nope' });
  assert.deepEqual([...page.doc.querySelectorAll('#connections-blocked-list .connections-row-name')].map((n) => n.textContent), ['The Troll', 'spam']);
  assert.equal(page.$('#connections-ignored-empty').style.display, '');
  assert.equal(page.$('#connections-ignored-empty').textContent, 'No ignored users');
  assert.equal(page.$('#connections-blocked-count').textContent, '2');
  page.$<HTMLButtonElement>('#connections-blocked-list .connections-unblock-btn').click();
  page.$<HTMLButtonElement>('#connections-blocked-list .connections-unblock-btn').click();
  assert.deepEqual(page.sentSince(2), [['unblock-user', { targetUserId: 12 }], ['unblock-user', { targetUserId: 13 }]]);
  assert.equal(page.$('#connections-blocked-empty').style.display, '');
  assert.equal(page.$('#connections-blocked-count').style.display, 'none');
  // One-shot listeners: a later answer is not drawn by this tab.
  page.socket.fire('blocked-users-list', { blocked: [{ user_id: 1, username: 'late' }] });
  assert.equal(page.doc.querySelectorAll('#connections-blocked-list .connections-row').length, 0);
});

test('history and favourites follow the channel list; reports show labels, the open count and notes', () => {
  const page = homePage();
  page.clock.time = Date.parse('2026-05-20T12:00:00Z');
  page.home.connections.show();
  page.socket.fire('channels-list', [
    room('dm-a', { is_dm: true, dm_target: { id: 2, username: 'ann' }, latestMessageId: 1, latestMessageAt: '2026-05-20T11:58:00Z', unreadCount: 4 }),
    room('dm-b', { is_dm: true, dm_target: { id: 3, username: 'ben' }, latestMessageId: 9 }),
    room('fav', { isFavorite: true, online_user_count: 3, is_private: true }),
  ]);
  const names = (id: string) => [...page.doc.querySelectorAll(`#${id} .connections-row-name`)].map((n) => n.textContent);
  assert.deepEqual(names('connections-history-list'), ['ben', 'ann']);
  assert.equal(page.$('[data-code="dm-a"] .connections-row-sub').textContent, '2m ago');
  assert.equal(page.$('[data-code="dm-a"] .connections-unread').textContent, '4');
  page.$('[data-code="dm-a"] .connections-delete-btn').click();
  page.$('[data-code="dm-b"]').click();
  assert.ok(page.eventLog.includes('deleteConversation dm-a'));
  assert.deepEqual(page.opened, ['dm dm-b']);

  page.$('.connections-tab[data-tab="favorites"]').click();
  assert.deepEqual(names('connections-favorites-list'), ['fav']);
  assert.equal(page.$('#connections-favorites-count').textContent, '1');
  page.$('#connections-favorites-list .connections-row').click();
  assert.deepEqual(page.opened, ['dm dm-b'], 'a restricted room the user is not in does not open');
  page.socket.fire('room-unfavorited', { channelId: page.state.account.channels[2]!.id });
  assert.equal(page.$('#connections-favorites-empty').style.display, '');
  page.events.on('toggleFavoriteRoom', (channel) => { channel.isFavorite = channel.isFavorite !== true; });
  page.state.account.channels[2]!.isFavorite = true;
  page.home.connections.renderFavorites();
  page.$('#connections-favorites-list .connections-heart').click();
  assert.equal(page.$('#connections-favorites-empty').style.display, '', 'the heart takes the room off the tab at once');

  page.$('.connections-tab[data-tab="reports"]').click();
  page.socket.fire('my-reports-list', { reports: [
    { status: 'open', category: 'spam', reason: 'Ads', target_channel_name: 'lobby', created_at: '2026-05-20T09:00:00Z', resolution_note: 'hidden' },
    { status: 'resolved', category: 'weird', reason: 'Rude', resolution_note: 'Warned' },
  ] });
  const rows = [...page.doc.querySelectorAll('.my-report-row')];
  assert.deepEqual(rows.map((r) => [...r.querySelectorAll('span, div.my-report-reason, div.my-report-note')].map((n) => n.textContent)), [
    ['Open', 'Spam', 'in #lobby', '3h ago', 'Ads'],
    ['Resolved', 'weird', '', 'Rude', 'Warned'],
  ]);
  assert.equal(rows[0]!.querySelector('.my-report-status')!.className, 'my-report-status my-report-status-open');
  assert.equal(page.$('#connections-reports-count').textContent, '1');
  page.$('#connections-guidelines-btn').click();
  assert.deepEqual(page.opened.at(-1), 'external http://127.0.0.1:1/guidelines');
});

test('reports-count stores the permission and sets the badge; the header follows the user', () => {
  const page = homePage({ user: { id: 7, username: 'me', displayName: 'Me Myself', isAdmin: true, subColor: '#ff0000' } });
  page.events.emit('currentUserChanged', page.state.account.currentUser!);
  assert.equal(page.$('#home-username').textContent, 'Me Myself');
  assert.equal(page.$('#home-username').style.color, '#ff0000');
  assert.equal(page.$('#home-admin-badge').style.display, '');
  assert.equal(page.$('#home-avatar').textContent, 'M');
  assert.equal(page.$('#home-reports-wrap').style.display, '');
  page.socket.fire('reports-count', { count: 120 });
  assert.deepEqual([page.$('#home-reports-badge').textContent, page.$('#home-reports-btn').title], ['99+', 'Reports — 120 open']);
  const before = page.eventLog.length;
  page.socket.fire('reports-count', { allowed: false, count: 5 });
  assert.equal(page.state.account.currentUser!.canViewReports, false);
  assert.deepEqual(page.opened, ['saved false']);
  assert.ok(page.eventLog.slice(before).includes('currentUserChanged'), 'the changed record is announced');
  assert.equal(page.$('#home-reports-wrap').style.display, 'none');
  assert.deepEqual([page.$('#home-reports-badge').style.display, page.$('#home-reports-btn').title], ['none', 'Reports']);
});

test('a failed room load shows its notice only while no rooms are known', () => {
  const page = homePage();
  page.events.emit('roomsLoadFailed');
  assert.equal(page.$('#home-room-items').textContent, '📡Could not load rooms.');
  // Showing the window and live counts draw the list again; the failure stays until a list arrives.
  page.events.emit('toolWindowShown', 'rooms');
  page.socket.fire('channel-user-counts', { lobby: 2 });
  assert.equal(page.$('#home-room-items').textContent, '📡Could not load rooms.');
  page.socket.fire('channels-list', []);
  assert.equal(page.$('#home-room-items').textContent, '🔍No rooms found');
  const shown = homePage({ channels: [room('lobby')] });
  shown.home.directory.render();
  shown.events.emit('roomsLoadFailed');
  assert.deepEqual(shown.rows(), ['lobby']);
});

test('a window opened on a tab that asks the server loads it once its socket connects', () => {
  const cases: Array<[string, string[]]> = [['reports', ['get-my-reports']], ['blocked', ['get-blocked-users', 'get-ignored-users']], ['history', []]];
  for (const [tab, events] of cases) {
    const page = homePage({ query: '?popout=connections&code=self', storage: memoryStorage({ jorvo_connections_tab: tab }) });
    page.socket.connected = false;
    page.events.emit('toolWindowShown', 'connections');
    assert.deepEqual(page.socket.sent, [], tab);
    page.socket.connected = true;
    page.reconnect();
    assert.deepEqual(page.socket.events(), ['get-channels', ...events], tab);
  }
});

test('the home asks for the room list on connect where it shows rooms, and again when the network is back', async (t) => {
  const cases: Array<[string, string[]]> = [
    ['', ['get-channels', 'get-welcome-room-counts']],
    ['?popout=rooms&code=self', ['get-channels', 'get-welcome-room-counts']],
    ['?popout=connections&code=self', ['get-channels']],
    ['?popout=wallet&code=self', []],
  ];
  for (const [query, events] of cases) {
    await t.test(query || 'main', () => {
      const page = homePage({ query });
      page.reconnect();
      assert.deepEqual(page.socket.events(), events);
    });
  }
});
