// The game pop-out bridge between a room window and its game windows: which relayed requests go
// out, when events are forwarded, the hello and bye, and the game window's own side.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { relayableEvent, tiedToRoom } from '../../../web/src/games/bridge-rules.ts';
import { GamePanelBridge, HELLO_REPEAT_MS, type GameBridgeDeps } from '../../../web/src/games/game-bridge.ts';
import { TRIVIA_SENT_EVENTS } from '../../../web/src/games/trivia-rules.ts';
import type { WindowBus } from '../../../web/src/shell/bus.ts';
import { FakeClock } from './support/fake-clock.ts';
import { recordingPort } from './support/fake-socket.ts';

test('relayed requests: only a game\'s declared requests, under its own prefix', () => {
  const lists = { trivia: new Set<string>(TRIVIA_SENT_EVENTS), ntt: new Set(['ntt-skip']) };
  const cases: Array<[unknown, unknown, boolean]> = [
    ['trivia', 'trivia-start', true],
    ['trivia', 'trivia-get-state', true],
    ['trivia', 'trivia-unknown', false],
    ['trivia', 'ntt-skip', false],
    ['ntt', 'ntt-skip', true],
    ['ntt', 'trivia-start', false],
    ['trivia', 'send-message', false],
    ['trivia', 'delete-channel', false],
    ['trivia', 'music-search', false],
    ['ntt', 'music-search', true],
    ['ntt', 'music-share', false],
    ['karaoke', 'trivia-start', false],
    ['trivia', 42, false],
    ['trivia', undefined, false],
  ];
  for (const [kind, event, expected] of cases) assert.equal(relayableEvent(lists, kind, event), expected, `${String(kind)} ${String(event)}`);
});

interface Harness {
  bridge: GamePanelBridge;
  clock: FakeClock;
  sent: Array<[string, unknown]>;
  busSent: Array<[string, unknown]>;
  deliver(event: string, payload: unknown): void;
  fireSocket(event: string, data: unknown): void;
  buttons: Map<string, { classList: Set<string> }>;
  closed: string[];
}

function harness({ gameWindow = null as GameBridgeDeps['gameWindow'], visible = new Set(['R']) } = {}): Harness {
  const clock = new FakeClock();
  const { port: socket, sent, handlers: socketListeners } = recordingPort();
  const busSent: Array<[string, unknown]> = [];
  const busListeners = new Map<string, Array<(p: unknown) => void>>();
  const buttons = new Map<string, { classList: Set<string> }>();
  const closed: string[] = [];
  const bus: WindowBus = {
    emit: (event, payload) => void busSent.push([event, payload]),
    listen: (event, handler) => {
      const list = busListeners.get(event) ?? [];
      list.push(handler as (p: unknown) => void);
      busListeners.set(event, list);
      return () => undefined;
    },
  };
  const button = (kind: string, code: string) => {
    const key = `${kind}-${code}`;
    if (!buttons.has(key)) buttons.set(key, { classList: new Set() });
    const set = buttons.get(key)!.classList;
    return { classList: { add: (c: string) => void set.add(c), remove: (c: string) => void set.delete(c) } } as unknown as HTMLElement;
  };
  const bridge = new GamePanelBridge({
    clock,
    bus,
    hasBus: () => true,
    gameWindow,
    socket,
    showsVisibleRoom: (code) => visible.has(code),
    toolbarButton: button,
    closeWindowLabelled: (label) => void closed.push(label),
    closeOwnWindow: () => void closed.push('self'),
  });
  bridge.declareRequests('trivia', TRIVIA_SENT_EVENTS);
  return {
    bridge, clock, sent, busSent, buttons, closed,
    deliver: (event, payload) => { for (const handler of busListeners.get(event) ?? []) handler(payload); },
    fireSocket: (event, data) => socketListeners.get(event)?.(data),
  };
}

test('the room window relays a game window\'s declared requests once it shows the room, and drops the rest', () => {
  const h = harness();
  h.bridge.listenForGameWindows();
  const action = (extra: Record<string, unknown>) => h.deliver('game-panel-action', { code: 'R', kind: 'trivia', ...extra });
  action({ action: 'emit', event: 'trivia-skip', data: { code: 'R' } });
  action({ action: 'emit', event: 'trivia-get-state' });
  action({ action: 'emit', event: 'send-message', data: { code: 'R', content: 'spam' } });
  action({ action: 'emit', event: 'trivia-anything', data: {} });
  action({ action: 'emit', event: 'ntt-skip', data: {} });
  h.deliver('game-panel-action', { code: 'S', kind: 'trivia', action: 'emit', event: 'trivia-skip', data: { code: 'S' } });
  h.deliver('game-panel-action', { code: 'R', kind: 'karaoke', action: 'emit', event: 'trivia-skip' });
  assert.deepEqual(h.sent, [['trivia-skip', { code: 'R' }], ['trivia-get-state', {}]], 'a hidden room (S) and unknown kinds act on nothing');
});

test('events reach a game window only after its hello; a running game is re-sent at hello; bye stops it', () => {
  const h = harness();
  h.bridge.listenForGameWindows();
  const seen: unknown[] = [];
  h.bridge.onGameEvent('trivia-state', (data) => seen.push(data));
  let active = false;
  h.bridge.setRunningFlag('trivia', (code) => (active ? { event: 'trivia-active', data: { channelCode: code, active: true } } : null));

  h.fireSocket('trivia-state', { channelCode: 'R', active: false });
  assert.equal(seen.length, 1, 'the room window handles it itself');
  assert.deepEqual(h.busSent, [], 'no game window said hello yet');

  active = true;
  h.deliver('game-panel-action', { code: 'R', kind: 'trivia', action: 'hello' });
  assert.ok(h.buttons.get('trivia-R')?.classList.has('active'));
  assert.deepEqual(h.busSent, [['game-panel-event', { code: 'R', kind: 'trivia', event: 'trivia-active', data: { channelCode: 'R', active: true } }]]);

  h.fireSocket('trivia-state', { channelCode: 'R', active: true });
  h.fireSocket('trivia-state', { channelCode: 'X', active: true });
  assert.deepEqual(h.busSent.at(-1), ['game-panel-event', { code: 'R', kind: 'trivia', event: 'trivia-state', data: { channelCode: 'R', active: true } }]);
  assert.equal(h.busSent.length, 2, 'the other room has no game window');

  h.deliver('game-panel-action', { code: 'R', kind: 'trivia', action: 'bye' });
  assert.equal(h.buttons.get('trivia-R')?.classList.has('active'), false);
  h.fireSocket('trivia-state', { channelCode: 'R', active: true });
  assert.equal(h.busSent.length, 2);

  h.bridge.closeGameWindow('trivia', 'R');
  assert.deepEqual(h.closed, ['trivia-R']);
});

test('a game window asks over the bus, hears its own room\'s events, says hello twice and bye once', async () => {
  const h = harness({ gameWindow: { kind: 'trivia', code: 'R' } });
  const seen: unknown[] = [];
  h.bridge.onGameEvent('trivia-state', (data) => seen.push(data));
  h.fireSocket('trivia-state', { channelCode: 'R' });
  assert.deepEqual(seen, [], 'a game window takes nothing from its own socket');

  // The panel asks for the state as it renders: the hello must be out first, or the room window
  // could have the answer before it knows this window.
  let rendered = 0;
  h.bridge.startGameWindow(() => {
    rendered++;
    h.bridge.emitGameEvent('R', 'trivia-get-state', { code: 'R' });
  });
  assert.equal(rendered, 1);
  const hello = ['game-panel-action', { code: 'R', kind: 'trivia', action: 'hello' }];
  const ask = ['game-panel-action', { code: 'R', kind: 'trivia', action: 'emit', event: 'trivia-get-state', data: { code: 'R' } }];
  assert.deepEqual(h.busSent, [hello, ask]);
  await h.clock.advance(HELLO_REPEAT_MS);
  assert.deepEqual(h.busSent, [hello, ask, hello]);

  h.bridge.emitGameEvent('R', 'trivia-pause', { code: 'R' });
  assert.deepEqual(h.busSent.at(-1), ['game-panel-action', { code: 'R', kind: 'trivia', action: 'emit', event: 'trivia-pause', data: { code: 'R' } }]);
  assert.deepEqual(h.sent, [], 'never on its own socket');

  h.deliver('game-panel-event', { code: 'R', kind: 'trivia', event: 'trivia-state', data: { active: true } });
  h.deliver('game-panel-event', { code: 'S', kind: 'trivia', event: 'trivia-state', data: { active: false } });
  assert.deepEqual(seen, [{ active: true }]);

  // A game window ignores relay requests of others.
  h.bridge.handleGameAction('R', 'trivia', 'emit', 'trivia-end', {});
  assert.deepEqual(h.sent, []);

  h.bridge.closeGamePopout();
  h.bridge.sayGameBye();
  assert.equal(h.busSent.filter(([, p]) => (p as { action?: string }).action === 'bye').length, 1);
  assert.deepEqual(h.closed, ['self']);
});

test('relayed data is the checked room\'s: naming another room by either key drops it', () => {
  const cases: Array<[unknown, boolean]> = [
    [undefined, true], [null, true], [{}, true], [{ code: 'R' }, true], [{ channelCode: 'R', code: 'R' }, true],
    [{ code: 'S' }, false], [{ channelCode: 'S' }, false], [{ channelCode: 'R', code: 'S' }, false],
    [{ code: undefined }, false], [{ code: 7 }, false], ['R', false], [42, false],
  ];
  for (const [data, expected] of cases) assert.equal(tiedToRoom('R', data), expected, JSON.stringify(data) ?? String(data));

  // The room window sends a game window's request only for the room it checked.
  const room = harness({ visible: new Set(['R', 'S']) });
  room.bridge.listenForGameWindows();
  room.deliver('game-panel-action', { code: 'R', kind: 'trivia', action: 'emit', event: 'trivia-skip', data: { code: 'S' } });
  room.deliver('game-panel-action', { code: 'R', kind: 'trivia', action: 'emit', event: 'trivia-skip', data: { code: 'R' } });
  assert.deepEqual(room.sent, [['trivia-skip', { code: 'R' }]]);

  // A game window takes only its room's data, though the message is addressed to it.
  const game = harness({ gameWindow: { kind: 'trivia', code: 'R' } });
  const seen: unknown[] = [];
  game.bridge.onGameEvent('trivia-state', (data) => seen.push(data));
  game.bridge.startGameWindow(() => undefined);
  game.deliver('game-panel-event', { code: 'R', kind: 'trivia', event: 'trivia-state', data: { channelCode: 'S', active: true } });
  game.deliver('game-panel-event', { code: 'R', kind: 'trivia', event: 'trivia-state', data: { channelCode: 'R', active: true } });
  assert.deepEqual(seen, [{ channelCode: 'R', active: true }]);
});
