// Room moderation and the administrators' tools of the user menu: kicks and bans with a reason,
// voice / text / camera restrictions, the Tanod and Kagawad lists, renames by an administrator,
// coins added, transfers of the admin role, private rooms made for an invitation, and reports. Each is checked against the sender's
// rights as the chat server does; a refusal goes back on the error channel (or the ack).
//
// Scripting through the api: `setEnforcers(code, { enforcers, seniorEnforcers })`, `restrictionsOf(code)`,
// and `reports` (every report filed).
import { walletTotalCoins } from './members.mjs';

const RESTRICTION_TYPES = new Set(['voice', 'text', 'camera']);
const CURRENCY_MAX = 1_000_000;
const BALANCE_STEP_MAX = 10_000_000;
const USERNAME_MAX = 26;

export default function moderation({ state, shownNameOf }) {
  let io = null;
  /** code -> Map(userId -> { voice, text, camera }) */
  const restrictions = new Map();
  const reports = [];

  const roomOf = (code) => (typeof code === 'string' ? state.rooms.find((room) => !room.is_dm && room.code === code) ?? null : null);
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const sockets = () => (io ? [...io.of('/').sockets.values()] : []);
  const toUser = (userId, event, payload) => {
    for (const socket of sockets()) if (socket.data.user?.id === userId) socket.emit(event, payload);
  };
  const level = (user) => Number(user?.effectiveLevel ?? 0);
  const isAdmin = (user) => user?.isAdmin === true;
  const isCreator = (room, user) => !!user && room.created_by === user.id;
  const isKagawad = (room, userId) => (room.seniorEnforcers ?? []).includes(userId);
  const isTanod = (room, userId) => (room.enforcers ?? []).includes(userId);
  /** Who may kick, ban, disable and restrict in a room: as the menu shows "Room Moderation". */
  const moderates = (room, user) => !!room && !!user && (isAdmin(user) || level(user) >= 50 || isCreator(room, user) || isTanod(room, user.id));
  /** Nobody acts on an administrator or the room's creator unless an administrator. */
  const shielded = (room, actor, target) => !isAdmin(actor) && (isAdmin(target) || isCreator(room, target));
  state.mayModerate = (code, user) => moderates(roomOf(code), user);
  /** A room's history carries its staff lists, switches and restrictions, once there are any. */
  state.historyExtras = (room) => {
    const extras = room.enforcers || room.seniorEnforcers ? { enforcers: [...(room.enforcers ?? [])], seniorEnforcers: [...(room.seniorEnforcers ?? [])] } : {};
    if (room.settings) extras.settings = { ...room.settings };
    const map = restrictions.get(room.code);
    if (map?.size) {
      extras.restrictions = [...map].map(([userId, r]) => ({ user_id: userId, voice_disabled: r.voice, text_disabled: r.text, camera_disabled: r.camera }));
    }
    return extras;
  };

  const restrictionOf = (code, userId) => {
    if (!restrictions.has(code)) restrictions.set(code, new Map());
    const map = restrictions.get(code);
    if (!map.has(userId)) map.set(userId, { voice: false, text: false, camera: false });
    return map.get(userId);
  };
  const enforcersPayload = (room) => ({ channelCode: room.code, enforcers: [...(room.enforcers ?? [])], seniorEnforcers: [...(room.seniorEnforcers ?? [])] });

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const refuse = (text) => socket.emit('error-msg', text);
    /** The room and the target of a moderator's action, or null after telling the sender why. */
    const moderated = (payload, verb) => {
      const room = roomOf(payload?.channelCode);
      const target = Number.isInteger(payload?.userId) ? userBy(payload.userId) : null;
      if (!room || !target) return refuse('Invalid request.'), null;
      if (!moderates(room, me())) return refuse(`You do not have permission to ${verb} in this room.`), null;
      if (target.id === me().id) return refuse(`You cannot ${verb} yourself.`), null;
      if (shielded(room, me(), target)) return refuse(`You cannot ${verb} ${shownNameOf(target)}.`), null;
      return { room, target };
    };
    const reasonOf = (payload) => (typeof payload?.reason === 'string' ? payload.reason.trim().slice(0, 500) : '');

    for (const [event, kind, verb, done] of [['room-kick-user', 'kick', 'kick', 'Kicked'], ['room-ban-user', 'ban', 'ban', 'Banned']]) {
      socket.on(event, (payload) => {
        const found = moderated(payload, verb);
        if (!found) return;
        const reason = reasonOf(payload);
        const { room, target } = found;
        state.removeFromRoom(kind, room.code, target.id, reason || undefined);
        // Listed with who did it and when, in the room's log and in the server's audit log.
        const lists = state.roomListsOf?.(room.code);
        if (lists) {
          lists[kind === 'ban' ? 'bans' : 'kicks'] = lists[kind === 'ban' ? 'bans' : 'kicks'].filter((entry) => entry.user_id !== target.id);
          lists[kind === 'ban' ? 'bans' : 'kicks'].push({ user_id: target.id, username: shownNameOf(target), banned_by_name: shownNameOf(me()), created_at: new Date().toISOString(), reason });
        }
        state.logRoomAction?.(room, me(), `room_${kind}_user`, shownNameOf(target));
        state.recordAudit?.({
          action: `room_${kind}_user`, category: 'moderation', severity: 'warning', actor_name: me().username,
          target_user_name: target.username, target_channel_name: room.name ?? room.code, metadata: reason ? { reason } : {},
        });
        refuse(`${done} ${shownNameOf(target)} from the room.`);
      });
    }

    socket.on('room-set-user-restriction', (payload) => {
      if (!RESTRICTION_TYPES.has(payload?.type) || typeof payload.disabled !== 'boolean') return refuse('Invalid request.');
      const found = moderated(payload, 'restrict users');
      if (!found) return;
      restrictionOf(found.room.code, found.target.id)[payload.type] = payload.disabled;
      io.emit('room:user-restriction-updated', { channelCode: found.room.code, userId: found.target.id, type: payload.type, disabled: payload.disabled });
    });

    // Both forms of a removal are taken: `remove` alone, or with `isSenior`.
    socket.on('room-set-enforcer', (payload) => {
      const room = roomOf(payload?.channelCode);
      const target = Number.isInteger(payload?.userId) ? userBy(payload.userId) : null;
      const remove = payload?.remove === true;
      if (!room || !target || (!remove && typeof payload.isSenior !== 'boolean')) return refuse('Invalid request.');
      const owner = isAdmin(me()) || isCreator(room, me());
      const kagawad = isKagawad(room, me().id);
      if (!owner && !(kagawad && payload.isSenior !== true && !isKagawad(room, target.id))) return refuse('You cannot change the Tanod of this room.');
      room.enforcers = (room.enforcers ?? []).filter((id) => id !== target.id);
      room.seniorEnforcers = (room.seniorEnforcers ?? []).filter((id) => id !== target.id);
      if (!remove) (payload.isSenior ? room.seniorEnforcers : room.enforcers).push(target.id);
      io.emit('room:enforcer-updated', enforcersPayload(room));
    });

    socket.on('admin-rename-user', (payload) => {
      const target = Number.isInteger(payload?.userId) ? userBy(payload.userId) : null;
      const name = typeof payload?.displayName === 'string' ? payload.displayName.trim() : '';
      if (!(isAdmin(me()) || me().isDev === true || level(me()) >= 50)) return refuse('You cannot rename users.');
      if (!target || [...name].length < 5) return refuse('Invalid display name.');
      target.displayName = name;
      io.emit('user-profile-changed', { userId: target.id, displayName: name });
    });

    const answerOf = (ack) => (typeof ack === 'function' ? ack : () => {});
    socket.on('admin-rename-username', (payload, ack) => {
      const answer = answerOf(ack);
      const target = Number.isInteger(payload?.userId) ? userBy(payload.userId) : null;
      const name = typeof payload?.newUsername === 'string' ? payload.newUsername.trim() : '';
      const perms = me().permissions ?? [];
      if (!(isAdmin(me()) || perms.includes('change_login_username') || perms.includes('*'))) return answer({ error: 'You cannot change usernames.' });
      if (payload?.password !== me().password) return answer({ error: 'Incorrect password.' });
      if (!target || name === '' || [...name].length > USERNAME_MAX) return answer({ error: 'Invalid username.' });
      if (state.users.some((u) => u !== target && u.username.toLowerCase() === name.toLowerCase())) return answer({ error: 'That username is taken.' });
      target.username = name;
      answer({ success: true, username: name, displayName: target.displayName || name });
    });

    socket.on('admin-add-wallet-currency', (payload, ack) => {
      const answer = answerOf(ack);
      const target = Number.isInteger(payload?.userId) ? userBy(payload.userId) : null;
      const amount = payload?.amount;
      const editor = payload?.currency === 'coins';
      const [min, max] = editor ? [-BALANCE_STEP_MAX, BALANCE_STEP_MAX] : [1, CURRENCY_MAX];
      if (!(isAdmin(me()) || level(me()) >= 99)) return answer({ error: 'You cannot add currency.' });
      if (!target || !Number.isInteger(amount) || amount < min || amount > max || amount === 0) return answer({ error: 'Invalid amount.' });
      // One wallet: an addition goes to the coins pool; a removal takes the coins first, then the
      // hundredths, and never below nothing. The All Members list shows the same total.
      const wallet = state.wallets.get(target.id) ?? { balance: 0, coins: 0 };
      const fromCoins = amount >= 0 ? -amount : Math.min(wallet.coins ?? 0, -amount);
      const fromHundredths = amount >= 0 ? 0 : Math.min(wallet.balance ?? 0, 100 * (-amount - fromCoins));
      const next = { ...wallet, coins: (wallet.coins ?? 0) - fromCoins, balance: (wallet.balance ?? 0) - fromHundredths };
      state.wallets.set(target.id, next);
      toUser(target.id, 'wallet-balance', { ...next, conversionRate: 1 });
      answer({ ok: true, qnBalance: walletTotalCoins(next) });
    });

    socket.on('transfer-admin', (payload, ack) => {
      const answer = answerOf(ack);
      const target = Number.isInteger(payload?.userId) ? userBy(payload.userId) : null;
      if (!isAdmin(me())) return answer({ error: 'Only the admin can transfer admin.' });
      if (payload?.password !== me().password) return answer({ error: 'Incorrect password.' });
      if (!target || target.id === me().id) return answer({ error: 'Invalid user.' });
      me().isAdmin = false;
      target.isAdmin = true;
      answer({ success: true });
    });

    socket.on('create-private-room', (payload) => {
      const name = typeof payload?.name === 'string' ? payload.name.trim().slice(0, 50) : '';
      const target = Number.isInteger(payload?.targetUserId) ? userBy(payload.targetUserId) : null;
      if (name === '' || !target) return refuse('Invalid request.');
      const id = Math.max(0, ...state.rooms.map((room) => Number(room.id) || 0)) + 1;
      const room = { id, code: `p${id}`, name, topic: '', is_dm: false, is_private: true, code_visibility: 'invite_only', created_by: me().id, members: [me().id, target.id] };
      state.rooms.push(room);
      toUser(me().id, 'channels-list', state.channelsOf(me()));
      toUser(target.id, 'room-invite-received', { channelCode: room.code, channelName: room.name, inviterUsername: shownNameOf(me()) });
    });

    socket.on('submit-report', (payload) => {
      const type = ['user', 'room', 'issue'].includes(payload?.type) ? payload.type : null;
      const reason = typeof payload?.reason === 'string' ? payload.reason.trim() : '';
      if (!type || reason === '' || reason.length > 1000) return refuse('Invalid report.');
      reports.push({ reporterId: me().id, type, category: String(payload.category ?? 'other'), reason, targetUserId: payload.targetUserId ?? null, channelCode: payload.channelCode ?? null });
    });
  }

  const api = {
    setEnforcers(code, { enforcers = [], seniorEnforcers = [] } = {}) {
      const room = roomOf(code);
      room.enforcers = [...enforcers];
      room.seniorEnforcers = [...seniorEnforcers];
      io?.emit('room:enforcer-updated', enforcersPayload(room));
    },
    restrictionsOf: (code) => Object.fromEntries([...(restrictions.get(code) ?? new Map())].map(([id, r]) => [id, { ...r }])),
    reports,
  };

  return { connection, api };
}
