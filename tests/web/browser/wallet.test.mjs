// The wallet in headless Chromium with a fake shell against the test server: the pushed balance
// in every window, the wallet pop-out, top-ups through each payment flow to their end, the
// history and the purchase receipt.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { waitForNotice } from '../support/notices.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { defaultPayments } from '../../server/features/wallet.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

/** A one-pixel PNG. */
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');

beforeEach(() => {
  server.state.uploads.set('/images/qr.png', { type: 'image/png', bytes: PIXEL });
  server.state.wallets.clear();
  server.state.walletHistory.clear();
  server.state.payments = defaultPayments();
  server.state.paymentScripts = {};
});

const demoSession = () => ({ token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) });
const connects = () => server.log.filter((e) => e.kind === 'socket-connect');
const httpCalls = (path) => server.log.filter((e) => e.kind === 'http' && e.path === path);
const opened = (shell) => shell.calls.filter((c) => c.name === 'opener.openUrl').map((c) => c.args.url);
const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));

/** The main window signed in and connected. */
async function withMain(run) {
  await withFakeShell(browser, server, { 'opener.openUrl': null }, async (shell) => {
    const main = await shell.open('main', '/index.html', { session: demoSession() });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await shell.waitFor('the main socket', () => connects().length >= 1);
    // The first balance is in before a test pushes its own.
    await shell.waitFor('the first balance', () => server.log.some((e) => e.kind === 'socket-event' && e.event === 'get-wallet-balance'));
    await new Promise((resolve) => setTimeout(resolve, 100));
    await run({ shell, main });
    assert.deepEqual(shell.windows.get('main')?.errors ?? [], []);
  });
}

/** Opens the wallet pop-out from the home chip; it shows its top-up at once. */
async function openWallet(shell, main) {
  const before = connects().length;
  await main.click('#home-wallet-btn');
  const wallet = await shell.waitFor('the wallet window', () => shell.page('wallet-self'));
  await wallet.waitForSelector('#wallet-cashin-modal.popout-modal-frame');
  await shell.waitFor('the wallet socket', () => connects().length > before);
  return wallet;
}

async function choose(page, packageId, method) {
  await page.click(`#wm-packages [data-pkg="${packageId}"]`);
  await page.click(`.wallet-method-btn[data-method="${method}"]`);
}

describe('balance', () => {
  test('the pushed balance shows in the chip of the main window and in the wallet window at once', async () => {
    await withMain(async ({ shell, main }) => {
      assert.equal(await main.textContent('#home-wallet-balance'), '0 QN');
      const wallet = await openWallet(shell, main);
      assert.deepEqual(shell.calls.find((c) => c.kind === 'create' && c.name === 'wallet-self').args.title, 'QN Coins');
      assert.equal(await wallet.title(), 'QN Coins');
      server.setWallet('demo', { balance: 125099, coins: 3 });
      await main.waitForFunction(() => document.getElementById('home-wallet-balance')?.textContent === '1,253 QN');
      await wallet.waitForFunction(() => document.getElementById('wm-balance')?.textContent === '1,253 QN');
      assert.equal(await main.evaluate(() => document.getElementById('home-wallet-btn').classList.contains('wallet-chip-pulse')), true);
      const asked = server.log.filter((e) => e.kind === 'socket-event' && e.event === 'get-wallet-balance');
      assert.equal(new Set(asked.map((e) => e.id)).size, 2, 'both windows ask for the balance');
    });
  });

  test('a purchase receipt names the same new balance as the chip', async () => {
    await withMain(async ({ main }) => {
      server.pushToUser('demo', 'wallet-purchase-success', {
        tier: 'gold', subType: 'crown', months: 12, cost: 50099, balance: 12345, coins: 7, ref: '<b>R-1</b>', expiresAt: '2027-03-04T00:00:00Z',
      });
      await main.waitForSelector('#wallet-receipt-modal');
      const rows = await main.$$eval('#wallet-receipt-modal .wallet-receipt-row', (els) => els.map((e) => e.textContent));
      assert.equal(await main.textContent('#home-wallet-balance'), '130 QN');
      assert.deepEqual(rows.map((r) => r.replace(/Active Until.*/, 'Active Until')), [
        'Amount Paid500 QN', 'Active Until', 'New Balance130 QN', 'Reference #<b>R-1</b>📋',
      ]);
      assert.equal(await main.textContent('.wallet-receipt-sub'), 'Gold Crown · 1 Year');
      await main.click('#wallet-receipt-modal >> text=Great!');
      assert.equal(await main.$('#wallet-receipt-modal'), null);
    });
  });
});

describe('top-up', () => {
  test('the packages are priced per method by one rule, and the summary and the pay button follow the choice', async () => {
    await withMain(async ({ shell, main }) => {
      const wallet = await openWallet(shell, main);
      await wallet.waitForSelector('#wm-packages .wallet-preset-chip');
      assert.equal(await wallet.textContent('#wm-markup-note'), 'Card, PayPal & Wise are 5% higher than the GCash price.');
      assert.equal(await wallet.isDisabled('#wm-pay'), true);
      await wallet.click('#wm-packages [data-pkg="2"]');
      const prices = await wallet.$$eval('.wallet-method-btn', (els) => els.map((e) => [e.dataset.method, e.querySelector('.wallet-method-price').textContent]));
      assert.deepEqual(prices, [
        ['gcash', '₱500'], ['gcash_manual', '₱500'], ['paymongo', '₱525'], ['paypal', 'USD 10.00'], ['wise', '₱525'], ['manual:bank', '₱500'],
      ]);
      // A ₱100 pack with no prices of its own: card, PayPal and Wise are the 5 % dearer the note says, in pesos.
      await press(wallet, '#wm-packages [data-pkg="1"]');
      const small = await wallet.$$eval('.wallet-method-btn', (els) => els.map((e) => [e.dataset.method, e.querySelector('.wallet-method-price').textContent]));
      assert.deepEqual(small, [
        ['gcash', '₱100'], ['gcash_manual', '₱100'], ['paymongo', '₱105'], ['paypal', '₱105'], ['wise', '₱105'], ['manual:bank', '₱100'],
      ]);
      await press(wallet, '#wm-packages [data-pkg="2"]');
      await wallet.click('.wallet-method-btn[data-method="paypal"]');
      assert.equal(await wallet.textContent('#wm-summary'), 'You pay USD 10.00 via PayPal → receive 526 QN');
      assert.equal(await wallet.textContent('#wm-pay'), 'Pay USD 10.00 with PayPal');
      await wallet.click('#wm-packages [data-pkg="1"]');
      assert.equal(await wallet.textContent('#wm-pay'), 'Pay ₱105 with PayPal', 'the method stays chosen');
      // The sections stand apart, and the pay button spans the dialog.
      const layout = await wallet.evaluate(() => {
        const box = (el) => el.getBoundingClientRect();
        const [packageTitle, methodTitle] = [...document.querySelectorAll('#wtp-deposit .wallet-section-title')].map(box);
        return {
          underPackageTitle: box(document.getElementById('wm-packages')).top - packageTitle.bottom,
          underMethodTitle: box(document.getElementById('wm-methods')).top - methodTitle.bottom,
          aboveButton: box(document.getElementById('wm-pay')).top - box(document.getElementById('wm-summary')).bottom,
          buttonShort: box(document.getElementById('wtp-deposit')).width - box(document.getElementById('wm-pay')).width,
        };
      });
      assert.ok(layout.underPackageTitle >= 4 && layout.underMethodTitle >= 4 && layout.aboveButton >= 4 && layout.buttonShort < 1, JSON.stringify(layout));
    });
  });

  const CHECKOUTS = [
    { method: 'gcash', outcome: 'paid', title: 'Payment successful!', text: '100 QN has been added to your wallet.' },
    { method: 'paymongo', outcome: 'failed', title: 'Payment failed', text: 'No charge was completed. You can try again.' },
  ];
  for (const { method, outcome, title, text } of CHECKOUTS) {
    test(`a ${method} checkout opens in the system browser and ends ${outcome}`, async () => {
      server.state.paymentScripts = { [method]: { outcome, afterPolls: 1 } };
      await withMain(async ({ shell, main }) => {
        const wallet = await openWallet(shell, main);
        await choose(wallet, 1, method);
        await wallet.click('#wm-pay');
        await wallet.waitForSelector('#wallet-pending-modal');
        assert.equal(await wallet.$('#wallet-cashin-modal'), null);
        assert.deepEqual(opened(shell), [`https://pay.example/checkout/${[...server.state.transactions.keys()].at(-1)}`]);
        assert.equal(await wallet.textContent('#wallet-pending-modal .wallet-modal-title'), 'Waiting for payment…');
        // The dialog fills the wallet window; its title, text and buttons still stand together.
        const gaps = await wallet.evaluate(() => {
          const box = (selector) => document.querySelector(`#wallet-pending-modal ${selector}`).getBoundingClientRect();
          return { title: box('.wallet-modal-title').height, underTitle: box('.wallet-pending-text').top - box('.wallet-modal-title').bottom, underText: box('.wallet-pending-links').top - box('.wallet-pending-text').bottom };
        });
        assert.ok(gaps.title < 40 && gaps.underTitle < 30 && gaps.underText < 30, JSON.stringify(gaps));
        await wallet.waitForSelector(`#wallet-pending-modal[data-result="${outcome}"]`, { timeout: 8000 });
        assert.equal(await wallet.textContent('#wallet-pending-modal .wallet-modal-title'), title);
        assert.equal(await wallet.textContent('#wallet-pending-modal .wallet-pending-text'), text);
        if (outcome === 'paid') await main.waitForFunction(() => document.getElementById('home-wallet-balance')?.textContent === '100 QN');
        else assert.equal(await main.textContent('#home-wallet-balance'), '0 QN');
        await wallet.click('#wallet-pending-modal >> text=Close');
        await shell.waitFor('the wallet window to close', () => !shell.page('wallet-self'));
      });
    });
  }

  const TRANSFERS = [
    { method: 'gcash_manual', modal: 'wallet-gcashdirect-modal', input: '#gd-txn', submit: 'Submit for verification', outcome: 'paid', waiting: 'Waiting for verification…' },
    { method: 'manual:bank', modal: 'wallet-manualdirect-modal', input: '#md-txn', submit: 'Submit for verification', outcome: 'failed', waiting: 'Waiting for verification…' },
    { method: 'wise', modal: 'wallet-wisedirect-modal', input: null, submit: "I've sent it", outcome: 'paid', waiting: 'Waiting for transfer…' },
  ];
  for (const { method, modal, input, submit, outcome, waiting } of TRANSFERS) {
    test(`a ${method} transfer is submitted and followed until ${outcome}`, async () => {
      const hostile = HOSTILE_STRINGS[0];
      // Wise has a price of its own in its currency for this pack.
      if (method === 'wise') server.state.payments.packages[0].prices = { wise: 10000 };
      server.state.paymentScripts = {
        [method]: {
          outcome, afterPolls: 1,
          manual: { accountDetails: `Bank of Tests\nAcct 123\n${hostile}`, channelName: hostile, qrImage: '/images/qr.png', currency: 'usd', gcashNumber: '0917', gcashName: hostile },
        },
      };
      await withMain(async ({ shell, main }) => {
        const wallet = await openWallet(shell, main);
        await choose(wallet, 1, method);
        await wallet.click('#wm-pay');
        await wallet.waitForSelector(`#${modal}`);
        assert.deepEqual(opened(shell), [], 'a transfer opens no browser');
        assert.equal(await wallet.$$eval(`#${modal} script, #${modal} b, #${modal} iframe`, (els) => els.length), 0);
        if (method !== 'gcash_manual') {
          assert.equal(await wallet.$eval(`#${modal} .gcash-account`, (el) => el.textContent), `Bank of Tests\nAcct 123\n${hostile}`);
          assert.equal(await wallet.$eval(`#${modal} .gcash-account`, (el) => getComputedStyle(el).whiteSpace), 'pre-wrap');
        }
        if (method === 'wise') assert.match(await wallet.textContent(`#${modal} .gcash-amount`), /^USD 100\.00$/);
        else assert.equal(await wallet.$eval(`#${modal} .gcash-qr`, (img) => img.getAttribute('src')), `${server.url}/images/qr.png`);
        if (input) {
          await wallet.click(`#${modal} >> text=${submit}`);
          assert.match(await wallet.textContent(`#${modal} .gcash-error`), /^Enter your/);
          await wallet.fill(input, '  TX-778899  ');
        }
        await wallet.click(`#${modal} >> text=${submit}`);
        await wallet.waitForSelector('#wallet-pending-modal');
        assert.equal(await wallet.textContent('#wallet-pending-modal .wallet-modal-title'), waiting);
        const tx = [...server.state.transactions.values()].at(-1);
        assert.equal(tx.submitted, input ? 'TX-778899' : true);
        await wallet.waitForSelector(`#wallet-pending-modal[data-result="${outcome}"]`, { timeout: 8000 });
      });
    });
  }

  test('a checkout page that is not https is never opened', async () => {
    server.state.paymentScripts = { gcash: { redirectUrl: 'http://pay.example/checkout' }, paymongo: { redirectUrl: 'javascript:alert(1)' } };
    await withMain(async ({ shell, main }) => {
      const wallet = await openWallet(shell, main);
      for (const method of ['gcash', 'paymongo']) {
        await choose(wallet, 1, method);
        await wallet.click('#wm-pay');
        await wallet.waitForFunction(() => document.getElementById('wm-pay')?.textContent !== 'Starting…');
        assert.equal(await wallet.textContent('#wm-method-error'), 'The payment page address is not secure.');
        assert.equal(await wallet.isDisabled('#wm-pay'), false);
      }
      assert.deepEqual(opened(shell), []);
      assert.equal(await wallet.$('#wallet-pending-modal'), null);
    });
  });

  test('a slow purchase answer does not let a second click start a second payment', async () => {
    server.state.paymentScripts = { gcash: { createDelayMs: 800, outcome: 'pending' } };
    await withMain(async ({ shell, main }) => {
      const wallet = await openWallet(shell, main);
      await choose(wallet, 1, 'gcash');
      await wallet.click('#wm-pay');
      assert.equal(await wallet.textContent('#wm-pay'), 'Starting…');
      await wallet.$eval('#wm-pay', (b) => { b.disabled = false; b.click(); b.click(); });
      await wallet.waitForSelector('#wallet-pending-modal');
      assert.equal(httpCalls('/api/payments/create').length, 1);
      assert.equal(opened(shell).length, 1);
    });
  });

  test('a payment answered without a transaction id ends with a clear message and is never polled', async () => {
    server.state.paymentScripts = { gcash: { noTransactionId: true } };
    await withMain(async ({ shell, main }) => {
      const wallet = await openWallet(shell, main);
      await choose(wallet, 1, 'gcash');
      await press(wallet, '#wm-pay');
      await wallet.waitForSelector('#wallet-pending-modal[data-result="untracked"]');
      assert.equal(await wallet.textContent('#wallet-pending-modal .wallet-modal-title'), "Can't follow this payment");
      assert.equal(await wallet.textContent('#wallet-pending-modal .wallet-pending-text'),
        'The server gave no reference for it. Your wallet will update when the payment clears.');
      assert.equal(await wallet.$eval('#wallet-pending-modal .wallet-spinner', () => true).catch(() => false), false, 'no spinner left');
      assert.equal(httpCalls('/api/payments/status').length, 0);
    });
  });

  test('the pay button names what a click starts after a refusal that came while the package changed', async () => {
    server.state.paymentScripts = { gcash: { createDelayMs: 1200, createError: 'Payments are paused.' } };
    await withMain(async ({ shell, main }) => {
      const wallet = await openWallet(shell, main);
      await choose(wallet, 1, 'gcash');
      await press(wallet, '#wm-pay');
      assert.equal(await wallet.textContent('#wm-pay'), 'Starting…');
      await press(wallet, '#wm-packages [data-pkg="2"]');
      await wallet.waitForFunction(() => document.getElementById('wm-method-error')?.textContent === 'Payments are paused.');
      assert.equal(await wallet.textContent('#wm-pay'), 'Pay ₱500 with GCash');
      assert.equal(await wallet.isDisabled('#wm-pay'), false);
      const [body] = httpCalls('/api/payments/create').map((c) => JSON.parse(c.body));
      assert.match(body.requestId, /^[0-9a-f-]{36}$/);
    });
  });

  test('closing the top-up while it starts a payment cancels it: no checkout page, no waiting dialog', async () => {
    server.state.paymentScripts = { gcash: { createDelayMs: 1000 } };
    await withMain(async ({ shell, main }) => {
      // A refused purchase brings the top-up into the main window.
      server.pushToUser('demo', 'wallet-insufficient', { costQN: 500 });
      await main.waitForSelector('#wallet-cashin-modal #wm-packages .wallet-preset-chip');
      await press(main, '#wm-packages [data-pkg="1"]');
      await press(main, '.wallet-method-btn[data-method="gcash"]');
      const answered = main.waitForResponse((r) => r.url().includes('/api/payments/create'));
      await press(main, '#wm-pay');
      assert.equal(await main.textContent('#wm-pay'), 'Starting…');
      await press(main, '#wallet-cashin-modal .wallet-close');
      await main.waitForSelector('#wallet-cashin-modal', { state: 'detached' });
      await answered;
      await main.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
      assert.equal(await main.$('#wallet-pending-modal'), null);
      assert.deepEqual(opened(shell), []);
    });
  });

  test('closing a transfer dialog while its submission is on its way opens no waiting dialog afterwards', async () => {
    server.state.paymentScripts = { gcash_manual: { submitDelayMs: 1000 } };
    await withMain(async ({ shell, main }) => {
      server.pushToUser('demo', 'wallet-insufficient', { costQN: 500 });
      await main.waitForSelector('#wallet-cashin-modal #wm-packages .wallet-preset-chip');
      await press(main, '#wm-packages [data-pkg="1"]');
      await press(main, '.wallet-method-btn[data-method="gcash_manual"]');
      await press(main, '#wm-pay');
      await main.waitForSelector('#wallet-gcashdirect-modal');
      await main.fill('#gd-txn', 'TX-1234');
      const answered = main.waitForResponse((r) => r.url().includes('/api/payments/gcash-manual/submit'));
      await press(main, '#wallet-gcashdirect-modal .wallet-pay-btn');
      assert.equal(await main.textContent('#wallet-gcashdirect-modal .wallet-pay-btn'), 'Submitting…');
      await press(main, '#wallet-gcashdirect-modal .wallet-close');
      await main.waitForSelector('#wallet-gcashdirect-modal', { state: 'detached' });
      await answered;
      await main.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
      assert.equal(await main.$('#wallet-pending-modal'), null);
      assert.deepEqual(opened(shell), []);
    });
  });

  test('packages that do not load say so, and nothing can be paid', async () => {
    server.state.payments = { methods: { gcash: true } };
    await withMain(async ({ shell, main }) => {
      const wallet = await openWallet(shell, main);
      await wallet.waitForFunction(() => document.getElementById('wm-packages')?.textContent === 'Could not load packages.');
      assert.equal(await wallet.isDisabled('#wm-pay'), true);
    });
  });

  test('"wallet-insufficient" opens the top-up in the window that received it', async () => {
    await withMain(async ({ shell, main }) => {
      server.pushToUser('demo', 'wallet-insufficient', { costQN: 1500 });
      await main.waitForSelector('#wallet-cashin-modal');
      assert.equal(await main.$eval('#wallet-cashin-modal', (el) => el.classList.contains('popout-modal-frame')), false);
      await main.click('#wallet-cashin-modal .wallet-close');
      assert.equal(await main.$('#wallet-cashin-modal'), null);
      await waitForNotice(main, 'Insufficient balance (need 1,500 QN). Top up first!');
      assert.ok(shell.page('main'), 'closing the in-page top-up keeps the window');
    });
  });
});

describe('history', () => {
  test('the History tab lists the transactions as text, a zero amount without a sign', async () => {
    const hostile = HOSTILE_STRINGS[0];
    await withMain(async ({ shell, main }) => {
      server.setWalletHistory('demo', [
        { type: 'deposit_gcash', amount: 10050, balance_after: 20050, description: hostile, ref: 'R1', created_at: '2026-01-02T03:04:05Z' },
        { type: 'purchase', amount: -2599, balance_after: 10000, description: '', ref: null, created_at: '2026-01-01T00:00:00Z' },
        { type: 'odd', amount: 0, balance_after: 10000, description: 'Zero', created_at: '2026-01-01T00:00:00Z' },
      ]);
      const wallet = await openWallet(shell, main);
      await wallet.click('[data-wtab="history"]');
      await wallet.waitForSelector('#wtp-history #wallet-history-list .wallet-history-row');
      const rows = await wallet.$$eval('.wallet-history-row', (els) => els.map((e) => ({
        icon: e.querySelector('.wallet-history-icon').textContent,
        desc: e.querySelector('.wallet-history-desc').textContent,
        amount: e.querySelector('.wallet-history-amount').textContent,
        color: e.querySelector('.wallet-history-amount').style.color,
        after: e.querySelector('.wallet-history-after').textContent,
      })));
      assert.deepEqual(rows, [
        { icon: '📱', desc: hostile, amount: '+100 QN', color: 'rgb(34, 197, 94)', after: '200 QN' },
        { icon: '🛒', desc: 'purchase', amount: '-25 QN', color: 'rgb(248, 113, 113)', after: '100 QN' },
        { icon: '🪙', desc: 'Zero', amount: '0 QN', color: '', after: '100 QN' },
      ]);
    });
  });
});
