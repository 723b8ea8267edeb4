// The balance has one owner: a change is stored and announced once, a repeated figure is not, and
// what shows the balance follows it whichever feature was wired first.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { WindowEvents } from '../../../web/src/app/window-events.ts';
import type { AddSocketHandler } from '../../../web/src/net/socket-events.ts';
import { setUpGifts } from '../../../web/src/gifts/gifts.ts';
import { setUpShop } from '../../../web/src/shop/shop.ts';
import { emptyCatalog } from '../../../web/src/tiers/catalog.ts';
import { BalanceRecord, type BalanceChange } from '../../../web/src/wallet/balance-record.ts';
import { setUpWallet } from '../../../web/src/wallet/wallet.ts';
import { freshWallet, type WalletBalance } from '../../../web/src/wallet/wallet-rules.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { windowState } from './support/window.ts';

const wallet = (balance: number, coins: number, conversionRate = 1): WalletBalance => ({ balance, coins, conversionRate });

test('an update is stored and announced once; the same figure again says nothing', async (t) => {
  const cases: Array<[string, WalletBalance[], { value: WalletBalance; heard: number[] }]> = [
    ['a new figure', [wallet(12_345, 7)], { value: wallet(12_345, 7), heard: [130] }],
    ['the same figure twice', [wallet(500, 1), wallet(500, 1)], { value: wallet(500, 1), heard: [6] }],
    ['an empty wallet while nothing was known', [freshWallet()], { value: freshWallet(), heard: [] }],
    ['only the rate changes', [wallet(100, 0), wallet(100, 0, 2)], { value: wallet(100, 0, 2), heard: [1, 1] }],
    ['a figure that is no number counts as 0', [wallet(900, 0), { balance: Number.NaN, coins: 0, conversionRate: 1 }], { value: freshWallet(), heard: [9, 0] }],
  ];
  for (const [name, updates, expected] of cases) {
    await t.test(name, () => {
      const state = windowState();
      const owner = new BalanceRecord(state);
      const heard: BalanceChange[] = [];
      owner.subscribe((change) => void heard.push(change));
      for (const next of updates) owner.update(() => next);
      assert.deepEqual(owner.value, expected.value);
      assert.deepEqual(heard.map((c) => c.totalCoins), expected.heard);
      assert.ok(heard.every((c) => c.cause === 'server'));
      if (heard.length) assert.deepEqual(state.account.walletBalance, expected.value, 'kept in the account, which sign-out replaces');
    });
  }
});

test('sign-out announces the empty wallet as such; a disposed listener hears nothing and a failing one stops no other', () => {
  const owner = new BalanceRecord(windowState());
  const first: BalanceChange[] = [];
  const second: BalanceChange[] = [];
  const stopFirst = owner.subscribe((change) => void first.push(change));
  owner.subscribe(() => { throw new Error('a broken view'); });
  owner.subscribe((change) => void second.push(change));
  const logged = console.error;
  console.error = () => undefined;
  try {
    owner.update(() => wallet(0, 40));
    stopFirst();
    owner.clear();
    owner.clear();
  } finally {
    console.error = logged;
  }
  assert.deepEqual(first.map((c) => [c.totalCoins, c.cause]), [[40, 'server']]);
  assert.deepEqual(second.map((c) => [c.totalCoins, c.cause]), [[40, 'server'], [0, 'signedOut']]);
  assert.equal(owner.totalCoins, 0);
});

/** One socket for both features: handlers run in the order they were added, as the real one does. */
function fakeSocket() {
  const handlers = new Map<string, Array<(payload: unknown) => void>>();
  const on = ((event: string, handler: (payload: unknown) => void) => {
    const list = handlers.get(event) ?? [];
    list.push(handler);
    handlers.set(event, list);
    return () => void list.splice(list.indexOf(handler), 1);
  }) as unknown as AddSocketHandler;
  const fire = (event: string, payload: unknown): void => {
    for (const handler of [...(handlers.get(event) ?? [])]) handler(payload);
  };
  return { on, fire };
}

function page() {
  const doc = new Window({ url: 'http://127.0.0.1/' }).document as unknown as Document;
  doc.body.innerHTML = '<button id="home-wallet-btn" class="wallet-chip svc-wallet-chip-btn"><span id="home-wallet-balance" class="svc-wallet-balance">0 QN</span></button>';
  const clock = new FakeClock();
  const state = windowState();
  state.connection.serverSettings = { services_enabled: 'true' };
  const events = new WindowEvents();
  const socket = fakeSocket();
  const balance = new BalanceRecord(state);
  const catalog = { ...emptyCatalog(), user: [{ id: 'gold', name: 'Gold', cost_qn: 100, color: '#ffcc00', active: true }] };
  const sent: unknown[][] = [];
  const shop = () => setUpShop({
    doc, clock, state, events, balance,
    bus: { listen: () => () => undefined, emit: () => undefined },
    socket: { on: socket.on, emit: () => undefined, connected: () => false },
    catalog: () => catalog,
    loadCatalog: async () => undefined,
    crownBadge: () => null,
    seniorEnforcers: () => [],
    openTopUp: () => undefined,
    setWindowTitle: () => undefined,
    closeWindow: () => undefined,
  });
  const walletFeature = () => setUpWallet({
    doc, clock, state, events, balance,
    bus: { listen: () => () => undefined },
    api: (async () => ({ ok: false, status: 0, data: null })) as never,
    socket: { on: socket.on, onConnect: () => () => undefined, connected: () => false, emit: () => undefined },
    notice: () => undefined,
    openers: {} as never,
    windowAction: () => undefined,
    setWindowTitle: () => undefined,
    copyText: async () => true,
    openWalletWindow: () => undefined,
    servicesWindowOpen: async () => false,
  });
  const gifts = () => setUpGifts({
    doc, clock, state, events, balance,
    bus: { listen: () => () => undefined },
    local: null,
    api: (async () => ({ ok: false, status: 0, data: null })) as never,
    socket: {
      on: socket.on,
      emit: ((...event: unknown[]) => void sent.push(event)) as never,
      request: (async () => ({})) as never,
      connected: () => false,
      onConnect: () => () => undefined,
    },
    notice: () => undefined,
    popouts: { openGiftWindow: async () => undefined, prewarmGiftWindow: async () => undefined },
    catalog: () => catalog,
    loadCatalog: async () => undefined,
    crownBadge: () => null,
    setWindowTitle: () => undefined,
    hideWindow: () => undefined,
    random: () => 0.5,
  });
  return { doc, clock, events, socket, sent, shop, gifts, walletFeature };
}

test('the open shop shows a pushed balance and the purchases it allows, whether it was wired before or after the wallet', async (t) => {
  for (const shopFirst of [true, false]) {
    await t.test(shopFirst ? 'shop first' : 'wallet first', async () => {
      const p = page();
      if (shopFirst) {
        p.shop();
        p.walletFeature();
      } else {
        p.walletFeature();
        p.shop();
      }
      p.events.emit('openServicesInPage', '');
      const text = (selector: string) => p.doc.querySelector(selector)?.textContent ?? null;
      assert.equal(text('#svc-wallet-chip .svc-wallet-balance'), '0 QN');
      assert.match(text('.svc-tier-btn-need') ?? '', /^Need 100 QN/);

      p.socket.fire('wallet-balance', { balance: 2_550, coins: 125 });
      assert.equal(text('#svc-wallet-chip .svc-wallet-balance'), '150 QN', 'the shop chip at once');
      assert.equal(text('#home-wallet-balance'), '150 QN', 'the home chip at once');
      assert.ok(p.doc.getElementById('home-wallet-btn')?.classList.contains('wallet-chip-pulse'));
      await p.clock.advance(50);
      assert.equal(p.doc.querySelector('.svc-tier-btn-need'), null);
      const pay = p.doc.querySelector<HTMLButtonElement>('.svc-tier-btn-pay');
      assert.equal(pay?.disabled, false, 'the purchase the new balance allows');
      assert.equal(text('#svc-wallet-chip .svc-wallet-balance'), '150 QN');
      assert.ok(p.doc.getElementById('svc-wallet-chip')?.classList.contains('wallet-chip-pulse'), 'the redrawn chip still pulses');

      // A credit names one pool: the shop follows it too, not only "wallet-balance".
      p.socket.fire('wallet-coins-updated', { coins: 10 });
      assert.equal(text('#svc-wallet-chip .svc-wallet-balance'), '35 QN');
      await p.clock.advance(50);
      assert.match(text('.svc-tier-btn-need') ?? '', /^Need 100 QN — Balance: 35 QN/);
    });
  }
});

test('a gift on its way is confirmed by the charged balance the server pushes, not by the empty wallet of a sign-out', async (t) => {
  const cases: Array<[string, (p: ReturnType<typeof page>, cost: number) => void, { button: string; sent: boolean }]> = [
    ['the server charges it', (p, cost) => p.socket.fire('wallet-balance', { balance: 0, coins: 500 - cost }), { button: 'Sent', sent: true }],
    ['the user signs out', (p) => p.events.emit('signedOut'), { button: 'Gifting…', sent: false }],
  ];
  for (const [name, then, expected] of cases) {
    await t.test(name, async () => {
      const p = page();
      // Gifts wired before the wallet that writes the balance.
      p.gifts();
      p.walletFeature();
      p.socket.fire('wallet-balance', { balance: 0, coins: 500 });
      p.events.emit('openGiftInPage', { kind: 'color', uid: '7', name: 'Ada', tier: '', code: '', bal: 0 });
      await settle();
      const text = (selector: string) => p.doc.querySelector(selector)?.textContent ?? '';
      assert.equal(text('.gift-window-balance'), 'Balance · 🪙 500 QN');
      p.doc.querySelector<HTMLButtonElement>('.gift-tier[data-tier="gold"]')!.click();
      const cost = Number.parseInt(text('.gift-window-total-value'), 10);
      assert.ok(cost > 0 && cost <= 500, `a price the balance allows: ${cost}`);
      p.doc.querySelector<HTMLButtonElement>('.gift-window-go')!.click();
      assert.equal(p.sent.length, 1);
      assert.equal(text('.gift-window-go'), 'Gifting…');
      then(p, cost);
      assert.equal(text('.gift-window-go'), expected.button);
      assert.equal(text('.gift-window-total-hint').includes('Gift sent!'), expected.sent);
    });
  }
});
