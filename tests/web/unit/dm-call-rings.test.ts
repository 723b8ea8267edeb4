// A partner's ring bursts and the "Video calls" switch: which rings bring the call window forward,
// how the missed calls of a burst make one note with their count, and the switch's flips against
// the server's confirmations.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CallPrefSync } from '../../../web/src/dmcall/call-pref-rules.ts';
import { MissedCalls, RING_BURST_MS, RingBursts, missedCallText, missedCaller } from '../../../web/src/dmcall/ring-rules.ts';
import { FakeClock } from './support/fake-clock.ts';

test('the first ring of a burst is admitted; every ring lengthens the burst; conversations apart', () => {
  const rings = new RingBursts();
  const cases: Array<[string, number, boolean]> = [
    ['A', 0, true],
    ['A', 50, false],
    ['B', 60, true],
    ['A', 50 + RING_BURST_MS - 1, false],
    ['A', 50 + 2 * RING_BURST_MS - 2, false],
    ['A', 50 + 3 * RING_BURST_MS, true],
  ];
  for (const [code, at, admitted] of cases) assert.equal(rings.admit(code, at), admitted, `${code} at ${at}`);
});

test('missed-call texts: one call, several, and only such notes are read back', () => {
  assert.equal(missedCallText('Nina'), '📹 Missed video call from Nina');
  assert.equal(missedCallText('Nina', 1), '📹 Missed video call from Nina');
  assert.equal(missedCallText('Nina', 150), '📹 150 missed video calls from Nina');
  assert.equal(missedCaller('📹 Missed video call from Demo User'), 'Demo User');
  assert.equal(missedCaller('📹 Call declined'), null);
  assert.equal(missedCaller('📹 3 missed video calls from Demo User'), null);
});

test('the missed calls of a burst go out as one note once it is over, and at once when the window closes', async () => {
  const clock = new FakeClock();
  const sent: string[] = [];
  const missed = new MissedCalls(clock, (code, text) => sent.push(`${code}: ${text}`));
  assert.equal(missed.take('A', '📹 Call declined'), false);
  for (let i = 0; i < 150; i++) {
    assert.equal(missed.take('A', '📹 Missed video call from Demo User'), true);
    await clock.advance(50);
  }
  assert.deepEqual(sent, []);
  await clock.advance(RING_BURST_MS);
  assert.deepEqual(sent, ['A: 📹 150 missed video calls from Demo User']);

  sent.length = 0;
  missed.take('A', '📹 Missed video call from Demo User');
  missed.take('B', '📹 Missed video call from Omar');
  missed.take('A', '📹 Missed video call from Someone Else');
  assert.deepEqual(sent, ['A: 📹 Missed video call from Demo User'], 'another caller ends the tally before it');
  missed.flush();
  assert.deepEqual(sent.slice(1), ['B: 📹 Missed video call from Omar', 'A: 📹 Missed video call from Someone Else']);
  await clock.advance(RING_BURST_MS);
  assert.equal(sent.length, 3, 'nothing goes out twice');
  assert.equal(clock.pending, 0);
});

test('the switch keeps the user\'s last flip while earlier ones are confirmed, and takes the server\'s word after', () => {
  // [what happens, the value, what the switch shows then (null: unchanged)]
  const cases: Array<[string, Array<['flip' | 'confirm' | 'timeout', boolean | null, boolean | null]>]> = [
    ['one flip, confirmed', [['flip', true, null], ['confirm', true, true]]],
    ['two flips within one round trip', [['flip', true, null], ['flip', false, null], ['confirm', true, null], ['confirm', false, false]]],
    ['three flips', [['flip', true, null], ['flip', false, null], ['flip', true, null], ['confirm', true, null], ['confirm', false, null], ['confirm', true, true]]],
    ['another device changes it', [['confirm', true, true]]],
    ['the second confirmation never comes', [['flip', true, null], ['flip', false, null], ['confirm', true, null], ['timeout', null, true]]],
  ];
  for (const [what, steps] of cases) {
    const sync = new CallPrefSync(false);
    for (const [step, value, shown] of steps) {
      if (step === 'flip') {
        sync.flipped();
        continue;
      }
      const now = step === 'confirm' ? sync.confirmedAs(value as boolean) : sync.timedOut();
      assert.equal(now, shown, `${what}: ${step} ${value}`);
    }
    assert.equal(sync.waiting, false, what);
  }
});
