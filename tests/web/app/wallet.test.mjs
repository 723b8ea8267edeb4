// The wallet in the real shell: the home chip opens the wallet pop-out, which shows the balance
// the server pushes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindowBy, pressInApp, useSignedInApp, waitFor } from './harness.mjs';

let server;
let app;
let main;
const connects = (on = server) => on.log.filter((e) => e.kind === 'socket-connect');

useSignedInApp({
  prepare: (s) => s.state.wallets.set(1, { balance: 123456, coins: 4 }),
  ready: (s) => waitFor('the main connection', () => connects(s).length === 1),
}, (s, a, m) => { server = s; app = a; main = m; });

test('the home chip opens the wallet pop-out, which shows the pushed balance', async () => {
  await main.waitFor('the balance in the chip', () => main.evaluate(`document.getElementById('home-wallet-balance').textContent === '1,238 QN'`));
  const wallet = await openWindowBy(app, main, '#home-wallet-btn', (url) => url.includes('popout=wallet'));
  await wallet.waitFor('the top-up', () => wallet.evaluate(`!!document.querySelector('#wallet-cashin-modal.popout-modal-frame')`), { timeout: 20_000 });
  await wallet.waitFor('the balance', () => wallet.evaluate(`document.getElementById('wm-balance')?.textContent === '1,238 QN'`));
  assert.equal(await wallet.evaluate('document.title'), 'QN Coins');
  // Told apart by window (session id): a loaded machine may have made a window connect again.
  await waitFor('the wallet connection', () => new Set(connects().map((c) => c.auth.sessionId)).size >= 2);
  server.setWallet('demo', { balance: 500, coins: 0 });
  await wallet.waitFor('the pushed balance', () => wallet.evaluate(`document.getElementById('wm-balance')?.textContent === '5 QN'`));
  await main.waitFor('the pushed balance in the chip', () => main.evaluate(`document.getElementById('home-wallet-balance').textContent === '5 QN'`));
});
