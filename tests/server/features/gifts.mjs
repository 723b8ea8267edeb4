// Gifts between users: a colour, badge, crown or highlight for a duration (no acknowledgement: the
// sender learns of the charge from the balance pushed after it, of a refusal from
// "gift-…-insufficient"; the receiver is told), and mic gifts to whoever holds a room's microphone,
// acknowledged and played for everyone in the room through "mic-gift-fx". A send's `requestId` is
// carried out once: a repeat is not charged again.
// GET /api/gifts lists the mic gifts (`state.micGifts`, a list or a Reply), which the staff's
// gift manager edits.
//
// Scripting: `state.giftScript.delayMs` (the charge of a subscription gift comes late);
// `state.micGiftScript` { delayMs (the acknowledgement comes late), silent (the gift is charged
// but never acknowledged) }.
import { requestLedger } from '../request-ledger.mjs';

const FACTORS = { w1: 7 / 30, w2: 14 / 30, 1: 1, 3: 3, 6: 6, 9: 9, 12: 12 };
const KINDS = { color: 'user', badge: 'badge', crown: 'crown', highlight: 'highlight' };
/** Crowns and highlights are offered unless switched off; the other kinds only when switched on. */
const offered = (list, tier) => (list === 'crown' || list === 'highlight' ? tier.active !== false : tier.active === true);

export function demoMicGifts() {
  return [
    { id: 'rose', name: 'Rose', emoji: '🌹', iconUrl: null, cost: 10, enabled: true, isSystem: true, fxAnimate: true, fxConfetti: true, fxSize: 100, fxDuration: 5 },
    { id: 'rocket', name: 'Rocket', emoji: '🚀', iconUrl: null, cost: 45, enabled: true, isSystem: true, fxAnimate: true, fxConfetti: true, fxSize: 150, fxDuration: 3 },
    { id: 'castle', name: 'Castle', emoji: '🏰', iconUrl: null, cost: 5000, enabled: true, isSystem: false },
  ];
}

export default function gifts({ state, record, reply, bearer, userOf, scripted }) {
  state.micGifts = demoMicGifts();
  state.giftScript = { delayMs: 0 };
  state.micGiftScript = { delayMs: 0, silent: false };
  const requests = requestLedger(record);
  let io = null;
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const nameOf = (user) => user?.displayName || user?.username || '';
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toUser = (userId, event, payload) => {
    for (const socket of socketsOf(userId)) socket.emit(event, payload);
  };
  /** Everyone viewing the room or in its voice. */
  const toRoom = (code, event, payload) => {
    const ids = new Set([...(state.roomPresence?.get(code) ?? []), ...(state.voice?.get(code)?.members ?? []).map((m) => m.userId)]);
    for (const id of ids) toUser(id, event, payload);
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    for (const [kind, list] of Object.entries(KINDS)) {
      const event = `gift-user-${kind}`;
      socket.on(event, (payload) => {
        record({ kind: 'gift', event, targetUserId: payload?.targetUserId, tier: payload?.tier, duration: payload?.duration, requestId: payload?.requestId });
        const run = () => requests.once(me().id, payload?.requestId, event, (remember) => {
          // Ids travel as numbers; anything else names nobody. A gift that cannot be made is dropped.
          const target = typeof payload?.targetUserId === 'number' ? userBy(payload.targetUserId) : null;
          const tier = (state.services[list] ?? []).find((t) => t.id === payload?.tier && offered(list, t));
          const factor = FACTORS[payload?.duration];
          if (!target || !tier || factor === undefined || target.id === me().id) return;
          const cost = Math.max(1, Math.ceil(tier.cost_qn * factor));
          const charged = state.chargeWallet(me().id, cost);
          if (!charged.ok) {
            toUser(me().id, `gift-${kind}-insufficient`, { need: cost, have: charged.have });
            return;
          }
          // A repeat learns the balance again, which already carries the charge.
          remember(() => state.pushWallet(me().id));
          const granted = state.grantSubscription(target.id, list === 'user' ? 'user' : list, tier.id, Math.max(1, Math.round(30 * factor)));
          toUser(target.id, `gift-${kind}-received`, {
            from: nameOf(me()), tier: tier.id, color: tier.color ?? null, emoji: tier.badge ?? null, expiresAt: granted.expires_at,
            duration: payload.duration, channelCode: typeof payload.channelCode === 'string' ? payload.channelCode : undefined, fromDm: false,
          });
        });
        if (state.giftScript.delayMs > 0) setTimeout(run, state.giftScript.delayMs);
        else run();
      });
    }

    socket.on('mic-gift-send', (payload, ack) => {
      const { delayMs, silent } = state.micGiftScript;
      const answer = (value) => {
        if (silent || typeof ack !== 'function') return;
        if (delayMs > 0) setTimeout(() => ack(value), delayMs);
        else ack(value);
      };
      const code = typeof payload?.code === 'string' ? payload.code : '';
      record({ kind: 'mic-gift', code, giftId: payload?.giftId, targetUserId: payload?.targetUserId, requestId: payload?.requestId });
      requests.once(me().id, payload?.requestId, 'mic-gift-send', (remember) => {
        // Only a gift made is remembered: a refused one may be sent again with the same id.
        const reply = (value) => {
          if (value.ok === true) remember(() => answer(value));
          answer(value);
        };
        const gift = (Array.isArray(state.micGifts) ? state.micGifts : []).find((g) => g.id === payload?.giftId);
        if (!gift) return reply({ reason: 'error', message: 'Unknown gift' });
        if (!(state.roomPresence?.get(code) ?? []).includes(me().id)) return reply({ reason: 'not_viewing' });
        const owner = state.voice?.get(code)?.owner ?? null;
        if (owner === null) return reply({ reason: 'no_mic_owner' });
        if (owner !== payload?.targetUserId) return reply({ reason: 'target_changed' });
        const charged = state.chargeWallet(me().id, gift.cost);
        if (!charged.ok) return reply({ reason: 'insufficient', need: gift.cost, have: charged.have });
        reply({ ok: true, name: gift.name });
        toRoom(code, 'mic-gift-fx', {
          channelCode: code, giftId: gift.id, name: gift.name, emoji: gift.emoji, iconUrl: gift.iconUrl,
          fromName: nameOf(me()), toName: nameOf(userBy(owner)), fxAnimate: gift.fxAnimate, fxConfetti: gift.fxConfetti,
          fxSize: gift.fxSize, fxDuration: gift.fxDuration,
        });
      });
    });
  }

  const routes = {
    // `all=1` is the staff's list, disabled gifts too; everyone else gets the enabled ones.
    'GET /api/gifts': async (request) => {
      const user = userOf(bearer(request.headers));
      if (!user) return reply(401, { error: 'Unauthorized' });
      if (request.query.all === '1') {
        return user.isAdmin === true || user.isDev === true ? reply(200, { gifts: state.micGifts }) : reply(403, { error: 'Not allowed.' });
      }
      const answer = await scripted(state.micGifts, request);
      return Array.isArray(answer.body)
        ? reply(answer.status, { gifts: answer.body.filter((g) => g.enabled !== false) }, { delayMs: answer.delayMs })
        : answer;
    },
  };

  return { connection, routes };
}
