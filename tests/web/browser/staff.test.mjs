// The staff tool windows in headless Chromium with a fake shell against the test server:
// Subscriptions (lists, search, revoke, GCash approval that credits the payer, the rich list) and
// Audit Logs (the entries staff actions write, filters, paging, a refused load), opened from the
// home screen's staff links and from the settings' admin panel.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { signedInMain } from './signed-in.mjs';
import { waitForNotice } from '../support/notices.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const userNamed = (name) => server.state.users.find((u) => u.username === name);
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);
const DAY = 86_400_000;

beforeEach(() => {
  server.state.activeSubscriptions = [];
  server.state.gcashPayments = [];
  server.state.auditLog = [];
  userNamed('admin').isAdmin = true;
});

const signedIn = (shell, name) => signedInMain(server, shell, name);

async function withStaff(run) {
  await withFakeShell(browser, server, {}, async (shell) => {
    await shell.context.addInitScript(() => {
      window.__pwnedCalls = [];
      window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
    });
    const main = await signedIn(shell, 'admin');
    await run({ shell, main });
  });
}

async function openSubscriptions(shell, main) {
  await main.click('#home-link-subscriptions');
  const page = await shell.waitFor('the subscriptions window', () => shell.page('subscriptions-self'));
  await page.waitForSelector('#subscriptions-modal.popout-modal-frame');
  return page;
}

const rowsOf = (page, kind) => page.$$eval(`#subs-list-${kind} .sa-row`, (rows) => rows.map((r) => ({
  state: r.className.replace(/.*sa-row--/, ''),
  name: r.querySelector('.sa-name').textContent,
  tier: r.querySelector('.sa-tier-chip').textContent,
  expiry: r.querySelector('.sa-expiry-text').textContent,
})));

describe('subscriptions', () => {
  test('lists each kind with its expiry, counts the active ones, searches, and revokes after confirming', async () => {
    const hostile = HOSTILE_STRINGS[1];
    const now = Date.now();
    server.state.activeSubscriptions = [
      { user_id: 2, username: 'nina', tier: 'gold', expires_at: new Date(now + 15 * DAY).toISOString() },
      { user_id: 3, username: hostile, tier: 'silver', expires_at: null, sub_type: 'user' },
      { user_id: 4, username: 'old', tier: 'gold', expires_at: new Date(now - 3_600_000).toISOString() },
      { user_id: 5, username: 'roomy', tier: 'vip', expires_at: null, sub_type: 'room' },
      { user_id: 6, username: 'ghost', tier: 'x', sub_type: 'badge' },
    ];
    await withStaff(async ({ shell, main }) => {
      const page = await openSubscriptions(shell, main);
      assert.equal(await page.title(), 'Subscriptions');
      await page.waitForSelector('#subs-list-user .sa-row');
      assert.deepEqual(await rowsOf(page, 'user'), [
        { state: 'ok', name: 'nina', tier: 'Gold', expiry: await page.evaluate(() => document.querySelector('.sa-row--ok .sa-expiry-text').textContent) },
        { state: 'lifetime', name: hostile, tier: 'Silver', expiry: '∞ No expiry' },
        { state: 'expired', name: 'old', tier: 'Gold', expiry: (await rowsOf(page, 'user'))[2].expiry },
      ]);
      assert.match((await rowsOf(page, 'user'))[0].expiry, /^15 days left · /);
      assert.match((await rowsOf(page, 'user'))[2].expiry, /^Expired /);
      assert.deepEqual(await page.$$eval('.sa-hero-value', (els) => els.map((e) => e.textContent)), ['2', '1', '0', '0'], 'the expired one is not counted');
      assert.equal(await page.textContent('#subs-badge-user'), '3');
      assert.equal(await page.textContent('#subs-badge-room'), '1');

      await page.fill('#subs-admin-search', 'GOL');
      assert.deepEqual((await rowsOf(page, 'user')).map((r) => r.name), ['nina', 'old']);
      await page.fill('#subs-admin-search', '<b>zz');
      assert.equal(await page.textContent('#subs-list-user'), 'No results for "<b>zz".');
      await page.click('#subs-admin-search-clear');
      assert.equal((await rowsOf(page, 'user')).length, 3);

      await page.click('#subs-list-user .sa-row--ok .sa-revoke');
      await page.click('.native-dialog-cancel');
      await page.click('#subs-list-user .sa-row--ok .sa-revoke');
      await page.click('.native-dialog-ok');
      await page.waitForFunction(() => document.querySelectorAll('#subs-list-user .sa-row').length === 2);
      assert.deepEqual(sent('admin-revoke-subscription'), [{ userId: 2, subType: 'user' }], 'one revoke, after the confirmation');
      assert.deepEqual(await page.evaluate(() => window.__pwnedCalls), []);
    });
  });

  test('a tier chip shows the catalogue\'s name and colour, and the search finds that name', async () => {
    const saved = server.state.services;
    server.state.services = {
      ...saved,
      user: [{ id: 'gold', name: 'Golden Hour', color: '#ffaa00', active: true }],
      room: [{ id: 'vip', name: 'VIP Lounge', color: 'red;background:url(x)', active: true }],
    };
    server.state.activeSubscriptions = [
      { user_id: 2, username: 'nina', tier: 'gold', expires_at: null, sub_type: 'user' },
      { user_id: 3, username: 'otto', tier: 'plain', expires_at: null, sub_type: 'user' },
      { user_id: 5, username: 'roomy', tier: 'vip', expires_at: null, sub_type: 'room' },
    ];
    try {
      await withStaff(async ({ shell, main }) => {
        const page = await openSubscriptions(shell, main);
        await page.waitForFunction(() => document.querySelector('#subs-list-user .sa-tier-chip')?.textContent === 'Golden Hour');
        const chips = (kind) => page.$$eval(`#subs-list-${kind} .sa-tier-chip`, (els) => els.map((c) => [c.textContent, getComputedStyle(c).color]));
        assert.deepEqual(await chips('user'), [['Golden Hour', 'rgb(255, 170, 0)'], ['Plain', 'rgb(154, 164, 178)']]);
        assert.deepEqual(await chips('room'), [['VIP Lounge', 'rgb(154, 164, 178)']], 'a colour that is not one stays out of the style');
        await page.fill('#subs-admin-search', 'hour');
        assert.deepEqual((await rowsOf(page, 'user')).map((r) => r.name), ['nina']);
      });
    } finally {
      server.state.services = saved;
    }
  });

  test('a submitted GCash top-up reaches the open window; approving it credits the payer in the payer\'s window and is audited', async () => {
    await withStaff(async ({ shell, main }) => {
      const page = await openSubscriptions(shell, main);
      await page.click('[data-subs-tab="gcash"]');
      await page.waitForFunction(() => document.getElementById('subs-list-gcash').textContent === 'No GCash payments yet.');

      await withFakeShell(browser, server, {}, async (payerShell) => {
        const payer = await signedIn(payerShell, 'demo');
        const token = await payer.evaluate(() => JSON.parse(sessionStorage.getItem('velmorin-session') ?? 'null')?.token ?? null)
          ?? server.issueToken('demo');
        const post = (path, body) => fetch(`${server.url}${path}`, { method: 'POST', headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
        const created = await post('/api/payments/create', { packageId: 1, method: 'gcash_manual' });
        await post('/api/payments/gcash-manual/submit', { transactionId: created.transactionId, gcashRef: 'TXN-555' });

        await page.waitForSelector('.gcash-admin-card--submitted');
        assert.equal(await page.textContent('#subs-badge-gcash'), '1');
        assert.equal(await page.getAttribute('.sa-hero-card[data-subs-tab="gcash"]', 'class'), 'sa-hero-card is-hot');
        assert.match(await page.textContent('.gcash-admin-card'), /Ref REF-tx\d+.*TXN TXN-555.*₱100\.00 · /);
        await page.click('.gcash-approve');
        assert.match(await page.textContent('.native-dialog'), /Approve GCash payment REF-tx\d+\?/);
        await page.click('.native-dialog-ok');
        await waitForNotice(payer, '100');
        await page.waitForSelector('.gcash-admin-card--approved');
        assert.equal(await page.$('.gcash-approve'), null, 'a settled payment has no buttons');
      });

      await main.click('#home-link-logs');
      const audit = await shell.waitFor('the audit window', () => shell.page('auditlogs-self'));
      await audit.waitForSelector('.audit-row--warning');
      assert.equal(await audit.textContent('.audit-row .audit-action'), 'gcash approve');
      assert.equal(await audit.textContent('.audit-row .audit-icon'), '💰');
      assert.equal(await audit.textContent('.audit-row .audit-actor'), 'admin');
      assert.equal(await audit.textContent('.audit-row .audit-target'), '→ demo');
      assert.equal(await audit.textContent('.audit-day-sep'), 'Today');
    });
  });

  test('a rejection sends the typed reason, and cancelling the prompt sends nothing; the rich list draws its bars', async () => {
    server.state.gcashPayments = [
      { ref_code: 'R-1', gcash_ref: null, status: 'pending', tier: 'gold', sub_type: 'user', username: 'nina', amount_php: '99', created_at: new Date().toISOString() },
    ];
    for (const name of ['secure', 'demo', 'admin']) server.setWallet(name, { balance: 0 });
    await withStaff(async ({ shell, main }) => {
      const page = await openSubscriptions(shell, main);
      await page.click('[data-subs-tab="gcash"]');
      await page.waitForSelector('.gcash-admin-card--pending');
      assert.match(await page.textContent('.gcash-txn'), /TXN awaiting/);
      await page.click('.gcash-reject');
      await page.click('.native-dialog-cancel');
      await page.click('.gcash-reject');
      await page.fill('#native-dialog-input', 'no such transfer');
      await page.click('.native-dialog-ok');
      await page.waitForSelector('.gcash-admin-card--rejected');
      assert.deepEqual(sent('admin-reject-gcash-payment'), [{ refCode: 'R-1', notes: 'no such transfer' }]);

      await page.click('[data-subs-tab="wallet"]');
      await page.waitForSelector('.wallet-rich-row');
      const bars = await page.$$eval('.wallet-rich-fill', (els) => els.map((e) => e.style.width));
      assert.ok(bars.length >= 2 && bars.every((w) => w === '2%'), 'with every balance at 0 each bar is 2 %');
      assert.equal(await page.textContent('.wallet-rich-row .wallet-rank'), '🥇');
      assert.equal(await page.textContent('.wallet-rich-row .wallet-rich-balance'), '0.00 QN');
    });
  });
});

describe('audit logs', () => {
  test('filters, categories and paging ask the server as set, and a refused load keeps the filters', async () => {
    const hostile = HOSTILE_STRINGS[3];
    for (let i = 0; i < 60; i += 1) {
      server.state.recordAudit({ action: 'kick_user', severity: i % 2 ? 'info' : 'critical', category: 'moderation', actor_name: `mod${i}`, target_user_name: hostile, metadata: { reason: hostile, durationMinutes: 5 } });
    }
    server.state.recordAudit({ action: 'create_role', category: 'roles', actor_name: null, metadata: { roleName: 'Helper', roleLevel: 3 }, created_at: new Date(Date.now() - 2 * DAY).toISOString() });
    await withStaff(async ({ shell, main }) => {
      await main.click('#home-settings-btn');
      const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
      await settings.click('#settings-open-audit-logs-btn');
      const audit = await shell.waitFor('the audit window', () => shell.page('auditlogs-self'));
      await audit.waitForSelector('.audit-row:not(.audit-skeleton)');
      assert.equal(await audit.title(), 'Audit Logs');
      await audit.waitForFunction(() => getComputedStyle(document.getElementById('audit-stats-bar')).display === 'grid');
      assert.deepEqual(await audit.$$eval('.audit-stat-value', (els) => els.map((e) => e.textContent)), ['60', '61', '30', 'mod59']);
      assert.equal(await audit.textContent('#audit-pagination .audit-page'), 'Page 1 of 2');
      assert.equal(await audit.textContent('#audit-pagination .audit-total'), '61 entries');
      assert.equal(await audit.isDisabled('.audit-prev'), true);
      assert.equal(await audit.textContent('.audit-row .audit-target'), `→ ${hostile}`);
      assert.equal(await audit.textContent('.audit-row .audit-details'), `reason ${hostile} · duration 5m`);

      await audit.click('.audit-next');
      await audit.waitForFunction(() => document.querySelector('#audit-pagination .audit-page')?.textContent === 'Page 2 of 2');
      assert.equal(await audit.isDisabled('.audit-next'), true);
      const last = audit.locator('.audit-row').last();
      assert.equal(await last.locator('.audit-actor').textContent(), 'System');
      assert.equal(await last.locator('.audit-details').textContent(), 'role Helper · lv.3');

      await audit.click('[data-category="roles"]');
      await audit.waitForFunction(() => document.querySelectorAll('.audit-row:not(.audit-skeleton)').length === 1);
      await audit.click('[data-category=""]');
      await audit.selectOption('#audit-filter-severity', 'critical');
      await audit.fill('#audit-search', '  mod1  ');
      const today = new Date().toISOString().slice(0, 10);
      await audit.fill('#audit-filter-from', today);
      await audit.fill('#audit-filter-to', today);
      await audit.click('#audit-apply-btn');
      await audit.waitForFunction(() => document.querySelector('#audit-pagination .audit-total')?.textContent === '5 entries');
      const asked = server.log.filter((e) => e.kind === 'http' && e.path === '/api/admin/audit-logs').at(-1).query;
      assert.deepEqual(asked, { page: '1', limit: '50', severity: 'critical', q: 'mod1', from: `${today}T00:00:00Z`, to: `${today}T23:59:59Z` });

      userNamed('admin').isAdmin = false;
      await audit.click('#audit-apply-btn');
      await audit.waitForFunction(() => document.querySelector('.audit-state-title')?.textContent === 'Failed to load audit logs.');
      assert.equal(await audit.inputValue('#audit-search'), '  mod1  ', 'the filters stay for a retry');
      userNamed('admin').isAdmin = true;
      await audit.click('#audit-apply-btn');
      await audit.waitForFunction(() => document.querySelector('#audit-pagination .audit-total')?.textContent === '5 entries');

      await audit.click('#audit-clear-btn');
      await audit.fill('#audit-search', 'nothing like this');
      await audit.click('#audit-apply-btn');
      await audit.waitForFunction(() => document.querySelector('.audit-state-title')?.textContent === 'No entries match the current filters');
      assert.equal(await audit.isVisible('#audit-pagination'), false);
      assert.deepEqual(await audit.evaluate(() => window.__pwnedCalls), []);
    });
  });

  test('users who are not staff get no staff links, and the server refuses them', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const main = await signedIn(shell, 'demo');
      assert.equal(await main.isVisible('#home-admin-links'), false);
      const res = await fetch(`${server.url}/api/admin/audit-logs?page=1&limit=50`, { headers: { authorization: `Bearer ${server.issueToken('demo')}` } });
      assert.equal(res.status, 403);
    });
  });
});
