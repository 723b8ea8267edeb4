// Everything one window holds, in one object. The account part is replaced whole at logout, so
// nothing of the previous account can survive into the next sign-in.
import type { PageQuery } from '../boot/page-query';
import type { ClientPlatform } from '../boot/platform';
import type { WindowKindFlags } from '../boot/window-kind';
import type { Channel, User } from '../session/records';
import type { RealtimeSocket } from '../net/socket-types';

/** A room this window shows (its in-page frame or its pop-out). Feature work adds to it. */
export interface ShownRoom {
  code: string;
  /** The newest message id seen, for the catch-up after a reconnect. */
  newestMsgId: number | null;
  pendingCatchup: boolean;
  pendingHistory: boolean;
  inVoice: boolean;
  /** The voice session waits to rejoin on the next connect. */
  voiceWaitingReconnect: boolean;
}

/** A DM conversation this window shows. */
export interface ShownDm {
  code: string;
  channel: Channel | null;
  dmTarget: Channel['dm_target'] | null;
  /** Set while its messages are awaited after a catch-up request. */
  awaitingMessages: boolean;
}

export interface AccountState {
  currentUser: User | null;
  friends: unknown[];
  onlineIds: Set<number>;
  blockedIds: Set<number>;
  ignoredIds: Set<number>;
  channels: Channel[];
  /** Codes of the channels that are DMs, from every channel list seen. */
  knownDmCodes: Set<string>;
  channelUserCounts: Map<string, number>;
  subscription: unknown;
  walletBalance: unknown;
  pendingStatus: { status: string; statusText: string } | null;
  rooms: Map<string, ShownRoom>;
  dms: Map<string, ShownDm>;
  /** A room pop-out has started leaving its room (quit or close); it leaves once. */
  quitLeaving: boolean;
}

export type BannerState = 'lost' | 'reconnecting' | null;

export interface ConnectionState {
  liveSocket: RealtimeSocket | null;
  wasConnected: boolean;
  connectionLost: boolean;
  lastHealthCheckAt: number;
  maintenanceLogout: boolean;
  bannerState: BannerState;
  serverSettings: Record<string, unknown>;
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
    blockedIds: new Set(),
    ignoredIds: new Set(),
    channels: [],
    knownDmCodes: new Set(),
    channelUserCounts: new Map(),
    subscription: null,
    walletBalance: null,
    pendingStatus: null,
    rooms: new Map(),
    dms: new Map(),
    quitLeaving: false,
  };
}

export function freshConnectionState(): ConnectionState {
  return {
    liveSocket: null,
    wasConnected: false,
    connectionLost: false,
    lastHealthCheckAt: Number.NEGATIVE_INFINITY,
    maintenanceLogout: false,
    bannerState: null,
    serverSettings: {},
  };
}

export function shownRoom(code: string): ShownRoom {
  return { code, newestMsgId: null, pendingCatchup: false, pendingHistory: false, inVoice: false, voiceWaitingReconnect: false };
}
