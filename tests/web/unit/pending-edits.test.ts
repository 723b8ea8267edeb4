// Edits waiting for the server, in DMs and rooms: what an acknowledgement says, confirmed by the
// server, rolled back on refusal or silence, and a late answer to an older send ignored.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { NO_RESPONSE, NOT_CONNECTED } from '../../../web/src/net/emit-ack.ts';
import { EDIT_FAILED, PendingEdits, editVerdict } from '../../../web/src/messages/pending-edits.ts';
import { FakeClock } from './support/fake-clock.ts';

interface EditBefore {
  raw: string;
  edited: boolean;
}

test('pending edits: confirmed by the server, rolled back on refusal or silence, a late refusal of an older send ignored', async () => {
  const clock = new FakeClock();
  const rolled: Array<[string, string, EditBefore, string | null]> = [];
  const edits = new PendingEdits<EditBefore>((code, id, before, reason) => rolled.push([code, id, before, reason]), { clock, ms: 8000 });
  const before = { raw: 'old', edited: false };

  edits.start('lobby', '1', before);
  edits.confirm('lobby', '1');
  await clock.advance(9000);
  assert.deepEqual(rolled, []);

  edits.start('lobby', '2', before);
  edits.refuse('lobby', '2', undefined, 'Not your message');
  assert.deepEqual(rolled, [['lobby', '2', before, 'Not your message']]);

  edits.start('lobby', '3', before);
  await clock.advance(7999);
  assert.equal(rolled.length, 1);
  await clock.advance(1);
  assert.deepEqual(rolled[1], ['lobby', '3', before, null]);

  const first = edits.start('lobby', '4', before);
  edits.start('lobby', '4', { raw: 'tentative', edited: false });
  edits.refuse('lobby', '4', first, 'late');
  assert.equal(rolled.length, 2, 'the older send is no longer the pending one');
  edits.refuse('lobby', '4', undefined, 'now');
  assert.deepEqual(rolled[2], ['lobby', '4', before, 'now'], 'rolled back to what the server last accepted');

  edits.start('lobby', '5', before);
  edits.forget('lobby');
  await clock.advance(9000);
  assert.equal(rolled.length, 3);
  assert.equal(clock.pending, 0);
});

test('an edit shows as done only when the server takes it; a refusal or silence rolls it back', () => {
  const verdicts: Array<[Record<string, unknown>, ReturnType<typeof editVerdict>]> = [
    [{ ok: true }, { kind: 'accepted' }],
    [{ success: true }, { kind: 'accepted' }],
    [{ ok: false, error: 'Too late to edit' }, { kind: 'refused', error: 'Too late to edit' }],
    [{ success: false }, { kind: 'refused', error: EDIT_FAILED }],
    [{ success: false, error: NO_RESPONSE }, { kind: 'refused', error: EDIT_FAILED }],
    [{ success: false, error: NOT_CONNECTED }, { kind: 'refused', error: NOT_CONNECTED }],
  ];
  for (const [answer, expected] of verdicts) assert.deepEqual(editVerdict(answer), expected, JSON.stringify(answer));

  const log: string[] = [];
  const edits = new PendingEdits<string>((code, id, name, reason) => log.push(`${name} back: ${reason}`));
  const one = edits.start('c', 1, 'one');
  const two = edits.start('c', 2, 'two');
  const three = edits.start('c', 3, 'three');
  edits.confirm('c', '1');
  assert.equal(edits.answered('c', 1, one, { ok: true }), false, 'the broadcast settled it first');
  assert.equal(edits.answered('c', 2, two, { ok: false, error: 'No' }), false);
  assert.equal(edits.answered('c', 3, three, { success: false, error: NO_RESPONSE }), false);
  assert.deepEqual(log, ['two back: No', `three back: ${EDIT_FAILED}`]);
  assert.equal(edits.has('c', 1), false);

  const older = edits.start('c', 4, 'four');
  const newer = edits.start('c', 4, 'four again');
  assert.equal(edits.answered('c', 4, older, { ok: true }), false, 'an older send answers for nothing');
  assert.equal(edits.has('c', 4), true);
  assert.equal(edits.answered('c', 4, newer, { ok: true }), true);
  assert.equal(edits.has('c', 4), false);
  assert.equal(log.length, 2);
});
