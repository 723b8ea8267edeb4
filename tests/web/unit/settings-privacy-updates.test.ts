// A privacy switch the server confirmed reaches the user record in every window; a key that names
// no switch changes nothing, even one an object already has.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import type { User } from '../../../web/src/net/records.ts';
import { setUpSettings } from '../../../web/src/settings/settings.ts';
import { FakeClock } from './support/fake-clock.ts';

function settingsInMainWindow() {
  const doc = new Window().document as unknown as Document;
  let user: User = { id: 7, username: 'me' };
  const handlers = new Map<string, (payload: unknown) => void>();
  const dispose = setUpSettings({
    doc,
    clock: new FakeClock(),
    state: { isToolWindow: false, windowKind: null, serverUrl: 'https://chat.example' },
    events: { on: () => () => undefined },
    user: {
      socket: {
        on: (event: string, handler: (payload: unknown) => void) => {
          handlers.set(event, handler);
          return () => handlers.delete(event);
        },
      },
      updateUser: (change: (current: User) => User) => (user = change(user)),
    },
  } as never);
  const confirm = (key: string, value: boolean) => handlers.get('user-privacy-setting-updated')!({ key, value });
  return { confirm, user: () => user, dispose };
}

test('each confirmed privacy switch sets its own field of the user record', () => {
  const page = settingsInMainWindow();
  page.confirm('dm_friends_only', true);
  page.confirm('profile_private', true);
  page.confirm('dm_calls_off', true);
  page.confirm('profile_private', false);
  assert.deepEqual(page.user(), { id: 7, username: 'me', dmFriendsOnly: true, profilePrivate: false, dmCallsOff: true });
  page.dispose();
});

test('a key that names no switch leaves the user record as it was', () => {
  const page = settingsInMainWindow();
  for (const key of ['show_email', 'constructor', 'toString', '__proto__']) page.confirm(key, true);
  assert.deepEqual(page.user(), { id: 7, username: 'me' });
  page.dispose();
});
