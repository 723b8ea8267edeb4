import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  accentOf, countText, filterMembers, memberActions, memberStats, nameParts, passwordRefusal, pickerRooms, readCallerPerms, readMember,
  roomsToggleText, channelsText, type MemberAction,
} from '../../../web/src/members/member-rules.ts';
import {
  assignableRoles, chooseRole, failureText, readAssignData, roleSave, savePlan, scopeKey, type Pending,
} from '../../../web/src/roles/role-rules.ts';
import { withRoles } from '../../../web/src/session/roles-updated.ts';
import { NO_RESPONSE } from '../../../web/src/net/emit-ack.ts';

const NOW = Date.UTC(2026, 0, 15);
const DAY = 86_400_000;
const member = (fields: Record<string, unknown>) => readMember({ id: 5, username: 'ann', displayName: 'Ann', createdAt: NOW - 30 * DAY, ...fields });

test('counters: online and banned counts only as banned; new is under 7 days', () => {
  const members = [
    member({ id: 1, online: true }),
    member({ id: 2, online: true, banned: true }),
    member({ id: 3, createdAt: NOW - 6 * DAY }),
    member({ id: 4, createdAt: NOW - 8 * DAY, banned: true }),
  ];
  assert.deepEqual(memberStats(members, NOW), { online: 1, offline: 1, new: 1, banned: 2 });
});

test('search and filter: every field the search looks in', async (t) => {
  const m = member({
    id: 9, ip: '203.0.113.4', mac: 'aa:bb', country: { name: 'Iceland', code: 'IS', city: 'Reykjavik' }, subLabel: 'Gold', subTier: 'tier_gold',
    statusText: 'brb', roles: [{ name: 'Helper', color: '#123456', level: 10 }], channelList: [{ id: 1, name: 'Lobby' }],
  });
  const cases: Array<[string, string, boolean]> = [
    ['username', 'ANN', true], ['ip', '113.4', true], ['mac', 'aa:bb', true], ['city', 'reykjavik', true], ['country code', 'is', true],
    ['subscription', 'gold', true], ['status text', 'brb', true], ['role', 'helper', true], ['room', 'lobby', true],
    ['nickname', 'bestie', true], ['offline word', 'offline', true], ['admin word', 'admin', false], ['nothing', 'zzz', false],
  ];
  for (const [name, query, found] of cases) {
    await t.test(name, () => assert.equal(filterMembers([m], 'all', query, NOW, () => 'Bestie').length, found ? 1 : 0));
  }
  const banned = member({ id: 10, banned: true });
  assert.equal(filterMembers([banned], 'all', 'offline', NOW, () => null).length, 1, 'a banned member not online is found by "offline"');
  assert.equal(filterMembers([banned], 'offline', '', NOW, () => null).length, 0, 'but not by the offline filter');
});

test('row pieces: names, accent, counts, and colours that pass only as colours', () => {
  assert.deepEqual(nameParts(member({}), 'Nick'), { name: 'Nick', handle: '@ann', original: '(Ann)' });
  assert.deepEqual(nameParts(member({ displayName: 'ann' }), null), { name: 'ann', handle: null, original: null });
  assert.equal(accentOf(member({ subColor: 'red;background:url(x)', roles: [{ color: '#abc' }] })), '#abc');
  assert.equal(accentOf(member({ isAdmin: true, roles: [{ color: '#abc' }] })), '#e74c3c');
  assert.equal(accentOf(member({ subColor: '#00ff00', isAdmin: true })), '#00ff00');
  assert.equal(member({ roles: [{ name: 'x', color: 'expression(1)' }] }).roles[0]!.color, null);
  assert.equal(roomsToggleText(1), 'In 1 room');
  assert.equal(roomsToggleText(3), 'In 3 rooms');
  assert.equal(channelsText(1), '1 channel');
  assert.equal(countText(1234, 5000, 'en-US'), '1,234 / 5,000');
});

test('actions on a member follow the caller\'s rights and rank', async (t) => {
  const all = readCallerPerms({ isAdmin: false, canChangePassword: false, canPromote: true, canKick: true, canBan: true });
  const admin = readCallerPerms({ isAdmin: true, canChangePassword: true, canPromote: true, canKick: true, canBan: true });
  const mod = { id: 1, effectiveLevel: 50 };
  const cases: Array<[string, Record<string, unknown>, ReturnType<typeof readCallerPerms>, object, MemberAction[]]> = [
    ['own row', { id: 1 }, all, mod, []],
    ['below the caller', { roles: [{ level: 10 }] }, all, mod, ['dm', 'nickname', 'assignRole', 'addChannel', 'removeChannel', 'ban']],
    ['at the caller\'s level', { roles: [{ level: 50 }] }, all, mod, ['dm', 'nickname', 'addChannel']],
    ['banned', { banned: true }, all, mod, ['dm', 'nickname', 'unban']],
    ['an administrator', { isAdmin: true }, all, { id: 1 }, ['dm', 'nickname', 'addChannel']],
    ['caller without a level', { roles: [{ level: 90 }] }, all, { id: 1 }, ['dm', 'nickname', 'assignRole', 'addChannel', 'removeChannel', 'ban']],
    ['change_login_username and outranks', { roles: [{ level: 10 }] }, readCallerPerms({}), { id: 1, effectiveLevel: 50, permissions: ['change_login_username'] }, ['dm', 'editUsername', 'nickname']],
    ['admin caller', { isAdmin: false }, admin, { id: 2, isAdmin: true },
      ['dm', 'editUsername', 'editBalance', 'password', 'nickname', 'assignRole', 'addChannel', 'removeChannel', 'ban', 'delete']],
  ];
  for (const [name, fields, perms, caller, expected] of cases) await t.test(name, () => assert.deepEqual(memberActions(member(fields), perms, caller), expected));
});

test('the password reset and the channel picker', () => {
  assert.equal(passwordRefusal('short', 'short'), 'Password must contain at least 8 characters.');
  assert.equal(passwordRefusal('longenough', 'longenougH'), 'The passwords do not match.');
  assert.equal(passwordRefusal('longenough', 'longenough'), null);
  const m = member({ channelList: [{ id: 1, name: 'Lobby' }] });
  const all = [{ id: 1, name: 'Lobby', parentId: null }, { id: 2, name: 'Music', parentId: null }, { id: 3, name: 'Sub', parentId: 2 }];
  assert.deepEqual(pickerRooms('add', m, all), [{ id: 2, name: 'Music' }]);
  assert.deepEqual(pickerRooms('remove', m, all), [{ id: 1, name: 'Lobby' }]);
});

test('a role as Save sends it: trimmed name required, level clamped, colour checked, grid order', () => {
  assert.deepEqual(roleSave({ name: '  ', level: '5', color: '#fff', autoAssign: false, permissions: [] }), { error: 'Name is required.' });
  const saved = roleSave({ name: ' Mod ', level: '', color: 'red', autoAssign: true, permissions: ['ban_user', 'edit_own_messages', 'bogus'] });
  assert.deepEqual(saved, { fields: { name: 'Mod', level: 25, color: '#7c9dff', autoAssign: true, permissions: ['edit_own_messages', 'ban_user'] } });
  assert.equal((roleSave({ name: 'x', level: '0', color: '#fff', autoAssign: false, permissions: [] }) as { fields: { level: number } }).fields.level, 1);
});

test('a missing answer names what did not come', () => {
  assert.equal(failureText({ success: false, error: NO_RESPONSE }, 'saving the role', 'Failed to save role.'), `${NO_RESPONSE} (saving the role).`);
  assert.equal(failureText({ error: 'Nope.' }, 'x', 'fallback'), 'Nope.');
  assert.equal(failureText({ success: false }, 'x', 'fallback'), 'fallback');
  assert.equal(failureText({ success: true }, 'x', 'fallback'), null);
});

const data = readAssignData({
  users: [{ id: 7, username: 'u', currentRoles: [{ role_id: 2, name: 'Member', level: 5, channel_id: null }] }],
  channels: [{ id: 1, name: 'Top', parentId: null }, { id: 11, name: 'A', parentId: 1 }, { id: 12, name: 'B', parentId: 1 }],
  roles: [{ id: 1, name: 'Mod', level: 50, permissions: ['ban_user'] }, { id: 2, name: 'Member', level: 5, permissions: [] }],
  callerIsAdmin: false, callerLevel: 50, callerPerms: ['ban_user'],
});

test('the assignment window: roles below the caller, no-role revokes, and sub-rooms in the save', () => {
  assert.deepEqual(assignableRoles(data).map((r) => r.name), ['Member']);
  const user = data.users[0]!;
  assert.deepEqual(chooseRole(data, user, 'server', null, undefined), { action: 'revoke', revokeRoleIds: [2] });
  assert.equal(chooseRole(data, user, 1, null, undefined), undefined, 'nothing held: nothing pending');
  const pending = new Map<string, Pending>([
    [scopeKey(7, 1), { action: 'assign', roleId: 2, level: 4, customPerms: [], applyToSubs: true }],
    [scopeKey(7, 11), { action: 'revoke', revokeRoleIds: [2, 3] }],
  ]);
  assert.deepEqual(savePlan(pending, data.channels).map((r) => [r.event, r.channelId, r.roleId]), [
    ['assign-role', 1, 2], ['assign-role', 12, 2], ['revoke-role', 11, 2], ['revoke-role', 11, 3],
  ]);
});

test('"roles-updated" replaces only the fields it carries', () => {
  const user = { id: 1, username: 'a', effectiveLevel: 10, permissions: ['x'], roles: [] };
  assert.deepEqual(withRoles(user, { permissions: ['*'] }), { ...user, permissions: ['*'] });
  assert.deepEqual(withRoles(user, { effectiveLevel: 30, roles: [{ name: 'R' }] }), { ...user, effectiveLevel: 30, roles: [{ name: 'R' }] });
  assert.deepEqual(withRoles(user, { roles: undefined, effectiveLevel: undefined, permissions: undefined }), user);
});
