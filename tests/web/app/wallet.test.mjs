// The wallet in the real shell: the home chip opens the wallet pop-out, which shows the balance
// the server pushes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pressInApp, signedInMain, startApp, waitFor } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';

let server;
let app;
let main;
const connects = () => server.log.filter((e) => e.kind === 'socket-connect');

before(async () => {
  server = await startTestServer({ demo: true });
  server.state.wallets.set(1, { balance: 123456, coins: 4 });
  app = await startApp();
  main = await signedInMain(app, server.url);
  await waitFor('the main connection', () => connects().length === 1);
});

after(async () => {
  await app?.stop();
  await server?.close();
});

test('the home chip opens the wallet pop-out, which shows the pushed balance', async () => {
  await main.waitFor('the balance in the chip', () => main.evaluate(`document.getElementById('home-wallet-balance').textContent === '1,238 QN'`));
  await pressInApp(main, '#home-wallet-btn');
  const wallet = await app.page((url) => url.includes('popout=wallet'));
  await wallet.waitFor('the top-up', () => wallet.evaluate(`!!document.querySelector('#wallet-cashin-modal.popout-modal-frame')`), { timeout: 20_000 });
  await wallet.waitFor('the balance', () => wallet.evaluate(`document.getElementById('wm-balance')?.textContent === '1,238 QN'`));
  assert.equal(await wallet.evaluate('document.title'), 'QN Coins');
  await waitFor('the wallet connection', () => connects().length === 2);
  server.setWallet('demo', { balance: 500, coins: 0 });
  await wallet.waitFor('the pushed balance', () => wallet.evaluate(`document.getElementById('wm-balance')?.textContent === '5 QN'`));
  await main.waitFor('the pushed balance in the chip', () => main.evaluate(`document.getElementById('home-wallet-balance').textContent === '5 QN'`));
});
