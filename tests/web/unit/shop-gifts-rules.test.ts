import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import {
  badgeButton, badgeChoices, capacityChip, cardButton, confirmTexts, durationOf, durationTotal, errorConcernsGift, giftRoomStatus,
  giftRoomTargets, groupByPrice, hexToRgbTriplet, isRoomManager, periodText, roomLimitFeature,
} from '../../../web/src/shop/shop-rules.ts';
import { offered } from '../../../web/src/tiers/catalog.ts';
import type { ServerError } from '../../../web/src/net/session-events.ts';
import { cardFooter, subscriptionCard } from '../../../web/src/shop/shop-cards.ts';
import {
  confettiPiece, fxScale, fxSeconds, giftDragPlace, giftDurationFor, giftDurationText, giftFooter, giftKindOf, giftSeenKey, giftTiers, giftTotal,
  micGiftFailure, micGiftsFrom, receivedLabel, receivedNotice, receivedParts, targetIdOf, GIFT_KINDS,
} from '../../../web/src/gifts/gift-rules.ts';
import { catalogFrom } from '../../../web/src/tiers/catalog.ts';

const doc = (): Document => new Window().document as unknown as Document;

test('durations: a total is the base times the multiplier, rounded; the period names the months', () => {
  const cases: Array<[number, number, number, string]> = [
    [1, 100, 100, ' QN/mo'], [3, 100, 270, ' QN/3mo'], [6, 99, 495, ' QN/6mo'], [9, 7, 50, ' QN/9mo'], [12, 100, 900, ' QN/12mo'], [5, 100, 100, ' QN/mo'],
  ];
  for (const [months, base, total, period] of cases) {
    const d = durationOf(months);
    assert.equal(durationTotal(base, d.multiplier), total, `${months} × ${base}`);
    assert.equal(periodText(d.months), period);
  }
  assert.deepEqual(confirmTexts('Gold', 'Get', 270, 3), {
    title: 'Get Gold?', body: "You're about to spend 270 QN for 3 months. This will be deducted from your wallet immediately.", yes: 'Yes, Get',
  });
  assert.equal(confirmTexts('Gold', 'Get', 90, 1).body, "You're about to spend 90 QN. This will be deducted from your wallet immediately.");
});

test('card buttons follow the precedence: sales off, active, subscribed, room needed, need, pay', () => {
  const base = { salesOn: true, current: null as string | null, tierId: 'gold', mark: '👑', expires: 'Jan 1, 2027', canAfford: true };
  const cases: Array<[string, Partial<typeof base> & { switchable?: boolean; needsRoom?: boolean }, unknown]> = [
    ['sales off', { salesOn: false }, { kind: 'unavailable' }],
    ['own tier', { current: 'gold' }, { kind: 'active', label: '👑 Active — Expires Jan 1, 2027' }],
    ['other tier', { current: 'tin' }, { kind: 'subscribed' }],
    ['other highlight switches', { current: 'tin', switchable: true }, { kind: 'pay', action: 'Switch' }],
    ['room crown without a room', { needsRoom: true }, { kind: 'needRoom' }],
    ['too dear', { canAfford: false }, { kind: 'need' }],
    ['buyable', {}, { kind: 'pay', action: 'Get' }],
  ];
  for (const [name, change, expected] of cases) assert.deepEqual(cardButton({ ...base, ...change }), expected, name);
  assert.deepEqual(badgeButton(true, true, true), { kind: 'pay', action: 'Extend' });
  assert.deepEqual(badgeButton(true, false, true), { kind: 'pay', action: 'Collect' });
  assert.deepEqual(badgeButton(true, true, false), { kind: 'need' });
});

test('card pieces per kind: room limits, capacity chips and a hostile colour kept out of styles', () => {
  const cases: Array<[Record<string, unknown>, string, string]> = [
    [{ roomOwnerLimit: 1 }, 'Join or own up to 1 room at once', '🏠 1'],
    [{ roomOwnerLimit: 3 }, 'Join or own up to 3 rooms at once', '🏠 3'],
    [{ roomOwnerLimit: 999999 }, 'Join or own unlimited rooms', '🏠 Unlimited'],
    [{}, 'Join or own up to 1 room at once', '🏠 1'],
  ];
  for (const [tier, feature, chip] of cases) {
    assert.equal(roomLimitFeature(tier), feature);
    assert.equal(capacityChip('user', tier), chip);
  }
  assert.equal(capacityChip('room', { maxUsers: 50 }), '👥 50');
  assert.equal(capacityChip('room', {}), '👥 Unlimited');
  assert.equal(hexToRgbTriplet('#ff8000'), '255,128,0');
  assert.equal(hexToRgbTriplet('red'), '136,136,136');

  const d = doc();
  const ctx = { doc: d, mark: () => null, balance: 10 };
  const tier = { id: 'x', name: '<img src=x onerror=alert(1)>', color: 'red;background:url(//evil)', cost_qn: 100, features: ['<b>bold</b>'], active: true };
  const card = subscriptionCard(ctx, 'user', tier, cardFooter(ctx, { kind: 'pay', action: 'Get' }, { tier: 'x', subType: 'user', cost: 100 }, '#888888'));
  assert.equal(card.querySelector('img'), null);
  assert.equal(card.querySelector('.svc-tier-name')!.textContent, '<img src=x onerror=alert(1)>');
  assert.equal(card.style.getPropertyValue('--svc-accent'), '#888888');
  assert.deepEqual([...card.querySelectorAll('li')].map((li) => li.textContent), ['Join or own up to 1 room at once', '<b>bold</b>']);
  const pay = card.querySelector<HTMLElement>('.svc-tier-btn-pay')!;
  assert.equal(pay.dataset.cost, '100', 'the cost travels as a number, never read back from the label');
  const need = cardFooter(ctx, { kind: 'need' }, { tier: 'x', subType: 'user', cost: 100 }, '#888888');
  assert.equal(need[0]!.textContent, 'Need 100 QN — Balance: 10 QN');
  assert.equal(need[1]!.textContent, '🪙 Top Up');
});

test('offered tiers, price groups, gift-room targets and room managers', () => {
  const list = [{ id: 'a', active: true, cost_qn: 30 }, { id: 'b', active: false, cost_qn: 5 }, { id: 'c', cost_qn: 10 }, { id: 'd', active: true, cost_qn: 10 }];
  assert.deepEqual(offered(list, 'badge').map((t) => t.id), ['a', 'd']);
  assert.deepEqual(offered(list, 'highlight').map((t) => t.id), ['a', 'c', 'd']);
  assert.deepEqual(groupByPrice(offered(list, 'badge')).map((g) => [g.price, g.tiers.map((t) => t.id)]), [[10, ['d']], [30, ['a']]]);
  const channels = [
    { code: 'z', name: 'Zoo', created_by: 2, owner_sub_tier: 'glow' }, { code: 'dm1', name: 'DM', is_dm: true, created_by: 2 },
    { code: 'mine', name: 'Mine', created_by: 1 }, { code: 'a', name: 'Attic', created_by: 3 }, { code: '', name: 'Nameless', created_by: 3 },
  ];
  assert.deepEqual(giftRoomTargets(channels, 1).map((t) => [t.code, t.subTier]), [['a', null], ['z', 'glow']]);
  assert.equal(isRoomManager({ created_by: 1 }, 1, []), true);
  assert.equal(isRoomManager({ created_by: 2 }, 1, [{ id: 1 }]), true);
  assert.equal(isRoomManager({ created_by: 2 }, 1, [5]), false);
});

test('badge selection: the displayed badge, else the first option, so one badge always starts selected', () => {
  const owned = [{ id: 'star', mark: '⭐', name: 'Star' }, { id: 'gem', mark: '', name: '' }];
  const cases: Array<[string | null, unknown[], string[], string | null]> = [
    [null, ['gem'], ['star', 'gem'], 'gem'],
    [null, [], ['star', 'gem'], 'star'],
    [null, ['gone'], ['star', 'gem'], 'star'],
    ['mythic', [], ['mythic', 'star', 'gem'], 'mythic'],
    ['apex', ['star'], ['apex', 'star', 'gem'], 'star'],
    ['bronze', [], ['star', 'gem'], 'star'],
  ];
  for (const [tier, display, ids, selected] of cases) {
    const choices = badgeChoices(tier, '', owned, display);
    assert.deepEqual(choices.options.map((o) => o.id), ids, `${tier} ${display}`);
    assert.equal(choices.selected, selected, `${tier} ${display}`);
  }
  assert.deepEqual(badgeChoices(null, '', [], []), { options: [], selected: null });
  assert.deepEqual(badgeChoices(null, '', owned, []).options[1], { id: 'gem', mark: '🏅', name: 'gem' });
});

test('a gift to a room ends on its own answers and on a refusal in plain text; silence is not called a failure', () => {
  const gift = { roomCode: 'z', tier: 'glow', crown: false, roomName: 'Zoo', cost: 150 };
  assert.deepEqual(giftRoomStatus({ kind: 'sent', roomCode: 'z', tier: 'glow' }, gift), { ok: true, text: '✓ Glow color gifted to Zoo!' });
  assert.equal(giftRoomStatus({ kind: 'sent', roomCode: 'y', tier: 'glow' }, gift), null);
  assert.deepEqual(giftRoomStatus({ kind: 'sent', roomCode: 'z', tier: 'glow' }, { ...gift, crown: true }), { ok: true, text: '✓ Glow crown gifted to Zoo!' });
  assert.deepEqual(giftRoomStatus({ kind: 'insufficient', tier: 'glow', need: undefined }, gift), { ok: false, text: '✕ Not enough QN — you need 150 QN' });
  assert.deepEqual(giftRoomStatus({ kind: 'error', message: '' }, gift), { ok: false, text: '✕ Gift failed. Please try again.' });
  assert.deepEqual(giftRoomStatus({ kind: 'timeout' }, gift), { ok: false, text: '⏳ No answer from the server yet — the gift may still go through. Your balance will show it.' });
  assert.deepEqual(giftRoomStatus({ kind: 'error', message: { message: 'No such room', event: 'gift-room-color' } }, gift), { ok: false, text: '✕ No such room' });
  const errors: Array<[ServerError, boolean]> = [
    ['Subscription services are disabled.', true], [{ event: 'gift-room-color', message: 'No' }, true], [{ message: 'No', event: undefined }, true],
    [{ event: 'send-message', message: 'Slow down' }, false], ['That gift could not be sent.', true],
  ];
  for (const [payload, ends] of errors) assert.equal(errorConcernsGift(payload, 'gift-room-color'), ends, JSON.stringify(payload));
});

test('gift durations and totals: at least one coin, no discount; unknown values are a month', () => {
  const cases: Array<[unknown, string, number, number]> = [
    ['w1', '1 Week', 10, 3], ['w1', '1 Week', 1, 1], ['w2', '2 Weeks', 10, 5], [1, '1 Month', 10, 10], ['3', '3 Months', 10, 30],
    [12, '1 Year', 7, 84], ['w9', '1 Month', 10, 10], [undefined, '1 Month', 0, 1],
  ];
  for (const [value, label, monthly, total] of cases) {
    const d = giftDurationFor(value);
    assert.equal(d.label, label, String(value));
    assert.equal(giftTotal(monthly, d.factor), total, `${value} of ${monthly}`);
  }
  const texts: Array<[unknown, string]> = [[12, '1 year'], [1, '1 month'], [6, '6 months'], ['w1', '1 week'], ['w2', '2 weeks'], ['w3', 'w3'], [undefined, '']];
  for (const [value, text] of texts) assert.equal(giftDurationText(value), text);
});

test('gift kinds, their tiers and the colour lock; footers against the balance', () => {
  assert.equal(giftKindOf('nonsense'), GIFT_KINDS.color);
  assert.equal(GIFT_KINDS.crown.refusal, 'gift-crown-insufficient');
  const catalog = catalogFrom({
    user: [
      { id: 'a', name: 'A', color: '#111111', cost_qn: 10, active: true }, { id: 'b', name: 'B', color: 'red', cost_qn: 20, active: true },
      { id: 'off', active: false }, { id: 'c', cost_qn: 30, active: true }, { id: 'd', cost_qn: 40, active: true },
    ],
  });
  const owned = (tier: string): boolean[] => giftTiers(catalog, GIFT_KINDS.color, tier).map((t) => t.owned);
  assert.deepEqual(owned('c'), [true, true, true, false], 'the third tier locks the first three');
  assert.deepEqual(owned('zzz'), [false, false, false, false]);
  assert.deepEqual(owned(''), [false, false, false, false]);
  const tiers = giftTiers(catalog, GIFT_KINDS.color, '');
  assert.equal(tiers[1]!.color, '#a78bfa', 'an unsafe colour is replaced by the kind\'s own');
  assert.deepEqual(giftFooter(tiers[0]!, GIFT_KINDS.color, giftDurationFor('w1'), 5), { total: 3, hint: 'A color · 1 Week', short: false });
  assert.deepEqual(giftFooter(tiers[0]!, GIFT_KINDS.color, giftDurationFor(3), 5), { total: 30, hint: 'Need 25 more QN — top up first', short: true });
  // What the shop sells can be given: a highlight unless switched off, a colour only when switched on.
  const unmarked = catalogFrom({ user: [{ id: 'plain', cost_qn: 10 }], highlight: [{ id: 'sun', cost_qn: 40 }, { id: 'dusk', cost_qn: 50, active: false }] });
  assert.deepEqual(giftTiers(unmarked, GIFT_KINDS.highlight, '').map((t) => t.id), ['sun']);
  assert.deepEqual(giftTiers(unmarked, GIFT_KINDS.color, '').map((t) => t.id), []);
});

test('the dragged gift window keeps 60 px across and its bar within the view', () => {
  const size = { width: 440, height: 500 };
  const view = { width: 1200, height: 800 };
  const cases: Array<[left: number, top: number, want: { left: number; top: number }]> = [
    [300, 200, { left: 300, top: 200 }],
    [-1000, -50, { left: -380, top: 8 }],
    [5000, 5000, { left: 1140, top: 756 }],
  ];
  for (const [left, top, want] of cases) assert.deepEqual(giftDragPlace(left, top, size, view), want, `${left},${top}`);
  assert.deepEqual(giftDragPlace(0, 30, size, { width: 40, height: 20 }), { left: -20, top: 8 }, 'a tiny view: the lower bounds win');
});

test('a target id is sent in one form: a whole positive number', () => {
  const cases: Array<[unknown, number | null]> = [[7, 7], ['7', 7], [' 12 ', 12], ['', null], ['7a', null], [0, null], ['-3', null], [1.5, null], [null, null]];
  for (const [value, id] of cases) assert.equal(targetIdOf(value), id, JSON.stringify(value));
});

test('mic gifts: the list, the refusals and the effect sizes', () => {
  assert.equal(micGiftsFrom({ gifts: [] }), null);
  assert.equal(micGiftsFrom(null), null);
  assert.deepEqual(micGiftsFrom({ gifts: [{ id: 'r', name: 'R', cost: '12', fxAnimate: false }, { name: 'no id' }] })!.map((g) => [g.id, g.cost, g.fxAnimate]), [['r', 12, false]]);
  const refusals: Array<[unknown, string]> = [
    [{ reason: 'insufficient', need: 45, have: 3 }, 'Not enough QN — you need 45, have 3.'],
    [{ reason: 'no_mic_owner' }, "They're no longer on the mic."],
    [{ reason: 'target_changed' }, 'The mic changed hands — reopen to gift the new speaker.'],
    [{ reason: 'not_viewing' }, 'Reopen this room, then try again.'],
    [{ reason: 'error', message: 'Down' }, "Couldn't send that gift: Down"],
    [{ success: false, error: 'No response from server' }, "Couldn't send that gift. Try again."],
  ];
  for (const [answer, text] of refusals) assert.equal(micGiftFailure(answer as never), text);
  const sizes: Array<[unknown, number, number]> = [[500, 3, 5], [undefined, 1, 5], [10, 0.25, 5]];
  for (const [size, scale] of sizes) assert.equal(fxScale(size), scale);
  const lengths: Array<[unknown, number]> = [[0, 5], [60, 30], [undefined, 5], [0.2, 1], [12, 12]];
  for (const [value, seconds] of lengths) assert.equal(fxSeconds(value), seconds);
  const piece = confettiPiece(3, [0, 0, 0.9999, 0, 0, 0]);
  assert.deepEqual([piece.x, piece.y, piece.midX, piece.midY, piece.rotate, piece.round, piece.color], [90, -40, 50, -52, 360, true, '#118ab2']);
});

test('a received gift: label, text, notice and the seen key', () => {
  const catalog = catalogFrom({ user: [{ id: 'gold', name: 'Golden' }], crown: [{ id: 'tin' }] });
  const labels: Array<[Parameters<typeof receivedLabel>[1], unknown, string]> = [
    ['color', 'gold', 'Golden Color'], ['room_color', 'sea_blue', 'Sea blue Room Color'], ['badge', undefined, 'Badge Badge'],
    ['room_crown', 'tin', 'Tin Room Crown'], ['highlight', '', 'Highlight Highlight'],
  ];
  for (const [kind, tier, label] of labels) assert.equal(receivedLabel(catalog, kind, tier), label);
  const parts = receivedParts('Golden Color', { from: '<b>x</b>', roomName: 'Lobby', duration: 3 });
  assert.equal(parts.map((p) => p.text).join(''), '<b>x</b> gifted you a Golden Color for Lobby for 3 months!');
  assert.deepEqual(parts.filter((p) => p.bold).map((p) => p.text), ['<b>x</b>', 'Golden Color', 'Lobby']);
  assert.equal(receivedNotice('gift-color-received', { from: 'Ann', tier: 'gold' }), '🎁 Ann gifted you the gold color!');
  assert.equal(receivedNotice('gift-color-received', { fromDm: true }), null);
  assert.equal(receivedNotice('gift-room-crown-received', { fromDm: true }), '🎁 Someone gifted your room a crown!');
  assert.equal(giftSeenKey('badge', { tier: 'star', duration: 'w1', from: 'Ann' }), 'jorvo_gift_seen_badge_star_w1_Ann');
});

test('a mic-gift effect plays once per room and gift within 1.5 s, over a shown room only, and ends after its length', async () => {
  const { GiftEffects } = await import('../../../web/src/gifts/gift-effects.ts');
  const { FakeClock } = await import('./support/fake-clock.ts');
  const d = doc();
  const clock = new FakeClock();
  const effects = new GiftEffects({ doc: d, clock, serverUrl: () => 'https://chat.example', random: () => 0.5 });
  const host = d.createElement('div');
  d.body.append(host);
  const gift = { channelCode: 'lobby', giftId: 'rose', emoji: '🌹', fxDuration: 2, fxSize: 500 };
  assert.equal(effects.playMicGiftFx(gift, null), false, 'no shown room, no effect');
  assert.equal(effects.playMicGiftFx(gift, host), true);
  assert.equal(host.querySelector<HTMLElement>('.mic-gift-fx')!.style.getPropertyValue('--mgfx-scale'), '3');
  await clock.advance(1000);
  assert.equal(effects.playMicGiftFx(gift, host), false, 'the room message of the same gift');
  assert.equal(effects.playMicGiftFx({ ...gift, giftId: 'star' }, host), true);
  assert.equal(host.querySelectorAll('.mic-gift-fx').length, 2);
  await clock.advance(1600);
  assert.equal(host.querySelectorAll('.mic-gift-fx').length, 1, 'the first is gone after 2 s and its fade');
  const steady = { channelCode: 'lobby', giftId: 'x', emoji: '<b>', fxAnimate: false, fxConfetti: false };
  effects.playMicGiftFx(steady, host);
  const last = [...host.querySelectorAll('.mic-gift-fx')].at(-1)!;
  assert.equal(last.classList.contains('mic-gift-fx-steady'), true);
  assert.equal(last.querySelectorAll('.mic-gift-fx-confetti-piece').length, 0);
  assert.equal(last.querySelector('.mic-gift-fx-art')!.textContent, '<b>');
});
