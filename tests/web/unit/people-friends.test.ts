// Friends: ids normalised where they enter, the list as events change it, online and dots, the
// panel's groups, the hiding pass, and the friend toasts' queues, slots, positions and queries.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { FriendToasts, ToastQueue, ToastSlots, toastPosition, toastQuery, toastsOf } from '../../../web/src/friends/friend-toasts.ts';
import {
  answersQuery, friendCountText, friendDot, friendsFrom, idsFrom, isFriendOnline, panelModel, presenceOf, toId, unreadBadgeText, withAccepted, withRequest, without, withStatus,
  type FriendEntry,
} from '../../../web/src/friends/friends-rules.ts';
import { applyHiddenUsers } from '../../../web/src/friends/hiding.ts';
import { FakeClock, settle } from './support/fake-clock.ts';

test('ids become positive whole numbers where they enter, or nothing', () => {
  const cases: Array<[unknown, number | null]> = [[7, 7], ['7', 7], [' 7 ', 7], ['7a', null], [0, null], [-3, null], [1.5, null], [null, null], ['', null], [{}, null], [2 ** 60, null]];
  for (const [raw, expected] of cases) assert.equal(toId(raw), expected, String(raw));
  assert.deepEqual(friendsFrom([{ friend_id: '5', userstatus: 'away', statustext: 'brb' }, { friend_id: 'x' }, null]), [
    { friend_id: 5, userStatus: 'away', statusText: 'brb' },
  ]);
  assert.deepEqual([...idsFrom([{ user_id: '3' }, { user_id: 4 }, { user_id: 'no' }, 9])], [3, 4, 9]);
});

test('request life: received or sent once, accepted with the new details, dropped', () => {
  let list: FriendEntry[] = [];
  list = withRequest(list, 5, { username: 'ann', display_name: '' }, 'received');
  list = withRequest(list, 5, { username: 'ann-again' }, 'received');
  assert.deepEqual(list, [{ friend_id: 5, username: 'ann', display_name: 'ann', avatar: null, role: undefined, status: 'pending', direction: 'received' }]);
  list = withAccepted(list, 5, { display_name: 'Ann', avatar: '/a.png' });
  assert.deepEqual(list.map((f) => [f.status, f.display_name, f.avatar, f.direction]), [['accepted', 'Ann', '/a.png', 'received']]);
  list = withAccepted(list, 5, {});
  assert.deepEqual(list.map((f) => [f.display_name, f.avatar]), [['Ann', '/a.png']], 'missing details keep the old ones');
  list = withAccepted(list, 6, { username: 'bo' });
  assert.deepEqual(list.map((f) => [f.friend_id, f.status, f.direction]), [[5, 'accepted', 'received'], [6, 'accepted', 'sent']]);
  list = withStatus(list, 6, 'dnd', 'busy');
  assert.deepEqual([list[1]!.userStatus, list[1]!.statusText], ['dnd', 'busy']);
  assert.deepEqual(without(list, 5).map((f) => f.friend_id), [6]);
  assert.equal(withRequest(list, null, {}, 'sent'), list);
});

test('online: by the online set when there is one, else the entry\'s flag; invisible is always offline', () => {
  const friend = (extra: Partial<FriendEntry>): FriendEntry => ({ friend_id: 4, status: 'accepted', ...extra });
  const cases: Array<[string, Partial<FriendEntry>, number[], boolean, string]> = [
    ['in the set', {}, [4], true, 'online'],
    ['not in a non-empty set, whatever the flag', { isOnline: true }, [9], false, 'offline'],
    ['no set: the flag', { isOnline: true }, [], true, 'online'],
    ['away', { userStatus: 'away' }, [4], true, 'away'],
    ['do not disturb', { userStatus: 'dnd' }, [4], true, 'dnd'],
    ['invisible in the set', { userStatus: 'invisible' }, [4], false, 'offline'],
    ['an unknown status shows online', { userStatus: 'weird' }, [4], true, 'online'],
  ];
  for (const [name, extra, ids, online, dot] of cases) {
    const f = friend(extra);
    assert.equal(isFriendOnline(f, new Set(ids)), online, name);
    assert.equal(friendDot(f, isFriendOnline(f, new Set(ids))), dot, name);
  }
});

test('presence a payload carries: its flag, else none, so that the window asks', () => {
  const cases: Array<[unknown, boolean | null]> = [
    [{ isOnline: true }, true], [{ isOnline: false, online: true }, false], [{ online: false }, false],
    [{ isOnline: 'yes' }, null], [{ friendId: 4, username: 'ann' }, null], [null, null], ['online', null],
  ];
  for (const [payload, expected] of cases) assert.equal(presenceOf(payload), expected, JSON.stringify(payload));
});

test('a search answer is known by its users: each has the text in the user name or the display name', () => {
  const nina = { id: 10, username: 'nina', display_name: 'Nina K' };
  const admin = { id: 2, username: 'admin', display_name: '' };
  const cases: Array<[unknown[], string, boolean]> = [
    [[nina], 'ni', true], [[nina], ' NI ', true], [[nina], 'na k', true], [[nina, admin], 'ni', false],
    [[admin], 'adm', true], [[admin], 'ni', false], [[], 'anything', true], [[null], 'ni', false], [[{ username: 7 }], '7', false],
  ];
  for (const [users, query, expected] of cases) assert.equal(answersQuery(users, query), expected, `${JSON.stringify(users)} ${query}`);
});

test('panel groups in the list\'s order, with the counters\' texts', () => {
  const list: FriendEntry[] = [
    { friend_id: 1, status: 'accepted' }, { friend_id: 2, status: 'pending', direction: 'received' }, { friend_id: 3, status: 'accepted' },
    { friend_id: 4, status: 'pending', direction: 'sent' }, { friend_id: 5, status: 'accepted', userStatus: 'invisible' },
  ];
  const model = panelModel(list, new Set([3, 1, 5]));
  assert.deepEqual([model.online, model.offline, model.incoming, model.outgoing].map((g) => g.map((f) => f.friend_id)), [[1, 3], [5], [2], [4]]);
  assert.equal(model.accepted, 3);
  assert.deepEqual([friendCountText(0), friendCountText(1), friendCountText(2)], ['· 0 friends', '· 1 friend', '· 2 friends']);
  assert.deepEqual([unreadBadgeText(0), unreadBadgeText(5), unreadBadgeText(100), unreadBadgeText('x')], ['', '5', '99+', '']);
});

test('the hiding pass hides blocked or ignored users\' messages, shows them again, and never touches the user\'s own', () => {
  const { document } = new Window();
  document.body.innerHTML = '<div class="message" data-user-id="7"></div><div class="dm-float-msg-wrap" data-user-id="8"></div>'
    + '<div class="message user-blocked-hidden" data-user-id="1"></div><div class="message" data-user-id="9"></div>';
  let hidden = new Set([7, 8, 1]);
  const pass = () => applyHiddenUsers(document as unknown as Document, 1, (id) => hidden.has(Number(id)));
  const state = () => [...document.querySelectorAll('[data-user-id]')].map((el) => el.classList.contains('user-blocked-hidden'));
  pass();
  assert.deepEqual(state(), [true, true, true, false]);
  hidden = new Set([8]);
  pass();
  assert.deepEqual(state(), [false, true, true, false]);
});

test('a burst of presence changes: up to three toasts, else one for the first with a count of the rest', async () => {
  assert.deepEqual(toastsOf(['a', 'b', 'c']), [{ friend: 'a' }, { friend: 'b' }, { friend: 'c' }]);
  assert.deepEqual(toastsOf(['a', 'b', 'c', 'd', 'e']), [{ friend: 'a', extraCount: 4 }]);
  const clock = new FakeClock();
  const flushed: Array<[string, unknown[]]> = [];
  const queue = new ToastQueue(clock, (kind, friends) => flushed.push([kind, friends.map((f) => f.friend_id)]));
  queue.add('online', { friend_id: 1 });
  await clock.advance(200);
  queue.add('online', { friend_id: 2 });
  queue.add('online', { friend_id: 1 });
  queue.add('offline', { friend_id: 3 });
  await clock.advance(200);
  assert.deepEqual(flushed, [], 'each new friend restarts its kind\'s timer');
  await clock.advance(50);
  assert.deepEqual(flushed, [['online', [1, 2]], ['offline', [3]]]);
});

test('slots: three at most, a freed slot is taken again first', () => {
  const slots = new ToastSlots();
  assert.deepEqual([slots.take(), slots.take(), slots.take(), slots.take()], [0, 1, 2, null]);
  slots.release(1);
  assert.equal(slots.take(), 1);
});

test('positions stack upwards from the bottom right in physical pixels; the query carries the card as text', () => {
  const monitor = { position: { x: 100, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 };
  assert.deepEqual(toastPosition(monitor, 0), { x: 100 + 1920 - 20 - 224, y: 1080 - 56 - 64 });
  assert.deepEqual(toastPosition(monitor, 2), { x: 1776, y: 1080 - 56 - 64 - 2 * 72 });
  assert.deepEqual(toastPosition({ ...monitor, scaleFactor: 1.5 }, 1), { x: 100 + 1920 - 30 - 336, y: 1080 - 84 - 96 - 108 });
  const look = { theme: 'daylight', accent: '#1E8A9E', accentHover: '', accentRgb: '30,138,158' };
  const query = new URLSearchParams(toastQuery({ display_name: '  <b>ann</b>', avatar: '/a.png' }, 'offline', look, 'https://srv', 4));
  assert.deepEqual(Object.fromEntries(query), {
    name: '  <b>ann</b>', initial: '<', theme: 'daylight', kind: 'offline', accent: '#1E8A9E', accentRgb: '30,138,158', avatar: 'https://srv/a.png', extra: '4',
  });
  assert.equal(new URLSearchParams(toastQuery({}, 'online', { ...look, theme: null }, 'https://srv')).get('name'), 'Someone');
});

test('a fourth toast waits for a slot instead of covering the third; a failed window frees its slot', async () => {
  const clock = new FakeClock();
  const created: Array<{ label: string; url: string }> = [];
  const destroyers = new Map<string, () => void>();
  const placed: Array<[string, unknown]> = [];
  let fail = false;
  const toasts = new FriendToasts({
    clock,
    serverUrl: () => 'https://srv',
    look: () => ({ theme: 'nord', accent: '', accentHover: '', accentRgb: '' }),
    enabled: (kind) => kind === 'online',
    bridge: {
      hasWebviews: () => true,
      currentMonitor: async () => ({ name: null, scaleFactor: 1, position: { x: 0, y: 0 }, size: { width: 1000, height: 800 } }),
      createWindow(label, options) {
        if (fail) return null;
        created.push({ label, url: options.url });
        return {
          label,
          once: async (event: string, handler: () => void) => {
            if (event === 'destroyed') destroyers.set(label, handler);
            return () => {};
          },
        } as never;
      },
      lookupWindow: async (label) => ({
        label,
        setPosition: async (p: unknown) => void placed.push([label, p]),
        show: async () => {},
        center: async () => {},
      }) as never,
    },
  });
  for (const id of [1, 2, 3, 4]) toasts.show({ friend_id: id, username: `u${id}` }, 'online');
  toasts.show({ friend_id: 9, username: 'off' }, 'offline');
  await settle();
  assert.equal(created.length, 3);
  assert.deepEqual(placed.map(([, p]) => (p as { y: number }).y), [800 - 56 - 64, 800 - 56 - 64 - 72, 800 - 56 - 64 - 144]);
  destroyers.get(created[1]!.label)!();
  await settle();
  assert.equal(created.length, 4);
  assert.match(created[3]!.url, /name=u4/);
  assert.equal((placed[3]![1] as { y: number }).y, 800 - 56 - 64 - 72, 'the waiting toast takes the freed slot');
  await clock.advance(15_000);
  fail = true;
  toasts.show({ friend_id: 5 }, 'online');
  fail = false;
  toasts.show({ friend_id: 6 }, 'online');
  await settle();
  assert.equal(created.length, 5);
  assert.match(created[0]!.label, /^toast-\d+-1$/);
});
