// The services shop: purchases and renewals charged against the wallet (a renewal extends the end),
// gifts of a room colour or crown to another room, and the displayed badge. A test scripts
// `state.shopScript`: `delayMs` (the purchase and room gift answers come late), `refuse` (a text
// sent on the error channel instead of any charge) and `silent` (charged, but no receipt). Sales
// need the setting services_enabled "true". A purchase's or room gift's `requestId` is carried out
// once: a repeat is not charged again and gets the balance as it is.
import { requestLedger } from '../request-ledger.mjs';

const DAY_MS = 24 * 60 * 60 * 1000;
const MULTIPLIERS = { 1: 1, 3: 2.7, 6: 5, 9: 7.2, 12: 9 };
const SUBSCRIPTION_EVENTS = {
  user: 'my-subscription', room: 'my-room-subscription', crown: 'my-crown-subscription',
  room_crown: 'my-room-crown-subscription', highlight: 'my-highlight-subscription',
};

/** A small catalogue with every kind, for tests and the demo. */
export function demoCatalog() {
  return {
    user: [
      { id: 'bronze', name: 'Bronze', color: '#cd7f32', badge: '🥉', cost_qn: 100, roomOwnerLimit: 1, features: ['Coloured name'], active: true },
      { id: 'silver', name: 'Silver', color: '#c0c0c0', badge: '🥈', cost_qn: 200, roomOwnerLimit: 3, features: ['Coloured name', 'Image posts'], active: true },
      { id: 'mythic', name: 'Mythic', color: '#9b59b6', badge: '🔮', cost_qn: 900, roomOwnerLimit: 999999, features: ['Everything'], active: true },
      { id: 'retired', name: 'Retired', color: '#000000', cost_qn: 5, active: false },
    ],
    room: [
      { id: 'glow', name: 'Glow', color: '#22d3ee', cost_qn: 150, maxUsers: 50, features: ['Room glow'], active: true },
      { id: 'vast', name: 'Vast', color: '#0ea5e9', cost_qn: 400, features: ['No capacity limit'], active: true },
    ],
    crown: [
      { id: 'tin', name: 'Tin Crown', color: '#94a3b8', badge: '👑', cost_qn: 50, description: 'A modest crown', active: true },
      { id: 'gold', name: 'Gold Crown', color: '#facc15', badge: '👑', cost_qn: 300, description: 'The finest crown', active: true },
    ],
    badge: [
      { id: 'star', name: 'Star', badge: '⭐', description: 'A shining star', cost_qn: 30, active: true },
      { id: 'flame', name: 'Flame', badge: '🔥', description: 'Hot stuff', cost_qn: 30, active: true },
      { id: 'gem', name: 'Gem', badge: '💎', description: 'Rare', cost_qn: 80, active: true },
    ],
    id: [{ id: 'short', name: 'Short ID', badge: '🪪', cost_qn: 500, description: 'A four-digit id', features: ['Pick your number'], active: true }],
    highlight: [
      { id: 'sun', name: 'Sunlight', color: '#F5B301', cost_qn: 40, features: ['Golden messages'] },
      { id: 'sea', name: 'Seaside', color: '#38bdf8', cost_qn: 60, features: ['Blue messages'] },
    ],
    icon: [],
  };
}

export default function shop({ state, record, publicUser }) {
  state.shopScript = { delayMs: 0, refuse: null, silent: false };
  const requests = requestLedger(record);
  let io = null;
  let nextRef = 1;
  const userBy = (who) => state.users.find((u) => u.id === who || u.username === who) ?? null;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toUser = (userId, event, payload) => {
    for (const socket of socketsOf(userId)) socket.emit(event, payload);
  };
  const salesOn = () => state.settings.services_enabled === 'true';
  const tierOf = (subType, id) => (state.services[subType === 'room_crown' ? 'crown' : subType] ?? []).find((t) => t.id === id && t.active !== false) ?? null;
  const subsOf = (userId) => {
    if (!state.subscriptions.has(userId)) state.subscriptions.set(userId, {});
    return state.subscriptions.get(userId);
  };
  /** The new end: a current subscription of the same tier is extended, anything else starts now. */
  const endAfter = (current, tier, days) => {
    const from = current && current.tier === tier && Date.parse(current.expires_at) > Date.now() ? Date.parse(current.expires_at) : Date.now();
    return new Date(from + days * DAY_MS).toISOString();
  };

  /** Gives a user a subscription of `days` and tells every socket of theirs. */
  function grant(userId, subType, tier, days) {
    const subs = subsOf(userId);
    if (subType === 'badge' || subType === 'id') {
      const key = subType === 'badge' ? 'my-badge-subscriptions' : 'my-id-subscriptions';
      const list = subs[key] ?? [];
      const current = list.find((b) => b.tier === tier);
      const next = { tier, expires_at: endAfter(current, tier, days) };
      subs[key] = [...list.filter((b) => b.tier !== tier), next];
      toUser(userId, key, subs[key]);
      if (subType === 'badge') userBy(userId).badgeTiers = subs[key].map((b) => b.tier);
      return next;
    }
    const key = SUBSCRIPTION_EVENTS[subType];
    const next = { tier, expires_at: endAfter(subs[key], tier, days) };
    // The user's own name subscription carries its colour, for the sender name.
    if (subType === 'user') next.color = tierOf('user', tier)?.color ?? null;
    subs[key] = next;
    toUser(userId, key, next);
    if (subType === 'user') Object.assign(userBy(userId), { subTier: tier, subColor: tierOf('user', tier)?.color ?? null });
    // A personal crown shows beside the name wherever the user's record goes (member lists).
    if (subType === 'crown') userBy(userId).crownSubTier = tier;
    // Everyone who shows this user's messages restyles them; the user's new messages carry the tier.
    if (subType === 'highlight') {
      userBy(userId).highlightTier = tier;
      io?.emit('user-highlight-updated', { userId, tier });
    }
    return next;
  }
  state.grantSubscription = grant;

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('wallet-buy-subscription', (payload) => {
      const subType = String(payload?.subType ?? '');
      const months = MULTIPLIERS[payload?.months] ? payload.months : 1;
      const tier = tierOf(subType, payload?.tier);
      const answer = () => requests.once(me().id, payload?.requestId, 'wallet-buy-subscription', (remember) => {
        if (state.shopScript.refuse) return socket.emit('error-msg', state.shopScript.refuse);
        if (!salesOn()) return socket.emit('error-msg', 'Subscription services are disabled.');
        if (!tier) return socket.emit('error-msg', 'Unknown tier.');
        const cost = subType === 'id' ? tier.cost_qn : Math.round(tier.cost_qn * MULTIPLIERS[months]);
        const charged = state.chargeWallet(me().id, cost);
        record({ kind: 'charge', userId: me().id, subType, tier: tier.id, cost, ok: charged.ok });
        if (!charged.ok) return socket.emit('wallet-insufficient', { costQN: cost, cost: cost * 100 });
        remember(() => state.pushWallet(me().id));
        const granted = grant(me().id, subType, tier.id, subType === 'id' ? 36500 : 30 * months);
        if (state.shopScript.silent) return;
        toUser(me().id, 'wallet-purchase-success', {
          tier: tier.id, subType, months, cost: cost * 100, balance: charged.balance, coins: charged.coins,
          ref: `S-${nextRef++}`, expiresAt: granted.expires_at,
        });
      });
      setTimeout(answer, state.shopScript.delayMs);
    });

    for (const [event, kind] of [['gift-room-color', 'room'], ['gift-room-crown', 'room_crown']]) {
      socket.on(event, (payload) => {
        const run = () => requests.once(me().id, payload?.requestId, event, (remember) => {
          if (state.shopScript.refuse) return socket.emit('error-msg', state.shopScript.refuse);
          const room = state.rooms.find((r) => r.code === payload?.roomCode && !r.is_dm);
          const tier = tierOf(kind, payload?.tier);
          if (!room || !tier) return socket.emit('error-msg', { event, message: 'That gift could not be sent.' });
          const months = MULTIPLIERS[payload?.duration] ? payload.duration : 1;
          const cost = Math.round(tier.cost_qn * MULTIPLIERS[months]);
          const charged = state.chargeWallet(me().id, cost);
          record({ kind: 'charge', userId: me().id, subType: kind, tier: tier.id, cost, ok: charged.ok, roomCode: room.code });
          if (!charged.ok) return socket.emit(`${event}-insufficient`, { tier: tier.id, need: cost });
          if (kind === 'room') room.owner_sub_tier = tier.id;
          else room.owner_crown_tier = tier.id;
          const sent = { roomCode: room.code, tier: tier.id };
          remember(() => socket.emit(`${event}-sent`, sent));
          if (state.shopScript.silent) return;
          socket.emit(`${event}-sent`, sent);
          if (room.created_by) {
            toUser(room.created_by, `${event}-received`, { from: me().displayName || me().username, tier: tier.id, color: tier.color, roomName: room.name, duration: months });
          }
        });
        if (state.shopScript.delayMs > 0) setTimeout(run, state.shopScript.delayMs);
        else run();
      });
    }

    // The shown badge, from the shop's Settings tab or the Settings window: one the user holds, by
    // a badge tier or the current plan; the user's windows hear it confirmed, everyone the change.
    socket.on('set-badge-display', (payload) => {
      const user = state.users.find((u) => u.id === socket.data.user?.id);
      if (!user || !Array.isArray(payload?.badges) || state.account?.badgeDisplaySilent) return;
      const owned = new Set((user.badgeTiers ?? []).map(String));
      const tier = subsOf(user.id)['my-subscription']?.tier;
      const badges = payload.badges.map(String).filter((b) => owned.has(b) || b === String(tier)).slice(0, 1);
      user.badgeDisplay = badges;
      toUser(user.id, 'badge-display-updated', { badges });
      io.emit('user-profile-changed', { userId: user.id, badgeDisplay: badges });
    });
  }

  const api = {
    /** The user's subscriptions as "get-my-subscription" answers them. */
    subscriptionsOf: (who) => ({ ...subsOf(userBy(who).id) }),
    grantSubscription: (who, subType, tier, days = 30) => grant(userBy(who).id, subType, tier, days),
    publicUserOf: (who) => publicUser(userBy(who)),
  };

  return { connection, api };
}
