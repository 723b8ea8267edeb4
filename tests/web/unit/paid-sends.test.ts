import assert from 'node:assert/strict';
import { test } from 'node:test';
import { confirmedByBalance, UNKNOWN_AFTER_MS } from '../../../web/src/gifts/paid-send-rules.ts';
import { PaidSends, type SendEnd } from '../../../web/src/gifts/paid-sends.ts';
import { newRequestId, sendKey } from '../../../web/src/net/request-id.ts';
import { FakeClock } from './support/fake-clock.ts';

test('a balance confirms a send only when it shows the price charged, in whole coins', () => {
  const cases: Array<[number, number, number, boolean]> = [
    [100, 86, 14, true],
    [100, 50, 14, true],
    [100, 87, 14, false],
    [100, 100, 14, false],
    [100, 130, 14, false],
    [100, 100, 0, false],
  ];
  for (const [before, now, cost, confirmed] of cases) assert.equal(confirmedByBalance(before, now, cost), confirmed, `${before} → ${now} for ${cost}`);
});

test('request ids are new per action; a send key is the same for the same gift', () => {
  assert.notEqual(newRequestId(), newRequestId());
  assert.match(newRequestId({ getRandomValues: (a) => a.fill(7) }), /^07070707-0707-4707-8707-070707070707$/);
  assert.equal(sendKey(['gift-user-badge', 10, 'star', 'w2']), sendKey(['gift-user-badge', 10, 'star', 'w2']));
  assert.notEqual(sendKey(['gift-user-badge', 10, 'star', 'w2']), sendKey(['gift-user-badge', 10, 'star', 1]));
});

type Step = (t: { clock: FakeClock; sends: PaidSends; setBalance(coins: number): void }) => Promise<void> | void;

/** Each race from a balance of 100 with one 14-coin gift sent: what the view was told, and every id sent. */
const races: Array<[string, Step, Array<string>, number]> = [
  ['the balance after the charge confirms it', ({ setBalance, sends }) => {
    setBalance(86);
    sends.balanceChanged();
  }, ['sending', 'sent'], 1],
  ['a balance that shows no charge leaves it waiting', ({ setBalance, sends }) => {
    setBalance(100);
    sends.balanceChanged();
  }, ['sending'], 1],
  ['long silence: not known yet, never failed', async ({ clock }) => clock.advance(UNKNOWN_AFTER_MS), ['sending', 'unknown'], 1],
  ['a late balance after the silence still confirms it', async ({ clock, setBalance, sends }) => {
    await clock.advance(UNKNOWN_AFTER_MS + 5_000);
    setBalance(86);
    sends.balanceChanged();
  }, ['sending', 'unknown', 'sent'], 1],
  ['a second press of the same gift is refused, nothing more is sent', ({ sends }) => {
    assert.equal(sends.start('gift', 14, () => assert.fail('sent twice')), false);
  }, ['sending'], 1],
  ['a refusal ends it; the same gift may then be sent again, with a new id', ({ sends }) => {
    sends.refuseFirst((key) => key === 'gift', 'Not enough QN — need 14 QN');
    assert.equal(sends.start('gift', 14, () => {}), true);
  }, ['sending', 'refused: Not enough QN — need 14 QN', 'sending'], 1],
  ['a reconnect sends it again with the same id', ({ sends }) => {
    sends.resend();
    sends.resend();
  }, ['sending'], 3],
  ['answers out of order: a refusal after the confirmation changes nothing', ({ setBalance, sends }) => {
    setBalance(86);
    sends.balanceChanged();
    sends.refuseFirst(() => true, 'late');
    sends.end('gift', { kind: 'refused', text: 'later' });
  }, ['sending', 'sent'], 1],
];
for (const [name, step, told, sentCount] of races) {
  test(`a pending gift: ${name}`, async () => {
    const clock = new FakeClock();
    let coins = 100;
    let ids = 0;
    const sends = new PaidSends({ clock, balance: () => coins, newId: () => `id-${++ids}` });
    const seen: string[] = [];
    sends.watch((key, phase) => {
      if (key === 'gift') seen.push(typeof phase === 'string' ? phase : phase.kind === 'sent' ? 'sent' : `refused: ${(phase as Extract<SendEnd, { kind: 'refused' }>).text}`);
    });
    const sent: string[] = [];
    assert.equal(sends.start('gift', 14, (id) => sent.push(id)), true);
    await step({ clock, sends, setBalance: (n) => { coins = n; } });
    assert.deepEqual(seen, told);
    assert.equal(sent.length, sentCount);
    assert.deepEqual(new Set(sent), new Set(['id-1']), 'every send of one gift carries its one id');
  });
}
