// What one feature tells the others inside a window. A feature registers for what it takes part
// in and keeps the disposer; the one that raises an event does not know who listens.
import type { ProfileChange } from '../net/people-events';
import type { Channel, Message, User } from '../net/records';
import type { GiftTarget } from '../shell/bus';
import type { Disposer } from '../util/disposable';

export type ProfileChangeEvent = ProfileChange;

export interface WindowEventMap {
  /** The room list changed (loaded, updated by the server, a room edited). */
  roomsChanged: Channel[];
  /** The room list could not be loaded over REST. */
  roomsLoadFailed: void;
  /** What shows friends should redraw from what is known. */
  friendsChanged: void;
  /** The friends list changed: what shows a relationship (DM buttons and locks) redraws. */
  relationshipsChanged: void;
  /** A view of this window cancelled the friend request to this user. */
  friendRequestCancelled: number;
  /** Who is online, or a friend's status, changed: presence dots redraw. */
  presenceChanged: void;
  /** The user went invisible: every room view of the window closes and leaves its voice. */
  closeAllRooms: void;
  /** The patron rankings changed: member lists redraw their chips. */
  rankingsChanged: void;
  /** The service catalogue was loaded again: what draws tiers, crowns and badges redraws. */
  catalogChanged: void;
  /** The user's own subscriptions changed: what they allow and colour is applied again. */
  subscriptionsChanged: void;
  /** A user changed their profile: only the keys present apply. */
  profileChanged: ProfileChangeEvent;
  /** The signed-in user, or their record, changed: the home card redraws (also once a minute). */
  currentUserChanged: User;
  /** A server's partial user record was merged into the current one. */
  sessionInfo: Partial<User>;
  /** A tool window entered the signed-in state and shows its view. */
  toolWindowShown: string;
  /** The session is ending in this window: every feature drops what it holds of the account. */
  signedOut: void;
  /** The server settings were replaced (null) or one key changed. */
  serverSettingsChanged: string | null;
  /** A room refused this user ("invisible", "ban" or "kick"). */
  roomAccessDenied: { kind: string; code: string; reason?: string };
  /** The services shop and the gift view inside the page, where there are no pop-outs. */
  openServicesInPage: string;
  openGiftInPage: GiftTarget;
  /** The gift button beside a room's mic holder: the picker of mic gifts for them. */
  openMicGift: { code: string; userId: string; name: string | null };
  /** A DM window shows this conversation. */
  dmWindowShown: string;
  /** The DM window of this conversation closed. */
  dmWindowClosed: string;
  /** The friends-only lock of this conversation's DM window may have changed. */
  dmLockChanged: string;
  /** The main window shows a room itself, as a panel floating over the home screen. */
  openRoomInPage: string;
  /** Opens the DM with a user: the known conversation, else the server is asked to start one. */
  openDmWith: unknown;
  /** Asks, then deletes a DM conversation. */
  deleteConversation: string;
  /** A DM partner's public key changed while this window knew the old one. */
  partnerKeyChanged: { userId: number; verificationCode: string };
  /** A DM conversation is loaded again (its keys changed). */
  reloadConversation: Channel;
  /** Flips a room's favourite mark. */
  toggleFavoriteRoom: Channel;
  /** A room's voice session ends (silently when the user did not ask for it). */
  leaveVoice: { code: string; silent: boolean };
  /** A room's voice panel should redraw. */
  voicePanelChanged: string;
  /** The server's voice roster of a room changed: its member list redraws. */
  voiceRosterChanged: string;
  /** A game's line arrived in a room's chat; `winner` gives a member's name and colour there. */
  roomGameLine: {
    kind: 'name-that-tune' | 'trivia';
    code: string;
    message: Message;
    winner(userId: unknown): { name: string; color: string } | null;
  };
  /** A room's history was drawn in this page. */
  roomHistoryShown: { code: string; messages: Message[] };
  /** A room's window in this page closed (left, refused or signed out). */
  roomWindowClosed: string;
  /** The server's roles, or the signed-in user's own, changed: role views reload. */
  rolesChanged: void;
  /** The All Members list should load again (after a role change elsewhere). */
  membersStale: void;
}

type Listener<K extends keyof WindowEventMap> = (payload: WindowEventMap[K]) => void;
type Payload<K extends keyof WindowEventMap> = WindowEventMap[K] extends void ? [] : [WindowEventMap[K]];

export class WindowEvents {
  private readonly listeners = new Map<keyof WindowEventMap, Set<Listener<any>>>();

  on<K extends keyof WindowEventMap>(event: K, listener: Listener<K>): Disposer {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    // The same function registered twice runs twice and is removed once per disposer.
    const entry: Listener<K> = (payload) => listener(payload);
    set.add(entry);
    return () => void set.delete(entry);
  }

  emit<K extends keyof WindowEventMap>(event: K, ...payload: Payload<K>): void {
    const set = this.listeners.get(event);
    if (!set) return;
    for (const listener of [...set]) {
      try {
        listener(payload[0] as WindowEventMap[K]);
      } catch (err) {
        console.error(`[events] ${event} listener failed`, err);
      }
    }
  }
}
