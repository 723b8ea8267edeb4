import assert from 'node:assert/strict';
import { test } from 'node:test';
import { WindowEvents } from '../../../web/src/app/window-events.ts';
import type { User } from '../../../web/src/net/records.ts';
import { CurrentUserRecord, type UserUpdateOptions } from '../../../web/src/session/current-user.ts';

function record(user: User | null) {
  const state = { account: { currentUser: user } } as never as ConstructorParameters<typeof CurrentUserRecord>[0]['state'];
  const events = new WindowEvents();
  const saved: User[] = [];
  const heard: User[] = [];
  events.on('currentUserChanged', (changed) => void heard.push(changed));
  return { owner: new CurrentUserRecord({ state, events, save: (u) => void saved.push(u) }), saved, heard };
}

test('a change to the signed-in user is stored, saved and announced as asked; nobody signed in changes nothing', async (t) => {
  const me = { id: 7, username: 'me', displayName: 'Me' } as User;
  const cases: Array<[string, User | null, UserUpdateOptions | undefined, { saved: number; heard: number; name: string | null }]> = [
    ['by default', me, undefined, { saved: 1, heard: 1, name: 'New' }],
    ['a derived field, not saved', me, { save: false }, { saved: 0, heard: 1, name: 'New' }],
    ['another window\'s change, kept quiet', me, { save: false, announce: false }, { saved: 0, heard: 0, name: 'New' }],
    ['signed out', null, undefined, { saved: 0, heard: 0, name: null }],
  ];
  for (const [name, user, options, expected] of cases) {
    await t.test(name, () => {
      const { owner, saved, heard } = record(user);
      const next = owner.update((u) => ({ ...u, displayName: 'New' }), options);
      assert.equal(next?.displayName ?? null, expected.name);
      assert.equal(owner.value?.displayName ?? null, expected.name);
      assert.equal(saved.length, expected.saved);
      assert.equal(heard.length, expected.heard);
      if (expected.heard) assert.equal(heard[0], owner.value);
      if (user) assert.equal(user.displayName, 'Me', 'the old record is left as it was');
    });
  }
});

test('signing in stores the user and announces it', () => {
  const { owner, heard, saved } = record(null);
  const me = { id: 7, username: 'me' } as User;
  owner.enter(me);
  assert.equal(owner.value, me);
  assert.deepEqual([heard, saved], [[me], []]);
});
