// The user menu's rules: which entries show for which rights and target, what each moderation
// action sends, the dialogs' checks and where the menu and its submenus sit.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { menuEntries, type MenuFacts, type MenuItem } from '../../../web/src/usermenu/menu-rules.ts';
import { directSend, removal } from '../../../web/src/usermenu/payloads.ts';
import {
  balancePreview, balanceStep, checkUsername, currencyAmount, reportForm, reportKind, USERNAME_HINT,
} from '../../../web/src/usermenu/dialog-rules.ts';
import { menuPosition, submenuSide } from '../../../web/src/usermenu/placement.ts';

const facts = (over: Partial<MenuFacts> = {}, target: Partial<MenuFacts['target']> = {}): MenuFacts => ({
  self: false, inRoom: true, relationship: 'none', blocked: false, ignored: false, gifts: false, remoteControl: false,
  cameraOn: false, privateRooms: [], admin: false, dev: false, level: 0, changeLoginUsername: false,
  creator: false, tanod: false, kagawad: false,
  ...over,
  target: { tanod: false, kagawad: false, handRaised: false, disabled: false, restricted: { voice: false, text: false, camera: false }, ...target },
});

/** "Label", "Label!" (no action), "Label.danger", "|" and "Sub>[…]". */
function outline(items: MenuItem[]): string[] {
  return items.map((item) => {
    if (item.kind === 'separator') return '|';
    if (item.kind === 'submenu') return `${item.label}>[${outline(item.items).join(', ')}]`;
    return `${item.label}${item.action ? '' : '!'}${item.style ? `.${item.style}` : ''}`;
  });
}

const submenu = (items: MenuItem[], label: string): string | undefined => outline(items).find((line) => line.startsWith(`${label}>`));

const SOCIAL = ['View Profile', 'Direct Message', 'Whisper', 'Add Friend', '|', 'Block User.danger', 'Ignore User', 'Report User.danger'];
const INVITE = 'Invite to Private Room>[+ New Private Room]';

test('the menu of oneself holds only the profile, a DM and, for administrators and developers, Set Nickname', () => {
  const cases: Array<[string, Partial<MenuFacts>, string[]]> = [
    ['a member', {}, ['View Profile', 'Direct Message']],
    ['an administrator', { admin: true, level: 99 }, ['View Profile', 'Direct Message', '|', 'Admin Tools>[Set Nickname]']],
    ['a developer', { dev: true }, ['View Profile', 'Direct Message', '|', 'Admin Tools>[Set Nickname]']],
    ['the room creator', { creator: true, kagawad: true }, ['View Profile', 'Direct Message']],
  ];
  for (const [name, over, expected] of cases) assert.deepEqual(outline(menuEntries(facts({ self: true, ...over }))), expected, name);
});

test('a member sees the social entries by relationship, block and ignore state, and invitations', () => {
  assert.deepEqual(outline(menuEntries(facts())), [...SOCIAL, '|', INVITE]);
  const cases: Array<[Partial<MenuFacts>, string, string]> = [
    [{ relationship: 'accepted' }, 'Remove Friend', 'Add Friend'],
    [{ relationship: 'pending_sent' }, 'Request Sent!', 'Add Friend'],
    [{ relationship: 'pending_received' }, 'Accept Friend Request', 'Add Friend'],
    [{ blocked: true }, 'Unblock User', 'Block User.danger'],
    [{ ignored: true }, 'Unignore User', 'Ignore User'],
    [{ inRoom: false }, 'Direct Message', 'Whisper'],
    [{ cameraOn: true }, 'View Camera', 'Request Remote Control'],
    [{ remoteControl: true }, 'Request Remote Control', 'View Camera'],
    [{ gifts: true }, 'Send a Gift>[Gift Color, Gift Badge, Gift Crown, Gift Highlight]', 'Room Moderation'],
  ];
  for (const [over, shown, hidden] of cases) {
    const lines = outline(menuEntries(facts(over)));
    assert.ok(lines.includes(shown), `${JSON.stringify(over)} shows ${shown}: ${lines}`);
    assert.ok(!lines.some((line) => line.startsWith(hidden)), `${JSON.stringify(over)} hides ${hidden}`);
  }
  const rooms = [{ id: 7, name: 'Den', topic: 'quiet' }, { id: 8, name: '<b>x</b>', topic: '' }];
  assert.equal(submenu(menuEntries(facts({ privateRooms: rooms })), 'Invite to Private Room'), 'Invite to Private Room>[Den, <b>x</b>, |, + New Private Room]');
});

test('Admin Tools follow the rights of each entry', () => {
  const cases: Array<[string, Partial<MenuFacts>, string | undefined]> = [
    ['a member', {}, undefined],
    ['level 50 staff', { level: 50 }, 'Admin Tools>[Change Display Name]'],
    ['level 99 staff', { level: 99 }, 'Admin Tools>[Change Display Name, Add Currency.wallet]'],
    ['a username editor', { changeLoginUsername: true }, 'Admin Tools>[Edit Username]'],
    ['a developer of level 99', { dev: true, level: 99 }, 'Admin Tools>[Set Nickname, Change Display Name, Add Currency.wallet, Transfer Admin.danger]'],
    ['an administrator without a level', { admin: true, changeLoginUsername: true }, 'Admin Tools>[Set Nickname, Change Display Name, Edit Username, Add Currency.wallet]'],
  ];
  for (const [name, over, expected] of cases) assert.equal(submenu(menuEntries(facts(over)), 'Admin Tools'), expected, name);
});

test('Room Moderation and Manage Tanod show by the room roles, with entries by the target', () => {
  const MOD = 'Room Moderation>[Kick from Room.danger, Ban from Room.danger, Disable in Room.danger, Disable Voice, Disable Text, Disable Camera]';
  const cases: Array<[string, Partial<MenuFacts>, Partial<MenuFacts['target']>, string | undefined, string | undefined]> = [
    ['a member', {}, {}, undefined, undefined],
    ['a Tanod', { tanod: true }, {}, MOD, undefined],
    ['a Kagawad only', { kagawad: true }, {}, undefined, 'Manage Tanod>[Make Tanod]'],
    ['a Kagawad on a Tanod', { kagawad: true }, { tanod: true }, undefined, 'Manage Tanod>[Remove Tanod.danger]'],
    ['a Kagawad on a Kagawad', { kagawad: true }, { kagawad: true }, undefined, 'Manage Tanod>[]'],
    ['senior staff', { level: 50 }, {}, MOD, undefined],
    ['the creator on a member', { creator: true }, {}, MOD, 'Manage Tanod>[Make Kagawad, Make Tanod]'],
    ['the creator on a Tanod', { creator: true }, { tanod: true }, MOD, 'Manage Tanod>[Promote to Kagawad, Remove Tanod.danger]'],
    ['an administrator on a Kagawad', { admin: true }, { kagawad: true, tanod: true }, MOD, 'Manage Tanod>[Demote to Tanod, Remove Kagawad.danger]'],
    ['a Tanod on a restricted, disabled member with a raised hand', { tanod: true },
      { handRaised: true, disabled: true, restricted: { voice: true, text: false, camera: true } },
      'Room Moderation>[Kick from Room.danger, Ban from Room.danger, Unraise Hand, Re-enable in Room.warn, Re-enable Voice.warn, Disable Text, Re-enable Camera.warn]',
      undefined],
    ['the creator outside a room', { creator: true, inRoom: false }, {}, undefined, undefined],
  ];
  for (const [name, over, target, moderation, tanod] of cases) {
    const items = menuEntries(facts(over, target));
    assert.equal(submenu(items, 'Room Moderation'), moderation, name);
    assert.equal(submenu(items, 'Manage Tanod'), tanod, name);
  }
});

test('every direct action sends its event with the numeric id and the room', () => {
  const cases: Array<[Parameters<typeof directSend>[0], unknown]> = [
    [{ do: 'removeFriend' }, ['remove-friend', { friendId: 5 }]],
    [{ do: 'acceptFriend' }, ['friend-request-action', { requesterId: 5, action: 'accept' }]],
    [{ do: 'addFriend' }, ['send-friend-request', { targetUserId: 5 }]],
    [{ do: 'block' }, ['block-user', { targetUserId: 5 }]],
    [{ do: 'unblock' }, ['unblock-user', { targetUserId: 5 }]],
    [{ do: 'ignore' }, ['ignore-user', { targetUserId: 5 }]],
    [{ do: 'unignore' }, ['unignore-user', { targetUserId: 5 }]],
    [{ do: 'inviteRoom', channelId: 9 }, ['invite-to-channel', { targetUserId: 5, channelId: 9 }]],
    [{ do: 'unraise' }, ['unraise-hand', { userId: 5, code: 'r1' }]],
    [{ do: 'enable' }, ['room-disable-user', { userId: 5, channelCode: 'r1', remove: true }]],
    [{ do: 'restrict', type: 'text', disabled: true }, ['room-set-user-restriction', { userId: 5, channelCode: 'r1', type: 'text', disabled: true }]],
    [{ do: 'restrict', type: 'camera', disabled: false }, ['room-set-user-restriction', { userId: 5, channelCode: 'r1', type: 'camera', disabled: false }]],
    [{ do: 'enforcer', isSenior: true, remove: false }, ['room-set-enforcer', { userId: 5, channelCode: 'r1', isSenior: true, remove: false }]],
    [{ do: 'enforcer', isSenior: false, remove: true }, ['room-set-enforcer', { userId: 5, channelCode: 'r1', isSenior: false, remove: true }]],
    [{ do: 'enforcer', remove: true }, ['room-set-enforcer', { userId: 5, channelCode: 'r1', remove: true }]],
    [{ do: 'kick' }, null],
    [{ do: 'transferAdmin' }, null],
  ];
  for (const [action, expected] of cases) assert.deepEqual(directSend(action, '5', 'r1'), expected, JSON.stringify(action));
  assert.equal(directSend({ do: 'unraise' }, 5, null), null);
  assert.deepEqual(removal('kick', '5', 'r1', ''), ['room-kick-user', { userId: 5, channelCode: 'r1', reason: '' }]);
  assert.deepEqual(removal('ban', 5, 'r1', 'spam'), ['room-ban-user', { userId: 5, channelCode: 'r1', reason: 'spam' }]);
});

test('the manage entries send what the server reads for each role', () => {
  const sent = (over: Partial<MenuFacts>, target: Partial<MenuFacts['target']>, label: string): unknown => {
    const sub = menuEntries(facts(over, target)).find((item) => item.kind === 'submenu' && item.label === 'Manage Tanod');
    const entry = sub?.kind === 'submenu' ? sub.items.find((item) => item.kind === 'action' && item.label === label) : undefined;
    return entry?.kind === 'action' && entry.action ? directSend(entry.action, 5, 'r1')?.[1] : undefined;
  };
  const base = { userId: 5, channelCode: 'r1' };
  assert.deepEqual(sent({ creator: true }, {}, 'Make Kagawad'), { ...base, isSenior: true, remove: false });
  assert.deepEqual(sent({ creator: true }, {}, 'Make Tanod'), { ...base, isSenior: false, remove: false });
  assert.deepEqual(sent({ admin: true }, { kagawad: true }, 'Demote to Tanod'), { ...base, isSenior: false, remove: false });
  assert.deepEqual(sent({ admin: true }, { kagawad: true }, 'Remove Kagawad'), { ...base, remove: true });
  assert.deepEqual(sent({ creator: true }, { tanod: true }, 'Remove Tanod'), { ...base, remove: true });
  assert.deepEqual(sent({ kagawad: true }, { tanod: true }, 'Remove Tanod'), { ...base, isSenior: false, remove: true });
  assert.deepEqual(sent({ kagawad: true }, {}, 'Make Tanod'), { ...base, isSenior: false, remove: false });
});

test('usernames are checked on every input', () => {
  const cases: Array<[string, string, boolean, string]> = [
    ['', 'old', false, USERNAME_HINT],
    ['   ', 'old', false, USERNAME_HINT],
    ['a'.repeat(26), 'old', true, 'Looks good'],
    ['a'.repeat(27), 'old', false, 'Too long — maximum 26 characters'],
    ['bad\tname', 'old', false, 'No control characters allowed'],
    ['bad\u007fname', 'old', false, 'No control characters allowed'],
    [' old ', 'old', false, "That's already their username"],
    ['new name ✓', 'old', true, 'Looks good'],
  ];
  for (const [typed, current, ok, text] of cases) assert.deepEqual(checkUsername(typed, current), { ok, text }, JSON.stringify(typed));
});

test('amounts: Add Currency takes 1 to 1,000,000, the balance editor a non-zero step; the preview never goes below zero', () => {
  const add: Array<[string, number | null]> = [
    ['', null], ['0', null], ['0.4', null], ['0.6', 1], ['1', 1], ['1000000', 1_000_000], ['1000000.4', 1_000_000], ['1000001', null],
    ['-5', null], ['abc', null], ['1e3', 1000], ['Infinity', null],
  ];
  for (const [typed, expected] of add) assert.equal(currencyAmount(typed), expected, typed);
  const steps: Array<[string, number | null]> = [['', null], ['0', null], ['-25', -25], ['10000000', 10_000_000], ['10000001', null], ['-10000001', null]];
  for (const [typed, expected] of steps) assert.equal(balanceStep(typed), expected, typed);
  const previews: Array<[number, string, string]> = [
    [100, '', ''], [100, '0', ''], [100, '50', 'New balance: 150 QN'], [100, '-500', 'New balance: 0 QN'], [1000, '500', 'New balance: 1,500 QN'],
  ];
  for (const [balance, typed, expected] of previews) assert.equal(balancePreview(balance, typed, 'en-US'), expected, `${balance} ${typed}`);
});

test('report forms by kind; an unknown kind is an issue', () => {
  const cases: Array<[unknown, string | null, string, string | null, string[], string]> = [
    ['user', 'Mara', 'Report Mara', 'Reporting: Mara', ['harassment', 'spam', 'inappropriate', 'impersonation', 'other'], 'What happened?'],
    ['user', null, 'Report User', null, ['harassment', 'spam', 'inappropriate', 'impersonation', 'other'], 'What happened?'],
    ['room', 'lounge', 'Report #lounge', 'Reporting: #lounge', ['inappropriate', 'spam', 'harassment', 'other'], "What's wrong with this room?"],
    ['room', '', 'Report Room', null, ['inappropriate', 'spam', 'harassment', 'other'], "What's wrong with this room?"],
    ['issue', 'r1', 'Report an Issue', null, ['bug', 'inappropriate', 'harassment', 'other'], 'Describe the issue…'],
    ['bogus', 'x', 'Report an Issue', null, ['bug', 'inappropriate', 'harassment', 'other'], 'Describe the issue…'],
  ];
  for (const [kind, name, title, subject, categories, placeholder] of cases) {
    const form = reportForm(kind, name);
    assert.deepEqual([form.title, form.subject, form.categories.map((c) => c.value), form.placeholder], [title, subject, categories, placeholder], `${kind} ${name}`);
  }
  assert.equal(reportKind(undefined), 'issue');
});

test('the menu and its submenus stay inside the window', () => {
  const menus: Array<[number, number, { left: number; top: number }]> = [
    [100, 100, { left: 100, top: 100 }],
    [950, 100, { left: 792, top: 100 }],
    [100, 700, { left: 100, top: 492 }],
    [5, 5, { left: 5, top: 5 }],
  ];
  for (const [x, y, expected] of menus) assert.deepEqual(menuPosition(x, y, 200, 300, 1000, 800), expected, `${x},${y}`);
  assert.deepEqual(menuPosition(0, 0, 2000, 2000, 1000, 800), { left: 8, top: 8 });
  const trigger = (left: number, top: number) => ({ left, top, width: 190, height: 30 });
  assert.deepEqual(submenuSide(trigger(100, 100), 150, 200, 1000, 800), { left: false, up: false });
  assert.deepEqual(submenuSide(trigger(700, 100), 100, 200, 1000, 800), { left: true, up: false }, 'at least 180 px wide');
  assert.deepEqual(submenuSide(trigger(100, 600), 150, 0, 1000, 800), { left: false, up: true }, 'an unknown height counts 240');
  assert.deepEqual(submenuSide(trigger(100, 530), 150, 900, 1000, 800), { left: false, up: true }, 'at most 280 px high');
  assert.deepEqual(submenuSide(trigger(100, 510), 150, 900, 1000, 800), { left: false, up: false }, 'at most 280 px high');
});
