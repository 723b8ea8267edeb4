// Profiles and tiers: "get-user-profile", renames (confirmed with "renamed", refused on the error
// channel), the bio, the picture and its frame, each change announced to everyone as
// "user-profile-changed"; the service catalogue, the user's subscriptions and the rankings.
import { multipartParts } from './settings.mjs';

/** When a user joined: the profile card and the All Members list show this one date. */
export const joinedAt = (user) => user.createdAt ?? '2024-03-05T10:00:00Z';

export default function profiles({ state, reply, bearer, userOf, parseJson, scripted }) {
  /** GET /api/services: a ServiceCatalog, or a Reply. */
  state.services = { user: [], room: [], crown: [], badge: [], id: [], highlight: [], icon: [] };
  /** GET /api/rankings: { patrons }, or a Reply. */
  state.rankings = { patrons: [] };
  /** Per user id: the answers to "get-my-subscription" ({ event: payload }). */
  state.subscriptions = new Map();
  /** Display names the server refuses, with the reason. */
  state.refusedNames = {};
  let io = null;
  let nextAvatar = 1;
  const userBy = (id) => state.users.find((u) => u.id === id || u.username === id) ?? null;

  const profileOf = (user, viewer) => ({
    id: user.id,
    username: user.username,
    displayName: user.displayName ?? '',
    avatar: user.avatar ?? null,
    avatarShape: user.avatarShape ?? 'circle',
    status: user.status ?? 'online',
    online: io ? [...io.of('/').sockets.values()].some((s) => s.data.user?.id === user.id) : false,
    bio: user.bio ?? '',
    roles: user.roles ?? [],
    isPrivate: user.isPrivate === true && viewer.id !== user.id,
    createdAt: joinedAt(user),
    subTier: user.subTier ?? null,
    subColor: user.subColor ?? null,
    patronSpent: user.patronSpent ?? 0,
    patronReceived: user.patronReceived ?? 0,
    patronRankDeduction: user.patronRankDeduction ?? 0,
  });
  const announce = (user, change) => io?.emit('user-profile-changed', { userId: user.id, ...change });

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    // `state.profileAnswerDelayMs`: the answer comes that late (Infinity: never).
    socket.on('get-user-profile', (payload) => {
      const user = userBy(Number(payload?.userId));
      if (!user) return;
      const delay = state.profileAnswerDelayMs ?? 0;
      if (delay === Infinity) return;
      if (delay > 0) setTimeout(() => socket.emit('user-profile', profileOf(user, me())), delay);
      else socket.emit('user-profile', profileOf(user, me()));
    });
    socket.on('rename-user', (payload) => {
      const user = me();
      const name = typeof payload?.username === 'string' ? payload.username : '';
      const refusal = state.refusedNames[name];
      if (refusal) return socket.emit('error-msg', refusal);
      if (!user.subTier) return socket.emit('error-msg', 'A color subscription is needed to set a display name.');
      user.displayName = name;
      for (const s of server.of('/').sockets.values()) {
        if (s.data.user?.id === user.id) s.emit('renamed', { user: { displayName: name } });
      }
      announce(user, { displayName: name });
    });
    socket.on('remove-display-name', () => {
      const user = me();
      user.displayName = '';
      socket.emit('renamed', { user: { displayName: '' } });
      announce(user, { displayName: user.username });
    });
    socket.on('set-bio', (payload) => {
      me().bio = typeof payload?.bio === 'string' ? payload.bio.slice(0, 190) : '';
      announce(me(), { bio: me().bio });
    });
    socket.on('set-avatar', (payload) => {
      if (typeof payload?.url !== 'string') return;
      me().avatar = payload.url;
      announce(me(), { avatar: payload.url });
    });
    socket.on('set-avatar-shape', (payload) => {
      if (typeof payload?.shape !== 'string') return;
      me().avatarShape = payload.shape;
      announce(me(), { avatarShape: payload.shape });
    });
    socket.on('get-my-subscription', () => {
      const answers = state.subscriptions.get(me().id) ?? {};
      for (const [event, value] of Object.entries(answers)) socket.emit(event, value);
    });
  }

  const routes = {
    'GET /api/services': async (request) => scripted(state.services, request),
    'GET /api/rankings': async (request) => {
      if (!userOf(bearer(request.headers))) return reply(401, { error: 'Unauthorized' });
      return scripted(state.rankings, request);
    },
    'POST /api/upload-avatar': async (request) => {
      if (!userOf(bearer(request.headers))) return reply(401, { error: 'Unauthorized' });
      const file = multipartParts(request.bytes, request.headers['content-type']).find((p) => p.name === 'avatar');
      if (!file) return reply(400, { error: 'No file uploaded.' });
      if (!file.type.startsWith('image/')) return reply(400, { error: 'Images only.' });
      const url = `/uploads/avatars/a${nextAvatar++}.png`;
      state.uploads.set(url, { type: file.type, bytes: file.data });
      return reply(200, { url });
    },
    'POST /api/set-avatar-shape': async (request) => {
      const user = userOf(bearer(request.headers));
      if (!user) return reply(401, { error: 'Unauthorized' });
      const body = parseJson(request.body);
      if (typeof body?.shape !== 'string') return reply(400, { error: 'Bad shape' });
      user.avatarShape = body.shape;
      return reply(200, { success: true });
    },
  };

  const api = {
    /** A profile change made elsewhere (another device, an administrator), told to everyone. */
    changeProfile(who, change) {
      const user = userBy(who);
      Object.assign(user, change);
      announce(user, change);
    },
    /** Tells every client that the rankings changed. */
    pushRankings: () => io?.emit('rankings-updated', state.rankings),
  };

  return { routes, connection, api };
}
