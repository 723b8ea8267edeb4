// The administrators' force updates and TURN relay settings. Version statistics count the
// connected clients by the version each reported in its handshake (`auth.clientVersion`, or
// `state.clientVersions` by user id); a force update reaches everyone, one room's members or one
// user as "force-update". TURN values come from `state.turnEnv` (the server's environment) unless
// saved over; the test answer builds ICE servers from the fields given, the saved ones filling
// the blanks, with time-limited credentials when a shared secret is set.
import { createHmac } from 'node:crypto';

const TURN_FIELDS = ['urls', 'username', 'password', 'secret'];
const VERSION_RULE = /^\d+\.\d+\.\d+$/;

const parts = (version) => String(version).split('.').map((n) => Number(n) || 0);
export function compareVersions(a, b) {
  const [x, y] = [parts(a), parts(b)];
  for (let i = 0; i < Math.max(x.length, y.length); i++) if ((x[i] ?? 0) !== (y[i] ?? 0)) return (x[i] ?? 0) - (y[i] ?? 0);
  return 0;
}

/** One URL per line or comma; a bare host:port becomes "turn:" + it. */
export function turnUrls(text) {
  return String(text ?? '').split(/[\n,]+/).map((u) => u.trim()).filter(Boolean)
    .map((u) => (/^(turns?|stun):/i.test(u) ? u : `turn:${u}`));
}

export default function adminUpdates({ state, reply, bearer, userOf, parseJson }) {
  state.appVersion = '4.3.4';
  state.minClientVersion = '4.0.0';
  state.clientVersions = new Map();
  /** How late a force update is answered (its broadcast goes out at once). */
  state.forceUpdateDelayMs = 0;
  /** The server's environment: { urls, username, password, secret } (missing: not set). */
  state.turnEnv = {};
  /** Saved over the environment. */
  state.turnDb = {};
  let io = null;

  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const admin = (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return { refusal: reply(401, { error: 'Unauthorized' }) };
    if (user.isAdmin !== true) return { refusal: reply(403, { error: 'Admins only.' }) };
    return { user, body: parseJson(request.body) ?? {} };
  };
  const versionOf = (socket) => {
    const reported = socket.handshake.auth?.clientVersion ?? state.clientVersions.get(socket.data.user?.id);
    return typeof reported === 'string' && reported ? reported : 'unknown';
  };
  const effective = (name) => state.turnDb[name] ?? state.turnEnv[name] ?? '';
  const sourceOf = (name) => (state.turnDb[name] !== undefined ? 'db' : state.turnEnv[name] !== undefined ? 'env' : undefined);
  const preview = (value) => (value ? `${value.slice(0, 2)}••••` : '');
  const modeOf = (secret) => (secret ? 'shared-secret' : 'static');

  function iceServersFor({ urls, username, password, secret }) {
    const list = turnUrls(urls);
    if (!list.length) return [];
    if (secret) {
      const name = `${Math.floor(Date.now() / 1000) + 3600}:velmorin`;
      return [{ urls: list, username: name, credential: createHmac('sha1', secret).update(name).digest('base64') }];
    }
    return [{ urls: list, username, credential: password }];
  }

  const routes = {
    'GET /api/admin/version-info': async (request) => {
      const { refusal } = admin(request);
      if (refusal) return refusal;
      const counts = new Map();
      for (const socket of sockets()) counts.set(versionOf(socket), (counts.get(versionOf(socket)) ?? 0) + 1);
      return reply(200, {
        serverVersion: state.appVersion,
        minVersion: state.minClientVersion,
        totalConnected: sockets().length,
        byVersion: [...counts].map(([version, count]) => ({ version, count })),
      });
    },
    'POST /api/admin/min-version': async (request) => {
      const { refusal, body } = admin(request);
      if (refusal) return refusal;
      const version = String(body.minVersion ?? '');
      if (!VERSION_RULE.test(version)) return reply(400, { error: 'Invalid version.' });
      if (compareVersions(version, state.appVersion) > 0) return reply(400, { error: `The minimum cannot be above the server's version ${state.appVersion}.` });
      state.minClientVersion = version;
      return reply(200, { success: true, minVersion: version });
    },
    'POST /api/admin/force-update': async (request) => {
      const { refusal, body } = admin(request);
      if (refusal) return refusal;
      let targets = sockets();
      if (body.targetRoom !== undefined) {
        const ids = state.roomPresence?.get(String(body.targetRoom)) ?? [];
        targets = targets.filter((s) => ids.includes(s.data.user?.id));
      } else if (body.targetUserId !== undefined) {
        const user = state.users.find((u) => u.username.toLowerCase() === String(body.targetUserId).toLowerCase());
        if (!user) return reply(404, { error: 'User not found.' });
        targets = targets.filter((s) => s.data.user?.id === user.id);
      }
      const notice = {
        updateType: body.updateType === 'optional' ? 'optional' : 'mandatory',
        message: String(body.message ?? ''),
        autoRefresh: body.autoRefresh === true,
        countdownSecs: Number(body.countdownSecs) || 10,
      };
      for (const socket of targets) socket.emit('force-update', notice);
      return reply(200, { success: true, recipients: new Set(targets.map((s) => s.data.user?.id)).size }, { delayMs: state.forceUpdateDelayMs });
    },
    'GET /api/admin/turn': async (request) => {
      const { refusal } = admin(request);
      if (refusal) return refusal;
      const secretField = (name) => ({ configured: effective(name) !== '', preview: preview(effective(name)), source: sourceOf(name) });
      return reply(200, {
        fields: {
          urls: { value: effective('urls'), source: sourceOf('urls') },
          username: { value: effective('username'), source: sourceOf('username') },
          password: secretField('password'),
          secret: secretField('secret'),
        },
        relayActive: turnUrls(effective('urls')).length > 0 && (effective('secret') !== '' || effective('password') !== ''),
        mode: modeOf(effective('secret')),
      });
    },
    'POST /api/admin/turn': async (request) => {
      const { refusal, body } = admin(request);
      if (refusal) return refusal;
      const fields = body.fields && typeof body.fields === 'object' ? body.fields : {};
      const clear = Array.isArray(body.clear) ? body.clear : [];
      for (const name of TURN_FIELDS) {
        if (clear.includes(name)) delete state.turnDb[name];
        else if (typeof fields[name] === 'string') state.turnDb[name] = fields[name];
      }
      return reply(200, { ok: true });
    },
    'POST /api/admin/turn/test': async (request) => {
      const { refusal, body } = admin(request);
      if (refusal) return refusal;
      const given = body.fields && typeof body.fields === 'object' ? body.fields : {};
      const pick = (name) => (typeof given[name] === 'string' && given[name] !== '' ? given[name] : effective(name));
      const fields = { urls: pick('urls'), username: pick('username'), password: pick('password'), secret: pick('secret') };
      const iceServers = iceServersFor(fields);
      if (!iceServers.length) return reply(400, { error: 'No TURN URL configured.' });
      return reply(200, { urls: iceServers[0].urls, iceServers, mode: modeOf(fields.secret) });
    },
  };

  return { routes, connection: (_socket, server) => { io = server; } };
}
