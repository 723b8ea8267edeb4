// The test chat server: node's http with a Socket.IO 4 server, all state in memory. Tests start
// one per suite on a free loopback port, script its answers through `state`, and read what the
// client sent from `log`. Each feature's routes and socket events live in features/<name>.mjs.
import http from 'node:http';
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import path from 'node:path';
import { Server } from 'socket.io';
import { features } from './features/index.mjs';
import { totpValid } from './totp.mjs';
import { demoData, seedDemo } from './demo-data.mjs';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
};

/**
 * A scripted answer: `state.version = reply(503, { error: 'down' }, { delayMs: 100 })`.
 * `raw: true` sends the body text as it is (for answers that are not JSON); `headers` go with it.
 */
export class Reply {
  constructor(status, body, { delayMs = 0, raw = false, headers = {} } = {}) {
    this.status = status;
    this.body = body;
    this.delayMs = delayMs;
    this.raw = raw;
    this.headers = headers;
  }
}

export function reply(status, body, options) {
  return new Reply(status, body, options);
}

/** Version answers that tests script often. */
export const versionReplies = {
  /** The installed 4.3.4 is below the minimum. */
  minimumAbove: (extra = {}) => ({ minVersion: '4.3.10', latestVersion: '4.3.10', ...extra }),
  /** The client may run; a newer version is published. */
  newer: (latestVersion = '4.4.0', extra = {}) => ({ minVersion: '4.3.0', latestVersion, ...extra }),
  /** An answer without a minimum. */
  none: () => ({}),
  badJson: () => reply(200, '{"minVersion": ', { raw: true }),
  slow: (delayMs, body = { ...DEFAULT_VERSION }) => reply(200, body, { delayMs }),
};

export const DEFAULT_VERSION = Object.freeze({
  minVersion: '4.3.4',
  latestVersion: '4.3.4',
  downloadUrl: '',
  releaseNotes: '',
});

function isLoopback(host) {
  return host === 'localhost' || host === '::1' || /^127(\.\d{1,3}){3}$/.test(host);
}

/** The user record that clients see: everything but the secrets. */
/** The name the chat server stamps on a user's messages: the display name, else the username. */
export function shownNameOf(user) {
  return (typeof user?.displayName === 'string' && user.displayName) || user?.username || '';
}

export function publicUser(user) {
  if (!user) return null;
  const { password: _password, totp: _totp, backupCodes: _backupCodes, totpSecret: _secret, pendingTotpSecret: _pending, recoveryCodes: _recovery, ...rest } = user;
  return rest;
}

const USERNAME_RULE = /^[a-z0-9](?:[a-z0-9_-]*[a-z0-9])?$/;
const EMAIL_RULE = /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$/;

/** The server's own registration checks: the first problem as { error, field }, or null. */
function registrationRefusal(body, users, { loose = false } = {}) {
  const username = typeof body?.username === 'string' ? body.username : '';
  const email = typeof body?.email === 'string' ? body.email : '';
  const password = typeof body?.password === 'string' ? body.password : '';
  const age = Number(body?.age);
  const referrer = typeof body?.referrer === 'string' ? body.referrer : '';
  const taken = (name) => users.some((u) => u.username.toLowerCase() === name.toLowerCase());
  if (username.length < 5 || username.length > 26 || !USERNAME_RULE.test(username)) return { error: 'Invalid username.', field: 'username' };
  if (taken(username)) return { error: 'That username is taken.', field: 'username' };
  if (loose) return null;
  if (!EMAIL_RULE.test(email)) return { error: 'Invalid email address.', field: 'email' };
  if (users.some((u) => (u.email ?? '').toLowerCase() === email.toLowerCase())) return { error: 'That email is already registered.', field: 'email' };
  if (!Number.isFinite(age) || age < 18 || age > 120) return { error: 'You must be at least 18 years old to register.', field: 'age' };
  if (password.length < 8 || password.length > 128) return { error: 'Password must contain at least 8 characters.', field: 'password' };
  if (referrer && !taken(referrer)) return { error: 'No user with that name.', field: 'referrer' };
  return null;
}

/** The request body as it arrived, byte for byte (binary uploads must not pass through a text decoder). */
function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', () => resolve(Buffer.concat(chunks)));
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function bearer(headers) {
  const match = /^Bearer (.+)$/.exec(headers.authorization ?? '');
  return match ? match[1] : null;
}

function sendJson(res, status, body, headers = {}, raw = false) {
  const text = raw ? String(body) : JSON.stringify(body);
  res.writeHead(status, { 'Content-Type': CONTENT_TYPES['.json'], 'Content-Length': Buffer.byteLength(text), ...headers });
  res.end(text);
}

const corsHeaders = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type',
  'Access-Control-Max-Age': '600',
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Resolves a scripted value (a value, a Reply, or a function of the request giving either). */
async function scripted(value, request) {
  const result = await (typeof value === 'function' ? value(request) : value);
  return result instanceof Reply ? result : new Reply(200, result);
}

async function serveStatic(distDir, pathname, req, res) {
  let relative;
  try {
    relative = decodeURIComponent(pathname === '/' ? '/index.html' : pathname);
  } catch {
    return false;
  }
  const file = path.resolve(distDir, `.${relative}`);
  if (file !== distDir && !file.startsWith(distDir + path.sep)) return false;
  const info = await stat(file).catch(() => null);
  if (!info?.isFile()) return false;
  // Asked again every time (so tests still see each request), but a file that has not changed is
  // not sent again: the browser then reuses its compiled scripts.
  const etag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
  const headers = {
    'Cache-Control': 'no-cache',
    ETag: etag,
    // The app's pages come from their own origin and load the server's fonts across origins.
    'Access-Control-Allow-Origin': '*',
  };
  if (req.headers['if-none-match'] === etag) {
    res.writeHead(304, headers);
    res.end();
    return true;
  }
  res.writeHead(200, {
    ...headers,
    'Content-Type': CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
    'Content-Length': info.size,
  });
  if (req.method === 'HEAD') res.end();
  else createReadStream(file).pipe(res);
  return true;
}

/**
 * Starts the server. `demo` seeds the demo data (demo-data.mjs); `distDir` serves a built client.
 * Resolves to { url, port, close(), state, log, io, issueToken(who), dropSockets(options), push(event, payload) }.
 */
export async function startTestServer({ port = 0, host = '127.0.0.1', demo = false, distDir } = {}) {
  if (!isLoopback(host)) throw new Error(`test server binds loopback only, not ${host}`);
  const root = distDir ? path.resolve(distDir) : null;

  const state = {
    /** GET /api/native/version: a VersionInfo, a Reply, or a function ({ query, headers }) giving one. */
    version: { ...DEFAULT_VERSION },
    /** Session tokens: token -> user id. Tests add them with `issueToken`. */
    tokens: new Map(),
    /** When set, every socket handshake is refused with this message (for example "ACCESS_RESTRICTED"). */
    socketRefusal: null,
    /** Whether "ping-check" is acknowledged. */
    answerPing: true,
    /** GET /api/channels: the rooms, or a Reply. */
    channels: null,
    /** GET /api/version: the answer, or a Reply (a refusal makes the server look unreachable). */
    serverVersion: { version: 'test' },
    /**
     * Scripted answers of the sign-in calls, replacing the server's own when set: `login`, `totp`,
     * `register`, `forgot`, `checkUsername` (each a value, a Reply, or a function of the request).
     */
    auth: {},
    /** When set, every login is refused with this text and the code "GATEKEEPER". */
    gatekeeper: null,
    /** Second-factor challenges: token -> user id. */
    challenges: new Map(),
    /** The user names that asked for a password reset. */
    resetRequests: [],
    settings: {},
    /**
     * Every channel, rooms and DMs alike, lives in `rooms` (a DM has `is_dm: true` and
     * `members: [userId, userId]`); every conversation's messages in `messages` (code -> array,
     * oldest first), numbered from the one `nextMessageId`.
     */
    messages: new Map(),
    nextMessageId: 1,
    /** Files uploaded to the server: path -> { type, bytes }, served back as they came. */
    uploads: new Map(),
    ...(demo ? demoData() : { users: [], rooms: [] }),
  };
  /** Everything the clients sent, in order. */
  const log = [];
  const record = (entry) => log.push({ at: Date.now(), ...entry });
  let nextToken = 1;
  /** Handshakes wait while an outage lasts. */
  let outageEnds = 0;

  const userOf = (token) => {
    const id = token ? state.tokens.get(token) : undefined;
    return id === undefined ? null : state.users.find((u) => u.id === id) ?? null;
  };

  const signedIn = (user) => ({ token: issueToken(user.id), user: publicUser(user) });
  /** The server's own answer, unless the test scripted one for this call. */
  const authRoute = (name, own) => async (request) => {
    const parsed = { ...request, json: parseJson(request.body) ?? {} };
    if (state.auth[name] !== undefined && state.auth[name] !== null) return scripted(state.auth[name], parsed);
    return own(parsed);
  };

  const routes = {
    'GET /api/native/version': async (request) => scripted(state.version, request),
    'GET /api/version': async (request) => scripted(state.serverVersion, request),
    'POST /api/auth/login': authRoute('login', ({ json }) => {
      if (state.gatekeeper) return reply(403, { error: state.gatekeeper, code: 'GATEKEEPER' });
      const user = state.users.find((u) => u.username.toLowerCase() === String(json.username ?? '').toLowerCase());
      if (!user) return reply(401, { error: 'Username is invalid.' });
      if (user.password !== json.password) return reply(401, { error: 'Incorrect password.' });
      if (state.gatekeeperRefuses?.(user)) return reply(403, { error: 'Server is under maintenance.', code: 'GATEKEEPER' });
      if (user.totp || user.totpSecret) {
        const challengeToken = `c${nextToken++}-${user.username}`;
        state.challenges.set(challengeToken, user.id);
        return reply(200, { requiresTOTP: true, challengeToken });
      }
      return reply(200, signedIn(user));
    }),
    'POST /api/auth/totp/validate': authRoute('totp', ({ json }) => {
      const id = state.challenges.get(json.challengeToken);
      const user = state.users.find((u) => u.id === id);
      if (!user) return reply(401, { error: 'Your sign-in expired. Please sign in again.' });
      const code = String(json.code ?? '');
      const backup = user.backupCodes?.indexOf(code) ?? -1;
      const authenticator = user.totp ? code === user.totp : totpValid(user.totpSecret, code);
      if (!authenticator && backup < 0) return reply(401, { error: 'Invalid authentication code.' });
      if (backup >= 0) user.backupCodes.splice(backup, 1);
      state.challenges.delete(json.challengeToken);
      return reply(200, signedIn(user));
    }),
    'POST /api/auth/register': authRoute('register', ({ json }) => {
      const refusal = registrationRefusal(json, state.users);
      if (refusal) return reply(400, refusal);
      if (state.whitelistRefuses?.(json.username)) return reply(403, { error: 'Registration is open to approved usernames only.', field: 'username' });
      const user = {
        id: Math.max(0, ...state.users.map((u) => u.id)) + 1,
        username: json.username,
        displayName: json.username,
        password: json.password,
        email: json.email,
        avatar: null,
        status: 'online',
        isAdmin: false,
        roles: [],
        permissions: [],
        createdAt: new Date().toISOString(),
      };
      state.users.push(user);
      return reply(201, signedIn(user));
    }),
    'POST /api/auth/forgot-password': authRoute('forgot', ({ json }) => {
      if (typeof json.username !== 'string' || json.username === '') return reply(400, { error: 'Username is required.' });
      state.resetRequests.push(json.username);
      return reply(200, { success: true });
    }),
    'GET /api/auth/check-username': authRoute('checkUsername', ({ query }) => {
      const refusal = registrationRefusal({ username: query.username ?? '' }, state.users, { loose: true });
      return reply(200, refusal ? { valid: false, error: refusal.error } : { valid: true });
    }),
    'GET /api/channels': async (request) => {
      if (!userOf(bearer(request.headers))) return reply(401, { error: 'Unauthorized' });
      return scripted(state.channels ?? { channels: state.rooms }, request);
    },
    'POST /api/auth/logout': async (request) => {
      const token = bearer(request.headers);
      if (!userOf(token)) return reply(401, { error: 'Unauthorized' });
      state.tokens.delete(token);
      return reply(200, { success: true });
    },
    'POST /api/session-logout': async (request) => {
      const body = parseJson(request.body);
      if (!body || typeof body.token !== 'string') return reply(400, { error: 'Bad request' });
      return reply(200, { success: true });
    },
  };

  /** What a feature module gets: the shared state, the log and the helpers around users. */
  const ctx = { state, record, userOf, publicUser, shownNameOf, reply, bearer, parseJson, scripted };
  const installed = features.map((feature) => feature(ctx));
  if (demo) seedDemo(state);
  for (const feature of installed) Object.assign(routes, feature.routes ?? {});
  const pages = Object.assign({}, ...installed.map((feature) => feature.pages ?? {}));
  /** Routes with a part of their path that varies: a feature's `match(method, pathname)` gives the handler or null. */
  const matchRoute = (method, pathname) => {
    for (const feature of installed) {
      const handler = feature.match?.(method, pathname);
      if (handler) return handler;
    }
    return null;
  };

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://test-server');
    const isApi = url.pathname.startsWith('/api/');
    const bytes = req.method === 'POST' || req.method === 'PUT' || req.method === 'PATCH' ? await readBody(req) : Buffer.alloc(0);
    const body = bytes.toString('utf8');
    record({
      kind: 'http',
      method: req.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      origin: req.headers.origin ?? null,
      authorization: req.headers.authorization ?? null,
      contentType: req.headers['content-type'] ?? null,
      body,
    });
    try {
      if (isApi) {
        if (req.method === 'OPTIONS') {
          res.writeHead(204, corsHeaders);
          res.end();
          return;
        }
        const route = routes[`${req.method} ${url.pathname}`] ?? matchRoute(req.method, url.pathname);
        if (!route) return sendJson(res, 404, { error: 'Not found' }, corsHeaders);
        const answer = await route({ query: Object.fromEntries(url.searchParams), headers: req.headers, body, bytes });
        if (answer.delayMs) await sleep(answer.delayMs);
        if (res.destroyed) return;
        return sendJson(res, answer.status, answer.body ?? null, { ...corsHeaders, ...answer.headers }, answer.raw);
      }
      const page = req.method === 'GET' && Object.hasOwn(pages, url.pathname) ? pages[url.pathname]() : null;
      if (page) {
        res.writeHead(200, { 'Content-Type': page.type, 'Content-Length': Buffer.byteLength(page.body), 'Cache-Control': 'no-store' });
        res.end(page.body);
        return;
      }
      const upload = req.method === 'GET' ? state.uploads.get(url.pathname) : undefined;
      if (upload) {
        res.writeHead(200, { 'Content-Type': upload.type, 'Content-Length': upload.bytes.length, 'Access-Control-Allow-Origin': '*' });
        res.end(upload.bytes);
        return;
      }
      if ((req.method === 'GET' || req.method === 'HEAD') && root && (await serveStatic(root, url.pathname, req, res))) return;
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('Not found');
    } catch (err) {
      if (!res.headersSent) sendJson(res, 500, { error: String(err?.message ?? err) }, isApi ? corsHeaders : {});
      else res.destroy();
    }
  });

  const io = new Server(server, { cors: { origin: '*' }, serveClient: false });
  io.use(async (socket, next) => {
    const { auth } = socket.handshake;
    record({ kind: 'socket-handshake', auth });
    while (Date.now() < outageEnds) await sleep(Math.min(50, outageEnds - Date.now()));
    if (state.socketRefusal) return next(new Error(state.socketRefusal));
    if (!auth?.token) return next(new Error('Authentication required'));
    const user = userOf(auth.token);
    if (!user) return next(new Error('Invalid token'));
    if (state.gatekeeperRefuses?.(user)) return next(new Error('ACCESS_RESTRICTED'));
    socket.data.user = user;
    socket.data.sessionId = auth.sessionId ?? null;
    next();
  });
  io.on('connection', (socket) => {
    record({ kind: 'socket-connect', id: socket.id, auth: socket.handshake.auth, query: socket.handshake.query, userId: socket.data.user?.id ?? null });
    socket.onAny((event, ...args) => {
      const ack = typeof args.at(-1) === 'function' ? args.pop() : null;
      record({ kind: 'socket-event', id: socket.id, event, args });
      // No feature handles this event yet: answer its acknowledgement so the client does not wait.
      if (ack && socket.listeners(event).length === 0) ack({ success: false, ok: false, error: `Unknown event ${event}` });
    });
    socket.on('ping-check', (ack) => {
      if (state.answerPing && typeof ack === 'function') ack({ ok: true });
    });
    socket.on('get-server-settings', () => socket.emit('server-settings', { ...state.settings }));
    socket.on('disconnect', (reason) => record({ kind: 'socket-disconnect', id: socket.id, reason }));
    for (const feature of installed) feature.connection?.(socket, io);
  });

  /** A session token for a user of `state.users` (by id or user name). */
  const issueToken = (who) => {
    const user = state.users.find((u) => u.id === who || u.username === who);
    if (!user) throw new Error(`no user ${who}`);
    const token = `t${nextToken++}-${user.username}`;
    state.tokens.set(token, user.id);
    return token;
  };

  /**
   * Ends the live connections. "transport" cuts them as a network failure does (clients
   * reconnect by themselves); "server" disconnects them as the server's own decision.
   * `outageMs` holds every new handshake that long.
   */
  const dropSockets = ({ mode = 'transport', outageMs = 0 } = {}) => {
    outageEnds = Date.now() + outageMs;
    for (const socket of io.of('/').sockets.values()) {
      if (mode === 'server') socket.disconnect(true);
      else socket.conn.close();
    }
  };

  /** Emits to every connected client. */
  const push = (event, payload) => io.emit(event, payload);

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const bound = server.address().port;
  const urlHost = host.includes(':') ? `[${host}]` : host;

  let closing = null;
  const close = () => {
    closing ??= new Promise((resolve) => {
      io.close(() => resolve());
      server.closeAllConnections?.();
    });
    return closing;
  };

  const extras = Object.assign({}, ...installed.map((feature) => feature.api ?? {}));
  return { url: `http://${urlHost}:${bound}`, port: bound, close, state, log, io, issueToken, dropSockets, push, publicUser, ...extras };
}
