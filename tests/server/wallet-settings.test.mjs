// The test server's payments, settings and uploads: browser tests of the wallet and the admin
// panel trust what it answers.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { io as connect } from 'socket.io-client';
import { startTestServer } from './server.mjs';

let server;
before(async () => { server = await startTestServer({ demo: true }); });
after(() => server.close());

const authed = (who) => ({ Authorization: `Bearer ${server.issueToken(who)}` });

/** A PNG header followed by bytes that no text decoder keeps: NUL, 0xFF, lone CR and LF, a broken UTF-8 sequence. */
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff, 0xfe, 0x0d, 0x0a, 0x2d, 0x2d, 0xc3, 0x28, 0x80, 0x0a, 0x0d]);

describe('uploads', () => {
  test('an uploaded PNG comes back byte for byte', async () => {
    const form = new FormData();
    form.append('image', new Blob([PNG], { type: 'image/png' }), 'icon.png');
    const res = await fetch(`${server.url}/api/upload-server-icon`, { method: 'POST', headers: authed('admin'), body: form });
    assert.equal(res.status, 200);
    const { url } = await res.json();
    const back = await fetch(server.url + url);
    assert.equal(back.headers.get('content-type'), 'image/png');
    assert.ok(Buffer.from(await back.arrayBuffer()).equals(PNG));
  });

  test('only an admin may upload the icon', async () => {
    const form = new FormData();
    form.append('image', new Blob([PNG], { type: 'image/png' }), 'icon.png');
    const res = await fetch(`${server.url}/api/upload-server-icon`, { method: 'POST', headers: authed('demo'), body: form });
    assert.equal(res.status, 403);
  });
});

describe('payments', () => {
  const create = async (method, packageId = 1) => {
    const res = await fetch(`${server.url}/api/payments/create`, {
      method: 'POST', headers: { ...authed('demo'), 'Content-Type': 'application/json' }, body: JSON.stringify({ packageId, method }),
    });
    return res.json();
  };
  const status = async (id) => (await (await fetch(`${server.url}/api/payments/status?id=${id}`, { headers: authed('demo') })).json()).status;

  test('a checkout settles as scripted after its polls, and a paid one credits the wallet', async () => {
    server.state.paymentScripts = { gcash: { outcome: 'paid', afterPolls: 2 }, paymongo: { outcome: 'expired' } };
    const before = server.state.wallets.get(1)?.balance ?? 0;
    const paid = await create('gcash');
    assert.equal(paid.mode, 'checkout');
    assert.match(paid.redirectUrl, /^https:\/\//);
    assert.equal(await status(paid.transactionId), 'pending');
    assert.equal(await status(paid.transactionId), 'paid');
    assert.deepEqual(server.state.wallets.get(1), { balance: before + 10000, coins: 0 });
    assert.equal(await status((await create('paymongo')).transactionId), 'expired');
  });

  test('transfers answer manual instructions', async () => {
    server.state.paymentScripts = { wise: { manual: { currency: 'usd', accountDetails: 'Line 1\nLine 2' } } };
    const wise = await create('wise');
    assert.equal(wise.mode, 'manual');
    assert.equal(wise.manual.accountDetails, 'Line 1\nLine 2');
    assert.equal(wise.manual.referenceCode, `REF-${wise.transactionId}`);
  });
});

describe('settings', () => {
  test('a setting changed by an admin reaches every socket; a user may not change one', async () => {
    const admin = connect(server.url, { auth: { token: server.issueToken('admin') }, transports: ['websocket'] });
    const user = connect(server.url, { auth: { token: server.issueToken('demo') }, transports: ['websocket'] });
    try {
      const heard = new Promise((resolve) => user.once('server-setting-changed', resolve));
      assert.deepEqual(await admin.emitWithAck('update-server-setting', { key: 'max_upload_mb', value: '50' }), { success: true });
      assert.deepEqual(await heard, { key: 'max_upload_mb', value: '50' });
      assert.equal((await user.emitWithAck('update-server-setting', { key: 'max_upload_mb', value: '1' })).success, false);
      assert.equal(server.state.settings.max_upload_mb, '50');
    } finally {
      admin.close();
      user.close();
    }
  });

  test('with the whitelist on, only the names on it may register', async () => {
    const register = (username) => fetch(`${server.url}/api/auth/register`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username, email: `${username}@example.com`, password: 'password1', age: 30 }),
    }).then(async (r) => [r.status, await r.json()]);
    server.state.settings.whitelist_enabled = 'true';
    server.state.whitelist.push({ username: 'Listed1' });
    try {
      assert.deepEqual(await register('unlisted1'), [403, { error: 'Registration is open to approved usernames only.', field: 'username' }]);
      assert.equal((await register('listed1'))[0], 201);
    } finally {
      server.state.settings.whitelist_enabled = 'false';
      server.state.whitelist.length = 0;
    }
  });

  test('switching the gatekeeper on logs out everyone who is neither admin nor invited, and keeps them out', async () => {
    const admin = connect(server.url, { auth: { token: server.issueToken('admin') }, transports: ['websocket'] });
    const user = connect(server.url, { auth: { token: server.issueToken('demo') }, transports: ['websocket'] });
    const login = (username, password) => fetch(`${server.url}/api/auth/login`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username, password }),
    }).then(async (r) => [r.status, await r.json()]);
    try {
      await new Promise((resolve) => user.once('connect', resolve));
      const out = new Promise((resolve) => user.once('force-logout', resolve));
      await admin.emitWithAck('update-server-setting', { key: 'gatekeeper_enabled', value: 'true' });
      assert.deepEqual(await out, { reason: 'gatekeeper' });
      // Signing in again and connecting again are refused; a wrong password is still told as such.
      assert.deepEqual(await login('demo', 'demo1234'), [403, { error: 'Server is under maintenance.', code: 'GATEKEEPER' }]);
      assert.deepEqual((await login('demo', 'nope'))[0], 401);
      assert.equal((await login('admin', 'admin1234'))[0], 200);
      const again = connect(server.url, { auth: { token: server.issueToken('demo') }, transports: ['websocket'], reconnection: false });
      const refusal = await new Promise((resolve) => again.once('connect_error', resolve));
      again.close();
      assert.equal(refusal.message, 'ACCESS_RESTRICTED');
      // An invited user gets in.
      server.state.gatekeeperInvites.push({ username: 'demo' });
      assert.equal((await login('demo', 'demo1234'))[0], 200);
    } finally {
      server.state.gatekeeperInvites.length = 0;
      server.state.settings.gatekeeper_enabled = 'false';
      admin.close();
      user.close();
    }
  });
});
