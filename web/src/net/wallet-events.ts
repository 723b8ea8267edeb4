// The wallet, the shop and gifts: balances, purchases, subscriptions and the payments staff review.
import {
  anything, fields, figure, filledText, flag, key, listOr, maybe, nothing, objectsOr, text, userId, type DecodedEvents, type Decoder,
} from './decode-rules';
import type { AckAnswer, NoPayload } from './payload-types';

/** A subscription gift to a user; the duration is "w1", "w2" or months. */
type UserGift = { targetUserId: number; tier: string; duration: string | number; channelCode: string | null; requestId: string };


/** A payment staff review. */
export interface PaymentRecord {
  ref_code?: unknown;
  gcash_ref?: unknown;
  status?: unknown;
  tier?: unknown;
  sub_type?: unknown;
  username?: unknown;
  amount_php?: unknown;
  created_at?: unknown;
}

/** A balance of the staff's rich list. */
export interface RichRecord {
  username?: unknown;
  balance?: unknown;
}

/** A user on the leaderboard. */
export interface Patron {
  user_id?: unknown;
  username?: unknown;
  display_name?: unknown;
  avatar?: unknown;
  avatar_shape?: unknown;
  total_qn?: unknown;
  total_spent?: unknown;
  total_received?: unknown;
  rank_points?: unknown;
  rank_deduction?: unknown;
}

/** The rankings, pushed or fetched: entries that are not records are left out, anything else has none. */
export const rankings = fields({ patrons: objectsOr<Patron>() });

/** When a subscription ends: none sent is no end, and one that cannot be read has passed. */
const expiry: Decoder<string | number | null | undefined> = (value) =>
  (value === undefined || value === null || typeof value === 'string' || typeof value === 'number' ? value : Number.NaN);

const subscriptionRecord = fields({ tier: maybe(key), expires_at: expiry, color: maybe(text) });
/** One of the user's own subscriptions. */
export type OwnSubscriptionRecord = ReturnType<typeof subscriptionRecord>;

/** A subscription, or none: what is not a record reads as none. */
const ownSubscription: Decoder<OwnSubscriptionRecord | null> = (value) =>
  (value !== null && typeof value === 'object' && !Array.isArray(value) ? subscriptionRecord(value) : null);

/** A text as shown: a number is written out, and anything else is none. */
const shownText: Decoder<string> = (value) => (typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '');

/** A gift the user or their room received; the names as shown, the room only when it names one. */
const receivedGift = fields({
  from: shownText,
  tier: shownText,
  color: maybe(text),
  emoji: maybe(text),
  expiresAt: shownText,
  duration: maybe(key),
  roomName: maybe(text),
  channelCode: maybe(key),
  fromDm: maybe(flag),
});
export type ReceivedGiftRecord = ReturnType<typeof receivedGift>;

/** A gift to a user refused for its price; what cannot be read counts as none. */
const refusedGift = fields({ need: figure, have: figure });

/** A mic gift played over a room: one for no room plays nowhere. */
const micGiftFx = fields({
  channelCode: filledText,
  giftId: maybe(key),
  name: maybe(text),
  emoji: maybe(text),
  iconUrl: maybe(text),
  fxAnimate: maybe(flag),
  fxConfetti: maybe(flag),
  fxSize: figure,
  fxDuration: figure,
});

/** The badges a user shows, by id: ids that are neither text nor number are left out. */
const badgeIds: Decoder<string[]> = (value) =>
  (Array.isArray(value) ? value.filter((badge) => typeof badge === 'string' || typeof badge === 'number').map(String) : []);

/** A tier id plain enough to name a style variable; any other value reads as none. */
export const plainTier: Decoder<string | null> = (value) => (typeof value === 'string' && /^[\w-]+$/.test(value) ? value : null);

const giftToRoom = fields({ roomCode: key, tier: key });
const refusedForPrice = fields({ tier: key, need: figure });

/** Server to client, decoded where they arrive; apart from the answers to a gift, none is dropped, as each stands for a state to show. */
export const walletDecoders = {
  'my-subscription': ownSubscription,
  'my-room-subscription': ownSubscription,
  'my-crown-subscription': ownSubscription,
  'my-room-crown-subscription': ownSubscription,
  'my-highlight-subscription': ownSubscription,
  /** Lists of subscription records, each entry read by the tier rules; what is not a list is empty. */
  'my-badge-subscriptions': listOr<unknown>(),
  'my-id-subscriptions': listOr<unknown>(),
  'badge-display-updated': fields({ badges: badgeIds }),
  /** Staff lists; the subscriptions' entries are read by the grouping rule. */
  'admin-subscriptions': listOr<unknown>(),
  'admin-gcash-payments': objectsOr<PaymentRecord>(),
  'admin-wallet-richlist': objectsOr<RichRecord>(),
  'rankings-updated': rankings,
  /** A highlight that names no user restyles nobody, so it is the one dropped. */
  'user-highlight-updated': fields({ userId, tier: plainTier }),
  /** Signals whose handlers read nothing from them: the catalogue or the payments are fetched again, the refusal is told. */
  'service-catalog-updated': nothing,
  'gcash-payment-rejected': nothing,
  'admin-gcash-payment-submitted': nothing,
  'admin-gcash-payments-refresh': nothing,
  /** Balances, amounts and prices as figures: one that cannot be read counts as none. */
  'wallet-balance': fields({ balance: figure, coins: figure, conversionRate: figure }),
  'wallet-credited': fields({ balance: figure, amount: figure }),
  'wallet-coins-credited': fields({ coins: figure, amount: figure }),
  'wallet-coins-updated': fields({ coins: figure }),
  'wallet-insufficient': fields({ costQN: figure, cost: figure }),
  /** A receipt is shown whatever it holds; the shop matches it by tier and kind. */
  'wallet-purchase-success': fields({ balance: figure, coins: figure, tier: anything, subType: anything }),
  /** The transactions: entries that are not records are left out. */
  'wallet-history': objectsOr<Record<string, unknown>>(),
  /** A gift to a room arrived or was refused for its price: the shop matches it by room and tier, so one without them answers no gift. */
  'gift-room-color-sent': giftToRoom,
  'gift-room-crown-sent': giftToRoom,
  'gift-room-color-insufficient': refusedForPrice,
  'gift-room-crown-insufficient': refusedForPrice,
  /** Each is told, so none is dropped. */
  'gift-color-received': receivedGift,
  'gift-badge-received': receivedGift,
  'gift-crown-received': receivedGift,
  'gift-highlight-received': receivedGift,
  'gift-room-color-received': receivedGift,
  'gift-room-crown-received': receivedGift,
  'gift-color-insufficient': refusedGift,
  'gift-badge-insufficient': refusedGift,
  'gift-crown-insufficient': refusedGift,
  'gift-highlight-insufficient': refusedGift,
  'mic-gift-fx': micGiftFx,
};

/** Server to client. */
export type WalletServerEvents = DecodedEvents<typeof walletDecoders>;

/** Client to server. */
export interface WalletClientEvents {
  'get-my-subscription': NoPayload;
  /** Paid sends carry the client's `requestId`: one per user action, the same on its retries. */
  'wallet-buy-subscription': { tier: string; subType: string; months: number; roomCode: string | null; requestId: string };
  'gift-room-color': { roomCode: string; tier: string; duration: number; channelCode: string | null; requestId: string };
  'gift-room-crown': { roomCode: string; tier: string; duration: number; channelCode: string | null; requestId: string };
  'set-badge-display': { badges: string[] };
  'gift-user-color': UserGift;
  'gift-user-badge': UserGift;
  'gift-user-crown': UserGift;
  'gift-user-highlight': UserGift;
  'mic-gift-send': { code: string; giftId: string; targetUserId: number; requestId: string };
  'get-wallet-balance': NoPayload;
  'get-wallet-history': NoPayload;
  'admin-get-subscriptions': NoPayload;
  'admin-revoke-subscription': { userId: number; subType: string };
  'admin-get-gcash-payments': NoPayload;
  'admin-approve-gcash-payment': { refCode: string };
  'admin-reject-gcash-payment': { refCode: string; notes: string };
  'admin-get-wallet-richlist': NoPayload;
  /** `currency` only from the balance editor. */
  'admin-add-wallet-currency': { userId: unknown; amount: number; note: string; currency?: 'coins' };
}

/** The requests answered by acknowledgement. */
export interface WalletAckAnswers {
  'mic-gift-send': AckAnswer;
  'admin-add-wallet-currency': AckAnswer & { qnBalance?: unknown };
}
