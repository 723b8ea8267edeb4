// Server-dated expiries are judged by the server's clock, learned from the stamps of its live
// events, and not by this machine's, which may be set wrong by hours or weeks.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { learnServerTime, serverTime } from '../../../web/src/net/server-clock.ts';
import { freshServerTime, noteSample, noteStamp, SAMPLES_KEPT, stampOf } from '../../../web/src/net/server-clock-rules.ts';
import { setUpTiers } from '../../../web/src/tiers/tiers.ts';
import type { AddSocketHandler } from '../../../web/src/net/socket-events.ts';
import { FakeClock } from './support/fake-clock.ts';
import { windowState } from './support/window.ts';
import { WindowEvents } from '../../../web/src/app/window-events.ts';

const HOUR = 3_600_000;
const DAY = 24 * HOUR;
/** The server's time in every case. */
const SERVER = Date.parse('2026-12-16T12:00:00Z');

test('a stamp is a number of ms or a time text with its zone; anything else teaches nothing', () => {
  const cases: Array<[unknown, number | null]> = [
    [SERVER, SERVER],
    ['2026-12-16T12:00:00Z', SERVER],
    ['2026-12-16T12:00:00.000Z', SERVER],
    ['2026-12-16T14:00:00+02:00', SERVER],
    ['2026-12-16T14:00:00+0200', SERVER],
    // Zoneless: this machine's or the server's local time, no one can tell.
    ['2026-12-16 12:00:00', null],
    ['2026-12-16T12:00:00', null],
    [1_765_886_400, null], // seconds, not ms
    [0, null],
    ['soon', null],
    [null, null],
    [Number.NaN, null],
    [{ at: SERVER }, null],
  ];
  for (const [value, expected] of cases) assert.equal(stampOf(value), expected, JSON.stringify(value));
});

/** A window's socket handlers, raised by the test as the server's events. */
function fakeSocket() {
  const handlers = new Map<string, Array<(payload: unknown) => void>>();
  const on = ((event: string, handler: (payload: unknown) => void) => {
    handlers.set(event, [...(handlers.get(event) ?? []), handler]);
    return () => handlers.set(event, (handlers.get(event) ?? []).filter((h) => h !== handler));
  }) as unknown as AddSocketHandler;
  const raise = (event: string, payload: unknown): void => { for (const h of handlers.get(event) ?? []) h(payload); };
  return { on, raise };
}

// Machine clocks wrong by weeks back (a user keeping a plan alive), hours ahead, and right.
const skews: Array<[name: string, skew: number]> = [['30 days slow', -30 * DAY], ['2 hours fast', 2 * HOUR], ['right', 0]];
// Expiries around the server's now, and whether the plan still counts.
const expiries: Array<[expires: number, current: boolean]> = [[SERVER + HOUR, true], [SERVER - HOUR, false], [SERVER + 20 * DAY, true], [SERVER - DAY, false]];

test('with a skewed machine clock, a subscription counts exactly while the server says it lasts', async () => {
  for (const [name, skew] of skews) {
    const clock = new FakeClock();
    clock.time = SERVER + skew;
    const state = windowState('?popout=room&code=lobby');
    const socket = fakeSocket();
    const window = new Window({ url: 'http://127.0.0.1/' });
    const tiers = setUpTiers({
      doc: window.document as unknown as Document, clock, state, events: new WindowEvents(), socket: { on: socket.on }, updateUser: () => null,
      api: (async () => ({ ok: true, status: 200, data: { user: [{ id: 'gold', featureYtmusic: true }] } })) as never,
      setWindowTitle: () => undefined, windowAction: () => undefined, random: () => 0,
    });
    await tiers.loadCatalog();
    const stop = learnServerTime(socket.on, state.connection.serverTime, clock, null);
    // A message the server stamped as it sent it, arriving 40 ms later.
    clock.time += 40;
    socket.raise('new-message', { channelCode: 'lobby', message: { id: 1, created_at: new Date(SERVER).toISOString() } });
    for (const [expires, current] of expiries) {
      socket.raise('my-subscription', { tier: 'gold', expires_at: new Date(expires).toISOString() });
      assert.equal(tiers.ownTierAllows('ytmusic'), current, `${name}: a plan ending ${new Date(expires).toISOString()}`);
    }
    stop();
    tiers.dispose();
    await window.happyDOM.close();
  }
});

test('the closest of the recent samples wins; a late delivery does not pull the clock back, and old samples fall off', () => {
  const time = freshServerTime();
  assert.equal(serverTime(time, { now: () => 1000 }), 1000, 'the machine\'s clock until a stamp has come');
  const local = SERVER - 30 * DAY;
  noteStamp(time, SERVER, local + 50);
  noteStamp(time, SERVER + 1000, local + 1000 + 5000); // held up 5 s on the way
  noteStamp(time, 'garbage', local);
  assert.equal(serverTime(time, { now: () => local + 10_000 }), SERVER + 10_000 - 50);
  // The machine's clock is set right while the app runs: the new samples take over.
  for (let i = 0; i < SAMPLES_KEPT; i++) noteStamp(time, SERVER + DAY + i, SERVER + DAY + i + 20);
  assert.equal(serverTime(time, { now: () => SERVER + 2 * DAY }), SERVER + 2 * DAY - 20);
  noteSample(time, 'NaN');
  assert.equal(time.samples.length, SAMPLES_KEPT);
});

test('a window learns the server\'s clock from another window, and tells what it learns', () => {
  const local = SERVER - 30 * DAY;
  const clock = { now: () => local };
  const name = `server-time-${process.pid}`;
  const main = { time: freshServerTime(), socket: fakeSocket(), channel: new BroadcastChannel(name) };
  const stopMain = learnServerTime(main.socket.on, main.time, clock, main.channel as never);
  main.socket.raise('notification:new', { id: 1, createdAt: new Date(SERVER).toISOString() });
  const shop = { time: freshServerTime(), socket: fakeSocket(), channel: new BroadcastChannel(name) };
  const stopShop = learnServerTime(shop.socket.on, shop.time, clock, shop.channel as never);
  return new Promise<void>((resolve, reject) => {
    const deadline = setTimeout(() => reject(new Error('the shop window never learned the server\'s clock')), 5000);
    const poll = setInterval(() => {
      if (serverTime(shop.time, clock) !== SERVER) return;
      clearInterval(poll);
      clearTimeout(deadline);
      stopMain();
      stopShop();
      resolve();
    }, 5);
  });
});
