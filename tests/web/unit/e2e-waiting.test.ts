// DM messages that wait for keys: when the window asks again, and that each waiting conversation
// is asked for again once, when its keys are there.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { Channel } from '../../../web/src/net/records.ts';
import { WaitingConversations } from '../../../web/src/e2e/waiting-conversations.ts';
import { keyRetryDelay } from '../../../web/src/e2e/waiting-rules.ts';
import { FakeClock, settle } from './support/fake-clock.ts';

test('the pause before each ask again doubles from two seconds up to thirty, and the asks stop after eight', () => {
  const cases: Array<[number, number | null]> = [
    [0, null], [1, 2000], [2, 4000], [3, 8000], [4, 16_000], [5, 30_000], [8, 30_000], [9, null], [1.5, null], [Number.NaN, null],
  ];
  for (const [attempt, pause] of cases) assert.equal(keyRetryDelay(attempt), pause, String(attempt));
});

const dm = (code: string): Channel => ({ id: code, code, is_dm: true, dm_target: { id: 2 } });

function waiting(ready: (channel: Channel) => boolean | Promise<boolean>) {
  const clock = new FakeClock();
  const reloads: string[] = [];
  const asked: string[] = [];
  const list = new WaitingConversations({
    clock: () => clock,
    keysReady: async (channel) => {
      asked.push(channel.code);
      return ready(channel);
    },
    reload: (channel) => void reloads.push(channel.code),
  });
  return { clock, reloads, asked, list };
}

test('a waiting conversation is asked for again once, when its keys are there; others keep waiting', async () => {
  let readyCodes = new Set<string>();
  const w = waiting((channel) => readyCodes.has(channel.code));
  w.list.add(dm('a'));
  w.list.add(dm('b'));
  w.list.add(dm('a'));
  await w.clock.advance(2000);
  assert.deepEqual([w.asked, w.reloads], [['a', 'b'], []]);

  readyCodes = new Set(['a']);
  await w.clock.advance(4000);
  assert.deepEqual(w.reloads, ['a']);
  readyCodes = new Set(['a', 'b']);
  await w.clock.advance(8000);
  assert.deepEqual(w.reloads, ['a', 'b']);
  assert.equal(w.list.size, 0);
  assert.equal(w.clock.pending, 0, 'nothing is asked once none waits');
});

test('keys that become ready are tried at once; the asks are used up only by time, and a failed ask counts as none found', async () => {
  let answer: 'none' | 'failed' | 'key' = 'failed';
  const w = waiting(() => {
    if (answer === 'failed') throw new Error('no answer');
    return answer === 'key';
  });
  w.list.add(dm('a'));
  for (let i = 0; i < 8; i++) {
    if (i === 4) answer = 'none';
    await w.clock.advance(30_000);
  }
  assert.equal(w.asked.length, 8);
  assert.equal(w.clock.pending, 0, 'the asks are used up');

  answer = 'key';
  await w.list.retry();
  assert.deepEqual(w.reloads, ['a']);
  await w.clock.advance(60_000);
  assert.deepEqual(w.reloads, ['a'], 'asked for again once only');
});

test('keys that become ready during a round bring one more round, not a second reload', async () => {
  let release: (ready: boolean) => void = () => undefined;
  const w = waiting(() => new Promise<boolean>((resolve) => { release = resolve; }));
  w.list.add(dm('a'));
  const first = w.list.retry();
  const second = w.list.retry();
  release(false);
  await first;
  await second;
  await settle();
  assert.equal(w.asked.length, 2, 'the change during the round was tried');
  release(true);
  await settle();
  assert.deepEqual(w.reloads, ['a']);
  await w.clock.advance(60_000);
  assert.deepEqual(w.reloads, ['a']);
});

test('a cleared list asks nothing more', async () => {
  const w = waiting(() => true);
  w.list.add(dm('a'));
  w.list.clear();
  await w.clock.advance(60_000);
  assert.deepEqual([w.asked, w.reloads], [[], []]);
});
