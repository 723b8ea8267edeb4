import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { Channel, User } from '../../../web/src/net/records.ts';
import {
  canCreateRoom, canManageRoom, directoryListing, roomColors, roomCountText, shownUserCount, type DirectoryTab,
} from '../../../web/src/home/directory-rules.ts';
import { activeCrowns, crownName, crownSortKey } from '../../../web/src/tiers/crowns.ts';
import { relativeTime } from '../../../web/src/home/relative-time.ts';
import { friendNamed, noFriendNamedText } from '../../../web/src/home/dm-by-name.ts';
import {
  blockEntryId, favoriteRooms, historyEntries, openReportCount, reportCategoryLabel, reportStatusClass, reportStatusLabel,
  storedConnectionsTab,
} from '../../../web/src/home/connections-rules.ts';
import { greetingFor, reportsBadge } from '../../../web/src/home/home-rules.ts';

const room = (code: string, fields: Partial<Channel> = {}): Channel => ({ id: code, code, name: code, ...fields });

const USER: User = { id: 7, username: 'me' };
const ADMIN: User = { id: 8, username: 'boss', isAdmin: true };

const CHANNELS: Channel[] = [
  room('plain'),
  room('adult', { room_category: 'adult' }),
  room('locked', { is_private: true }),
  room('joined-locked', { is_private: true, is_member: true }),
  room('invite', { is_private: false, code_visibility: 'invite_only', is_member: 1 }),
  room('invite-other', { code_visibility: 'invite_only' }),
  room('mine-private', { code_visibility: 'private', created_by: 7 }),
  room('adult-private', { room_category: 'adult', is_private: true, is_member: true }),
  room('sub', { parent_channel_id: 3 }),
  room('dm', { is_dm: true }),
];

test('each tab lists its rooms: restricted ones only under Private, and only for members, creators and admins', () => {
  const cases: Array<[DirectoryTab, User | null, string[]]> = [
    ['general', USER, ['plain']],
    ['adult', USER, ['adult']],
    ['private', USER, ['joined-locked', 'invite', 'mine-private', 'adult-private']],
    ['private', ADMIN, ['locked', 'joined-locked', 'invite', 'invite-other', 'mine-private', 'adult-private']],
    ['private', null, ['joined-locked', 'invite', 'adult-private']],
  ];
  for (const [tab, user, codes] of cases) {
    assert.deepEqual(directoryListing(CHANNELS, tab, '', user, []).rooms.map((c) => c.code), codes, `${tab} for ${user?.username}`);
  }
});

test('the count is the tab\'s, whatever the search; the search looks in names and topics', () => {
  const channels = [room('a', { name: 'Chess Club', topic: 'openings' }), room('b', { name: 'Music', topic: 'Jazz & CHESS' }), room('c', { name: 'Art' })];
  const cases: Array<[string, string[]]> = [
    ['', ['a', 'b', 'c']],
    ['  chess ', ['a', 'b']],
    ['OPEN', ['a']],
    ['nothing', []],
  ];
  for (const [search, codes] of cases) {
    const listing = directoryListing(channels, 'general', search, USER, []);
    assert.deepEqual([listing.count, listing.rooms.map((c) => c.code)], [3, codes], search);
  }
  assert.deepEqual([0, 1, 2].map(roomCountText), ['· 0 rooms', '· 1 room', '· 2 rooms']);
});

test('rooms of later crowns come first; equal and unknown crowns keep the server\'s order', () => {
  const crowns = [{ id: 'bronze' }, { id: 'retired', active: false }, { id: 'silver' }, { id: 'gold' }];
  const channels = [
    room('none1'), room('bronze1', { owner_crown_tier: 'bronze' }), room('gold1', { owner_crown_tier: 'gold' }),
    room('retired1', { owner_crown_tier: 'retired' }), room('silver1', { owner_crown_tier: 'silver' }),
    room('gold2', { owner_crown_tier: 'gold' }), room('unknown1', { owner_crown_tier: 'platinum' }), room('none2'),
  ];
  const order = directoryListing(channels, 'general', '', USER, activeCrowns(crowns)).rooms.map((c) => c.code);
  assert.deepEqual(order, ['gold1', 'gold2', 'silver1', 'bronze1', 'none1', 'retired1', 'unknown1', 'none2']);
  assert.deepEqual(directoryListing(channels, 'general', '', USER, []).rooms.map((c) => c.code), channels.map((c) => c.code));
  const active = activeCrowns(crowns);
  assert.deepEqual([crownSortKey(active, 'gold'), crownSortKey(active, 'bronze'), crownSortKey(active, undefined), crownSortKey(active, 'retired')], [1, 3, 4, 4]);
  assert.deepEqual([crownName([{ id: 'gold', name: 'Golden' }], 'gold'), crownName([], 'silver'), crownName([], '')], ['Golden', 'Silver', null]);
});

test('a room\'s user count is its live count when there is one, even 0', () => {
  const counts = new Map([['a', 0], ['b', 5]]);
  const cases: Array<[Channel, number]> = [
    [room('a', { online_user_count: 9 }), 0],
    [room('b'), 5],
    [room('c', { online_user_count: 3 }), 3],
    [room('e'), 0],
  ];
  for (const [channel, shown] of cases) assert.equal(shownUserCount(channel, counts), shown, channel.code);
});

test('row colours: light owner colours get dark text; unsafe colours get none', () => {
  const cases: Array<[unknown, { rgb: string; fg: string; fgMuted: string } | null]> = [
    ['#ffffff', { rgb: '255,255,255', fg: 'rgba(0,0,0,0.85)', fgMuted: 'rgba(0,0,0,0.58)' }],
    ['#1a2b3c', { rgb: '26,43,60', fg: '#ffffff', fgMuted: 'rgba(255,255,255,0.74)' }],
    // 0.299·0 + 0.587·160 + 0.114·0 = 93.9 → 0.368: dark.
    ['#00a000', { rgb: '0,160,0', fg: '#ffffff', fgMuted: 'rgba(255,255,255,0.74)' }],
    // Either side of the 0.58 line: a grey of 148 is 0.5804, of 147 is 0.5765.
    ['#949494', { rgb: '148,148,148', fg: 'rgba(0,0,0,0.85)', fgMuted: 'rgba(0,0,0,0.58)' }],
    ['#939393', { rgb: '147,147,147', fg: '#ffffff', fgMuted: 'rgba(255,255,255,0.74)' }],
    ['#fc0', { rgb: '255,204,0', fg: 'rgba(0,0,0,0.85)', fgMuted: 'rgba(0,0,0,0.58)' }],
    ['#11223380', { rgb: '17,34,51', fg: '#ffffff', fgMuted: 'rgba(255,255,255,0.74)' }],
    ['red', null],
    ['#fff;background:url(x)', null],
    [undefined, null],
  ];
  for (const [value, expected] of cases) {
    const colors = roomColors(value);
    assert.deepEqual(colors && { rgb: colors.rgb, fg: colors.fg, fgMuted: colors.fgMuted }, expected, String(value));
  }
});

test('who may manage and create rooms', () => {
  const mine = room('x', { created_by: 7 });
  const theirs = room('y', { created_by: 9 });
  const cases: Array<[User | null, Channel, boolean]> = [
    [USER, mine, true],
    [{ ...USER, id: '7' }, mine, true],
    [USER, theirs, false],
    [ADMIN, theirs, true],
    [{ id: 1, effectiveLevel: 50 }, theirs, true],
    [{ id: 1, effectiveLevel: 49 }, theirs, false],
    [null, mine, false],
  ];
  for (const [user, channel, may] of cases) assert.equal(canManageRoom(user, channel), may, JSON.stringify(user));
  const create: Array<[User | null, boolean]> = [
    [ADMIN, true],
    [{ id: 1, permissions: ['create_channel'] }, true],
    [{ id: 1, permissions: [{ name: 'create_channel_adult' }] }, true],
    [{ id: 1, permissions: ['manage_reports', '*'] }, false],
    [{ id: 1 }, false],
    [null, false],
  ];
  for (const [user, may] of create) assert.equal(canCreateRoom(user), may, JSON.stringify(user));
});

test('relativeTime reads the age in the largest whole unit; the future is "just now"', () => {
  const now = Date.parse('2026-05-20T12:00:00Z');
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  const cases: Array<[unknown, string]> = [
    [null, ''],
    ['', ''],
    ['not a time', ''],
    [ago(-120), 'just now'],
    [ago(59), 'just now'],
    [ago(60), '1m ago'],
    [ago(3599), '59m ago'],
    [ago(3600), '1h ago'],
    [ago(86_399), '23h ago'],
    [ago(86_400), '1d ago'],
    [ago(604_799), '6d ago'],
    [now - 90 * 1000, '1m ago'],
    [ago(604_800), 'date 2026-05-13'],
  ];
  for (const [value, expected] of cases) {
    assert.equal(relativeTime(value, now, (d) => `date ${d.toISOString().slice(0, 10)}`), expected, String(value));
  }
});

test('Direct Message by name finds the first accepted friend, with or without "@" and in any case', () => {
  const friends = [
    { friend_id: 1, username: 'pending_pal', display_name: 'Pal', status: 'pending', direction: 'sent' },
    { friend_id: 2, username: 'alice', display_name: '', status: 'accepted' },
    { friend_id: 3, username: 'bob', display_name: 'Alice', status: 'accepted' },
    { friend_id: 4, username: 'carol', display_name: 'Pal', status: 'accepted' },
    null,
  ];
  const cases: Array<[string, unknown]> = [
    ['alice', 2],
    ['@ALICE', 2],
    ['Bob', 3],
    ['@@bob', null],
    ['pending_pal', null],
    ['pal', 4],
    ['', null],
    ['@', null],
    ['dave', null],
  ];
  for (const [answer, id] of cases) assert.equal(friendNamed(friends, answer)?.friend_id ?? null, id, answer);
  assert.equal(noFriendNamedText('@dave'), 'No friend named "@dave" — you can only message friends from here.');
});

test('the stored connections tab: history by default, anything else kept as it is', () => {
  const storage = (value: string | null, fails = false) => ({
    getItem: () => {
      if (fails) throw new Error('denied');
      return value;
    },
  });
  assert.equal(storedConnectionsTab(storage(null)), 'history');
  assert.equal(storedConnectionsTab(storage('reports')), 'reports');
  assert.equal(storedConnectionsTab(storage('bogus')), 'bogus');
  assert.equal(storedConnectionsTab(storage('x', true)), 'history');
  assert.equal(storedConnectionsTab(null), 'history');
});

test('history lists DMs with a partner, newest first; favourites keep the list order', () => {
  const partner = { id: 2, username: 'p' };
  const channels = [
    room('dm-old', { is_dm: true, dm_target: partner, latestMessageId: 3 }),
    room('dm-none', { is_dm: true, dm_target: partner }),
    room('dm-nopartner', { is_dm: true, latestMessageId: 99 }),
    room('dm-new', { is_dm: true, dm_target: partner, latestMessageId: 10 }),
    room('fav-b', { isFavorite: true }),
    room('not-fav'),
    room('fav-a', { isFavorite: true }),
    room('dm-fav', { is_dm: true, isFavorite: true }),
  ];
  assert.deepEqual(historyEntries(channels).map((c) => c.code), ['dm-new', 'dm-old', 'dm-none']);
  assert.deepEqual(favoriteRooms(channels).map((c) => c.code), ['fav-b', 'fav-a']);
});

test('report labels, status classes and the open count', () => {
  const cases: Array<[unknown, string, string]> = [
    ['open', 'Open', 'my-report-status-open'],
    ['reviewed', 'Reviewed', 'my-report-status-reviewed'],
    ['resolved', 'Resolved', 'my-report-status-resolved'],
    ['escalated', 'escalated', 'my-report-status-escalated'],
    ['a b" x', 'a b" x', 'my-report-status-unknown'],
    ['constructor', 'constructor', 'my-report-status-constructor'],
  ];
  for (const [status, label, className] of cases) assert.deepEqual([reportStatusLabel(status), reportStatusClass(status)], [label, className]);
  assert.deepEqual(['harassment', 'spam', 'inappropriate', 'impersonation', 'other', 'doxxing', 'toString'].map(reportCategoryLabel),
    ['Harassment', 'Spam', 'Inappropriate content', 'Impersonation', 'Other', 'doxxing', 'toString']);
  assert.equal(openReportCount([{ status: 'open' }, { status: 'resolved' }, { status: 'open' }, {}]), 2);
  assert.deepEqual([blockEntryId({ user_id: '12' }), blockEntryId({ user_id: 5 }), blockEntryId({})], [12, 5, null]);
});

test('the reports badge and the greeting', () => {
  const badges: Array<[unknown, string | null, string]> = [
    [0, null, 'Reports'],
    [-3, null, 'Reports'],
    ['abc', null, 'Reports'],
    [2.7, '2', 'Reports — 2 open'],
    ['5', '5', 'Reports — 5 open'],
    [100, '99+', 'Reports — 100 open'],
  ];
  for (const [count, text, title] of badges) assert.deepEqual(reportsBadge(count), { text, title }, String(count));
  const greetings: Array<[number, string]> = [[4, 'Good Night'], [5, 'Good Morning'], [11, 'Good Morning'], [12, 'Good Afternoon'],
    [16, 'Good Afternoon'], [17, 'Good Evening'], [20, 'Good Evening'], [21, 'Good Night'], [0, 'Good Night']];
  for (const [hour, text] of greetings) assert.equal(greetingFor(hour), text, String(hour));
});
