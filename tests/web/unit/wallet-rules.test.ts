import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  applyBalance, canAfford, checkoutUrlOrNull, coinText, enabledMethods, formatMoney, formatPeso, freshWallet, historyAmount,
  insufficientText, markupNote, packagePriceFor, payButtonLabel, paymentEndOf, paymentEndView, paymentMethodLabel, pendingFlow,
  pendingTexts, readPackages, receiptSubLine, summaryParts, walletTotalCoins, withField, creditedText,
} from '../../../web/src/wallet/wallet-rules.ts';

test('the whole-coin total adds the hundredths pool, rounded down, to the whole coins', () => {
  const wallet = { balance: 250, coins: 3, conversionRate: 1 };
  assert.equal(walletTotalCoins(wallet), 5);
  assert.equal(canAfford(wallet, 5), true);
  assert.equal(canAfford(wallet, 6), false);
  assert.equal(walletTotalCoins({ balance: 99, coins: 0, conversionRate: 1 }), 0);
});

test('a pushed balance replaces both pools; the rate only when present and non-zero', () => {
  const start = { balance: 1, coins: 1, conversionRate: 2 };
  const cases: Array<[unknown, { balance: number; coins: number; conversionRate: number }]> = [
    [{ balance: 500, coins: 2, conversionRate: 3 }, { balance: 500, coins: 2, conversionRate: 3 }],
    [{ balance: 500 }, { balance: 500, coins: 0, conversionRate: 2 }],
    [{ balance: 500, coins: 1, conversionRate: 0 }, { balance: 500, coins: 1, conversionRate: 2 }],
    [null, { balance: 0, coins: 0, conversionRate: 2 }],
  ];
  for (const [payload, expected] of cases) assert.deepEqual(applyBalance(start, payload), expected, JSON.stringify(payload));
  assert.deepEqual(withField(freshWallet(), 'coins', undefined), freshWallet());
  assert.deepEqual(withField(freshWallet(), 'coins', 7), { balance: 0, coins: 7, conversionRate: 1 });
});

test('money and coin figures', () => {
  const cases: Array<[string, string]> = [
    [formatPeso(950), '₱9.5'],
    [formatPeso(123456), '₱1,234.56'],
    [formatPeso(100000), '₱1,000'],
    [formatMoney(950, undefined), '₱9.5'],
    [formatMoney(950, 'php'), '₱9.5'],
    [formatMoney(950, 'usd', 'en-US'), 'USD 9.50'],
    [formatMoney(100, 'EUR', 'en-US'), 'EUR 1.00'],
    [coinText(1250, 'en-US'), '1,250 QN'],
  ];
  for (const [actual, expected] of cases) assert.equal(actual, expected);
});

const ANSWER = readPackages({
  packages: [{ id: 1, basePhpCentavos: 950, prices: { paypal: 1100, wise: 0 }, qnAwardCentavos: 100049 }],
  methods: { gcash: true, gcash_manual: true, paymongo: false, paypal: true, wise: 'yes' },
  manualMethods: [{ method: 'manual:bank', name: 'Bank <b>', icon: '🏦' }, { method: 'not-manual', name: 'x' }],
  markupPercent: 5,
})!;

test('a package is priced per method by one rule: its own price in the method\'s currency, else the base in pesos with the markup the note names', () => {
  const pkg = ANSWER.packages[0]!;
  const answer = { ...ANSWER, wiseCurrency: 'USD', paypalCurrency: 'USD' };
  const noPrices = { id: 2, basePhpCentavos: 10000, qnAwardCentavos: 0 };
  const cases: Array<[typeof pkg, string, number, string, string]> = [
    [pkg, 'gcash', 950, 'PHP', '₱9.5'],
    [pkg, 'paypal', 1100, 'USD', 'USD 11.00'],
    [pkg, 'wise', 0, 'USD', 'USD 0.00'],
    [pkg, 'manual:bank', 950, 'PHP', '₱9.5'],
    [pkg, 'paymongo', 998, 'PHP', '₱9.98'],
    // A ₱100 pack without prices of its own: never "USD 100.00"; card, PayPal and Wise 5 % dearer.
    [noPrices, 'gcash', 10000, 'PHP', '₱100'],
    [noPrices, 'gcash_manual', 10000, 'PHP', '₱100'],
    [noPrices, 'paymongo', 10500, 'PHP', '₱105'],
    [noPrices, 'paypal', 10500, 'PHP', '₱105'],
    [noPrices, 'wise', 10500, 'PHP', '₱105'],
    [noPrices, 'manual:bank', 10000, 'PHP', '₱100'],
  ];
  for (const [p, method, centavos, currency, shown] of cases) {
    assert.deepEqual(packagePriceFor(p, method, answer), { centavos, currency }, `${p.id} ${method}`);
    assert.equal(formatMoney(centavos, currency, 'en-US'), shown, `${p.id} ${method}`);
  }
  assert.match(markupNote(5), /5% higher than the GCash price/);
  assert.deepEqual(packagePriceFor(noPrices, 'paymongo', { ...answer, markupPercent: null }), { centavos: 10000, currency: 'PHP' }, 'no markup named, none added');
  assert.equal(payButtonLabel(noPrices, 'paymongo', answer), 'Pay ₱105 with Card');
  assert.equal(payButtonLabel(noPrices, 'wise', answer), 'Continue — ₱105');
});

test('the packages answer: enabled methods, manual methods and defaults; no list is a failure', () => {
  assert.deepEqual(enabledMethods(ANSWER), ['gcash', 'gcash_manual', 'paypal', 'manual:bank']);
  assert.deepEqual(ANSWER.manualMethods, [{ method: 'manual:bank', name: 'Bank <b>', icon: '🏦' }]);
  assert.equal(ANSWER.paypalCurrency, 'PHP');
  assert.equal(ANSWER.wiseCurrency, 'USD');
  assert.equal(readPackages({ methods: {} }), null);
  assert.equal(readPackages('<html>'), null);
});

test('method labels', () => {
  const cases: Array<[string, string]> = [
    ['gcash', 'GCash'], ['gcash_manual', 'GCash Direct'], ['paymongo', 'Card'], ['paypal', 'PayPal'], ['wise', 'Wise'],
    ['manual:bank', 'Bank <b>'], ['crypto', 'Card'],
  ];
  for (const [method, label] of cases) assert.equal(paymentMethodLabel(method, ANSWER.manualMethods), label);
});

test('the summary and the pay button name the flow; the award is rounded to the nearest coin', () => {
  const pkg = ANSWER.packages[0]!;
  const cases: Array<[string, string, string]> = [
    ['gcash', 'via GCash', 'Pay ₱9.5 with GCash'],
    ['gcash_manual', 'via GCash Direct (send to our GCash Direct, verified by an admin)', 'Continue — ₱9.5'],
    ['wise', 'via Wise (bank transfer, verified automatically)', 'Continue — USD 0.00'],
    ['manual:bank', 'via Bank <b> (send to our Bank <b>, verified by an admin)', 'Continue — ₱9.5'],
    ['paypal', 'via PayPal', 'Pay ₱11 with PayPal'],
    ['paymongo', 'via Card', 'Pay ₱9.98 with Card'],
  ];
  for (const [method, via, label] of cases) {
    assert.equal(summaryParts(pkg, method, ANSWER).via, via);
    assert.equal(payButtonLabel(pkg, method, ANSWER).replace(/USD 0\.00|USD\s0[.,]00/, 'USD 0.00'), label);
  }
  assert.equal(summaryParts(pkg, 'gcash', ANSWER).award.replace(/\D/g, ''), '1000');
});

test('a checkout page is opened only over https, or plain http on this machine', () => {
  const cases: Array<[unknown, string | null]> = [
    ['https://pay.example/checkout/1', 'https://pay.example/checkout/1'],
    ['http://127.0.0.1:4000/pay', 'http://127.0.0.1:4000/pay'],
    ['http://localhost/pay', 'http://localhost/pay'],
    ['http://pay.example/checkout', null],
    ['javascript:alert(1)', null],
    ['data:text/html,hi', null],
    ['file:///etc/passwd', null],
    ['/relative', null],
    ['', null],
    [42, null],
  ];
  for (const [url, expected] of cases) assert.equal(checkoutUrlOrNull(url), expected, String(url));
});

test('payment status: four end states; anything else keeps waiting', () => {
  const cases: Array<[unknown, string | null]> = [
    ['paid', 'paid'], ['failed', 'failed'], ['expired', 'expired'], ['cancelled', 'cancelled'],
    ['pending', null], ['PAID', null], [undefined, null],
  ];
  for (const [status, end] of cases) assert.equal(paymentEndOf(status), end, String(status));
  const views: Array<[Parameters<typeof paymentEndView>[0], string, string]> = [
    ['paid', '✅', 'Payment successful!'],
    ['failed', '⚠️', 'Payment failed'],
    ['expired', '⚠️', 'Payment expired'],
    ['cancelled', '⏳', 'Payment cancelled'],
    ['pending', '⏳', 'Still processing'],
    ['untracked', '⚠️', "Can't follow this payment"],
  ];
  for (const [end, icon, title] of views) assert.deepEqual([paymentEndView(end, 500).icon, paymentEndView(end, 500).title], [icon, title]);
  assert.equal(paymentEndView('paid', 1250).text, `${coinText(13)} has been added to your wallet.`);
});

test('the pending dialog\'s flow and texts', () => {
  assert.equal(pendingFlow(true, 'checkout', 'gcash'), 'checkout');
  assert.equal(pendingFlow(false, 'manual', 'wise'), 'wise');
  assert.equal(pendingFlow(false, 'manual', 'manual:bank'), 'transfer');
  assert.equal(pendingFlow(false, undefined, 'gcash_manual'), 'transfer');
  assert.match(pendingTexts('transfer', 'manual:bank', 'Bank').lines[0]!, /verify your Bank —/);
  assert.match(pendingTexts('transfer', 'manual:bank', '').lines[0]!, /verify your payment —/);
  assert.match(pendingTexts('transfer', 'gcash_manual', 'Bank').lines[0]!, /verify your GCash payment —/);
  assert.equal(pendingTexts('checkout', 'gcash', null).title, 'Waiting for payment…');
});

test('history amounts: a sign only for a non-zero amount, rounded down, coloured by direction', () => {
  const cases: Array<[unknown, string, string]> = [
    [12345, '+123 QN', '#22c55e'],
    [-250, '-2 QN', '#f87171'],
    [0, '0 QN', ''],
    [undefined, '0 QN', ''],
  ];
  for (const [amount, text, color] of cases) assert.deepEqual(historyAmount(amount), { text, color }, String(amount));
});

test('receipt sub-lines', () => {
  const cases: Array<[Record<string, unknown>, string]> = [
    [{ tier: 'gold', subType: 'id', months: 12 }, 'Gold Special ID · One-time purchase'],
    [{ tier: 'gold', subType: 'user', months: 12 }, 'Gold Profile Color · 1 Year'],
    [{ tier: 'silver', subType: 'room_crown', months: 3 }, 'Silver Room Crown · 3 Months'],
    [{ tier: 'basic', subType: 'other' }, 'Basic Subscription · 1 Month'],
  ];
  for (const [receipt, line] of cases) assert.equal(receiptSubLine(receipt), line);
});

test('notices of the wallet events', () => {
  assert.equal(insufficientText({ costQN: 1500 }).replace('1,500', '1500'), 'Insufficient balance (need 1500 QN). Top up first!');
  assert.equal(insufficientText({ cost: 1299 }), 'Insufficient balance (need 12 QN). Top up first!');
  assert.equal(insufficientText({}), 'Insufficient balance. Top up first!');
  assert.equal(creditedText(undefined), '🪙 + QN Coins added to your wallet!');
  assert.equal(creditedText(999), '🪙 +9 QN Coins added to your wallet!');
});
