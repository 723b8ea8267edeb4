// Status and profiles: the dot and menu placement, automatic away across windows with a fake
// clock, the display name rules, and a profile change applied to what is already drawn.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { refreshRenderedAuthor } from '../../../web/src/profile/profile-changes.ts';
import { avatarFileError, bioToSend, nameError, nameHint, nameLimit, normaliseName } from '../../../web/src/profile/profile-rules.ts';
import {
  AutoAway, isManualStatus, LAST_ACTIVITY_KEY, manualFromSession, MANUAL_STATUS_KEY, menuPlacement, recordChosenStatus, statusDotClass,
} from '../../../web/src/profile/status-rules.ts';
import { applyMemberChange, type RoomMember } from '../../../web/src/rooms/member-order.ts';
import { FakeClock } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

test('a profile save sends the bio only once the stored one has filled the field or the user typed', () => {
  const cases: Array<[string, string, { loaded: boolean; typed: boolean }, string | null]> = [
    ['not loaded, untouched: left out, never sent empty', '', { loaded: false, typed: false }, null],
    ['loaded', 'hello', { loaded: true, typed: false }, 'hello'],
    ['loaded and cleared by the user', '', { loaded: true, typed: true }, ''],
    ['typed before it loaded: the user\'s text', 'mine', { loaded: false, typed: true }, 'mine'],
  ];
  for (const [name, field, state, expected] of cases) assert.equal(bioToSend(field, state), expected, name);
});

test('status dot classes, menu placement and the manual flag from the session', () => {
  assert.equal(statusDotClass('online'), 'user-dot status-picker-dot');
  assert.equal(statusDotClass('dnd'), 'user-dot status-picker-dot dnd');
  assert.equal(statusDotClass('x y'), 'user-dot status-picker-dot');
  assert.deepEqual(menuPlacement({ left: 10, top: 40, bottom: 56 }, 800), { left: 10, top: 60 });
  assert.deepEqual(menuPlacement({ left: 10, top: 600, bottom: 616 }, 800), { left: 10, bottom: 204 });
  assert.deepEqual(['online', 'away', 'dnd', 'invisible'].map(manualFromSession), [false, false, true, true]);
});

function awayFixture(shared = memoryStorage()) {
  const clock = new FakeClock();
  const sets: string[] = [];
  let status = 'online';
  let manual = false;
  let hidden = false;
  const away = new AutoAway({
    clock,
    shared,
    hidden: () => hidden,
    status: () => status,
    manual: () => manual,
    set(next) {
      status = next;
      sets.push(next);
    },
  });
  away.start();
  return {
    clock, away, sets, shared,
    setStatus: (s: string) => { status = s; },
    setManual: (m: boolean) => { manual = m; },
    setHidden: (h: boolean) => { hidden = h; },
  };
}

test('away after five idle minutes while shown, two while hidden; back online on the next activity', async () => {
  const f = awayFixture();
  await f.clock.advance(299_999);
  assert.deepEqual(f.sets, []);
  await f.clock.advance(1);
  assert.deepEqual(f.sets, ['away']);
  f.away.activity();
  await f.clock.advance(300);
  assert.deepEqual(f.sets, ['away', 'online']);
  f.setHidden(true);
  f.away.hiddenChanged();
  await f.clock.advance(120_000);
  assert.deepEqual(f.sets, ['away', 'online', 'away']);
});

test('a chosen "away" is the session\'s: every window reads it from the shared storage, any other status ends it', () => {
  const shared = memoryStorage();
  const cases: Array<[string, () => void, unknown, unknown, boolean]> = [
    ['nothing chosen, away: automatic', () => shared.removeItem(MANUAL_STATUS_KEY), 7, 'away', false],
    ['away chosen', () => recordChosenStatus(shared, 7, 'away'), 7, 'away', true],
    ['away chosen, the id as text', () => recordChosenStatus(shared, '7', 'away'), 7, 'away', true],
    ['chosen by another account', () => recordChosenStatus(shared, 8, 'away'), 7, 'away', false],
    ['away chosen, now online', () => recordChosenStatus(shared, 7, 'away'), 7, 'online', false],
    ['online chosen after away: cleared', () => { recordChosenStatus(shared, 7, 'away'); recordChosenStatus(shared, 7, 'online'); }, 7, 'away', false],
    ['dnd is always chosen', () => shared.removeItem(MANUAL_STATUS_KEY), 7, 'dnd', true],
    ['unreadable storage', () => shared.setItem(MANUAL_STATUS_KEY, '{'), 7, 'away', false],
    ['no user', () => recordChosenStatus(shared, 7, 'away'), undefined, 'away', false],
  ];
  for (const [name, arrange, userId, status, expected] of cases) {
    arrange();
    assert.equal(isManualStatus(shared, userId, status), expected, name);
  }
});

test('a pop-out\'s activity does not undo the "away" chosen in the main window', async () => {
  const shared = memoryStorage();
  recordChosenStatus(shared, 7, 'away');
  const popout = awayFixture(shared);
  popout.setStatus('away');
  popout.setManual(isManualStatus(shared, 7, 'away'));
  popout.away.activity();
  await popout.clock.advance(1_000);
  assert.deepEqual(popout.sets, []);
});

test('a status the user chose is never changed by idling or activity', async () => {
  const f = awayFixture();
  f.setStatus('dnd');
  f.setManual(true);
  await f.clock.advance(600_000);
  f.away.activity();
  await f.clock.advance(1_000);
  assert.deepEqual(f.sets, []);
  f.setStatus('away');
  f.away.activity();
  await f.clock.advance(1_000);
  assert.deepEqual(f.sets, [], 'away chosen in the menu stays');
});

test('idle time is the user\'s: activity in another window keeps a hidden window from going away', async () => {
  const shared = memoryStorage();
  const main = awayFixture(shared);
  main.setHidden(true);
  main.away.hiddenChanged();
  await main.clock.advance(100_000);
  // The user types in a pop-out, which shares its last activity.
  shared.setItem(LAST_ACTIVITY_KEY, String(main.clock.now()));
  await main.clock.advance(30_000);
  assert.deepEqual(main.sets, []);
  await main.clock.advance(89_999);
  assert.deepEqual(main.sets, []);
  await main.clock.advance(1);
  assert.deepEqual(main.sets, ['away']);
});

test('display names: at least 5 characters after collapsing blanks, the limit by rank, no control characters', () => {
  assert.equal(normaliseName('  ab   cd  '), 'ab cd');
  const cases: Array<[string, number, string | null]> = [
    ['abcd', 20, 'Display name must be at least 5 characters'],
    [normaliseName('  ab   cd  '), 20, null],
    ['x'.repeat(21), 20, 'Display name too long (max 20 chars)'],
    ['x'.repeat(40), 40, null],
    ['😀😀😀😀😀', 20, null],
    ['Ünïcødé_名前', 20, null],
    ['bad\u0007name', 20, 'Display name has invalid characters'],
    ['tab\tname', 20, 'Display name has invalid characters'],
  ];
  for (const [name, limit, expected] of cases) assert.equal(nameError(name, limit), expected, JSON.stringify(name));
  assert.deepEqual([nameLimit({ isAdmin: true }), nameLimit({ effectiveLevel: 30 }), nameLimit({ roles: [{ level: 31 }] }), nameLimit({})], [40, 40, 40, 20]);
  assert.equal(nameHint({}), 'Get a color subscription to set a custom nickname.');
  assert.equal(nameHint({ subTier: 'gold' }), 'Letters, numbers, symbols/emoji, and spaces (5–20 chars)');
  assert.equal(avatarFileError({ size: 5_242_881, type: 'image/png' }), 'Image too large (max 5 MB)');
  assert.equal(avatarFileError({ size: 10, type: 'text/plain' }), 'Not an image file');
  assert.equal(avatarFileError({ size: 5_242_880, type: 'image/webp' }), null);
});

test('a profile change reaches the room members it names', () => {
  const members: RoomMember[] = [{ id: 4, username: 'old', display_name: 'Old' }, { id: 5, username: 'other' }];
  assert.equal(applyMemberChange(members, { userId: 4, displayName: 'New Name', avatarShape: 'hex' }), true);
  assert.deepEqual(members[0], { id: 4, username: 'New Name', display_name: 'New Name', avatarShape: 'hex' });
  assert.equal(applyMemberChange(members, { userId: 9, displayName: 'x' }), false);
});

test('messages already drawn take the new name, picture and frame; relayed ones and others are left alone', () => {
  const { document } = new Window();
  document.body.innerHTML = `
    <div class="message" data-user-id="4"><span class="message-author">Old</span><div class="message-avatar avatar-rounded" style="background: red">O</div></div>
    <div class="message" data-user-id="4" data-relayed="1"><span class="message-author">Old</span><div class="message-avatar avatar-circle">O</div></div>
    <div class="message" data-user-id="5"><span class="message-author">Five</span><div class="message-avatar avatar-circle">F</div></div>
    <div class="dm-float-msg-wrap" data-user-id="4"><div class="dm-float-av-circle">O</div></div>`;
  const view = { doc: document as unknown as Document, serverUrl: 'https://srv', displayNameOf: (id: unknown, fallback: string) => (id === 4 ? `${fallback}*` : fallback) };
  refreshRenderedAuthor(view, { userId: 4, displayName: 'Neo' });
  const [mine, relayed, other] = [...document.querySelectorAll('.message')];
  assert.equal(mine!.querySelector('.message-author')!.textContent, 'Neo*');
  assert.equal(mine!.querySelector('.message-avatar')!.className, 'message-avatar avatar-rounded');
  assert.equal(mine!.querySelector('.message-avatar')!.textContent, 'N');
  assert.equal((mine!.querySelector('.message-avatar') as unknown as HTMLElement).style.background, 'red');
  assert.equal(relayed!.querySelector('.message-author')!.textContent, 'Old');
  assert.equal(other!.querySelector('.message-author')!.textContent, 'Five');
  refreshRenderedAuthor(view, { userId: 4, avatar: '/a.png', avatarShape: 'hex' });
  assert.equal(mine!.querySelector('.message-avatar')!.getAttribute('src'), 'https://srv/a.png');
  assert.match(mine!.querySelector('.message-avatar')!.className, /avatar-hex/);
  assert.equal(document.querySelector('.dm-float-av-img')!.getAttribute('src'), 'https://srv/a.png');
});
