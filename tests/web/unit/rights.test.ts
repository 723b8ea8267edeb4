import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  PERMISSIONS, canActOn, canGrantPermission, canManageRoles, clampLevel, hasPermission, hasPermissionPrefix,
  maxGrantLevel, permissionLabel,
} from '../../../web/src/session/permissions.ts';

test('permission checks: administrators and "*" pass every name; the prefix rule ignores "*"', async (t) => {
  const cases: Array<[string, object | null, string, boolean, boolean]> = [
    // name, user, permission, hasPermission, hasPermissionPrefix('create_channel')
    ['no user', null, 'announcement', false, false],
    ['admin', { isAdmin: true }, 'manage_server', true, true],
    ['"*" as text', { permissions: ['*'] }, 'manage_music_queue', true, false],
    ['"*" as an object', { permissions: [{ name: '*' }] }, 'delete_channel', true, false],
    ['the name held', { permissions: ['announcement'] }, 'announcement', true, false],
    ['another name held', { permissions: ['pin_message'] }, 'announcement', false, false],
    ['a create_channel variant', { permissions: ['create_channel_x3'] }, 'create_channel', false, true],
    ['a list that is no list', { permissions: 'announcement' }, 'announcement', false, false],
  ];
  for (const [name, user, permission, has, prefix] of cases) {
    await t.test(name, () => {
      assert.equal(hasPermission(user as never, permission), has);
      assert.equal(hasPermissionPrefix(user as never, 'create_channel'), prefix);
    });
  }
});

test('the role manager and its buttons: staff and holders of manage_roles', async (t) => {
  const cases: Array<[string, object, boolean]> = [
    ['admin', { isAdmin: true }, true],
    ['developer', { isDev: true }, true],
    ['moderator without manage_roles', { effectiveLevel: 50, permissions: ['ban_user'] }, false],
    ['holder of manage_roles', { permissions: ['manage_roles'] }, true],
    ['holder of "*"', { permissions: ['*'] }, true],
  ];
  for (const [name, user, expected] of cases) await t.test(name, () => assert.equal(canManageRoles(user as never), expected));
});

test('canActOn: who outranks a member', async (t) => {
  const member = (level?: number, isAdmin = false) => ({ isAdmin, roles: level === undefined ? [] : [{ level: 10 }, { level }] });
  const cases: Array<[string, object, object, boolean]> = [
    ['admin over an admin', { isAdmin: true }, member(undefined, true), true],
    ['staff over an admin', { effectiveLevel: 99 }, member(undefined, true), false],
    ['no level over anyone', {}, member(80), true],
    ['null level counts as none', { effectiveLevel: null }, member(80), true],
    ['above the highest role', { effectiveLevel: 50 }, member(49), true],
    ['equal to the highest role', { effectiveLevel: 50 }, member(50), false],
    ['below the highest role', { effectiveLevel: 30 }, member(40), false],
    ['over a member without roles', { effectiveLevel: 1 }, member(), true],
  ];
  for (const [name, caller, target, expected] of cases) await t.test(name, () => assert.equal(canActOn(caller, target), expected));
});

test('levels: clamped to 1..max, a typed non-number takes the fallback', async (t) => {
  const cases: Array<[unknown, number, number, number]> = [
    // raw, max, fallback, expected
    ['0', 99, 25, 1], ['-5', 99, 25, 1], ['150', 99, 25, 99], ['42', 99, 25, 42], ['42.9', 99, 25, 42],
    ['', 99, 25, 25], ['abc', 99, 25, 25], [' 7 ', 99, 25, 7], ['80', 49, 25, 49], ['x', 49, 1, 1], ['x', 10, 25, 10],
  ];
  for (const [raw, max, fallback, expected] of cases) {
    await t.test(`${String(raw)} (max ${max})`, () => assert.equal(clampLevel(raw, max, fallback), expected));
  }
  assert.equal(maxGrantLevel(true, 10), 99);
  assert.equal(maxGrantLevel(false, 50), 49);
  assert.equal(maxGrantLevel(false, undefined), 0);
});

test('what a caller may grant in the permission grid', () => {
  assert.equal(canGrantPermission(true, [], 'manage_roles'), true);
  assert.equal(canGrantPermission(false, ['*'], 'manage_roles'), false, 'admin-only stays disabled');
  assert.equal(canGrantPermission(false, ['*'], 'kick_user'), true);
  assert.equal(canGrantPermission(false, ['kick_user'], 'kick_user'), true);
  assert.equal(canGrantPermission(false, ['kick_user'], 'ban_user'), false);
});

test('permission labels and the grid order', () => {
  assert.equal(new Set(PERMISSIONS).size, 40);
  assert.equal(PERMISSIONS[0], 'edit_own_messages');
  assert.equal(PERMISSIONS.at(-1), 'change_login_username');
  assert.equal(permissionLabel('edit_own_messages'), 'Edit Own Messages');
  assert.equal(permissionLabel('create_channel_x10'), 'Create Channel X10');
});
