// The notification list and the sounds: order, cap, one entry per id, unread counts, filters,
// no request answered back to the server, and the tone each event plays.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { badgeText, NotificationList, notificationOf, notificationTarget, relativeTime, shownBy, type NotificationItem } from '../../../web/src/notifications/list.ts';
import { panelSpot } from '../../../web/src/notifications/panel-rules.ts';
import { claimNotificationSound } from '../../../web/src/notifications/sound-owner.ts';
import { soundEventOf, soundPlan, SOUNDS } from '../../../web/src/notifications/sounds.ts';
import { memoryStorage } from './support/memory-storage.ts';
import { Window } from 'happy-dom';
import { NoticeCentre, NoticeStack } from '../../../web/src/ui/notices.ts';
import { FakeClock } from './support/fake-clock.ts';

const item = (id: number, type = 'mention', readAt: string | null = null): NotificationItem =>
  notificationOf({ id, type, title: `t${id}`, message: 'm', createdAt: '2026-01-01T00:00:00Z', readAt })!;

test('newest first, at most 100, a DM never kept, an id listed once however often it comes', () => {
  const list = new NotificationList(() => 0);
  for (let i = 1; i <= 120; i++) list.add(item(i));
  assert.equal(list.items.length, 100);
  assert.equal(list.items[0]!.id, 120);
  assert.equal(badgeText(list.unread), '99+');
  assert.equal(list.add(item(500, 'dm')), false);
  list.add(item(110));
  assert.equal(list.items.filter((i) => i.id === 110).length, 1);
  list.replace([item(7), item(7), item(8, 'dm'), item(9)]);
  assert.deepEqual(list.items.map((i) => i.id), [7, 9]);
});

test('local notices: titles by kind, local ids, never sent to the server', () => {
  const list = new NotificationList(() => 0);
  const notice = list.post('Saved', 'success');
  assert.deepEqual([notice.id, notice.title, notice.type, notice.local], ['local-1', 'Success', 'system', true]);
  assert.equal(list.post(undefined, 'odd').title, 'Notice');
  assert.equal(list.post('x', 'error').message, 'x');
  assert.equal(list.markRead('local-1'), null);
  assert.equal(list.dismiss('local-2'), null);
  assert.equal(list.unread, 1);
});

test('the server\'s list keeps the page\'s notices in place by time, so the badge counts what the panel lists', () => {
  let now = Date.parse('2026-01-01T12:00:00Z');
  const list = new NotificationList(() => now);
  const at = (id: number, time: string): NotificationItem => ({ ...item(id), createdAt: time });
  list.post('Connection lost', 'warning');
  now += 60_000;
  list.post('Back online', 'success');
  list.add(at(4, '2026-01-01T11:00:00Z'));
  list.replace([at(9, '2026-01-01T12:00:30Z'), at(8, '2026-01-01T09:00:00Z'), { ...at(6, ''), createdAt: '' }]);
  assert.deepEqual(list.items.map((i) => i.id), ['local-2', 9, 'local-1', 8, 6]);
  assert.equal(list.unread, list.items.length);
  list.replace([]);
  assert.deepEqual(list.items.map((i) => i.id), ['local-2', 'local-1']);
  list.reset();
  assert.equal(list.unread, 0);
});

test('reading, dismissing and clearing ask the server once; its own "clear" is not answered', () => {
  const list = new NotificationList(() => 0);
  list.add(item(1));
  list.add(item(2));
  list.add(item(3, 'transaction', '2026-01-01T00:00:00Z'));
  assert.deepEqual(list.markRead(1), { event: 'mark-notification-read', id: 1 });
  assert.equal(list.markRead(1), null);
  assert.equal(list.unread, 1);
  assert.deepEqual(list.dismiss(2), { event: 'delete-notification', id: 2 });
  assert.equal(list.unread, 0);
  list.add(item(4));
  assert.equal(list.markAllRead(true), null);
  assert.equal(list.unread, 0);
  assert.deepEqual(list.markAllRead(false), { event: 'mark-all-notifications-read' });
  assert.deepEqual(list.clearAll(), { event: 'clear-all-notifications' });
  assert.equal(list.items.length, 0);
});

test('filters, badge texts and relative times', () => {
  assert.deepEqual([shownBy('unread', item(1)), shownBy('unread', item(2, 'x', 'r')), shownBy('transactions', item(3)), shownBy('transactions', item(4, 'transaction'))], [true, false, false, true]);
  assert.deepEqual([badgeText(0), badgeText(5), badgeText(99), badgeText(100)], ['', '5', '99', '99+']);
  const now = Date.parse('2026-01-08T00:00:00Z');
  assert.deepEqual(['2026-01-07T23:59:30Z', '2026-01-07T23:15:00Z', '2026-01-07T03:00:00Z', '2026-01-05T00:00:00Z'].map((t) => relativeTime(t, now)),
    ['Just now', '45m ago', '21h ago', '3d ago']);
});

test('each type plays its event, by the user\'s sound and volume settings', () => {
  assert.deepEqual(['dm', 'mention', 'voice_join', 'voice_leave', 'voice_activity', 'system', 'other'].map(soundEventOf),
    ['msg', 'mention', 'join', 'leave', 'join', 'msg', 'msg']);
  assert.deepEqual(soundPlan('mention', 'jorvo_notif_mention_volume', memoryStorage()), { tones: SOUNDS.bell, volume: 0.5 });
  assert.equal(soundPlan('mention', undefined, memoryStorage({ jorvo_notif_mention_sound: 'none' })), null);
  assert.equal(soundPlan('msg', undefined, memoryStorage({ jorvo_notif_enabled: 'false' })), null);
  assert.equal(soundPlan('msg', undefined, memoryStorage({ jorvo_notif_msg_sound: 'toString' })), null);
  assert.deepEqual(soundPlan('join', undefined, memoryStorage({ jorvo_notif_volume: '0.8', jorvo_notif_join_sound: 'chord' })), { tones: SOUNDS.chord, volume: 0.8 });
});

test('a click leads to the first target the entry names', () => {
  const entry = (data?: NotificationItem['data']): NotificationItem => ({ id: 1, type: 'system', title: '', message: '', createdAt: '', readAt: null, data });
  const cases: [NotificationItem['data'] | undefined, unknown][] = [
    [undefined, null],
    [{}, null],
    [{ reportId: 4, channelId: 2 }, { kind: 'reports' }],
    [{ myReportId: 'r1' }, { kind: 'my-reports' }],
    [{ reportId: '', channelId: 7 }, { kind: 'room', channelId: '7' }],
    [{ channelId: null }, null],
  ];
  for (const [data, expected] of cases) assert.deepEqual(notificationTarget(entry(data)), expected, JSON.stringify(data));
});

test('the panel drops under the bell, 8 px inside the window\'s edges, its caret at the bell\'s centre', () => {
  const bell = { left: 600, bottom: 50, width: 40 };
  const cases: Array<[name: string, bell: typeof bell, view: { width: number; height: number }, spot: ReturnType<typeof panelSpot>]> = [
    ['room enough', bell, { width: 1280, height: 720 }, { left: 600, top: 60, caretX: 20, maxHeight: 652 }],
    ['a narrow window pushes it left', bell, { width: 800, height: 720 }, { left: 452, top: 60, caretX: 168, maxHeight: 652 }],
    ['a bell at the left edge', { left: 2, bottom: 50, width: 40 }, { width: 1280, height: 720 }, { left: 8, top: 60, caretX: 14, maxHeight: 652 }],
    ['a window narrower than the panel keeps its left edge in', bell, { width: 300, height: 720 }, { left: 8, top: 60, caretX: 612, maxHeight: 652 }],
    ['a short window shortens it', bell, { width: 1280, height: 300 }, { left: 600, top: 60, caretX: 20, maxHeight: 232 }],
    ['never shorter than 120 px', bell, { width: 1280, height: 100 }, { left: 600, top: 60, caretX: 20, maxHeight: 120 }],
  ];
  for (const [name, at, view, spot] of cases) assert.deepEqual(panelSpot(at, 340, view), spot, name);
});

/** Web Locks as the browser grants them: one holder per name, the next waiter when it lets go. */
function fakeLocks() {
  const queue: Array<{ grant: () => Promise<unknown>; signal?: AbortSignal }> = [];
  let held = false;
  const next = (): void => {
    while (!held && queue.length) {
      const waiter = queue.shift()!;
      if (waiter.signal?.aborted) continue;
      held = true;
      void waiter.grant().finally(() => { held = false; next(); });
    }
  };
  return {
    request(_name: string, options: { signal?: AbortSignal }, callback: () => unknown): Promise<unknown> {
      return new Promise((resolve) => {
        queue.push({ grant: async () => resolve(await callback()), signal: options.signal });
        next();
      });
    },
  } as unknown as LockManager;
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('one window at a time sounds notifications; closing it hands the sound to the next', async () => {
  const locks = fakeLocks();
  const main = claimNotificationSound(locks, true);
  const room = claimNotificationSound(locks, false);
  const dm = claimNotificationSound(locks, false);
  await settle();
  assert.deepEqual([main.owns(), room.owns(), dm.owns()], [true, false, false]);
  room.dispose();
  main.dispose();
  await settle();
  assert.deepEqual([main.owns(), room.owns(), dm.owns()], [false, false, true]);
  // Without Web Locks the main window alone sounds.
  assert.deepEqual([claimNotificationSound(undefined, true).owns(), claimNotificationSound(undefined, false).owns()], [true, false]);
});

test('a notice pops up only while no bell lists it; one already up stays for its time', async () => {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = '<div id="stack"></div>';
  const clock = new FakeClock();
  const centre = new NoticeCentre(() => clock.now());
  let bell = false;
  new NoticeStack(doc.getElementById('stack'), clock, 3, () => bell).bind(centre);
  const shown = () => [...doc.querySelectorAll('#stack .notice')].map((n) => n.textContent);
  centre.post('Welcome back.', 'success');
  bell = true;
  centre.post('Connection lost', 'warning');
  assert.deepEqual(shown(), ['Welcome back.']);
  bell = false;
  centre.post('Copied!', 'info');
  assert.deepEqual(shown(), ['Copied!', 'Welcome back.'], 'one the bell listed never pops up later');
  assert.equal(centre.list.length, 3, 'the centre keeps every notice for the list');
  await window.happyDOM.close();
});
