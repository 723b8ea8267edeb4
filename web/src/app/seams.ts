// Where the features that are not built yet plug into the window's life. Each entry does nothing
// (or the least that keeps the window working) until its feature assigns it.
import type { Channel, User } from '../net/records';
import type { RealtimeSocket } from '../net/socket-types';
import type { GiftTarget } from '../shell/bus';

export interface FeatureSeams {
  /** Hands the socket to the DM call engine. */
  bindCallSocket(socket: RealtimeSocket): void;
  /** The REST and key set-up part of the initial requests: custom emoji, chat fonts, gift
   * catalogue, end-to-end keys, services catalogue and rooms directory, rankings. */
  loadInitialData(): void;
  /** The answer of "get-notifications": entries other than DMs, and the unread count. */
  showNotifications(entries: unknown[]): void;
  /** Tool windows' initial work that is not a plain request. */
  loadServicesThenRenderDirectory(): void;
  reloadBlockedListIfShown(): void;
  loadRankings(): void;
  renderMembersView(): void;
  renderSubscriptionsView(): void;
  /** The settings map was replaced, or one key changed (null for a whole replacement). */
  serverSettingsChanged(key: string | null): void;
  /** Voice of a room shown in this window. */
  rejoinVoice(code: string): Promise<boolean>;
  voiceRejoined(code: string): void;
  leaveVoice(code: string, silent: boolean): void;
  joinVoiceSilently(code: string): void;
  refreshVoicePanel(code: string): void;
  /** The room list from REST, and the friends list from what is known. */
  renderRooms(channels: Channel[]): void;
  /** The REST load of the room list failed. */
  roomsLoadFailed(): void;
  renderFriends(): void;
  /** The home screen's user line, greeting and buttons; the friends tabs once. */
  renderHome(user: User): void;
  setUpFriendsTabs(): void;
  /** Renders a tool window's view; the gift window keeps its own rendered flag. */
  renderToolWindow(kind: string): void;
  /** "session-info" side effects: the call preference and the manual-status flag. */
  sessionInfoApplied(update: Partial<User>): void;
  /** Logout: removes in-page DM and room windows, leaves voice, drops every feature's state
   * and the end-to-end client. */
  dropConversations(): void;
  /** The end-to-end wrap secret derived from a password, or null. */
  deriveWrapSecret(password: string): Promise<string | null>;
  deleteKeyDatabase(userId: User['id']): Promise<void>;
  /** Sign-in screen work started with the client. */
  renderLoginHistory(filter: string): void;
  checkServerStatus(): void;
  /** Fits the main window to the card on screen; always resolves. */
  fitMainWindowToCard(): Promise<void>;
  /** The main window prepares the hidden gift window a while after sign-in. */
  planGiftWindow(): void;
  /** The refusal dialog of a room ("invisible", "ban" or "kick"). */
  showRoomAccessDenied(kind: string, code: string, reason?: string): void;
  /** The services shop and the gift view inside the page, where there are no pop-outs. */
  openServicesInPage(roomCode: string): void;
  openGiftInPage(target: GiftTarget): void;
  /** Opens the DM with a user: the known conversation's window, else asks the server to start one. */
  openDmWith(userId: unknown): void;
  /** Asks, then deletes a DM conversation (My Connections' history rows). */
  confirmDeleteConversation(code: string): void;
  /** Flips a room's favourite mark (My Connections' hearts). */
  toggleFavoriteRoom(channel: Channel): void;
}

const nothing = (): void => {};

export function defaultSeams(): FeatureSeams {
  return {
    bindCallSocket: nothing,
    loadInitialData: nothing,
    showNotifications: nothing,
    loadServicesThenRenderDirectory: nothing,
    reloadBlockedListIfShown: nothing,
    loadRankings: nothing,
    renderMembersView: nothing,
    renderSubscriptionsView: nothing,
    serverSettingsChanged: nothing,
    rejoinVoice: () => Promise.resolve(false),
    voiceRejoined: nothing,
    leaveVoice: nothing,
    joinVoiceSilently: nothing,
    refreshVoicePanel: nothing,
    renderRooms: nothing,
    roomsLoadFailed: nothing,
    renderFriends: nothing,
    renderHome: nothing,
    setUpFriendsTabs: nothing,
    renderToolWindow: nothing,
    sessionInfoApplied: nothing,
    dropConversations: nothing,
    deriveWrapSecret: () => Promise.resolve(null),
    deleteKeyDatabase: () => Promise.resolve(),
    renderLoginHistory: nothing,
    checkServerStatus: nothing,
    fitMainWindowToCard: () => Promise.resolve(),
    planGiftWindow: nothing,
    showRoomAccessDenied: nothing,
    openServicesInPage: nothing,
    openGiftInPage: nothing,
    openDmWith: nothing,
    confirmDeleteConversation: nothing,
    toggleFavoriteRoom: nothing,
  };
}
