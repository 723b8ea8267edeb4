// Which view of a window each message event goes to.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { Channel } from '../../../web/src/net/records.ts';
import {
  routeMessageHistory, routeNewMessage, routeReadReceipt, routeWhisper, shownTargetOf, takeAnswered,
  type BuzzReplay, type MessagesAsked, type RoutedDm, type RoutedRoom, type RoutingWorld, type ShownMessageEvent,
} from '../../../web/src/messages/routing.ts';

const ME = 7;
const ROOM: Channel = { id: 1, code: 'lobby', name: 'Lobby' };
const DM: Channel = { id: 2, code: 'dm-7-9', is_dm: true, dm_target: { id: 9, username: 'nina' } };

function dmState(fields: Partial<RoutedDm> = {}): RoutedDm {
  return { visible: true, pendingAutoShow: null, pendingLoadBefore: false, loadingHistory: false, noMoreHistory: false, oldestMsgId: null, otherReadUpTo: 0, ...fields };
}

function world({ rooms = {}, dms = {}, known = [] as string[] }: { rooms?: Record<string, RoutedRoom>; dms?: Record<string, RoutedDm>; known?: string[] } = {}): RoutingWorld {
  return {
    channels: [ROOM, DM],
    knownDmCodes: new Set(known),
    currentUserId: ME,
    room: (code) => rooms[code],
    dm: (code) => dms[code],
  };
}

/** A route in short: kind, code and, for DMs, the partner's id. */
function short(route: ReturnType<typeof routeNewMessage>['target']): string {
  if (route.kind === 'drop') return 'drop';
  const partner = 'partner' in route ? ` partner ${String(route.partner?.id ?? '-')}` : '';
  const decrypt = route.kind === 'dm-receive' ? (route.decrypt ? ' decrypt' : ' plain') : '';
  return `${route.kind} ${route.code}${partner}${decrypt}`;
}

test('routeNewMessage finds the conversation, then what the view does', () => {
  const cases: Array<[string, unknown, RoutingWorld, string]> = [
    ['a room in the channel list', { channelCode: 'lobby', message: { id: 1, user_id: 3 } }, world(), 'room lobby'],
    ['a room window this page shows but the list lacks', { channelCode: 'side', message: { id: 1, user_id: 3 } }, world({ rooms: { side: {} } }), 'room side'],
    ['an unknown code is dropped', { channelCode: 'nowhere', message: { id: 1, user_id: 3 } }, world(), 'drop'],
    ['no message', { channelCode: 'lobby' }, world(), 'drop'],
    ['no code', { message: { id: 1, user_id: 3 } }, world(), 'drop'],
    ['the partner writes in a listed DM', { channelCode: 'dm-7-9', message: { id: 1, user_id: 9 } }, world(), 'dm-receive dm-7-9 partner 9 decrypt'],
    ['own echo, id as text', { channelCode: 'dm-7-9', message: { id: 1, user_id: '7' } }, world(), 'dm-echo dm-7-9 partner 9'],
    ['another system line is ignored', { channelCode: 'dm-7-9', message: { id: 1, user_id: 9, system: true } }, world(), 'drop'],
    ['a gift notice from the partner goes in as it is', { channelCode: 'dm-7-9', message: { id: 1, user_id: 9, system: true, gift_event: true } }, world(), 'dm-receive dm-7-9 partner 9 plain'],
    ['an own gift notice, DM shown', { channelCode: 'dm-7-9', message: { id: 1, user_id: 7, system: true, gift_event: true } }, world({ dms: { 'dm-7-9': dmState() } }), 'dm-append dm-7-9 partner 9'],
    ['an own gift notice, DM not shown', { channelCode: 'dm-7-9', message: { id: 1, user_id: 7, system: true, gift_event: true } }, world({ dms: { 'dm-7-9': dmState({ visible: false }) } }), 'drop'],
    ['a known DM code: the partner from dm_target', { channelCode: 'dm-new', message: { id: 1, user_id: 7, dm_target: { id: 12 } } }, world({ known: ['dm-new'] }), 'dm-echo dm-new partner 12'],
    ['a known DM code: the author is the partner', { channelCode: 'dm-new', message: { id: 1, user_id: 12, username: 'zed' } }, world({ known: ['dm-new'] }), 'dm-receive dm-new partner 12 decrypt'],
    ['a known DM code, own message, no dm_target: no partner', { channelCode: 'dm-new', message: { id: 1, user_id: 7 } }, world({ known: ['dm-new'] }), 'drop'],
  ];
  for (const [name, payload, w, expected] of cases) assert.equal(short(routeNewMessage(payload, w).target), expected, name);
});

test('a gift made on the microphone plays its effect even when the message goes nowhere', () => {
  const message = { id: 1, user_id: 3, mic_gift: true, giftId: 4, emoji: '🌹', name: 'Rose', fxDuration: 3 };
  const route = routeNewMessage({ channelCode: 'nowhere', message }, world());
  assert.equal(route.target.kind, 'drop');
  assert.deepEqual(route.micGift, {
    code: 'nowhere', giftId: 4, emoji: '🌹', iconUrl: undefined, name: 'Rose',
    fxAnimate: undefined, fxSize: undefined, fxConfetti: undefined, fxDuration: 3,
  });
  assert.equal(routeNewMessage({ channelCode: 'lobby', message: { id: 2, user_id: 3 } }, world()).micGift, null);
});

test('whispers go only to a room of the channel list', () => {
  const m = { id: 1, user_id: 3 };
  assert.equal(routeWhisper({ channelCode: 'lobby', message: m }, world()).kind, 'room');
  assert.equal(routeWhisper({ channelCode: 'dm-7-9', message: m }, world()).kind, 'drop');
  assert.equal(routeWhisper({ channelCode: 'side', message: m }, world({ rooms: { side: {} } })).kind, 'drop');
  assert.equal(routeWhisper({ channelCode: 'lobby' }, world()).kind, 'drop');
});

test('a DM history answer: the first load renders the whole list once and replays a buzz once', () => {
  const dm = dmState({ pendingAutoShow: DM });
  const w = world({ dms: { 'dm-7-9': dm } });
  const buzz: BuzzReplay = { code: 'dm-7-9', fromId: '9', fromName: 'nina', done: false };
  const messages = [{ id: 5, user_id: 9 }];
  const steps = routeMessageHistory({ channelCode: 'dm-7-9', messages, dmReadReceipts: { otherReadUpTo: 4 } }, w, buzz);
  assert.deepEqual(steps, [{ kind: 'dm-first-load', code: 'dm-7-9', channel: DM, messages, buzz: { fromId: '9', fromName: 'nina' } }]);
  assert.deepEqual([dm.pendingAutoShow, dm.otherReadUpTo, buzz.done], [null, 4, true]);
  // The same answer again is neither loading nor paging: only the read mark moves.
  assert.deepEqual(routeMessageHistory({ channelCode: 'dm-7-9', messages, dmReadReceipts: { otherReadUpTo: 6 } }, w, buzz), []);
  assert.equal(dm.otherReadUpTo, 6);
});

test('a DM first load ignores the answer of another conversation opening', () => {
  const dm = dmState({ pendingAutoShow: { ...DM, code: 'dm-other' } });
  assert.deepEqual(routeMessageHistory({ channelCode: 'dm-7-9', messages: [] }, world({ dms: { 'dm-7-9': dm } })), []);
  assert.equal(dm.pendingAutoShow?.code, 'dm-other');
});

test('older DM pages: fewer than 50 messages end the history', () => {
  const cases: Array<[number, { noMore: boolean; oldest: unknown }]> = [
    [0, { noMore: true, oldest: 30 }],
    [49, { noMore: true, oldest: 1 }],
    [50, { noMore: false, oldest: 1 }],
  ];
  for (const [count, expected] of cases) {
    const dm = dmState({ pendingLoadBefore: true, loadingHistory: true, oldestMsgId: 30 });
    const messages = Array.from({ length: count }, (_, i) => ({ id: i + 1, user_id: 9 }));
    const steps = routeMessageHistory({ channelCode: 'dm-7-9', messages, dmReadReceipts: { otherReadUpTo: 'x' } }, world({ dms: { 'dm-7-9': dm } }));
    assert.deepEqual(steps, [{ kind: 'dm-older', code: 'dm-7-9', messages }], `${count}`);
    assert.deepEqual({ noMore: dm.noMoreHistory, oldest: dm.oldestMsgId }, expected, `${count}`);
    assert.deepEqual([dm.pendingLoadBefore, dm.loadingHistory, dm.otherReadUpTo], [false, false, 0], `${count}`);
  }
});

test('a room history answer: each step only for the fields present', () => {
  const room: RoutedRoom = { visible: true, messagesAsked: [{ kind: 'history' }, { kind: 'catch-up', after: 0 }] };
  const w = world({ rooms: { lobby: room } });
  const steps = routeMessageHistory({
    channelCode: 'lobby',
    messages: [{ id: 1 }],
    enforcers: [3],
    settings: { slow: 1 },
    restrictions: [{ user_id: '4', voice_disabled: 1, text_disabled: 0 }, { user_id: 'x' }],
  }, w);
  assert.deepEqual(steps.map((s) => s.kind), ['room-staff', 'room-settings', 'room-restrictions', 'room-catch-up']);
  const restrictions = steps.find((s) => s.kind === 'room-restrictions');
  assert.deepEqual(restrictions?.kind === 'room-restrictions' && [...restrictions.restrictions], [[4, { voice: true, text: false, camera: false }]]);
  assert.deepEqual(room.messagesAsked, [{ kind: 'history' }]);
  assert.deepEqual(routeMessageHistory({ channelCode: 'lobby', messages: [] }, w).map((s) => s.kind), ['room-history']);
  assert.equal(room.historyDrawn, true);
  assert.deepEqual(routeMessageHistory({ channelCode: 'lobby', messages: [] }, w), [], 'nothing asked: nothing drawn');
  assert.deepEqual(routeMessageHistory({ channelCode: 'unknown', messages: [] }, w), []);
  assert.deepEqual(routeMessageHistory({ messages: [] }, w), []);
});

test('an answer of messages is matched to the request it can answer, in whatever order answers come', () => {
  const history = { kind: 'history' } as const;
  const after = (n: number) => ({ kind: 'catch-up', after: n }) as const;
  const cases: Array<[string, MessagesAsked[], number[], MessagesAsked | null, MessagesAsked[]]> = [
    ['a history answers the history', [history], [1, 2, 3], history, []],
    ['a catch-up answers the catch-up', [after(5)], [6, 7], after(5), []],
    ['messages up to the cursor are a history, though a catch-up was asked first', [after(5), history], [3, 4, 5, 6], history, [after(5)]],
    ['messages after the cursor answer the catch-up, though a history was asked first', [history, after(5)], [6], after(5), [history]],
    ['an empty answer answers a catch-up first', [history, after(5)], [], after(5), [history]],
    ['of two catch-ups, the first one it can answer', [after(9), after(5)], [6], after(5), [after(9)]],
    ['only a catch-up asked: it takes what comes', [after(5)], [1, 2], after(5), []],
    ['nothing asked', [], [1], null, []],
  ];
  for (const [name, asked, ids, expected, left] of cases) {
    const list = [...asked];
    assert.deepEqual(takeAnswered(list, ids.map((id) => ({ id, user_id: 3 }))), expected, name);
    assert.deepEqual(list, left, name);
  }
});

test('read receipts only raise the DM read mark', () => {
  const dm = dmState({ otherReadUpTo: 10 });
  const w = world({ dms: { 'dm-7-9': dm } });
  const cases: Array<[unknown, boolean, number]> = [
    [{ channelCode: 'dm-7-9', messageId: 9 }, false, 10],
    [{ channelCode: 'dm-7-9', messageId: '12' }, true, 12],
    [{ channelCode: 'dm-7-9', messageId: 'sending-1' }, false, 12],
    [{ channelCode: 'lobby', messageId: 20 }, false, 12],
    [{ channelCode: 'dm-7-9' }, false, 12],
  ];
  for (const [payload, refresh, mark] of cases) {
    assert.equal(routeReadReceipt(payload, w), refresh, JSON.stringify(payload));
    assert.equal(dm.otherReadUpTo, mark, JSON.stringify(payload));
  }
});

test('events about one message go to the shown view in each event\'s order', () => {
  const both = world({ rooms: { c: { visible: true } }, dms: { c: dmState() } });
  const roomOnly = world({ rooms: { c: { visible: true } }, dms: { c: dmState({ visible: false }) } });
  const dmOnly = world({ dms: { c: dmState() } });
  const hidden = world({ rooms: { c: { visible: false } } });
  const cases: Array<[ShownMessageEvent, unknown, RoutingWorld, string | null]> = [
    ['message-edited', { channelCode: 'c', messageId: 1, content: 'x' }, both, 'dm'],
    ['message-edited', { channelCode: 'c', messageId: 1, content: '' }, roomOnly, 'room'],
    ['message-edited', { channelCode: 'c', messageId: 1 }, both, null],
    ['message-edited', { channelCode: 'c', content: 'x' }, both, null],
    ['message-deleted', { channelCode: 'c', messageId: 1 }, both, 'dm'],
    ['message-deleted', { channelCode: 'c', messageId: 1 }, hidden, null],
    ['reactions-updated', { channelCode: 'c', messageId: 1, reactions: [] }, both, 'room'],
    ['reactions-updated', { channelCode: 'c', messageId: 1, reactions: [] }, dmOnly, 'dm'],
    ['message-pinned', { channelCode: 'c', messageId: 1 }, both, 'room'],
    ['message-archived', { channelCode: 'c', messageId: 1 }, dmOnly, null],
    ['message-unpinned', { messageId: 1 }, both, null],
  ];
  for (const [event, payload, w, view] of cases) {
    assert.equal(shownTargetOf(event, payload, w)?.view ?? null, view, `${event} ${JSON.stringify(payload)}`);
  }
});
