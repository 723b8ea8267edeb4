// The room window's rules: member order and the hand queue, type-ahead, the header's badge and
// accent, the staff controls, the control switches, the refusal texts and the size modes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  emptyVoice, listedMembers, memberRowKey, onlineCount, presenceOf, restrictionTitle, roleBadgeOf, sortMembers,
  type RoomMember, type VoiceView,
} from '../../../web/src/rooms/member-order.ts';
import { freshTypeAhead, isTypeAheadKey, typeAheadClick, typeAheadKey, type TypeAheadState } from '../../../web/src/rooms/type-ahead.ts';
import { accentOf, categoryBadgeOf, ownerName } from '../../../web/src/rooms/header-rules.ts';
import { canRestrictCamera, controlState, roomRolesOf, staffVisibility, TEXT_OFF_ROOM, TEXT_OFF_USER } from '../../../web/src/rooms/staff-rules.ts';
import { accessDeniedContent, roomLimitContent, type Segment } from '../../../web/src/rooms/refusals.ts';
import { companionLabels } from '../../../web/src/rooms/companions.ts';
import { POPOUT_SIZES, rememberSize, storedSize, type RoomSize } from '../../../web/src/rooms/room-size.ts';
import { chromeButtonsState } from '../../../web/src/rooms/popout-chrome.ts';
import type { Channel, User } from '../../../web/src/net/records.ts';
import { catalogFrom, userTierAllows } from '../../../web/src/tiers/catalog.ts';
import { memoryStorage } from './support/memory-storage.ts';

const m = (id: number, extra: Partial<RoomMember> = {}): RoomMember => ({ id, username: `u${id}`, ...extra });
const voice = (extra: Partial<VoiceView> = {}): VoiceView => ({ ...emptyVoice(), ...extra });
const CROWNS: Record<string, number> = { gold: 1, silver: 2 };
const crownKey = (tier: string): number | null => CROWNS[tier] ?? null;
const ids = (list: RoomMember[]): number[] => list.map((member) => Number(member.id));

test('members sort by hand queue, then crown, then last mic owner, then hand lowering, then join order', () => {
  const cases: Array<[string, RoomMember[], VoiceView, number[]]> = [
    ['join order alone', [m(1, { joinOrder: 3 }), m(2, { joinOrder: 1 }), m(3, { joinOrder: 2 })], voice(), [2, 3, 1]],
    ['a missing join order counts as 0', [m(1, { joinOrder: 1 }), m(2)], voice(), [2, 1]],
    ['higher crowns first, no crown last', [m(1), m(2, { crownSubTier: 'silver' }), m(3, { crownSubTier: 'gold' }), m(4, { crownSubTier: 'unknown' })], voice(), [3, 2, 1, 4]],
    ['raised hands first, by queue position', [m(1, { crownSubTier: 'gold' }), m(2), m(3)], voice({ queue: [{ userId: 3 }, { userId: 2 }] }), [3, 2, 1]],
    ['the last mic owner before the rest', [m(1, { joinOrder: 1 }), m(2, { joinOrder: 2 })], voice({ lastMicOwner: 2 }), [2, 1]],
    ['the latest lowered hand first, never last', [m(1, { joinOrder: 1 }), m(2, { joinOrder: 2 }), m(3, { joinOrder: 3 })],
      voice({ handLoweredAt: new Map([['2', 100], ['3', 200]]) }), [3, 2, 1]],
    ['ids given as text still match the queue', [m(1), m(2)], voice({ queue: [{ userId: '2' }] }), [2, 1]],
  ];
  for (const [name, members, v, expected] of cases) {
    assert.deepEqual(ids(sortMembers(members, v, crownKey)), expected, name);
  }
});

test('the mic owner leaves the list but counts as online; offline members do not count', () => {
  const members = [m(1), m(2, { online: false }), m(3)];
  const v = voice({ micOwnerId: 3 });
  assert.deepEqual(ids(listedMembers(members, v)), [1, 2]);
  assert.equal(onlineCount(members), 2);
  // The only member online holds the mic: the list is empty, the chip says 1.
  assert.deepEqual(listedMembers([m(5)], voice({ micOwnerId: 5 })), []);
  assert.equal(onlineCount([m(5)]), 1);
});

test('a member row shows its role, restrictions and presence', () => {
  const staff = { createdBy: 1, enforcers: [3], seniorEnforcers: ['2'] };
  assert.deepEqual([1, 2, 3, 4].map((id) => roleBadgeOf(m(id), staff)), ['kapitan', 'kagawad', 'tanod', null]);
  assert.equal(restrictionTitle({ voice: true, text: false, camera: true }), 'Voice, Camera disabled in this room');
  assert.equal(restrictionTitle({ voice: false, text: false, camera: false }), null);
  assert.equal(presenceOf(m(1, { online: false, status: 'dnd' })), 'away');
  assert.equal(presenceOf(m(1, { status: 'dnd' })), 'dnd');
  assert.equal(presenceOf(m(1, { status: 'online' })), null);
  const key = (member: RoomMember, restriction?: { voice: boolean; text: boolean; camera: boolean }) => memberRowKey(member, 'n', staff, restriction);
  assert.equal(key(m(4)), key(m(4)), 'the same member gives the same key');
  assert.notEqual(key(m(4)), key(m(4, { status: 'away' })), 'a status change rebuilds the row');
  assert.notEqual(key(m(4)), key(m(4), { voice: false, text: true, camera: false }), 'a restriction rebuilds the row');
});

function typeKeys(names: string[], keys: Array<[string, number]>, start: TypeAheadState = freshTypeAhead()): number[] {
  let state = start;
  const picked: number[] = [];
  for (const [key, at] of keys) {
    const step = typeAheadKey(state, key, at, names);
    state = step.state;
    picked.push(step.index);
  }
  return picked;
}

test('type-ahead selects by the letters typed in quick succession', () => {
  const names = ['Anna', 'bob', 'Bea', 'Boris', 'carl'];
  const cases: Array<[string, Array<[string, number]>, number[]]> = [
    ['"b" "b" moves from the first b to the second', [['b', 1000], ['b', 1100]], [1, 2]],
    ['the same letter wraps round', [['b', 1000], ['b', 1100], ['b', 1200], ['b', 1300]], [1, 2, 3, 1]],
    ['"b" "o" selects the first name starting with "bo"', [['b', 1000], ['o', 1100]], [1, 1]],
    ['"b" "o" "r" narrows to Boris', [['b', 1000], ['o', 1100], ['r', 1200]], [1, 1, 3]],
    ['no match for "bc" starts again from "c"', [['b', 1000], ['c', 1100]], [1, 4]],
    ['after 900 ms the typed text starts over', [['b', 1000], ['o', 2000]], [1, -1]],
    ['upper-case keys match too', [['C', 1000]], [4]],
  ];
  for (const [name, keys, expected] of cases) assert.deepEqual(typeKeys(names, keys), expected, name);
  // A click on a name selects it; its first letter again moves to the next match.
  assert.deepEqual(typeKeys(names, [['b', 1100]], typeAheadClick(2, 'Bea', 1000)), [3]);
  assert.deepEqual(['a', '7', 'é', 'F1', ' ', 'Enter'].map(isTypeAheadKey), [true, true, true, false, false, false]);
});

test('the category badge and the owner chip', () => {
  const channel = (extra: Partial<Channel>): Channel => ({ id: 1, code: 'x', ...extra });
  assert.equal(categoryBadgeOf(channel({ code_visibility: 'invite_only', room_category: 'adult' })).letter, 'P');
  assert.equal(categoryBadgeOf(channel({ is_private: true })).title, 'Private Room');
  assert.deepEqual(categoryBadgeOf(channel({ room_category: 'adult' })), { letter: 'A', title: 'Adult Room', className: 'cat-adult' });
  assert.equal(categoryBadgeOf(channel({})).letter, 'G');
  const none = (): string | null => null;
  assert.equal(ownerName(channel({ creator_username: 'kap', created_by: 4 }), [], none), 'kap');
  assert.equal(ownerName(channel({ creator_username: 'kap', created_by: 4 }), [], (id) => (id === 4 ? 'Nick' : null)), 'Nick');
  assert.equal(ownerName(channel({ created_by: 4 }), [{ id: 4, display_name: 'Kapitan Four' }], none), 'Kapitan Four');
  assert.equal(ownerName(channel({ created_by: 4 }), [], none), '—');
});

test('the accent colour picks the header text by luminance and takes six-digit hex only', () => {
  assert.equal(accentOf('#ffffff')?.vars['--header-fg'], 'rgba(0,0,0,0.85)');
  assert.equal(accentOf('#000000')?.vars['--header-fg'], '#ffffff');
  assert.equal(accentOf('#7c5cfc')?.rgb, '124,92,252');
  for (const bad of ['#fff', 'red', '#12345g', '#1234567', 'url(x)', '#ffffff;background:url(x)', null]) assert.equal(accentOf(bad), null, String(bad));
});

test('staff-only controls follow the user\'s roles in the room', () => {
  const user = (extra: Partial<User> = {}): User => ({ id: 9, ...extra });
  const room: Channel = { id: 1, code: 'x', created_by: 5 };
  const shown = (u: User, enforcers: unknown[] = [], seniors: unknown[] = []) =>
    staffVisibility(roomRolesOf(u, room, enforcers, seniors), u);
  assert.deepEqual(shown(user()), { roomOptions: false, ntt: false, trivia: false, setTopic: false, greeter: false });
  assert.deepEqual(shown(user({ isAdmin: true })), { roomOptions: true, ntt: true, trivia: true, setTopic: true, greeter: true });
  assert.deepEqual(shown(user({ id: 5 })), { roomOptions: true, ntt: true, trivia: true, setTopic: true, greeter: true });
  assert.deepEqual(shown(user(), [9]), { roomOptions: false, ntt: true, trivia: false, setTopic: true, greeter: false });
  // A Kagawad edits the greeter only while holding create_channel.
  assert.deepEqual(shown(user(), [], [9]), { roomOptions: true, ntt: true, trivia: true, setTopic: false, greeter: false });
  assert.equal(shown(user({ permissions: ['create_channel'] }), [], [9]).greeter, true);
  assert.deepEqual(shown(user({ effectiveLevel: 30 })), { roomOptions: false, ntt: true, trivia: true, setTopic: false, greeter: false });
  assert.equal(shown(user({ effectiveLevel: 50 })).roomOptions, true);
  assert.equal(shown(user({ permissions: ['set_channel_topic'] })).setTopic, true);
  const roles = roomRolesOf(user({ effectiveLevel: 50 }), room, [], []);
  assert.equal(canRestrictCamera(roles, user({ effectiveLevel: 50 }), 3), true);
  assert.equal(canRestrictCamera(roles, user({ effectiveLevel: 50 }), 9), false, 'never on oneself');
  assert.equal(canRestrictCamera(roomRolesOf(user(), room, [], []), user(), 3), false);
});

test('a control is on only when the room, the tier and the user\'s own restriction all allow it', () => {
  // The catalogue's own check, so the room asks for its features by the names the catalogue knows.
  const catalog = catalogFrom({ user: [{ id: 'gold', featureKaraoke: true, featureYtmusic: false }] });
  const tiers = { userTierAllows: (f: string) => userTierAllows(catalog, 'gold', f), roomTierAllowsGames: () => false };
  const user: User = { id: 9 };
  const all = controlState(null, undefined, user, tiers, false);
  assert.equal(all.text, true);
  assert.equal(all.placeholder, 'Message…');
  assert.equal(all.karaoke, true);
  assert.equal(all.music, false, 'the tier lacks music');
  assert.equal(all.screenShown, false);
  assert.equal(all.ntt, false, 'games need the owner\'s tier');
  const roomOff = controlState({ text_enabled: 0 }, { voice: false, text: true, camera: false }, user, tiers, false);
  assert.equal(roomOff.text, false);
  assert.equal(roomOff.placeholder, TEXT_OFF_ROOM, 'the room\'s text wins when both forbid');
  const own = controlState({ text_enabled: 1 }, { voice: true, text: true, camera: true }, user, tiers, true);
  assert.deepEqual([own.text, own.placeholder, own.attach, own.lock, own.raise, own.camera, own.releaseMic], [false, TEXT_OFF_USER, false, false, false, false, true]);
  const micOff = controlState({ mic_enabled: '0', queue_enabled: 1 }, undefined, user, tiers, true);
  assert.deepEqual([micOff.lock, micOff.selfmute, micOff.raise, micOff.releaseMic], [false, false, false, true]);
  const staff = controlState({ ntt_enabled: 1 }, undefined, { id: 1, effectiveLevel: 30 }, tiers, false);
  assert.deepEqual([staff.ntt, staff.screen, staff.music], [true, true, true]);
});

const plain = (segments: Segment[]): string => segments.map((s) => (s.bold ? `*${s.text}*` : s.text)).join('');

test('the refusal dialogs\' texts', () => {
  assert.deepEqual(accessDeniedContent('ban', 'Lobby', 'spam'), { icon: '🔨', title: 'You have been banned from this room.', room: '# Lobby', reason: 'Reason: spam' });
  assert.deepEqual(accessDeniedContent('kick', 'Lobby'), { icon: '🚪', title: 'You have been kicked from this room.', room: '# Lobby', reason: null });
  assert.equal(accessDeniedContent('invisible', null).title, 'You can\'t be in rooms while your status is Invisible.');
  assert.equal(accessDeniedContent('invisible', null).room, null);
  const one = roomLimitContent({ channelCode: 'b', channelName: 'Music', subTier: null, roomLimit: 1, currentRooms: [{ code: 'a', name: 'Lobby' }] });
  assert.equal(plain(one.lines[0]), 'Without a color subscription you can only have 1 room open at a time.');
  assert.equal(plain(one.lines[1]), 'You need to close *# Lobby* in order to open *# Music*.');
  assert.deepEqual(one.closeAndOpen, { code: 'a', name: 'Lobby' });
  const two = roomLimitContent({ channelCode: 'c', channelName: 'Chill', subTier: 'gold', roomLimit: 2, currentRooms: [{ code: 'a', name: 'A' }, { code: 'b', name: 'B' }] });
  assert.equal(plain(two.lines[0]), 'Your *gold* subscription allows 2 room(s) open at once.');
  assert.equal(plain(two.lines[1]), 'Close a room to open *# Chill*.');
  assert.equal(two.closeAndOpen, null, 'only OK with two rooms open');
  const unnamed = roomLimitContent({ channelCode: 'b', channelName: '', subTier: null, roomLimit: 1, currentRooms: [{ code: 'a', name: 'Lobby' }] });
  assert.equal(plain(unnamed.lines[1]), 'You need to close *# Lobby* in order to open *this room*.');
});

test('the windows that close with a room are its own companions only', () => {
  const labels = ['main', 'room-lobby', 'viewers-lobby', 'karaoke-lobby', 'music-lobby', 'ntt-lobby', 'trivia-lobby', 'ytwatch-lobby-lx3k',
    'viewers-lobby-2', 'ytwatch-lobby-2-lx3k', 'cam-lobby-5', 'karaoke-other', 'dm-lobby'];
  assert.deepEqual(companionLabels('lobby', labels),
    ['viewers-lobby', 'karaoke-lobby', 'music-lobby', 'ntt-lobby', 'trivia-lobby', 'ytwatch-lobby-lx3k']);
  assert.deepEqual(companionLabels('a b', ['viewers-a_b', 'viewers-a b']), ['viewers-a_b'], 'labels use the cleaned code');
});

test('size modes: per room, else the last choice, else default; unreadable storage gives default', () => {
  const storage = memoryStorage();
  const cache = new Map<string, RoomSize>();
  assert.equal(storedSize(cache, storage, 'a'), 'default');
  rememberSize(cache, storage, 'a', 'compact');
  assert.equal(storedSize(new Map(), storage, 'b'), 'compact', 'a new room takes the last choice');
  storage.setItem('jorvo_room_size_b', 'default');
  rememberSize(new Map(), storage, 'c', 'compact');
  assert.equal(storedSize(new Map(), storage, 'b'), 'default', 'a room with its own mode keeps it');
  const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
  assert.equal(storedSize(new Map(), broken, 'a'), 'default');
  assert.doesNotThrow(() => rememberSize(new Map(), broken, 'a', 'compact'));
  assert.deepEqual(POPOUT_SIZES.compact, { width: 573, height: 538, minWidth: 460, minHeight: 400 });
});

test('the pop-out\'s maximise and full-screen buttons', () => {
  assert.deepEqual(chromeButtonsState({ isMaximized: false, isFullscreen: false }),
    { maximize: { shown: true, title: 'Maximize', pressed: false }, fullscreen: { title: 'Full Screen (F11)' } });
  assert.deepEqual(chromeButtonsState({ isMaximized: true, isFullscreen: false }).maximize, { shown: true, title: 'Restore Down', pressed: true });
  assert.deepEqual(chromeButtonsState({ isMaximized: true, isFullscreen: true }),
    { maximize: { shown: false, title: 'Restore Down', pressed: true }, fullscreen: { title: 'Exit Full Screen (Esc)' } });
});
