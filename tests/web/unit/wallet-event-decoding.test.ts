// Subscription, badge, ranking, highlight and staff payment events decoded where they arrive: each stands
// for a state to show, so only a highlight that names nobody is dropped; what cannot be read shows as none
// or as an empty list.
import { decodeTable, dropped } from './support/decode-table.ts';

const gold = { tier: 'gold', expires_at: '2027-01-01T00:00:00Z', color: '#fc0' };
const payment = { ref_code: 'R1', status: 'submitted', tier: 'gold', username: 'ana', amount_php: 99 };

decodeTable([
  ['a subscription', 'my-subscription', gold, gold],
  ['no subscription', 'my-subscription', null, undefined],
  ['a subscription that is text', 'my-room-subscription', 'gold', undefined],
  ['a crown', 'my-crown-subscription', { tier: 3 }, { tier: 3 }],
  ['a room crown', 'my-room-crown-subscription', { tier: 'ruby' }, { tier: 'ruby' }],
  ['a highlight', 'my-highlight-subscription', gold, gold],
  ['badges, entries kept for the tier rules', 'my-badge-subscriptions', [{ tier: 'star' }, null], [{ tier: 'star' }, null]],
  ['badges that are no list', 'my-badge-subscriptions', { tier: 'star' }, []],
  ['ids', 'my-id-subscriptions', [{ tier: 'id1' }], [{ tier: 'id1' }]],
  ['ids that are missing', 'my-id-subscriptions', undefined, []],
  ['shown badges', 'badge-display-updated', { badges: ['star', 7] }, { badges: ['star', '7'] }],
  ['shown badges with unreadable ids', 'badge-display-updated', { badges: ['star', null, { id: 1 }, true] }, { badges: ['star'] }],
  ['a badge confirmation without a list', 'badge-display-updated', null, { badges: [] }],
  ['staff subscriptions', 'admin-subscriptions', [{ user_id: 1, tier: 'gold' }], [{ user_id: 1, tier: 'gold' }]],
  ['staff subscriptions that are no list', 'admin-subscriptions', { user_id: 1 }, []],
  ['payments', 'admin-gcash-payments', [payment], [payment]],
  ['payments with stray entries', 'admin-gcash-payments', [payment, 'R2', null], [payment]],
  ['payments that are no list', 'admin-gcash-payments', null, []],
  ['a rich list', 'admin-wallet-richlist', [{ username: 'ana', balance: 500 }, 4], [{ username: 'ana', balance: 500 }]],
  ['rankings', 'rankings-updated', { patrons: [{ user_id: 1, total_qn: 900 }] }, { patrons: [{ user_id: 1, total_qn: 900 }] }],
  ['rankings with stray entries', 'rankings-updated', { patrons: [{ user_id: 1 }, 'ana', null] }, { patrons: [{ user_id: 1 }] }],
  ['rankings without patrons', 'rankings-updated', null, { patrons: [] }],
  ['a highlight', 'user-highlight-updated', { userId: 7, tier: 'sun' }, { userId: 7, tier: 'sun' }],
  ['a highlight for a user id sent as text', 'user-highlight-updated', { userId: '7', tier: 'sun-2' }, { userId: 7, tier: 'sun-2' }],
  ['a highlight taken away', 'user-highlight-updated', { userId: 7, tier: null }, { userId: 7, tier: null }],
  ['a tier that could break out of its style', 'user-highlight-updated', { userId: 7, tier: 'sun;color:red' }, { userId: 7, tier: null }],
  ['a tier that is no text', 'user-highlight-updated', { userId: 7, tier: 3 }, { userId: 7, tier: null }],
  ['a new catalogue', 'service-catalog-updated', { tiers: [] }, undefined],
  ['a refused deposit, its reference not shown', 'gcash-payment-rejected', { refCode: 'R1' }, undefined],
  ['a payment submitted', 'admin-gcash-payment-submitted', undefined, undefined],
  ['payments to fetch again', 'admin-gcash-payments-refresh', null, undefined],
  ['a highlight for nobody', 'user-highlight-updated', { tier: 'sun' }, dropped('payload.userId is undefined, not a user id')],
  ['a highlight for no real user', 'user-highlight-updated', { userId: 'me', tier: 'sun' }, dropped('payload.userId is a text, not a user id')],
]);
