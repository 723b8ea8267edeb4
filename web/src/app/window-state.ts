// Everything one window holds, in one object. The account part is replaced whole at logout, so
// nothing of the previous account can survive into the next sign-in.
import type { PageQuery } from '../boot/page-query';
import type { ClientPlatform } from '../boot/platform';
import type { WindowKindFlags } from '../boot/window-kind';
import type { MessagesAsked } from '../messages/routing';
import type { Channel, Message, User } from '../net/records';
import type { ConnectionState } from '../net/connection-state';

/** A room this window shows (its in-page frame or its pop-out): the room window's state record. */
export interface ShownRoom {
  code: string;
  /** The same code, under the record's own name. */
  channelCode: string;
  visible: boolean;
  /** Floating panel only: minimised to its chip. */
  minimized: boolean;
  /** Messages that arrived while the panel was minimised. */
  unreadCount: number;
  pendingFile: File | null;
  /** The newest message id seen, for the catch-up after a reconnect. */
  newestMsgId: number | null;
  /** The history of this entry is drawn: a reconnect asks only for what came after `newestMsgId`. */
  historyDrawn: boolean;
  /** The "get-messages" requests of this connection not answered yet, in the order asked. */
  messagesAsked: MessagesAsked[];
  replyingTo: { id: unknown; username: string } | null;
  whisperTarget: { id: unknown; username: string } | null;
  showTimestamps: boolean;
  scrollFrozen: boolean;
  inVoice: boolean;
  /** The voice session waits to rejoin on the next connect. */
  voiceWaitingReconnect: boolean;
  /** Floating panel drag and resize. */
  isDragging: boolean;
  hasDragged: boolean;
  pendingDragTimer: unknown;
  resizing: boolean;
}

/** A DM conversation this window shows: its window state, created on first use. */
export interface ShownDm {
  code: string;
  channel: Channel | null;
  dmTarget: Channel['dm_target'] | null;
  /** Set while its messages are awaited after a catch-up request. */
  awaitingMessages: boolean;
  visible: boolean;
  minimized: boolean;
  /** Messages that arrived while the window had no focus. */
  unreadCount: number;
  /** The attachment waiting to be sent. */
  pendingFile: File | null;
  /** The oldest message shown, for paging. */
  oldestMsgId: Message['id'] | null;
  noMoreHistory: boolean;
  loadingHistory: boolean;
  /** The next "message-history" is a page of older messages. */
  pendingLoadBefore: boolean;
  /** The next "message-history" is the first load of this channel. */
  pendingAutoShow: Channel | null;
  /** The newest message the partner has read. */
  otherReadUpTo: number;
  /** "dm-window-open" was sent for this window. */
  dmWinOpenSent: boolean;
  /** No buzz goes out before this time (ms). */
  buzzCooldownUntil: number;
}

/** A subscription record from the server: `tier`, optional `expires_at` and, for the user's, `color`. */
export type OwnSubscription = { tier?: unknown; expires_at?: unknown; color?: unknown } | null;

export interface OwnSubscriptions {
  user: OwnSubscription;
  room: OwnSubscription;
  crown: OwnSubscription;
  roomCrown: OwnSubscription;
  badges: unknown[];
  ids: unknown[];
  highlight: OwnSubscription;
}

export interface AccountState {
  currentUser: User | null;
  friends: unknown[];
  onlineIds: Set<number>;
  /** "global-online-users" has arrived on this window's connection since sign-in. */
  presenceKnown: boolean;
  blockedIds: Set<number>;
  ignoredIds: Set<number>;
  channels: Channel[];
  /** Codes of the channels that are DMs, from every channel list seen. */
  knownDmCodes: Set<string>;
  channelUserCounts: Map<string, number>;
  /** The user's own subscriptions, each as the server last sent it; gone with the account. */
  subscriptions: OwnSubscriptions;
  walletBalance: unknown;
  pendingStatus: { status: string; statusText: string } | null;
  rooms: Map<string, ShownRoom>;
  dms: Map<string, ShownDm>;
  /** A room pop-out has started leaving its room (quit or close); it leaves once. */
  quitLeaving: boolean;
}

export interface WindowState extends WindowKindFlags {
  query: PageQuery;
  serverUrl: string;
  clientPlatform: ClientPlatform;
  installedVersion: string;
  offeredVersion: string | null;
  popoutRendered: boolean;
  /** The gift window's own rendered flag (it may be created hidden and render later). */
  giftRendered: boolean;
  account: AccountState;
  connection: ConnectionState;
}

export function freshAccountState(): AccountState {
  return {
    currentUser: null,
    friends: [],
    onlineIds: new Set(),
    presenceKnown: false,
    blockedIds: new Set(),
    ignoredIds: new Set(),
    channels: [],
    knownDmCodes: new Set(),
    channelUserCounts: new Map(),
    subscriptions: { user: null, room: null, crown: null, roomCrown: null, badges: [], ids: [], highlight: null },
    walletBalance: null,
    pendingStatus: null,
    rooms: new Map(),
    dms: new Map(),
    quitLeaving: false,
  };
}

/** A fresh record; `showTimestamps` starts from the stored setting (anything but "0" shows them). */
export function shownRoom(code: string, storedTimestamps: string | null = null): ShownRoom {
  return {
    code,
    channelCode: code,
    visible: false,
    minimized: false,
    unreadCount: 0,
    pendingFile: null,
    newestMsgId: null,
    historyDrawn: false,
    messagesAsked: [],
    replyingTo: null,
    whisperTarget: null,
    showTimestamps: storedTimestamps !== '0',
    scrollFrozen: false,
    inVoice: false,
    voiceWaitingReconnect: false,
    isDragging: false,
    hasDragged: false,
    pendingDragTimer: null,
    resizing: false,
  };
}

export function shownDm(code: string): ShownDm {
  return {
    code, channel: null, dmTarget: null, awaitingMessages: false, visible: false, minimized: false, unreadCount: 0,
    pendingFile: null, oldestMsgId: null, noMoreHistory: false, loadingHistory: false, pendingLoadBefore: false,
    pendingAutoShow: null, otherReadUpTo: 0, dmWinOpenSent: false, buzzCooldownUntil: 0,
  };
}
