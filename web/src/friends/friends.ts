// Friends, presence, blocks and ignores in every window: the lists from the server, the home
// card's panel, the Add Friend view, the hiding of blocked and ignored users' messages and, in
// the main window only, the friend toasts.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { displayNameOf } from '../app/nicknames';
import type { Channel } from '../net/records';
import { sameId, unreadOf } from '../net/records';
import type { Emit } from '../net/socket-events';
import type { SessionSocketPort } from '../net/socket-port';
import { BUS, type WindowBus } from '../shell/bus';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { AddFriendView } from './add-friend';
import type { FriendToasts } from './friend-toasts';
import { asksForFriends, relationshipOf } from './friends-data';
import { bindFriendsPanel, renderFriends } from './friends-panel';
import { friendsFrom, idsFrom, presenceOf, toId, withAccepted, withRequest, without, withoutRequest, withStatus, type FriendEntry } from './friends-rules';
import { applyHiddenUsers } from './hiding';

export interface FriendsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  storage: Storage | null;
  socket: Pick<SessionSocketPort, 'emit' | 'on' | 'connected' | 'onConnect'>;
  /** The app's other windows. */
  bus: Pick<WindowBus, 'emit' | 'listen'>;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  /** Only the main window's toasts: null elsewhere. */
  toasts: FriendToasts | null;
  /** The main window fits itself to its card once the first list is drawn. */
  fitMainWindow(): void;
  setWindowTitle(title: string): void;
  windowAction(action: 'close' | 'minimize'): void;
}

export interface Friends {
  relationshipOf(userId: unknown): ReturnType<typeof relationshipOf>;
  isHiddenUser(userId: unknown): boolean;
  render(): void;
  dispose: Disposer;
}

const textOf = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

export function setUpFriends(deps: FriendsDeps): Friends {
  const { doc, state, events } = deps;
  const store = new DisposableStore();
  const account = () => state.account;
  const friends = (): FriendEntry[] => account().friends as FriendEntry[];
  const setFriends = (list: FriendEntry[]): void => {
    account().friends = list;
  };
  const isMain = !state.isPopout;
  const isAddFriendWindow = state.isToolWindow && state.windowKind === 'addfriend';
  let firstList = true;
  /** New friends whose presence this window asked the server for with the friends list. */
  const presenceAsked = new Set<number>();
  let addFriendView: AddFriendView | null = null;

  const unreadWith = (userId: number): unknown => {
    const dm = account().channels.find((c: Channel) => c.is_dm && toId(c.dm_target?.id) === userId);
    return dm ? unreadOf(dm) : 0;
  };
  let frame: number | null = null;
  const view = doc.defaultView;
  const drawNow = (): void => {
    if (!isMain) return;
    if (frame !== null) view?.cancelAnimationFrame(frame);
    frame = null;
    renderFriends({
      doc,
      serverUrl: state.serverUrl,
      friends: friends(),
      onlineIds: account().onlineIds,
      currentUser: account().currentUser,
      unreadWith,
      displayName: (id, fallback) => displayNameOf(deps.storage, id, fallback),
    });
  };
  /** A burst of events (a flood of requests or presence) draws the panel once per frame. */
  const render = (): void => {
    if (!isMain || frame !== null) return;
    if (!view?.requestAnimationFrame) return drawNow();
    frame = view.requestAnimationFrame(() => {
      frame = null;
      drawNow();
    });
  };
  store.add(() => {
    if (frame !== null) view?.cancelAnimationFrame(frame);
  });
  const isHiddenUser = (userId: unknown): boolean => {
    const id = toId(userId);
    return id !== null && (account().blockedIds.has(id) || account().ignoredIds.has(id));
  };
  const hide = (): void => applyHiddenUsers(doc, account().currentUser?.id, isHiddenUser);
  /** The friends list changed: the panel, the DM windows' buttons and locks. */
  const relationshipsChanged = (): void => {
    render();
    addFriendView?.refreshStates();
    events.emit('relationshipsChanged');
  };
  const requestGone = (id: number | null): void => {
    const list = withoutRequest(friends(), id);
    if (list.length === friends().length) return;
    setFriends(list);
    relationshipsChanged();
  };
  /** A request declined or cancelled here: the server tells none of the user's other windows. */
  const dropRequest = (id: number): void => {
    requestGone(id);
    deps.bus.emit(BUS.friendRequestDropped, { userId: id });
  };
  store.add(deps.bus.listen(BUS.friendRequestDropped, (payload) => requestGone(toId(payload.userId))));
  store.add(events.on('friendRequestCancelled', dropRequest));
  const setOnline = (id: number, online: boolean): void => {
    if (online) account().onlineIds.add(id);
    else account().onlineIds.delete(id);
  };
  const presenceChanged = (): void => {
    render();
    events.emit('presenceChanged');
  };

  const on = deps.socket.on;
  store.add(on('friends-list', (payload) => {
    setFriends(friendsFrom(payload.friends));
    // The list's own flag is the presence of a friend made since this window's online list came.
    let presence = false;
    for (const friend of friends()) {
      if (!presenceAsked.has(friend.friend_id) || typeof friend.isOnline !== 'boolean') continue;
      presenceAsked.delete(friend.friend_id);
      setOnline(friend.friend_id, friend.isOnline);
      presence = true;
    }
    relationshipsChanged();
    if (presence) events.emit('presenceChanged');
    if (isMain && firstList) {
      firstList = false;
      // The window fits the card as drawn.
      drawNow();
      deps.fitMainWindow();
    }
  }));
  store.add(on('global-online-users', (payload) => {
    account().onlineIds = idsFrom(payload.userIds);
    account().presenceKnown = true;
    presenceChanged();
  }));
  store.add(on('friend:presence', (payload) => {
    const id = payload.userId;
    if (!account().presenceKnown) return;
    const online = payload.online === true;
    presenceAsked.delete(id);
    setOnline(id, online);
    // Only a friend gets a toast and a redraw of the panel; anyone else's presence is kept for
    // the DM windows' dots alone.
    const friend = friends().find((f) => f.friend_id === id && f.status === 'accepted');
    if (!friend) {
      events.emit('presenceChanged');
      return;
    }
    deps.toasts?.queue.add(online ? 'online' : 'offline', friend);
    presenceChanged();
  }));
  store.add(on('friend-status-changed', (payload) => {
    const id = payload.userId;
    setFriends(withStatus(friends(), id, payload.status, payload.statusText));
    for (const dm of account().dms.values()) {
      if (dm.dmTarget && toId(dm.dmTarget.id) === id) dm.dmTarget = { ...dm.dmTarget, status: textOf(payload.status), statusText: textOf(payload.statusText) };
    }
    presenceChanged();
  }));
  store.add(on('friend-request-received', (payload) => {
    setFriends(withRequest(friends(), payload.requesterId ?? null, payload, 'received'));
    relationshipsChanged();
    const name = typeof payload.username === 'string' ? payload.username : '';
    deps.notice(`Friend request from ${name}`, 'info');
  }));
  store.add(on('friend-request-sent', (payload) => {
    setFriends(withRequest(friends(), payload.friendId ?? null, payload, 'sent'));
    relationshipsChanged();
  }));
  // The acceptance names no presence, and a user who was no friend sent none of theirs: this
  // window's online list may be stale for them. The friends list carries it.
  store.add(on('friend-request-accepted', (payload) => {
    const id = payload.friendId ?? null;
    setFriends(withAccepted(friends(), id, payload));
    const online = presenceOf(payload);
    if (id !== null && online !== null) setOnline(id, online);
    else if (id !== null && asksForFriends(state) && deps.socket.connected()) {
      presenceAsked.add(id);
      deps.socket.emit('get-friends');
    }
    relationshipsChanged();
    if (online !== null) events.emit('presenceChanged');
  }));
  store.add(on('friend-removed', (payload) => {
    setFriends(without(friends(), payload.friendId ?? null));
    relationshipsChanged();
  }));
  store.add(on('blocked-users-list', (payload) => {
    account().blockedIds = idsFrom(payload.blocked);
    hide();
  }));
  store.add(on('ignored-users-list', (payload) => {
    account().ignoredIds = idsFrom(payload.ignored);
    hide();
  }));
  store.add(on('user-blocked', (payload) => {
    const id = payload.targetUserId;
    account().blockedIds.add(id);
    setFriends(without(friends(), id));
    relationshipsChanged();
    hide();
  }));
  store.add(on('user-ignored', (payload) => {
    account().ignoredIds.add(payload.targetUserId);
    hide();
  }));
  // Lifting a block or an ignore shows that user's messages again at once.
  store.add(on('user-unblocked', (payload) => {
    const id = payload.targetUserId;
    if (id !== undefined) account().blockedIds.delete(id);
    hide();
  }));
  store.add(on('user-unignored', (payload) => {
    const id = payload.targetUserId;
    if (id !== undefined) account().ignoredIds.delete(id);
    hide();
  }));

  store.add(events.on('friendsChanged', render));
  store.add(events.on('profileChanged', (change) => {
    let matched = sameId(change.userId, account().currentUser?.id);
    setFriends(friends().map((f) => {
      if (f.friend_id !== change.userId) return f;
      matched = true;
      return {
        ...f,
        ...(change.displayName !== undefined ? { display_name: change.displayName } : {}),
        ...(change.username !== undefined ? { username: change.username } : {}),
        ...(change.avatar !== undefined ? { avatar: change.avatar } : {}),
      };
    }));
    if (matched) render();
  }));
  store.add(events.on('currentUserChanged', render));
  store.add(events.on('signedOut', () => {
    firstList = true;
    presenceAsked.clear();
  }));
  if (isMain) {
    store.add(bindFriendsPanel({
      doc,
      storage: deps.storage,
      friends,
      connected: () => deps.socket.connected(),
      emit: (...event: Parameters<Emit>) => deps.socket.emit(...event),
      notice: deps.notice,
      confirm: async (name) => (await deps.dialog({ title: 'Remove Friend', text: `Remove ${name} from your friends list?`, okLabel: 'Remove', danger: true })) === true,
      openDmWith: (id) => events.emit('openDmWith', id),
      drop: dropRequest,
    }));
  }

  if (isAddFriendWindow) {
    const view = (addFriendView = new AddFriendView({
      doc,
      clock: deps.clock,
      serverUrl: () => state.serverUrl,
      relationshipOf: (id) => relationshipOf(friends(), id),
      connected: () => deps.socket.connected(),
      emit: (...request) => {
        deps.socket.emit(...request);
        // A cancel is not answered to the sender: the entry goes here, as on the home card.
        if (request[0] === 'cancel-friend-request') dropRequest(request[1].targetUserId);
      },
      search: (query) => deps.socket.emit('search-users', { query }),
      close: () => deps.windowAction('close'),
      minimize: () => deps.windowAction('minimize'),
    }));
    store.add(view.bind());
    store.add(on('user-search-results', (payload) => view.answered(payload.users)));
    store.add(deps.socket.onConnect(() => view.forgetSearches()));
    store.add(events.on('toolWindowShown', (kind) => {
      if (kind !== 'addfriend') return;
      deps.setWindowTitle('Add Friend');
      view.show();
    }));
  }

  return { relationshipOf: (id) => relationshipOf(friends(), id), isHiddenUser, render, dispose: () => store.dispose() };
}
