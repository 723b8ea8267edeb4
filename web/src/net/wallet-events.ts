// The wallet, the shop and gifts: balances, purchases, subscriptions and the payments staff review.
import { anything, fields, figure, key, listOr, maybe, nothing, objectOf, objectsOr, userId, type DecodedEvents, type Decoder } from './decode-rules';
import type { AckAnswer, NoPayload, ServerRecord } from './payload-types';

/** A subscription gift to a user; the duration is "w1", "w2" or months. */
type UserGift = { targetUserId: number; tier: string; duration: string | number; channelCode: string | null; requestId: string };

/** One of the user's own subscriptions. */
export interface OwnSubscriptionRecord {
  tier?: unknown;
  expires_at?: unknown;
  color?: unknown;
}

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

/** A subscription, or none: what is not a record reads as none. */
const ownSubscription = maybe(objectOf<OwnSubscriptionRecord>());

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
};

/** Server to client. */
export interface WalletServerEvents extends DecodedEvents<typeof walletDecoders> {
  /** A received gift, read field by field. */
  'gift-color-received': unknown;
  'gift-badge-received': unknown;
  'gift-crown-received': unknown;
  'gift-highlight-received': unknown;
  'gift-room-color-received': unknown;
  'gift-room-crown-received': unknown;
  'gift-color-insufficient': ServerRecord<'need' | 'have'>;
  'gift-badge-insufficient': ServerRecord<'need' | 'have'>;
  'gift-crown-insufficient': ServerRecord<'need' | 'have'>;
  'gift-highlight-insufficient': ServerRecord<'need' | 'have'>;
  /** A mic gift to play over a room, read field by field. */
  'mic-gift-fx': unknown;
}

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
