// The test chat server itself: other tests trust what it answers and what it records.
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import QRCode from 'qrcode';
import { io as connect } from 'socket.io-client';
import { DEFAULT_VERSION, reply, startTestServer, versionReplies } from './server.mjs';
import { totpCode } from './totp.mjs';

/** A raw GET, so that paths reach the server exactly as written. */
function get(server, pathname, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: pathname, method, headers }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('version endpoint', () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(() => server.close());

  test('answers the default version with CORS for any origin', async () => {
    const res = await get(server, '/api/native/version?platform=macos', { headers: { Origin: 'velmorin://localhost' } });
    assert.equal(res.status, 200);
    assert.equal(res.headers['access-control-allow-origin'], '*');
    assert.match(res.headers['content-type'], /^application\/json/);
    assert.deepEqual(JSON.parse(res.body), DEFAULT_VERSION);
    const entry = server.log.findLast((e) => e.kind === 'http');
    assert.deepEqual([entry.path, entry.query, entry.origin], ['/api/native/version', { platform: 'macos' }, 'velmorin://localhost']);
  });

  test('answers what the test scripts', async (t) => {
    const cases = [
      { name: 'a value', version: { minVersion: '4.3.10' }, status: 200, body: { minVersion: '4.3.10' } },
      { name: 'a function of the query', version: ({ query }) => ({ latestVersion: `for-${query.platform}` }), status: 200, body: { latestVersion: 'for-macos' } },
      { name: 'a refusal', version: reply(503, { error: 'down' }), status: 503, body: { error: 'down' } },
      { name: 'an async function giving a refusal', version: async () => reply(500, null), status: 500, body: null },
    ];
    for (const { name, version, status, body } of cases) {
      await t.test(name, async () => {
        server.state.version = version;
        const res = await get(server, '/api/native/version?platform=macos');
        assert.equal(res.status, status);
        assert.deepEqual(JSON.parse(res.body), body);
      });
    }
  });

  test('answers the CORS preflight and 404s unknown API paths', async () => {
    const preflight = await get(server, '/api/native/version', { method: 'OPTIONS' });
    assert.equal(preflight.status, 204);
    assert.match(preflight.headers['access-control-allow-headers'], /Authorization/);
    const unknown = await get(server, '/api/nothing');
    assert.equal(unknown.status, 404);
    assert.equal(unknown.headers['access-control-allow-origin'], '*');
  });
});

describe('static files', () => {
  let server;
  let dist;
  before(async () => {
    dist = await mkdtemp(path.join(tmpdir(), 'velmorin-dist-'));
    await mkdir(path.join(dist, 'js'));
    await writeFile(path.join(dist, 'index.html'), '<!DOCTYPE html><title>x</title>');
    await writeFile(path.join(dist, 'js', 'native.js'), 'void 0;');
    await writeFile(path.join(path.dirname(dist), `${path.basename(dist)}-secret.txt`), 'secret');
    server = await startTestServer({ distDir: dist });
  });
  after(async () => {
    await server.close();
    await rm(dist, { recursive: true, force: true });
    await rm(`${dist}-secret.txt`, { force: true });
  });

  test('serves the files of the dist folder with their content types, 404 for the rest', async (t) => {
    const secret = `/..%2f${path.basename(dist)}-secret.txt`;
    const cases = [
      ['/index.html', 200, 'text/html; charset=utf-8'],
      ['/', 200, 'text/html; charset=utf-8'],
      ['/js/native.js', 200, 'text/javascript; charset=utf-8'],
      ['/js/missing.js', 404, 'text/plain; charset=utf-8'],
      ['/js', 404, 'text/plain; charset=utf-8'],
      [secret, 404, 'text/plain; charset=utf-8'],
      ['/%E0%A4%A', 404, 'text/plain; charset=utf-8'],
    ];
    for (const [pathname, status, type] of cases) {
      await t.test(pathname, async () => {
        const res = await get(server, pathname);
        assert.deepEqual([res.status, res.headers['content-type']], [status, type]);
        assert.doesNotMatch(res.body, /secret/);
      });
    }
  });

  test('without a dist folder nothing is served', async () => {
    const bare = await startTestServer();
    try {
      assert.equal((await get(bare, '/index.html')).status, 404);
    } finally {
      await bare.close();
    }
  });
});

/** Connects a client and settles with the socket once connected, or with the refusal's message. */
function connectClient(server, auth, options = {}) {
  const socket = connect(server.url, { transports: ['websocket'], auth, reconnection: false, ...options });
  const outcome = new Promise((resolve) => {
    socket.once('connect', () => resolve({ connected: true }));
    socket.once('connect_error', (err) => resolve({ error: err.message }));
  });
  return { socket, outcome };
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('realtime connection', () => {
  test('records connections and events, and acknowledges events no feature handles', async () => {
    const server = await startTestServer({ demo: true });
    const token = server.issueToken('demo');
    const { socket, outcome } = connectClient(server, { token, sessionId: 's1', isNative: true });
    try {
      assert.deepEqual(await outcome, { connected: true });
      const answer = await socket.timeout(2000).emitWithAck('no-such-event', { page: 1 });
      assert.deepEqual(answer, { success: false, ok: false, error: 'Unknown event no-such-event' });
      socket.emit('typing', 'lobby');
      await wait(100);
      const entries = server.log.filter((e) => e.kind === 'socket-connect' || e.kind === 'socket-event');
      assert.deepEqual(entries.map((e) => [e.kind, e.event ?? null, e.args ?? null]), [
        ['socket-connect', null, null],
        ['socket-event', 'no-such-event', [{ page: 1 }]],
        ['socket-event', 'typing', ['lobby']],
      ]);
      assert.deepEqual(entries[0].auth, { token, sessionId: 's1', isNative: true });
      assert.equal(entries[0].userId, 1);
      assert.ok(server.state.rooms.length > 0 && server.state.users.length > 0);
    } finally {
      socket.close();
      await server.close();
    }
  });

  test('refuses handshakes without a known token, or as scripted', async (t) => {
    const server = await startTestServer({ demo: true });
    const token = server.issueToken('admin');
    const cases = [
      { name: 'no token', auth: {}, refusal: null, expected: { error: 'Authentication required' } },
      { name: 'unknown token', auth: { token: 'nope' }, refusal: null, expected: { error: 'Invalid token' } },
      { name: 'maintenance', auth: { token }, refusal: 'ACCESS_RESTRICTED', expected: { error: 'ACCESS_RESTRICTED' } },
      { name: 'a known token', auth: { token }, refusal: null, expected: { connected: true } },
    ];
    try {
      for (const { name, auth, refusal, expected } of cases) {
        await t.test(name, async () => {
          server.state.socketRefusal = refusal;
          const { socket, outcome } = connectClient(server, auth);
          try {
            assert.deepEqual(await outcome, expected);
          } finally {
            socket.close();
          }
        });
      }
    } finally {
      await server.close();
    }
  });

  test('answers ping-check and the settings request, and pushes to every client', async () => {
    const server = await startTestServer({ demo: true });
    const { socket, outcome } = connectClient(server, { token: server.issueToken('demo') });
    try {
      await outcome;
      assert.deepEqual(await socket.timeout(2000).emitWithAck('ping-check'), { ok: true });
      server.state.answerPing = false;
      await assert.rejects(socket.timeout(300).emitWithAck('ping-check'));
      const settings = new Promise((resolve) => socket.once('server-settings', resolve));
      socket.emit('get-server-settings');
      assert.equal((await settings).dark_theme_enabled, 'true');
      const pushed = new Promise((resolve) => socket.once('toast', resolve));
      server.push('toast', { message: 'hi' });
      assert.deepEqual(await pushed, { message: 'hi' });
    } finally {
      socket.close();
      await server.close();
    }
  });

  test('paid sends as the real server takes them: no acknowledgement of a gift, the balance after the charge, and a repeated request id charged once', async () => {
    const server = await startTestServer({ demo: true });
    server.state.services = { user: [], badge: [{ id: 'star', name: 'Star', badge: '⭐', cost_qn: 30, active: true }] };
    server.setWallet('demo', { balance: 0, coins: 100 });
    const { socket, outcome } = connectClient(server, { token: server.issueToken('demo') });
    try {
      await outcome;
      const balances = [];
      socket.on('wallet-balance', (b) => balances.push(b.coins));
      const gift = { targetUserId: 2, tier: 'star', duration: 1, channelCode: null, requestId: 'r-1' };
      await assert.rejects(socket.timeout(400).emitWithAck('gift-user-badge', gift), 'a gift is never acknowledged');
      socket.emit('gift-user-badge', gift);
      const joined = new Promise((resolve) => socket.once('channels-list', resolve));
      socket.emit('join-channel', { code: 'lobby' });
      assert.ok((await joined).some((c) => c.code === 'lobby'), '"join-channel" is followed by the room list');
      assert.equal(server.state.wallets.get(1).coins, 70, 'charged once');
      assert.deepEqual(balances, [70, 70], 'the repeat learns the balance again');
      assert.equal(server.log.filter((e) => e.kind === 'repeat-refused').length, 1);
    } finally {
      socket.close();
      await server.close();
    }
  });

  test('a crown bought rides on its holder\'s member record, as the room\'s member list shows it', async () => {
    const server = await startTestServer({ demo: true });
    server.changeSetting('services_enabled', 'true');
    const { socket, outcome } = connectClient(server, { token: server.issueToken('demo') });
    try {
      await outcome;
      const heard = (event) => Promise.race([
        new Promise((resolve) => socket.once(event, resolve)),
        wait(5000).then(() => assert.fail(`no ${event}`)),
      ]);
      const bought = heard('wallet-purchase-success');
      socket.emit('wallet-buy-subscription', { subType: 'crown', tier: 'tin', months: 1, requestId: 'crown-1' });
      assert.equal((await bought).tier, 'tin');
      const listed = heard('room-modal-online-users');
      socket.emit('request-online-users', { code: 'lobby' });
      const me = (await listed).users.find((member) => member.id === 1);
      assert.equal(me.crownSubTier, 'tin');
    } finally {
      socket.close();
      await server.close();
    }
  });

  test('a gift tier is offered as the catalogue says: crowns and highlights unless switched off, other kinds only when switched on', async () => {
    const server = await startTestServer({ demo: true });
    const tier = (id, active) => ({ id, name: id, badge: '⭐', color: '#fff', cost_qn: 10, ...(active === undefined ? {} : { active }) });
    const cases = [
      ['highlight', 'highlight', undefined, true],
      ['highlight', 'highlight', false, false],
      ['crown', 'crown', undefined, true],
      ['badge', 'badge', undefined, false],
      ['badge', 'badge', true, true],
      ['color', 'user', undefined, false],
    ];
    server.setWallet('demo', { balance: 0, coins: 1000 });
    const { socket, outcome } = connectClient(server, { token: server.issueToken('demo') });
    try {
      await outcome;
      for (const [kind, list, active, charged] of cases) {
        server.state.services = { [list]: [tier('t', active)] };
        const before = server.state.wallets.get(1).coins;
        socket.emit(`gift-user-${kind}`, { targetUserId: 2, tier: 't', duration: 1, requestId: `${kind}-${active}` });
        // The room list that follows "join-channel" shows the gift before it was handled.
        const joined = new Promise((resolve) => socket.once('channels-list', resolve));
        socket.emit('join-channel', { code: 'lobby' });
        await joined;
        assert.equal(server.state.wallets.get(1).coins < before, charged, `${kind} with active ${active}`);
      }
    } finally {
      socket.close();
      await server.close();
    }
  });

  test('dropping sockets: a transport cut reconnects after the outage, a server disconnect does not', async () => {
    const server = await startTestServer({ demo: true });
    const { socket, outcome } = connectClient(server, { token: server.issueToken('demo') }, {
      reconnection: true, reconnectionDelay: 50, reconnectionDelayMax: 50,
    });
    try {
      await outcome;
      const reasons = [];
      socket.on('disconnect', (reason) => reasons.push(reason));
      const startedAt = Date.now();
      server.dropSockets({ outageMs: 400 });
      await new Promise((resolve) => socket.once('connect', resolve));
      assert.ok(Date.now() - startedAt >= 350, 'the handshake waited for the outage');
      server.dropSockets({ mode: 'server' });
      await wait(300);
      assert.equal(socket.connected, false);
      assert.deepEqual(reasons, ['transport close', 'io server disconnect']);
    } finally {
      socket.close();
      await server.close();
    }
  });
});

describe('session endpoints', () => {
  test('channels need a valid bearer token; logout revokes it; bodies are recorded', async () => {
    const server = await startTestServer({ demo: true });
    try {
      const token = server.issueToken('demo');
      const auth = { Authorization: `Bearer ${token}` };
      const channels = (headers) => fetch(`${server.url}/api/channels`, { headers }).then((r) => r.status);
      assert.equal(await channels(auth), 200);
      assert.equal(await channels({}), 401);
      const body = JSON.stringify({ token, sessionId: 's1' });
      assert.equal((await fetch(`${server.url}/api/session-logout`, { method: 'POST', body })).status, 200);
      assert.equal((await fetch(`${server.url}/api/auth/logout`, { method: 'POST', headers: auth })).status, 200);
      assert.equal(await channels(auth), 401);
      const sessionLogout = server.log.find((e) => e.path === '/api/session-logout');
      assert.equal(sessionLogout.body, body);
    } finally {
      await server.close();
    }
  });

  test('the ICE servers, which carry the relay credential, are answered as not to be cached', async () => {
    const server = await startTestServer({ demo: true });
    try {
      server.state.voiceScript.iceServers = { iceServers: [{ urls: 'turn:127.0.0.1:3478', username: 'u', credential: 'c' }] };
      const answer = await fetch(`${server.url}/api/ice-servers`, { headers: { Authorization: `Bearer ${server.issueToken('demo')}` } });
      assert.equal(answer.status, 200);
      assert.equal(answer.headers.get('cache-control'), 'no-store');
      assert.equal((await answer.json()).iceServers[0].credential, 'c');
    } finally {
      await server.close();
    }
  });

  test('the scripted version replies', async (t) => {
    const server = await startTestServer();
    const cases = [
      ['minimum above', versionReplies.minimumAbove(), 200, { minVersion: '4.3.10', latestVersion: '4.3.10' }],
      ['newer', versionReplies.newer('4.5.0'), 200, { minVersion: '4.3.0', latestVersion: '4.5.0' }],
      ['none', versionReplies.none(), 200, {}],
      ['bad JSON', versionReplies.badJson(), 200, 'not JSON'],
    ];
    try {
      for (const [name, version, status, expected] of cases) {
        await t.test(name, async () => {
          server.state.version = version;
          const res = await get(server, '/api/native/version?platform=other');
          assert.equal(res.status, status);
          if (expected === 'not JSON') assert.throws(() => JSON.parse(res.body));
          else assert.deepEqual(JSON.parse(res.body), expected);
        });
      }
    } finally {
      await server.close();
    }
  });
});

test('binds loopback addresses only', async () => {
  await assert.rejects(startTestServer({ host: '0.0.0.0' }), /loopback only/);
});

describe('sign-in endpoints', () => {
  let server;
  before(async () => { server = await startTestServer({ demo: true }); });
  after(() => server.close());

  const post = async (pathname, body) => {
    const res = await fetch(`${server.url}${pathname}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    return [res.status, await res.json()];
  };

  test('login: a session, or the refusal the client shows, or a second-factor challenge', async () => {
    const [status, answer] = await post('/api/auth/login', { username: 'Demo', password: 'demo1234' });
    assert.equal(status, 200);
    assert.equal(server.state.tokens.get(answer.token), 1);
    assert.deepEqual(answer.user, server.publicUser(server.state.users[0]));
    assert.equal('password' in answer.user, false);
    assert.deepEqual(await post('/api/auth/login', { username: 'nobody', password: 'x' }), [401, { error: 'Username is invalid.' }]);
    assert.deepEqual(await post('/api/auth/login', { username: 'demo', password: 'x' }), [401, { error: 'Incorrect password.' }]);
    server.state.gatekeeper = 'Closed.';
    assert.deepEqual(await post('/api/auth/login', { username: 'demo', password: 'demo1234' }), [403, { error: 'Closed.', code: 'GATEKEEPER' }]);
    server.state.gatekeeper = null;
    server.state.auth.login = reply(429, { error: 'Slow down.' });
    assert.deepEqual(await post('/api/auth/login', { username: 'demo', password: 'demo1234' }), [429, { error: 'Slow down.' }]);
    server.state.auth.login = null;

    const [, challenge] = await post('/api/auth/login', { username: 'secure', password: 'secure1234' });
    assert.equal(challenge.requiresTOTP, true);
    assert.deepEqual(await post('/api/auth/totp/validate', { challengeToken: challenge.challengeToken, code: '000000' }),
      [401, { error: 'Invalid authentication code.' }]);
    const [ok, signedIn] = await post('/api/auth/totp/validate', { challengeToken: challenge.challengeToken, code: 'ABCD-1234' });
    assert.deepEqual([ok, signedIn.user.username, 'totp' in signedIn.user], [200, 'secure', false]);
    assert.deepEqual(await post('/api/auth/totp/validate', { challengeToken: challenge.challengeToken, code: '123456' }),
      [401, { error: 'Your sign-in expired. Please sign in again.' }], 'a challenge is used once');
    const [, again] = await post('/api/auth/login', { username: 'secure', password: 'secure1234' });
    assert.deepEqual((await post('/api/auth/totp/validate', { challengeToken: again.challengeToken, code: 'ABCD-1234' }))[0], 401,
      'a backup code is used once');
  });

  test('two-factor set-up answers a real QR code of the secret, and the code an authenticator then shows turns it on', async () => {
    const token = server.issueToken('demo');
    const authed = async (pathname, body) => {
      const res = await fetch(`${server.url}${pathname}`, { method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` }, body: JSON.stringify(body) });
      return [res.status, await res.json()];
    };
    const [status, setup] = await authed('/api/auth/totp/setup', {});
    assert.equal(status, 200);
    const uri = `otpauth://totp/Velmorin:demo?secret=${setup.base32Secret}&issuer=Velmorin&algorithm=SHA1&digits=6&period=30`;
    assert.equal(setup.qrDataUrl, await QRCode.toDataURL(uri));
    assert.match(setup.qrDataUrl, /^data:image\/png;base64,/);
    assert.deepEqual(await authed('/api/auth/totp/verify-setup', { code: totpCode(setup.base32Secret) }).then(([code]) => code), 200);
  });

  test('registration, the name check, the reset request and the reachability check', async () => {
    const account = { username: 'new_one', email: 'n@example.com', age: '30', password: 'longenough', referrer: 'demo' };
    const cases = [
      [{ ...account, username: 'Bad_' }, { error: 'Invalid username.', field: 'username' }],
      [{ ...account, username: 'demo1', email: 'demo@example.com' }, { error: 'That email is already registered.', field: 'email' }],
      [{ ...account, age: '17' }, { error: 'You must be at least 18 years old to register.', field: 'age' }],
      [{ ...account, referrer: 'ghost' }, { error: 'No user with that name.', field: 'referrer' }],
    ];
    for (const [body, refusal] of cases) assert.deepEqual(await post('/api/auth/register', body), [400, refusal]);
    const [status, created] = await post('/api/auth/register', account);
    assert.deepEqual([status, created.user.username, server.state.tokens.has(created.token)], [201, 'new_one', true]);
    assert.deepEqual(await post('/api/auth/register', account), [400, { error: 'That username is taken.', field: 'username' }]);

    const check = async (name) => (await fetch(`${server.url}/api/auth/check-username?username=${encodeURIComponent(name)}`)).json();
    assert.deepEqual(await check('new_one'), { valid: false, error: 'That username is taken.' });
    assert.deepEqual(await check('free_name'), { valid: true });
    assert.deepEqual(await post('/api/auth/forgot-password', { username: 'demo' }), [200, { success: true }]);
    assert.deepEqual(server.state.resetRequests, ['demo']);
    assert.equal((await fetch(`${server.url}/api/version`)).status, 200);
  });
});
