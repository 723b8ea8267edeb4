// The server settings have one owner: each replacement or key change is stored as a new map and
// announced once, with the key it changed (null for the whole record).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { WindowEvents } from '../../../web/src/app/window-events.ts';
import { freshConnectionState } from '../../../web/src/net/connection-state.ts';
import { ServerSettingsRecord } from '../../../web/src/session/server-settings.ts';

type Step = ['replace', Record<string, unknown> | null] | ['update', string, unknown];

test('a replacement or a key change is stored as a new map and announced once', async (t) => {
  const cases: Array<[string, Step[], { value: Record<string, unknown>; heard: Array<string | null> }]> = [
    ['the whole record', [['replace', { services_enabled: 'true', server_name: 'Home' }]], { value: { services_enabled: 'true', server_name: 'Home' }, heard: [null] }],
    ['a replacement drops the keys it lacks', [['replace', { a: '1', b: '2' }], ['replace', { b: '3' }]], { value: { b: '3' }, heard: [null, null] }],
    ['one key, the others kept', [['replace', { a: '1', b: '2' }], ['update', 'a', 'x']], { value: { a: 'x', b: '2' }, heard: [null, 'a'] }],
    ['a key the record did not have', [['update', 'remote_control_enabled', 'true']], { value: { remote_control_enabled: 'true' }, heard: ['remote_control_enabled'] }],
    ['an answer that is no map keeps the record, still announced', [['replace', { a: '1' }], ['replace', null]], { value: { a: '1' }, heard: [null, null] }],
  ];
  for (const [name, steps, expected] of cases) {
    await t.test(name, () => {
      const connection = freshConnectionState();
      const events = new WindowEvents();
      const heard: Array<string | null> = [];
      events.on('serverSettingsChanged', (key) => void heard.push(key));
      const record = new ServerSettingsRecord(connection, events);
      for (const step of steps) {
        const before = record.value;
        const copy = { ...before };
        if (step[0] === 'replace') record.replace(step[1]);
        else record.update(step[1], step[2]);
        assert.deepEqual(before, copy, 'a map read before the change is left as it was');
      }
      assert.deepEqual(record.value, expected.value);
      assert.equal(connection.serverSettings, record.value, 'kept in the window\'s connection state, which features read');
      assert.deepEqual(heard, expected.heard);
    });
  }
});

test('a replacement is a copy: changing the payload afterwards changes nothing', () => {
  const connection = freshConnectionState();
  const record = new ServerSettingsRecord(connection, new WindowEvents());
  const payload: Record<string, unknown> = { services_enabled: 'true' };
  record.replace(payload);
  payload.services_enabled = 'false';
  assert.equal(record.value.services_enabled, 'true');
});
