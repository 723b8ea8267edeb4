// The wallet, the shop and gifts: balances, purchases, subscriptions and the payments staff review.
import type { AckAnswer, NoPayload, ServerRecord } from './payload-types';

/** A subscription gift to a user; the duration is "w1", "w2" or months. */
type UserGift = { targetUserId: number; tier: string; duration: string | number; channelCode: string | null; requestId: string };

/** Server to client. */
export interface WalletServerEvents {
  /** Subscription records, or null. */
  'my-subscription': unknown;
  'my-room-subscription': unknown;
  'my-crown-subscription': unknown;
  'my-room-crown-subscription': unknown;
  'my-highlight-subscription': unknown;
  /** Lists of subscription records. */
  'my-badge-subscriptions': unknown;
  'my-id-subscriptions': unknown;
  'service-catalog-updated': unknown;
  'rankings-updated': unknown;
  'user-highlight-updated': ServerRecord<'userId' | 'tier'>;
  'badge-display-updated': ServerRecord<'badges'>;
  'wallet-balance': ServerRecord<'balance' | 'coins' | 'conversionRate'>;
  'wallet-credited': ServerRecord<'balance' | 'amount'>;
  'wallet-coins-credited': ServerRecord<'coins' | 'amount'>;
  'wallet-coins-updated': ServerRecord<'coins'>;
  /** A purchase receipt. */
  'wallet-purchase-success': unknown;
  'wallet-insufficient': ServerRecord<'costQN' | 'cost'>;
  /** A list of transactions. */
  'wallet-history': unknown;
  'gcash-payment-rejected': unknown;
  /** A gift to a room arrived, was refused for its price, or reached the room's owner. */
  'gift-room-color-sent': ServerRecord<'roomCode' | 'tier'>;
  'gift-room-crown-sent': ServerRecord<'roomCode' | 'tier'>;
  'gift-room-color-insufficient': ServerRecord<'tier' | 'need'>;
  'gift-room-crown-insufficient': ServerRecord<'tier' | 'need'>;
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
  /** Lists of subscription, payment and wallet records for staff. */
  'admin-subscriptions': unknown;
  'admin-gcash-payments': unknown;
  'admin-wallet-richlist': unknown;
  'admin-gcash-payment-submitted': unknown;
  'admin-gcash-payments-refresh': unknown;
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
