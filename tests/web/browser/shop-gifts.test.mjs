// The services shop and gifts in headless Chromium with fake shells against the test server, which
// acknowledges no subscription gift: a purchase on a slow server and one answered after the button
// came back charged once, a subscription gift confirmed by the balance and received with its popup,
// one answered late or across a reconnect charged once, a refused gift, and a mic gift played for
// another viewer of the room.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { locateScript, press } from '../support/press.mjs';
import { waitForNotice } from '../support/notices.mjs';
import { gapsBetween, stackGapsBetween } from '../support/layout.mjs';
import { demoCatalog } from '../../server/features/shop.mjs';
import { demoMicGifts } from '../../server/features/gifts.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => {
  server = s;
  browser = b;
  server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina <b>N</b>', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
});

const shells = [];
beforeEach(async () => {
  while (shells.length) await shells.pop().close();
  server.state.settings.services_enabled = 'true';
  server.state.services = demoCatalog();
  server.state.micGifts = demoMicGifts();
  server.state.shopScript = { delayMs: 0, refuse: null, silent: false };
  server.state.giftScript = { delayMs: 0 };
  server.state.micGiftScript = { delayMs: 0, silent: false };
  server.state.wallets.clear();
  server.state.subscriptions.clear();
});

const session = (username) => {
  const user = server.state.users.find((u) => u.username === username);
  return { token: server.issueToken(username), user: server.publicUser(user) };
};
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);
const userId = (username) => server.state.users.find((u) => u.username === username).id;
const charges = () => server.log.filter((e) => e.kind === 'charge').map((e) => [e.cost, e.ok]);
const balanceAsks = () => sent('get-wallet-balance').length;
const repeats = (event) => server.log.filter((e) => e.kind === 'repeat-refused' && e.event === event);

async function app() {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  return shell;
}

async function signedIn(username) {
  const shell = await app();
  const main = await shell.open('main', '/index.html', { session: session(username) });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  await shell.waitFor('the connection', () => server.log.some((e) => e.kind === 'socket-connect' && e.userId === userId(username)));
  return { shell, main };
}

test('a purchase on a slow server is charged once, however often the button is pressed', async () => {
  server.state.shopScript.delayMs = 800;
  const { shell, main } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 1000 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  await shop.waitForSelector('#room-services-modal.popout-modal-frame');
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '1,000 QN');
  assert.equal(await shop.title(), 'Services');
  await press(shop, '.svc-duration-pill[data-months="3"]');
  const pay = '.svc-tier-card[data-tier="bronze"] .svc-tier-btn-pay';
  assert.equal(await shop.textContent(pay), '270 QN');
  assert.equal(await shop.textContent('.svc-tier-card[data-tier="bronze"] .svc-tier-price-period'), ' QN/3mo');
  await press(shop, pay);
  assert.equal(await shop.textContent('#svc-confirm-modal .svc-confirm-body'),
    "You're about to spend 270 QN for 3 months. This will be deducted from your wallet immediately.");
  await press(shop, '#svc-confirm-modal .svc-confirm-yes');
  assert.equal(await shop.isDisabled(pay), true);
  assert.equal(await shop.textContent(pay), 'Processing…');
  await shop.click(pay, { force: true });
  await shop.dblclick(pay, { force: true });
  await shop.waitForSelector('#wallet-receipt-modal');
  assert.equal(sent('wallet-buy-subscription').length, 1);
  const { requestId, ...purchase } = sent('wallet-buy-subscription')[0].args[0];
  assert.deepEqual(purchase, { tier: 'bronze', subType: 'user', months: 3, roomCode: null });
  assert.match(requestId, /^[0-9a-f-]{36}$/);
  assert.deepEqual(charges(), [[270, true]]);
  await shell.waitFor('the shop window to close after its receipt', () => !shell.page('services-self'));
  await main.waitForFunction(() => document.getElementById('home-wallet-balance')?.textContent === '730 QN');
  assert.equal(await main.$('#wallet-receipt-modal'), null, 'the receipt is shown once, where the purchase was made');
  await shell.waitFor('the main window to ask again', () => sent('get-my-subscription').length >= 3);
});

test('a purchase answered after 7 s is bought once: pressing again once the button is back retries the same purchase', async () => {
  server.state.shopScript.delayMs = 7000;
  const { shell, main } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 1000 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  const pay = '.svc-tier-card[data-tier="bronze"] .svc-tier-btn-pay';
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '1,000 QN');
  // Sales are on once the server's settings are in.
  await shop.waitForSelector(pay);
  await press(shop, pay);
  await press(shop, '#svc-confirm-modal .svc-confirm-yes');
  assert.equal(await shop.textContent(pay), 'Processing…');
  // The button comes back after 6 s with no answer; the user presses again and confirms.
  await shop.waitForFunction((sel) => document.querySelector(sel)?.textContent === '100 QN' && !document.querySelector(sel).disabled, pay, { timeout: 8000 });
  await press(shop, pay);
  await press(shop, '#svc-confirm-modal .svc-confirm-yes');
  // The late receipt is the first purchase's: shown, and the shop closes after it.
  await shop.waitForSelector('#wallet-receipt-modal', { timeout: 10_000 });
  assert.equal(await shop.textContent('#wallet-receipt-modal .wallet-modal-title'), 'Purchase Successful!');
  assert.equal(await shop.textContent('#wallet-receipt-modal .wallet-receipt-sub'), 'Bronze Profile Color · 1 Month');
  await shell.waitFor('the shop window to close after its receipt', () => !shell.page('services-self'));
  await main.waitForFunction(() => document.getElementById('home-wallet-balance')?.textContent === '900 QN');
  await shell.waitFor('the repeat to reach the server', () => repeats('wallet-buy-subscription').length === 1, { timeout: 15_000 });
  const ids = sent('wallet-buy-subscription').map((e) => e.args[0].requestId);
  assert.equal(ids.length, 2);
  assert.equal(ids[0], ids[1], 'the second press retried the same purchase');
  assert.deepEqual(charges(), [[100, true]], 'charged once');
  assert.equal(await main.textContent('#home-wallet-balance'), '900 QN');
});

test('a gift to a room sets out its picker, the room\'s state and its kinds on lines of their own, and shows one kind at a time: the colours, or after a press on Crown the crowns', async () => {
  const { shell } = await signedIn('demo');
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  await shop.waitForSelector('.svc-type-tab[data-tab="giftroom"]');
  await press(shop, '.svc-type-tab[data-tab="giftroom"]');
  const shown = () => shop.$$eval('[data-panel="giftroom"] .svc-giftroom-subpanel', (panels) => panels.filter((p) => p.getClientRects().length > 0).map((p) => p.dataset.sub));
  await shop.waitForSelector('[data-panel="giftroom"] .svc-giftroom-subpanel[data-sub="color"]', { state: 'visible' });
  assert.deepEqual(await shown(), ['color']);
  // The room's label, its picker, what the room has now, the kinds and the cards each on a line of their own.
  const parts = ['.svc-giftroom-label', '.svc-giftroom-select', '.svc-giftroom-hint', '[data-panel="giftroom"] .svc-subtabs', '.svc-giftroom-subpanel[data-sub="color"]'];
  for (const gap of await stackGapsBetween(shop, parts)) assert.ok(gap >= 4, `parts of the room gift stand ${gap} px apart`);
  await press(shop, '.svc-giftroom-subtab[data-sub="crown"]');
  await shop.waitForFunction(() => document.querySelector('.svc-giftroom-subtab[data-sub="crown"]').classList.contains('active'));
  assert.deepEqual(await shown(), ['crown']);
});

test('the Settings tab sets out the wallet tile and a card per plan, each part apart from the next', async () => {
  const { shell } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 500 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  await shop.waitForSelector('.svc-type-tab[data-tab="settings"]');
  await press(shop, '.svc-type-tab[data-tab="settings"]');
  await shop.waitForSelector('[data-panel="settings"] .svc-my-wallet', { state: 'visible' });
  assert.equal(await shop.textContent('.svc-my-wallet-bal'), '500 QN');
  assert.equal(await shop.textContent('.svc-my-wallet-label'), 'QN Coins');
  for (const gap of await gapsBetween(shop, ['.svc-my-wallet-bal', '.svc-my-wallet-label', '.svc-my-wallet .svc-wallet-cashin-btn'])) assert.ok(gap >= 6, `the wallet tile's parts stand ${gap} px apart`);
  const plans = await shop.$$eval('.svc-my-plan', (cards) => cards.map((c) => ({ text: [...c.children].map((e) => e.textContent), box: c.getBoundingClientRect().toJSON() })));
  assert.deepEqual(plans.map((p) => p.text[0]), ['User', 'Crown', 'Message Highlight']);
  assert.deepEqual(plans[0].text, ['User', '○ None', 'No active plan']);
  for (const [i, plan] of plans.slice(1).entries()) {
    assert.equal(plan.box.top, plans[i].box.top, 'the plan cards stand in a row');
    assert.ok(plan.box.left - plans[i].box.right >= 6, 'the plan cards stand apart');
  }
});

test('a gift to a room: its line and room survive the redraw the balance brings; a refusal shows its reason as text, at once', async () => {
  const { shell } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 1000 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '1,000 QN');
  await press(shop, '.svc-type-tab[data-tab="giftroom"]');
  await shop.selectOption('.svc-giftroom-select', 'music');
  const gift = '[data-panel="giftroom"] .svc-giftroom-btn[data-tier="glow"]';
  await shop.waitForSelector(gift);
  await shop.evaluate(() => { window.__drawn = document.getElementById('room-services-modal'); });
  await press(shop, gift);
  await press(shop, '#svc-confirm-modal .svc-confirm-yes');
  // The balance comes first and redraws the shop; the line and the room stay.
  await shop.waitForFunction(() => document.getElementById('room-services-modal') !== window.__drawn
    && document.querySelector('.svc-wallet-balance')?.textContent === '850 QN');
  await shop.waitForFunction(() => document.querySelector('.svc-giftroom-status')?.textContent === '✓ Glow color gifted to Music!');
  assert.equal(await shop.$eval('.svc-giftroom-select', (el) => el.value), 'music');
  assert.equal(await shop.$eval('.svc-giftroom-status', (el) => el.className), 'svc-giftroom-status svc-giftroom-status--ok');
  assert.equal(await shop.isDisabled(gift), false);

  server.state.shopScript.refuse = '<b>Room gifts are paused.</b>';
  await press(shop, gift);
  await press(shop, '#svc-confirm-modal .svc-confirm-yes');
  await shop.waitForFunction(() => document.querySelector('.svc-giftroom-status')?.textContent === '✕ <b>Room gifts are paused.</b>', null, { timeout: 3000 });
  assert.equal(await shop.$$eval('.svc-giftroom-status b', (els) => els.length), 0);
  assert.equal(await shop.isDisabled(gift), false);
  const ids = sent('gift-room-color').map((e) => e.args[0].requestId);
  assert.equal(ids.length, 2);
  assert.notEqual(ids[0], ids[1], 'a new gift after an answered one has its own id');
  assert.deepEqual(charges(), [[150, true]]);
});

test('a refresh that comes while the purchase question is open is applied once it closes', async () => {
  const { shell } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 1000 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '1,000 QN');
  await shop.waitForSelector('.svc-tier-card[data-tier="silver"] .svc-tier-btn-pay');
  await press(shop, '.svc-tier-card[data-tier="silver"] .svc-tier-btn-pay');
  await shop.waitForSelector('#svc-confirm-modal');
  // Meanwhile the balance drops below the price of Mythic.
  server.setWallet('demo', { balance: 0, coins: 500 });
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '500 QN');
  await press(shop, '#svc-confirm-modal .svc-confirm-no');
  await shop.waitForFunction(() => document.querySelector('.svc-tier-card[data-tier="mythic"] .svc-tier-btn-need')?.textContent === 'Need 900 QN — Balance: 500 QN');
  assert.equal(await shop.isDisabled('.svc-tier-card[data-tier="silver"] .svc-tier-btn-pay'), false);
});

test('a balance that comes while a pay button is held down redraws the shop after the release, so the press still asks to buy', async () => {
  const { shell } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 500 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '500 QN');
  const pay = '.svc-tier-card[data-tier="bronze"] .svc-tier-btn-pay';
  await shop.waitForSelector(pay);
  const at = await shop.evaluate(locateScript(pay));
  assert.equal(at.error, undefined, at.error);
  await shop.mouse.move(at.x, at.y);
  await shop.mouse.down();
  // Enough for Mythic arrives while the button is down, so the cards change; the press is held a quarter second.
  server.setWallet('demo', { balance: 0, coins: 1000 });
  await shop.waitForFunction(() => document.querySelector('.svc-wallet-balance')?.textContent === '1,000 QN');
  await shop.waitForTimeout(250);
  await shop.mouse.up();
  await shop.waitForSelector('#svc-confirm-modal');
  assert.match(await shop.textContent('#svc-confirm-modal .svc-confirm-body'), /^You're about to spend 100 QN/);
  await press(shop, '#svc-confirm-modal .svc-confirm-no');
  await shop.waitForFunction(() => document.querySelector('.svc-tier-card[data-tier="mythic"] .svc-tier-btn-pay')?.textContent === '900 QN');
});

test('a refused purchase frees the button, and a hostile catalogue stays text', async () => {
  server.state.services.user[0].name = '<img src=x onerror="window.__pwned=1">';
  server.state.services.user[0].color = 'red;background:url(https://evil.example/x)';
  const { shell } = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 50 });
  const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
  const card = '.svc-tier-card[data-tier="bronze"]';
  await shop.waitForSelector(card);
  assert.equal(await shop.textContent(`${card} .svc-tier-name`), '<img src=x onerror="window.__pwned=1">');
  assert.equal(await shop.$eval(card, (el) => el.style.getPropertyValue('--svc-accent')), '#888888');
  assert.equal(await shop.textContent(`${card} .svc-tier-btn-need`), 'Need 100 QN — Balance: 50 QN');
  // Enough coins, but the server refuses.
  server.setWallet('demo', { balance: 0, coins: 500 });
  server.state.shopScript.refuse = 'Purchases are paused.';
  await shop.waitForSelector(`${card} .svc-tier-btn-pay`);
  await shop.click(`${card} .svc-tier-btn-pay`);
  await shop.click('#svc-confirm-modal .svc-confirm-yes');
  await shop.waitForFunction((sel) => !document.querySelector(sel).disabled, `${card} .svc-tier-btn-pay`, { timeout: 9000 });
  assert.equal(await shop.textContent(`${card} .svc-tier-btn-pay`), '100 QN');
  assert.equal(await shop.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(server.log.filter((e) => e.kind === 'charge'), []);
  // Sales resume: the same purchase tried again goes through, once.
  server.state.shopScript.refuse = null;
  await press(shop, `${card} .svc-tier-btn-pay`);
  await press(shop, '#svc-confirm-modal .svc-confirm-yes');
  await shop.waitForSelector('#wallet-receipt-modal');
  assert.deepEqual(charges(), [[100, true]]);
  const ids = sent('wallet-buy-subscription').slice(-2).map((e) => e.args[0].requestId);
  assert.equal(ids[0], ids[1], 'the refused purchase was tried again under its id');
});

test('a badge gift is sent once the server takes it, and its receiver sees the notice and the popup', async () => {
  const demo = await signedIn('demo');
  const nina = await signedIn('nina');
  server.setWallet('demo', { balance: 0, coins: 100 });
  const gift = await demo.shell.open('gift-self', '/index.html?popout=gift&code=self&giftKind=badge&targetUserId=10&name=Nina&tier=&room=&bal=100');
  await gift.waitForSelector('#gift-window-overlay .gift-tier[data-tier="star"]');
  assert.equal(await gift.title(), 'Gift a Badge');
  // The pop-out shows the balance the main window handed over, then the server's.
  await gift.waitForFunction(() => document.querySelector('.gift-window-balance')?.textContent === 'Balance · 🪙 100 QN');
  // Then it follows every balance event the server sends, a credit too.
  server.state.creditWallet(userId('demo'), 2500, 'admin_credit', 'A credit', null);
  await gift.waitForFunction(() => document.querySelector('.gift-window-balance')?.textContent === 'Balance · 🪙 125 QN');
  await press(gift, '.gift-tier[data-tier="star"]');
  await press(gift, '.gift-dur[data-dur="w2"]');
  assert.equal(await gift.textContent('.gift-window-total-value'), '14 QN');
  assert.equal(await gift.textContent('.gift-window-total-hint'), 'Star badge · 2 Weeks');
  await press(gift, '[data-act="go"]');
  // No acknowledgement comes: the balance that shows the charge is what says it was sent.
  await gift.waitForFunction(() => document.querySelector('.gift-window-total-hint')?.textContent === '🎉 Gift sent!');
  await demo.shell.waitFor('the gift window to hide', () => demo.shell.calls.some((c) => c.label === 'gift-self' && c.name === 'hide'));
  assert.deepEqual(sent('gift-user-badge').map(({ args: [{ requestId, ...rest }] }) => rest), [{ targetUserId: 10, tier: 'star', duration: 'w2', channelCode: null }]);
  const popup = await nina.main.waitForSelector('#gift-popup-container .gift-popup');
  assert.equal(await popup.$eval('.gift-popup-title', (el) => el.textContent), '🎁 Gift Received!');
  assert.equal(await popup.$eval('.gift-popup-text', (el) => el.textContent), 'Demo User gifted you a Star Badge for 2 weeks!');
  assert.equal(await popup.$eval('.gift-popup-mark', (el) => el.textContent), '⭐');
  await waitForNotice(nina.main, '🎁 Demo User gifted you a badge!');
  assert.deepEqual(server.subscriptionsOf('nina')['my-badge-subscriptions'].map((b) => b.tier), ['star']);
  assert.deepEqual(server.state.wallets.get(userId('demo')), { balance: 2500, coins: 86 });
});

test('a balance that comes while Send is held down redraws the window after the release, so the press still sends the gift', async () => {
  const demo = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 100 });
  const gift = await demo.shell.open('gift-self', '/index.html?popout=gift&code=self&giftKind=badge&targetUserId=10&name=Nina&tier=&room=&bal=100');
  await gift.waitForFunction(() => document.querySelector('.gift-window-balance')?.textContent === 'Balance · 🪙 100 QN');
  await press(gift, '.gift-tier[data-tier="star"]');
  await press(gift, '.gift-dur[data-dur="w2"]');
  const at = await gift.evaluate(locateScript('[data-act="go"]'));
  assert.equal(at.error, undefined, at.error);
  await gift.mouse.move(at.x, at.y);
  await gift.mouse.down();
  // A credit arrives while the button is down; the press is held a quarter second, as a slow one is.
  server.state.creditWallet(userId('demo'), 2500, 'admin_credit', 'A credit', null);
  await demo.main.waitForFunction(() => document.getElementById('home-wallet-balance')?.textContent === '125 QN');
  await gift.waitForTimeout(250);
  await gift.mouse.up();
  await gift.waitForFunction(() => document.querySelector('.gift-window-total-hint')?.textContent === '🎉 Gift sent!');
  assert.deepEqual(sent('gift-user-badge').map(({ args: [{ requestId, ...rest }] }) => rest), [{ targetUserId: 10, tier: 'star', duration: 'w2', channelCode: null }]);
  assert.deepEqual(server.state.wallets.get(userId('demo')), { balance: 2500, coins: 86 });
});

test('a gift the server takes late: the window says the result is not known yet, never failed, refuses the same gift again and shows it sent when the balance comes', async () => {
  server.state.giftScript.delayMs = 11_500;
  const demo = await signedIn('demo');
  await signedIn('nina');
  server.setWallet('demo', { balance: 0, coins: 100 });
  const url = '/index.html?popout=gift&code=self&giftKind=badge&targetUserId=10&name=Nina&tier=&room=&bal=100';
  let gift = await demo.shell.open('gift-self', url);
  await gift.waitForSelector('.gift-tier[data-tier="star"]');
  await press(gift, '.gift-tier[data-tier="star"]');
  await press(gift, '[data-act="go"]');
  assert.equal(await gift.textContent('[data-act="go"]'), 'Gifting…');
  assert.equal(await gift.isDisabled('[data-act="go"]'), true);
  await gift.waitForFunction(() => document.querySelector('.gift-window-total-hint')?.textContent
    === 'No answer from the server yet — the gift may still go through. Your balance will show it.', null, { timeout: 12_000 });
  assert.equal(await gift.isDisabled('[data-act="go"]'), true, 'still busy: it may yet be charged');
  // The user closes the window and opens the same gift again: it is still on its way, not a second gift.
  await press(gift, '[data-act="cancel"]');
  await gift.waitForSelector('#gift-window-overlay', { state: 'detached' });
  await demo.shell.deliver('velmorin-gift-retarget', { kind: 'badge', uid: '10', name: 'Nina', tier: '', code: '', bal: 100 });
  await gift.waitForSelector('.gift-tier[data-tier="star"]');
  await press(gift, '.gift-tier[data-tier="star"]');
  assert.equal(await gift.textContent('[data-act="go"]'), 'Gifting…');
  assert.equal(await gift.isDisabled('[data-act="go"]'), true);
  await gift.waitForFunction(() => document.querySelector('.gift-window-total-hint')?.textContent === '🎉 Gift sent!', null, { timeout: 15_000 });
  assert.equal(server.state.wallets.get(userId('demo')).coins, 70, 'charged once');
  assert.equal(sent('gift-user-badge').length, 1);
});

test('a gift sent as the connection drops is sent again with its id after the reconnect and charged once', async () => {
  server.state.giftScript.delayMs = 600;
  const demo = await signedIn('demo');
  await signedIn('nina');
  server.setWallet('demo', { balance: 0, coins: 100 });
  const gift = await demo.shell.open('gift-self', '/index.html?popout=gift&code=self&giftKind=badge&targetUserId=10&name=Nina&tier=&room=&bal=100');
  await gift.waitForSelector('.gift-tier[data-tier="star"]');
  await press(gift, '.gift-tier[data-tier="star"]');
  await press(gift, '.gift-dur[data-dur="w2"]');
  await press(gift, '[data-act="go"]');
  await demo.shell.waitFor('the gift to reach the server', () => sent('gift-user-badge').length === 1);
  // The server charges while the sender's connection is down: the balance push is lost.
  server.dropSockets({ outageMs: 1500 });
  await gift.waitForFunction(() => document.querySelector('.gift-window-total-hint')?.textContent === '🎉 Gift sent!', null, { timeout: 15_000 });
  await demo.shell.waitFor('the gift window to hide', () => demo.shell.calls.some((c) => c.label === 'gift-self' && c.name === 'hide'));
  const ids = sent('gift-user-badge').map((e) => e.args[0].requestId);
  assert.equal(ids.length, 2, 'sent again after the reconnect');
  assert.equal(ids[0], ids[1]);
  await demo.shell.waitFor('the repeat to be refused', () => repeats('gift-user-badge').length === 1);
  assert.equal(server.state.wallets.get(userId('demo')).coins, 86, 'charged once');
  assert.deepEqual(server.subscriptionsOf('nina')['my-badge-subscriptions'].map((b) => b.tier), ['star']);
});

test('a gift the sender cannot pay is refused in the window, which stays open', async () => {
  const demo = await signedIn('demo');
  server.setWallet('demo', { balance: 0, coins: 999 });
  const asked = balanceAsks();
  const gift = await demo.shell.open('gift-self', '/index.html?popout=gift&code=self&giftKind=color&targetUserId=10&name=Nina&tier=bronze&room=&bal=999');
  await gift.waitForSelector('.gift-tier[data-tier="silver"]');
  await demo.shell.waitFor('the pop-out to ask its balance', () => balanceAsks() > asked);
  // The coins are spent elsewhere before the window hears of it.
  server.state.wallets.set(userId('demo'), { balance: 0, coins: 0 });
  assert.equal(await gift.isDisabled('.gift-tier[data-tier="bronze"]'), true, 'the receiver\'s own tier is locked');
  // The receiver's tier and the sender's balance stand apart on their line.
  assert.equal(await gift.textContent('.gift-window-current'), 'Current · Bronze');
  const [apart] = await gapsBetween(gift, ['.gift-window-current', '.gift-window-balance']);
  assert.ok(apart >= 8, `${apart} px apart`);
  await press(gift, '.gift-tier[data-tier="silver"]');
  await press(gift, '[data-act="go"]');
  const hint = () => gift.textContent('.gift-window-total-hint');
  await gift.waitForFunction(() => document.querySelector('.gift-window-total-hint')?.textContent === 'Not enough QN — need 200 QN');
  assert.equal(await gift.textContent('[data-act="go"]'), 'Gift Color');
  assert.equal(await gift.isDisabled('[data-act="go"]'), false);
  await waitForNotice(demo.main, 'Insufficient QN — need 200, have 0.');
  // A new balance redraws the window: the refusal stays until the choice changes.
  server.setWallet('demo', { balance: 0, coins: 150 });
  await gift.waitForFunction(() => document.querySelector('.gift-window-balance')?.textContent.includes('150'));
  assert.equal(await hint(), 'Not enough QN — need 200 QN');
  await press(gift, '.gift-dur[data-dur="w1"]');
  assert.notEqual(await hint(), 'Not enough QN — need 200 QN');
  assert.equal(demo.shell.calls.some((c) => c.label === 'gift-self' && c.name === 'hide'), false);
});

test('a gift for a room the receiver is viewing shows its popup over the room window, which does not move under it', async () => {
  const demo = await signedIn('demo');
  const nina = await signedIn('nina');
  server.setWallet('demo', { balance: 0, coins: 100 });
  const room = await nina.shell.open('room-lobby', '/index.html?popout=room&code=lobby', { session: session('nina') });
  await room.waitForSelector('#room-float-input-lobby', { state: 'visible' });
  const inputBox = () => room.$eval('#room-float-input-lobby', (el) => JSON.stringify(el.getBoundingClientRect()));
  const before = await inputBox();
  const gift = await demo.shell.open('gift-self', '/index.html?popout=gift&code=self&giftKind=badge&targetUserId=10&name=Nina&tier=&room=lobby&bal=100');
  await gift.waitForSelector('.gift-tier[data-tier="star"]');
  await press(gift, '.gift-tier[data-tier="star"]');
  await press(gift, '[data-act="go"]');
  const popup = await room.waitForSelector('#room-float-modal-lobby .gift-popup.show');
  assert.equal(await popup.$eval('.gift-popup-text', (el) => el.textContent), 'Demo User gifted you a Star Badge for 1 month!');
  assert.equal(await inputBox(), before, 'the input row stays where it was');
  // It stands inside the window, under its header and menus.
  const [top, bottom, height] = await popup.evaluate((el) => [el.getBoundingClientRect().top, el.getBoundingClientRect().bottom, innerHeight]);
  assert.ok(top >= 120 && bottom < height / 2, `${top}-${bottom} of ${height}`);
});

test('a mic gift to the room\'s mic holder plays for another viewer of the room', async () => {
  const code = 'lobby';
  const viewers = [];
  for (const name of ['demo', 'nina']) {
    const shell = await app();
    const room = await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`, { session: session(name) });
    await room.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
    viewers.push(room);
  }
  const [sender, viewer] = viewers;
  server.setWallet('demo', { balance: 0, coins: 40 });
  server.seatOnMic(code, userId('admin'));
  const giftButton = `#room-float-voice-users-${code} .mic-gift-btn`;
  await sender.waitForSelector(giftButton);
  await press(sender, giftButton);
  await sender.waitForSelector('#mic-gift-overlay');
  assert.equal(await sender.textContent('#mic-gift-overlay .mic-gift-to'), 'to Admin');
  assert.equal(await sender.isDisabled('.mic-gift-card[data-gift-id="rocket"]'), true, 'a gift above the balance is off');
  await press(sender, '.mic-gift-card[data-gift-id="rose"]');
  assert.equal(await sender.textContent('.mic-gift-foot-text'), 'Send Rose for 10 QN?');
  assert.ok(await sender.$eval('.mic-gift-send', (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius) >= 4), 'Send is drawn as the app\'s buttons');
  await press(sender, '.mic-gift-send');
  await sender.waitForFunction(() => document.querySelector('.mic-gift-foot-text')?.textContent === '🎉 Sent Rose!');
  const fx = await viewer.waitForSelector(`#room-float-modal-${code} .mic-gift-fx`);
  assert.equal(await fx.$eval('.mic-gift-fx-art', (el) => el.textContent), '🌹');
  assert.equal(await fx.$$eval('.mic-gift-fx-confetti-piece', (els) => els.length), 28);
  assert.equal(await fx.getAttribute('aria-hidden'), 'true');
  assert.deepEqual(sent('mic-gift-send').map(({ args: [{ requestId, ...rest }] }) => rest), [{ code, giftId: 'rose', targetUserId: userId('admin') }]);
  await sender.waitForSelector('#mic-gift-overlay', { state: 'detached' });

  // The holder left the mic before the room heard of it: the gift is refused in the picker's footer.
  server.state.voice.get(code).owner = null;
  await press(sender, giftButton);
  await press(sender, '.mic-gift-card[data-gift-id="rose"]');
  await press(sender, '.mic-gift-send');
  await sender.waitForFunction(() => document.querySelector('.mic-gift-foot-text')?.textContent === "They're no longer on the mic.");
  assert.equal(await sender.isDisabled('.mic-gift-send'), false);
  assert.equal(server.state.wallets.get(userId('demo')).coins, 30, 'only the first gift was charged');

  // A gift the server charges but never acknowledges: the balance says it was sent.
  server.state.voice.get(code).owner = userId('admin');
  server.state.micGiftScript.silent = true;
  await press(sender, '.mic-gift-card[data-gift-id="rose"]');
  await press(sender, '.mic-gift-send');
  await sender.waitForFunction(() => document.querySelector('.mic-gift-foot-text')?.textContent === '🎉 Sent Rose!');
  assert.equal(server.state.wallets.get(userId('demo')).coins, 20);
});

/** A room pop-out of `code` for the user; `noWebviews` takes the shell's window creation away, so gifts open in the page. */
async function roomPage(name, code, { noWebviews = false } = {}) {
  const shell = await app();
  const init = noWebviews ? { fn: () => { delete window.__VELMORIN__.webview; } } : undefined;
  const room = await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`, { session: session(name), init });
  await room.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  return room;
}

test('the mic-owner row shows the holder\'s crown and shown badge beside the name and gift button', async () => {
  const code = 'lobby';
  const nina = server.state.users.find((u) => u.username === 'nina');
  Object.assign(nina, { crownSubTier: 'gold', badgeTiers: ['star', 'gem'], badgeDisplay: ['gem'] });
  try {
    const room = await roomPage('demo', code);
    server.seatOnMic(code, userId('nina'));
    const row = `#room-float-voice-users-${code} .voice-user-item[data-user-id="${userId('nina')}"]`;
    await room.waitForSelector(`${row} .user-item-crown .crown-badge-emoji`);
    assert.deepEqual(await room.$eval(row, (el) => [...el.children].map((c) => c.className)),
      ['voice-owner-dot', 'voice-owner-badge', 'voice-owner-name', 'mic-gift-btn', 'user-item-badges']);
    assert.deepEqual(await room.$eval(`${row} .user-item-crown`, (el) => [el.title, el.textContent]), ['Gold Crown Crown', '👑']);
    assert.deepEqual(await room.$eval(`${row} .user-item-sub-badge`, (el) => [el.title, el.textContent]), ['Gem', '💎']);
    assert.equal(await room.isVisible(`${row} .user-item-sub-badge`), true);

    // A holder without a crown or badge shows none.
    server.seatOnMic(code, userId('admin'));
    const plain = `#room-float-voice-users-${code} .voice-user-item[data-user-id="${userId('admin')}"]`;
    await room.waitForSelector(plain);
    assert.equal(await room.$(`${plain} .user-item-badges`), null);
  } finally {
    for (const key of ['crownSubTier', 'badgeTiers', 'badgeDisplay']) delete nina[key];
  }
});

test('a room\'s member list draws the catalogue\'s crown, the shown badge and the patron chip; a new subscription reaches the room at once', async () => {
  const code = 'lobby';
  const nina = server.state.users.find((u) => u.username === 'nina');
  Object.assign(nina, { crownSubTier: 'gold', badgeTiers: ['star', 'gem'], badgeDisplay: ['gem'], patronSpent: 60_000, patronReceived: 0 });
  server.state.services.user[1].featureKaraoke = true;
  try {
    await roomPage('nina', code);
    const room = await roomPage('demo', code);
    const row = `#room-float-sidebar-users-${code} .user-item[data-user-id="${userId('nina')}"]`;
    await room.waitForSelector(`${row} .user-item-crown .crown-badge-emoji`);
    assert.deepEqual(await room.$eval(`${row} .user-item-crown`, (el) => [el.title, el.textContent, el.firstElementChild.style.getPropertyValue('--cglow')]),
      ['Gold Crown Crown', '👑', '#facc15'], 'the title is the catalogue\'s name and " Crown"');
    assert.deepEqual(await room.$eval(`${row} .user-item-sub-badge`, (el) => [el.title, el.textContent]), ['Gem', '💎']);
    assert.deepEqual(await room.$eval(`${row} .lt-mini-badge`, (el) => [el.title, el.textContent]), ['Premium Lv.2', '★2']);

    // The server grants the user a name tier: the sender name takes its colour and its karaoke opens.
    const sender = `#room-float-sender-name-${code}`;
    const karaoke = `#room-float-tb-karaoke-${code}`;
    assert.equal(await room.$eval(karaoke, (el) => el.classList.contains('room-setting-disabled')), true);
    server.state.grantSubscription(userId('demo'), 'user', 'silver', 30);
    await room.waitForFunction((sel) => getComputedStyle(document.querySelector(sel)).color === 'rgb(192, 192, 192)', sender);
    await room.waitForFunction((sel) => !document.querySelector(sel).classList.contains('room-setting-disabled'), karaoke);
  } finally {
    for (const key of ['crownSubTier', 'badgeTiers', 'badgeDisplay', 'patronSpent', 'patronReceived']) delete nina[key];
  }
});

test('without the shell\'s windows a gift opens over the page and moves by its bar, kept within the view', async () => {
  const code = 'lobby';
  await roomPage('nina', code);
  const room = await roomPage('demo', code, { noWebviews: true });
  const row = `#room-float-sidebar-users-${code} .user-item[data-user-id="${userId('nina')}"]`;
  await room.waitForSelector(row);
  await room.click(row, { button: 'right' });
  await room.click('#user-context-menu .user-ctx-submenu-trigger:has-text("Send a Gift")');
  await room.click('#user-context-menu .user-ctx-item:text-is("Gift Color")');
  const win = '#gift-window-overlay .gift-window';
  await room.waitForSelector(win);
  assert.equal(await room.textContent('.gift-window-to'), 'to Nina <b>N</b>');
  const box = async () => room.$eval(win, (el) => { const r = el.getBoundingClientRect(); return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width) }; });
  const start = await box();
  const title = await room.$eval('.gift-window-title', (el) => { const r = el.getBoundingClientRect(); return { x: r.left + 5, y: r.top + r.height / 2 }; });
  await room.mouse.move(title.x, title.y);
  await room.mouse.down();
  await room.mouse.move(title.x - 40, title.y + 30, { steps: 4 });
  assert.deepEqual(await box(), { x: start.x - 40, y: start.y + 30, w: start.w });
  // Far past the top left: 60 px of the window stay in reach, its bar stays 8 px below the top.
  await room.mouse.move(title.x - 5000, title.y - 5000, { steps: 2 });
  assert.deepEqual(await box(), { x: 60 - start.w, y: 8, w: start.w });
  await room.mouse.up();
  await room.mouse.move(title.x, title.y, { steps: 2 });
  assert.deepEqual(await box(), { x: 60 - start.w, y: 8, w: start.w }, 'the drag ended with the button');
  // A press on the close button closes; it does not drag.
  await room.mouse.move(0, 0);
  await room.click('.gift-window-close', { force: true });
  await room.waitForSelector('#gift-window-overlay', { state: 'detached' });
});
