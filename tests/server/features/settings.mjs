// Server settings and access: "update-server-setting" by staff, broadcast to every socket as
// "server-setting-changed"; the whitelist (switched on, only its names may register) and the
// gatekeeper (switched on, it logs out and refuses at sign-in and at the socket everyone who is
// neither an admin nor invited); the invite code; cleanup; the server icon upload; and the
// published theme sheets.

/** The parts of a multipart/form-data body, their data as the exact bytes sent. */
export function multipartParts(bytes, contentType) {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? '');
  if (!match) return [];
  const boundary = Buffer.from(`--${match[1] ?? match[2]}`);
  const parts = [];
  let start = bytes.indexOf(boundary);
  while (start >= 0) {
    const next = bytes.indexOf(boundary, start + boundary.length);
    if (next < 0) break;
    // Each part: CRLF, headers, CRLF CRLF, data, CRLF, then the next boundary.
    const part = bytes.subarray(start + boundary.length + 2, next - 2);
    const split = part.indexOf('\r\n\r\n');
    if (split >= 0) {
      const headers = part.subarray(0, split).toString('utf8');
      const name = /name="([^"]*)"/i.exec(headers)?.[1] ?? '';
      const filename = /filename="([^"]*)"/i.exec(headers)?.[1] ?? null;
      const type = /content-type:\s*([^\r\n]+)/i.exec(headers)?.[1]?.trim() ?? 'application/octet-stream';
      parts.push({ name, filename, type, data: Buffer.from(part.subarray(split + 4)) });
    }
    start = next;
  }
  return parts;
}

const isStaff = (user) => user?.isAdmin === true || user?.isDev === true;

export default function settings({ state, reply, bearer, userOf, scripted }) {
  state.whitelist = [];
  state.gatekeeperInvites = [];
  /** GET /api/themes: the published theme sheets ({ file, name, author }), or a Reply. */
  state.themes = [];
  /** Keys that "update-server-setting" refuses, with the error text. */
  state.settingRefusals = {};
  /** Keys that "update-server-setting" never answers. */
  state.settingSilence = new Set();
  /** Milliseconds before answering a gatekeeper search, per query. */
  state.searchDelays = {};
  /** Gatekeeper searches never answered. */
  state.searchSilent = new Set();
  let io = null;
  let nextIcon = 1;
  let nextCode = 1;

  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const changeSetting = (key, value) => {
    state.settings[key] = value;
    io?.emit('server-setting-changed', { key, value });
  };
  const invited = (username) => state.gatekeeperInvites.some((i) => i.username.toLowerCase() === username.toLowerCase());

  /** With the whitelist on, only the names on it may register. */
  state.whitelistRefuses = (username) => state.settings.whitelist_enabled === 'true'
    && !state.whitelist.some((w) => w.username.toLowerCase() === String(username ?? '').toLowerCase());

  /** With the gatekeeper on, only admins and invited users may sign in and connect. */
  state.gatekeeperRefuses = (user) => state.settings.gatekeeper_enabled === 'true' && user?.isAdmin !== true && !invited(user?.username ?? '');

  /** Switched on, it signs out everyone it refuses. */
  function enforceGatekeeper() {
    for (const socket of sockets()) {
      if (socket.data.user && state.gatekeeperRefuses(socket.data.user)) socket.emit('force-logout', { reason: 'gatekeeper' });
    }
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const adminOnly = (handler) => (...args) => {
      if (me()?.isAdmin !== true) return socket.emit('error-msg', 'Admins only.');
      handler(...args);
    };
    socket.on('update-server-setting', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => undefined;
      const key = typeof payload?.key === 'string' ? payload.key : '';
      if (!isStaff(me())) return answer({ success: false, error: 'Not allowed.' });
      if (key === '') return answer({ success: false, error: 'Missing key.' });
      if (state.settingSilence.has(key)) return;
      if (state.settingRefusals[key]) return answer({ success: false, error: state.settingRefusals[key] });
      changeSetting(key, String(payload?.value ?? ''));
      answer({ success: true });
      state.recordAudit?.({ action: 'server_settings', category: 'content', actor_name: me().username });
      if (key === 'gatekeeper_enabled') enforceGatekeeper();
    });
    const sendWhitelist = () => socket.emit('whitelist-list', state.whitelist);
    const sendGatekeeper = () => socket.emit('gatekeeper-list', state.gatekeeperInvites);
    socket.on('get-whitelist', adminOnly(sendWhitelist));
    socket.on('get-gatekeeper', adminOnly(sendGatekeeper));
    socket.on('whitelist-add', adminOnly((payload) => {
      const username = String(payload?.username ?? '').trim();
      if (username && !state.whitelist.some((w) => w.username === username)) state.whitelist.push({ username });
      sendWhitelist();
    }));
    socket.on('whitelist-remove', adminOnly((payload) => {
      state.whitelist = state.whitelist.filter((w) => w.username !== payload?.username);
      sendWhitelist();
    }));
    socket.on('gatekeeper-invite-add', adminOnly((payload) => {
      const username = String(payload?.username ?? '').trim();
      if (username && !invited(username)) state.gatekeeperInvites.push({ username });
      sendGatekeeper();
    }));
    socket.on('gatekeeper-invite-remove', adminOnly((payload) => {
      state.gatekeeperInvites = state.gatekeeperInvites.filter((i) => i.username !== payload?.username);
      sendGatekeeper();
      enforceGatekeeper();
    }));
    socket.on('gatekeeper-user-search', adminOnly((payload) => {
      const query = String(payload?.query ?? '');
      const users = state.users
        .filter((u) => u.username.toLowerCase().includes(query.toLowerCase()))
        .map((u) => ({ username: u.username, invited: invited(u.username) }));
      if (state.searchSilent.has(query)) return;
      const answer = () => socket.emit('gatekeeper-user-search-results', { query, users });
      // A delay is milliseconds, or a promise the test settles when the answer may go.
      const delay = state.searchDelays[query];
      if (typeof delay?.then === 'function') delay.then(answer);
      else setTimeout(answer, delay ?? 0);
    }));
    socket.on('generate-server-code', adminOnly(() => changeSetting('server_code', `CODE${nextCode++}`)));
    socket.on('clear-server-code', adminOnly(() => changeSetting('server_code', '')));
    socket.on('run-cleanup-now', (ack) => {
      if (typeof ack !== 'function') return;
      ack(me()?.isAdmin === true ? { success: true } : { success: false, error: 'Admins only.' });
    });
  }

  const routes = {
    'GET /api/themes': async (request) => scripted(state.themes, request),
    'POST /api/upload-server-icon': async (request) => {
      const user = userOf(bearer(request.headers));
      if (!user) return reply(401, { error: 'Unauthorized' });
      if (user.isAdmin !== true) return reply(403, { error: 'Admins only.' });
      const image = multipartParts(request.bytes, request.headers['content-type']).find((p) => p.name === 'image');
      if (!image) return reply(400, { error: 'No image uploaded.' });
      const url = `/uploads/server-icon-${nextIcon++}.png`;
      state.uploads.set(url, { type: image.type, bytes: image.data });
      return reply(200, { url });
    },
  };

  const api = {
    /** Sends the whole settings map to every socket. */
    pushSettings: () => io?.emit('server-settings', { ...state.settings }),
    /** Changes one setting as an administrator would, telling every socket. */
    changeSetting,
  };

  return { routes, connection, api };
}
