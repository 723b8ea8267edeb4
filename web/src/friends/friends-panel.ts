// The home card's friends panel: the user's own row, friends online and offline, incoming and
// outgoing requests, the counters, the two tabs and the row buttons.
import { avatarBox } from '../messages/avatar-box';
import { element, initialOf } from '../ui/element';
import { isRepeatClick } from '../ui/repeat-click';
import type { User } from '../net/records';
import { shownName } from '../net/records';
import { nameColorOf, roleTextEffectClass } from '../util/colors';
import { paintLetterBubble } from '../ui/letter-bubble';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { friendCountText, friendDot, friendName, INCOMING_SHOWN, moreRequestsText, panelModel, toId, unreadBadgeText, type FriendEntry } from './friends-rules';

const TAB_KEY = 'jorvo_friends_active_tab';
const NOT_CONNECTED = 'Not connected to the server.';

export interface PanelView {
  doc: Document;
  serverUrl: string;
  friends: readonly FriendEntry[];
  onlineIds: ReadonlySet<number>;
  currentUser: User | null;
  /** The unread count of the DM with a user. */
  unreadWith(userId: number): unknown;
  /** A local nickname, else the name given. */
  displayName(userId: unknown, fallback: string): string;
}

function byId(doc: Document, id: string): HTMLElement | null {
  return doc.getElementById(id);
}

function show(el: HTMLElement | null, shown: boolean): void {
  if (el) el.style.display = shown ? '' : 'none';
}

function label(doc: Document, text: string, dim = false): HTMLElement {
  return element(doc, 'div', { className: dim ? 'friends-group-label friends-group-label-dim' : 'friends-group-label', text });
}

/** A friend's picture, or the first letter of the name in a bubble of the name's colour; the user's own too. */
function friendAvatar(view: PanelView, person: FriendEntry | User, name: string): HTMLElement {
  const box = avatarBox(view.doc, 'friend-avatar', view.serverUrl, person.avatar, initialOf(name.trim(), '?'));
  paintLetterBubble(box, nameColorOf(person));
  return box;
}

function nameLine(doc: Document, record: unknown, name: string): HTMLElement {
  return element(doc, 'span', { className: `friend-name${roleTextEffectClass(record)}`, text: name, style: { color: nameColorOf(record) } });
}

function button(doc: Document, className: string, text: string, title: string): HTMLButtonElement {
  return element(doc, 'button', { className, text, attrs: { type: 'button', title, 'aria-label': title } });
}

function friendRow(view: PanelView, friend: FriendEntry, online: boolean): HTMLElement {
  const { doc } = view;
  const dot = friendDot(friend, online);
  const name = view.displayName(friend.friend_id, friendName(friend));
  const invisible = friend.userStatus === 'invisible';
  const statusText = !invisible && typeof friend.statusText === 'string' ? friend.statusText : '';
  const unread = unreadBadgeText(view.unreadWith(friend.friend_id));
  return element(doc, 'div', { className: `friend-item ${dot}`, attrs: { 'data-uid': String(friend.friend_id) } }, [
    element(doc, 'div', { className: 'friend-avatar-wrap' }, [friendAvatar(view, friend, name), element(doc, 'span', { className: `friend-status-dot ${dot}` })]),
    element(doc, 'div', { className: 'friend-info' }, [
      nameLine(doc, friend, name),
      statusText ? element(doc, 'span', { className: 'friend-status-text', text: statusText }) : null,
    ]),
    unread ? element(doc, 'span', { className: 'friend-unread-badge', text: unread }) : null,
    button(doc, 'friend-dm-btn', '💬', 'Message'),
    button(doc, 'friend-remove-btn', '✕', 'Remove friend'),
  ]);
}

function selfRow(view: PanelView, user: User): HTMLElement {
  const { doc } = view;
  const name = typeof user.displayName === 'string' && user.displayName ? user.displayName : shownName(user);
  const status = typeof user.status === 'string' && user.status ? user.status : 'online';
  const statusText = typeof user.statusText === 'string' ? user.statusText : '';
  return element(doc, 'div', { className: 'friend-item friend-self', attrs: { title: 'You', 'data-uid': String(user.id ?? '') } }, [
    element(doc, 'div', { className: 'friend-avatar-wrap' }, [
      friendAvatar(view, user, name),
      element(doc, 'span', { className: `friend-status-dot ${status}` }),
    ]),
    element(doc, 'div', { className: 'friend-info' }, [
      nameLine(doc, user, name),
      statusText ? element(doc, 'span', { className: 'friend-status-text', text: statusText }) : null,
    ]),
    element(doc, 'span', { className: 'friend-tag', text: 'You' }),
  ]);
}

function requestRow(view: PanelView, friend: FriendEntry, incoming: boolean): HTMLElement {
  const { doc } = view;
  const name = view.displayName(friend.friend_id, friendName(friend));
  const actions = incoming
    ? [button(doc, 'friend-accept-btn', '✓', 'Accept'), button(doc, 'friend-decline-btn', '✕', 'Decline')]
    : [element(doc, 'span', { className: 'friend-tag', text: 'Sent' }), button(doc, 'friend-cancel-btn', '✕', 'Cancel request')];
  return element(doc, 'div', { className: `friend-item ${incoming ? 'friend-pending' : 'friend-pending-sent'}`, attrs: { 'data-uid': String(friend.friend_id) } }, [
    element(doc, 'div', { className: 'friend-avatar-wrap' }, [friendAvatar(view, friend, name)]),
    element(doc, 'div', { className: 'friend-info' }, [nameLine(doc, friend, name)]),
    ...actions,
  ]);
}

/**
 * Rows drawn before, by kind and user, with what they showed: a redraw keeps every row whose
 * content is the same, so a burst of changes rebuilds only the rows that changed.
 */
const drawnRows = new WeakMap<Document, Map<string, { shows: string; row: HTMLElement }>>();

function rowKeeper(doc: Document): { row(key: string, shows: unknown[], build: () => HTMLElement): HTMLElement; done(): void } {
  let rows = drawnRows.get(doc);
  if (!rows) drawnRows.set(doc, (rows = new Map()));
  const cache = rows;
  const used = new Set<string>();
  return {
    row(key, shows, build) {
      used.add(key);
      const text = JSON.stringify(shows);
      const kept = cache.get(key);
      if (kept && kept.shows === text) return kept.row;
      const row = build();
      cache.set(key, { shows: text, row });
      return row;
    },
    done() {
      for (const key of [...cache.keys()]) if (!used.has(key)) cache.delete(key);
    },
  };
}

/** What a row draws of an entry, beyond its kind. */
function shownOf(view: PanelView, friend: FriendEntry): unknown[] {
  return [view.serverUrl, view.displayName(friend.friend_id, friendName(friend)), friend.avatar, friend.role, friend.subColor, friend.userStatus,
    friend.statusText, unreadBadgeText(view.unreadWith(friend.friend_id))];
}

/** Replaces a list's children only where they differ, so kept rows stay where they are. */
function setChildren(list: HTMLElement, children: readonly HTMLElement[]): void {
  const current = list.children;
  if (current.length === children.length && children.every((child, i) => current[i] === child)) return;
  list.replaceChildren(...children);
}

/** `renderFriends`. Incoming requests beyond the first `INCOMING_SHOWN` are counted, not drawn. */
export function renderFriends(view: PanelView): void {
  const { doc } = view;
  const model = panelModel(view.friends, view.onlineIds);
  const keeper = rowKeeper(doc);
  const rowOf = (kind: string, friend: FriendEntry, build: () => HTMLElement): HTMLElement =>
    keeper.row(`${kind}:${friend.friend_id}`, shownOf(view, friend), build);
  const onlineList = byId(doc, 'friends-list-online');
  if (onlineList) {
    setChildren(onlineList, [
      label(doc, `Online — ${model.online.length + 1}`),
      ...(view.currentUser ? [selfRow(view, view.currentUser)] : []),
      ...model.online.map((f) => rowOf('online', f, () => friendRow(view, f, true))),
    ]);
  }
  const offlineList = byId(doc, 'friends-list-offline');
  if (offlineList) {
    setChildren(offlineList, model.offline.length
      ? [label(doc, `Offline — ${model.offline.length}`, true), ...model.offline.map((f) => rowOf('offline', f, () => friendRow(view, f, false)))]
      : []);
    show(offlineList, model.offline.length > 0);
  }
  const empty = byId(doc, 'friends-empty');
  if (empty) {
    empty.replaceChildren('No friends yet.', element(doc, 'br'), 'Click a username in a room on the web app, then tap ', element(doc, 'b', { text: 'Add Friend' }), '.');
    show(empty, model.accepted === 0);
  }
  const requests = byId(doc, 'friends-requests-list');
  if (requests) {
    const shown = model.incoming.slice(0, INCOMING_SHOWN);
    const hidden = model.incoming.length - shown.length;
    setChildren(requests, [
      ...(model.incoming.length ? [label(doc, `Incoming — ${model.incoming.length}`), ...shown.map((f) => rowOf('incoming', f, () => requestRow(view, f, true)))] : []),
      ...(hidden > 0 ? [element(doc, 'div', { className: 'friends-more', text: moreRequestsText(hidden) })] : []),
      ...(model.outgoing.length ? [label(doc, `Outgoing — ${model.outgoing.length}`, true), ...model.outgoing.map((f) => rowOf('outgoing', f, () => requestRow(view, f, false)))] : []),
    ]);
  }
  keeper.done();
  const requestsEmpty = byId(doc, 'friends-requests-empty');
  if (requestsEmpty) {
    requestsEmpty.textContent = 'No pending requests.';
    show(requestsEmpty, model.incoming.length + model.outgoing.length === 0);
  }
  const incoming = String(model.incoming.length);
  const badge = byId(doc, 'friends-pending-badge');
  if (badge) {
    badge.textContent = incoming;
    show(badge, model.incoming.length > 0);
  }
  const chip = byId(doc, 'home-stat-requests-chip');
  show(chip, model.incoming.length > 0);
  const stat = byId(doc, 'home-stat-requests');
  if (stat) stat.textContent = incoming;
  const online = byId(doc, 'home-stat-online');
  if (online) online.textContent = String(model.online.length);
  const count = byId(doc, 'home-friend-count');
  if (count) count.textContent = friendCountText(model.accepted);
}

export interface PanelActions {
  doc: Document;
  storage: Storage | null;
  friends(): readonly FriendEntry[];
  connected(): boolean;
  emit(event: 'friend-request-action', payload: { requesterId: number; action: 'accept' | 'decline' }): void;
  emit(event: 'cancel-friend-request', payload: { targetUserId: number }): void;
  emit(event: 'remove-friend', payload: { friendId: number }): void;
  notice(message: string, kind: 'warning'): void;
  confirm(name: string): Promise<boolean>;
  openDmWith(userId: number): void;
  /** Drops a request at once (declined or cancelled). */
  drop(userId: number): void;
}

function showTab(doc: Document, tab: string): void {
  const requests = tab === 'requests';
  byId(doc, 'friends-tab-friends')?.classList.toggle('active', !requests);
  byId(doc, 'friends-tab-requests')?.classList.toggle('active', requests);
  show(byId(doc, 'friends-list-section'), !requests);
  show(byId(doc, 'friends-requests-section'), requests);
}

/** `initFriendTabs` and the row actions: one click listener for the whole document. */
export function bindFriendsPanel(deps: PanelActions): Disposer {
  const { doc } = deps;
  const store = new DisposableStore();
  const stored = deps.storage?.getItem(TAB_KEY);
  showTab(doc, stored === 'requests' ? 'requests' : 'friends');
  for (const tab of ['friends', 'requests']) {
    const el = byId(doc, `friends-tab-${tab}`);
    if (el) {
      store.add(listenDom(el, 'click', () => {
        showTab(doc, tab);
        try {
          deps.storage?.setItem(TAB_KEY, tab);
        } catch {
          // The tab is remembered for this page only.
        }
      }));
    }
  }
  const rowOf = (target: EventTarget | null): { row: HTMLElement; id: number } | null => {
    const row = (target as Element | null)?.closest?.<HTMLElement>('.friend-item');
    const id = toId(row?.dataset.uid);
    return row && id !== null ? { row, id } : null;
  };
  store.add(listenDom(doc, 'click', (event) => {
    const target = event.target as Element | null;
    const btn = target?.closest?.<HTMLElement>('.friend-dm-btn, .friend-accept-btn, .friend-decline-btn, .friend-cancel-btn, .friend-remove-btn');
    const found = btn ? rowOf(btn) : null;
    if (!btn || !found || isRepeatClick(event)) return;
    const { id } = found;
    if (btn.classList.contains('friend-dm-btn')) {
      deps.openDmWith(id);
      return;
    }
    if (!deps.connected()) {
      deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    if (btn.classList.contains('friend-accept-btn')) deps.emit('friend-request-action', { requesterId: id, action: 'accept' });
    else if (btn.classList.contains('friend-decline-btn')) {
      deps.emit('friend-request-action', { requesterId: id, action: 'decline' });
      deps.drop(id);
    } else if (btn.classList.contains('friend-cancel-btn')) {
      deps.emit('cancel-friend-request', { targetUserId: id });
      deps.drop(id);
    } else if (btn.classList.contains('friend-remove-btn')) {
      const friend = deps.friends().find((f) => f.friend_id === id);
      void deps.confirm(friendName(friend, 'this person')).then((yes) => {
        if (yes) deps.emit('remove-friend', { friendId: id });
      });
    }
  }));
  store.add(listenDom(doc, 'dblclick', (event) => {
    const target = event.target as Element | null;
    if (target?.closest?.('button')) return;
    const found = rowOf(target);
    if (!found || found.row.classList.contains('friend-self') || !found.row.closest('#friends-list-section')) return;
    if (found.row.classList.contains('friend-pending') || found.row.classList.contains('friend-pending-sent')) return;
    deps.openDmWith(found.id);
  }));
  return () => store.dispose();
}

