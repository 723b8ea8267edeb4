import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  counterText, hasPreviewCard, isPrivateRoom, levelOf, mergeRecord, sameId, shownName, switchOn, unreadOf, type User,
} from '../../../web/src/net/records.ts';
import { canViewAllMembers, canViewReports, hasPermission, isDeveloper, isModerator, isStaff } from '../../../web/src/session/permissions.ts';

test('ids compare as numbers; missing ids never match', async (t) => {
  const cases: Array<[unknown, unknown, boolean]> = [
    [7, '7', true], ['007', 7, true], [7, 8, false], [null, null, false], [undefined, 0, false], ['', 0, false], ['abc', 'abc', false],
  ];
  for (const [a, b, expected] of cases) await t.test(`${String(a)} ~ ${String(b)}`, () => assert.equal(sameId(a, b), expected));
});

test('channel switches: 0 is off, anything else or nothing is on', () => {
  assert.deepEqual([0, '0', 1, 2, undefined, null, true].map(switchOn), [false, false, true, true, true, true, true]);
});

test('private rooms, unread badges and counters', () => {
  assert.deepEqual([
    { is_private: true }, { code_visibility: 'private' }, { code_visibility: 'invite_only' }, { code_visibility: 'public' }, {},
  ].map(isPrivateRoom), [true, true, true, false, false]);
  assert.deepEqual([{ unread_count: 150 }, { unreadCount: 3 }, { unreadCount: -1 }, {}].map((c) => counterText(unreadOf(c))), ['99+', '3', null, null]);
  assert.deepEqual([99, 100, 0, '5', 'x'].map(counterText), ['99', '99+', null, '5', null]);
});

test('shown names: nickname, display_name, displayName, username', async (t) => {
  const cases: Array<[string, Parameters<typeof shownName>[0], string | null, string]> = [
    ['nickname first', { display_name: 'D', username: 'u' }, 'Nick', 'Nick'],
    ['list records use display_name', { display_name: 'D', displayName: 'E', username: 'u' }, null, 'D'],
    ['the signed-in user uses displayName', { displayName: 'E', username: 'u' }, null, 'E'],
    ['an empty display name shows the user name', { displayName: '', username: 'u' }, '', 'u'],
    ['nothing', null, null, ''],
  ];
  for (const [name, user, nick, expected] of cases) await t.test(name, () => assert.equal(shownName(user, nick), expected));
});

test('levels, previews and partial updates', () => {
  assert.equal(levelOf({ effectiveLevel: 30 }), 30);
  assert.equal(levelOf({ roles: [{ level: 25 }, { level: 50 }] }), 50);
  assert.equal(levelOf({}), 0);
  assert.deepEqual([{ link_preview: { url: 'u' } }, { link_preview: { title: 'T' } }, { link_preview: null }, {}].map(hasPreviewCard),
    [false, true, false, false]);
  const kept: User = { id: 1, username: 'a', status: 'online', bio: 'x' };
  assert.deepEqual(mergeRecord(kept, { status: 'dnd', bio: undefined }), { id: 1, username: 'a', status: 'dnd', bio: 'x' });
  assert.equal(mergeRecord(kept, null), kept);
});

test('rights of the current user', async (t) => {
  const cases: Array<[string, User | null, Record<string, boolean>]> = [
    ['signed out', null, { perm: false, staff: false, dev: false, mod: false, members: false, reports: false }],
    ['administrator', { id: 1, isAdmin: true }, { perm: true, staff: true, dev: false, mod: true, members: true, reports: true }],
    ['developer', { id: 1, isDev: true }, { perm: false, staff: true, dev: true, mod: false, members: false, reports: true }],
    ['"*" as an object', { id: 1, permissions: [{ name: '*' }] }, { perm: true, staff: false, dev: false, mod: false, members: true, reports: true }],
    ['named permission as text', { id: 1, permissions: ['kick_users'] }, { perm: true, staff: false, dev: false, mod: false, members: false, reports: false }],
    ['level 25, no permissions', { id: 1, effectiveLevel: 25 }, { perm: false, staff: false, dev: false, mod: false, members: true, reports: false }],
    ['level 50', { id: 1, effectiveLevel: 50 }, { perm: false, staff: false, dev: false, mod: true, members: true, reports: true }],
    ['reports switched off for a moderator', { id: 1, effectiveLevel: 50, canViewReports: false }, { perm: false, staff: false, dev: false, mod: true, members: true, reports: false }],
    ['manage_reports', { id: 1, permissions: ['manage_reports'] }, { perm: false, staff: false, dev: false, mod: false, members: false, reports: true }],
  ];
  for (const [name, user, expected] of cases) {
    await t.test(name, () => assert.deepEqual({
      perm: hasPermission(user, 'kick_users'), staff: isStaff(user), dev: isDeveloper(user), mod: isModerator(user),
      members: canViewAllMembers(user), reports: canViewReports(user),
    }, expected));
  }
});
