// Profiles and status in every window: the status menu and automatic away, Edit Profile, the
// profile card, renames and tokens from the server, and the live application of profile changes.
import type { UpdateUser } from '../session/current-user';
import { displayNameOf } from '../app/nicknames';
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { User } from '../net/records';
import { mergeRecord, sameId, shownName } from '../net/records';
import type { Emit } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { EditProfileView } from './edit-profile';
import { renderProfileCard, type ProfileRecord } from './profile-card';
import { changesLook, refreshRenderedAuthor } from './profile-changes';
import { bindStatusPicker, renderStatusDot } from './status-picker';
import { AutoAway, isManualStatus, isStatus, manualFromSession, recordChosenStatus } from './status-rules';

const SHAPE_KEY = 'jorvo_avatar_shape';

export interface ProfileDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  local: Storage | null;
  socket: Pick<SocketPort, 'emit' | 'on' | 'connected'>;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  notice(message: string, kind: NoticeKind): void;
  /** The signed-in user's record, changed through its owner. */
  updateUser: UpdateUser;
  /** A new session token: kept and used by the next reconnect. */
  takeToken(token: string): void;
  /** The main window hands its changed session to the other windows. */
  shareSession(): void;
  /** Open room windows of this app (room pop-outs included). */
  countOpenRooms(): Promise<number>;
  /** Closes the room views of this window and leaves their voice. */
  leaveAllRooms(): void;
  openEditProfile(): void;
  /** The local nickname prompt of the user menu; settles once it is stored or cancelled. */
  setLocalNickname(userId: unknown, name: string): Promise<void>;
  crownBadge(tier: unknown): HTMLElement | null;
  patronRank(userId: unknown): number | null;
  setWindowTitle(title: string): void;
  windowAction(action: 'close' | 'minimize'): void;
}

export function setUpProfile(deps: ProfileDeps): Disposer {
  const { doc, state, events, clock } = deps;
  const store = new DisposableStore();
  const user = (): User | null => state.account.currentUser;
  const isMain = !state.isPopout;
  const kind = state.isToolWindow ? state.windowKind : null;
  let manual = false;
  let profileRecord: ProfileRecord | null = null;

  const update = (changes: Partial<User>, save = true): void => {
    if (deps.updateUser((current) => mergeRecord(current, changes), { save })) events.emit('friendsChanged');
  };

  /** `setStatus`. */
  const setStatus = (status: string, statusText: string): void => {
    manual = status !== 'online';
    recordChosenStatus(deps.local, user()?.id, status);
    if (deps.socket.connected()) deps.socket.emit('set-status', { status, statusText });
    else {
      state.account.pendingStatus = { status, statusText };
      deps.notice('Status will be applied once reconnected.', 'info');
    }
  };

  if (isMain) {
    store.add(bindStatusPicker({
      doc,
      status: () => String(user()?.status ?? 'online'),
      statusText: () => String(user()?.statusText ?? ''),
      isAdmin: () => user()?.isAdmin === true,
      countOpenRooms: deps.countOpenRooms,
      set: setStatus,
    }));
  }
  store.add(events.on('currentUserChanged', (current) => renderStatusDot(doc, current.status)));
  store.add(events.on('sessionInfo', (info) => {
    if ('status' in info) manual = manualFromSession(info.status);
  }));

  const away = new AutoAway({
    clock,
    shared: deps.local,
    hidden: () => doc.hidden,
    status: () => String(user()?.status ?? 'online'),
    // This window's choice, or one made in any other window of the app.
    manual: () => manual || isManualStatus(deps.local, user()?.id, user()?.status),
    set(status) {
      const current = user();
      if (!current) return;
      update({ status }, false);
      deps.socket.emit('set-status', { status, statusText: String(current.statusText ?? '') });
    },
  });
  away.start();
  store.add(() => away.dispose());
  for (const event of ['keydown', 'click', 'scroll', 'touchstart', 'mousedown'] as const) {
    store.add(listenDom(doc, event, () => away.activity(), { passive: true, capture: true }));
  }
  store.add(listenDom(doc, 'visibilitychange', () => away.hiddenChanged()));

  const on = deps.socket.on;
  store.add(on('status-updated', (payload) => {
    const status = isStatus(payload.status) ? payload.status : 'online';
    const before = user()?.status;
    // A chosen "away" ends with any other status, so a later automatic one returns on activity.
    if (status !== 'away') recordChosenStatus(deps.local, user()?.id, status);
    update({ status, statusText: payload.statusText ?? '' });
    if (status === 'invisible' && user()?.isAdmin !== true) deps.leaveAllRooms();
    if (before === 'invisible' && status !== 'invisible') events.emit('roomsChanged', state.account.channels);
  }));

  const takeToken = ({ token }: { token?: string }): void => {
    if (token) deps.takeToken(token);
  };
  store.add(on('admin-renamed-you', takeToken));
  store.add(on('admin-username-changed-you', takeToken));

  const edit = kind === 'editprofile' ? new EditProfileView({
    doc,
    clock,
    serverUrl: () => state.serverUrl,
    user,
    storedShape: () => deps.local?.getItem(SHAPE_KEY) ?? null,
    connected: () => deps.socket.connected(),
    emit: (...event: Parameters<Emit>) => deps.socket.emit(...event),
    notice: deps.notice,
    async uploadAvatar(file) {
      const form = new FormData();
      form.append('avatar', file);
      const result = await deps.api<{ url?: unknown }>('POST', '/api/upload-avatar', { form });
      if (!result.ok || typeof result.data?.url !== 'string') return { error: result.error ?? 'Upload failed' };
      return { url: result.data.url };
    },
    saveShape: async (shape) => (await deps.api('POST', '/api/set-avatar-shape', { body: { shape } })).ok,
    avatarSaved(avatar) {
      update({ avatar });
      if (deps.socket.connected()) deps.socket.emit('set-avatar', { url: avatar });
    },
    shapeSaved(shape) {
      update({ avatarShape: shape });
      try {
        deps.local?.setItem(SHAPE_KEY, shape);
      } catch {
        // Kept in the user record only.
      }
      if (deps.socket.connected()) deps.socket.emit('set-avatar-shape', { shape });
    },
    close: () => deps.windowAction('close'),
    minimize: () => deps.windowAction('minimize'),
  }) : null;
  if (edit) {
    store.add(edit.bind());
    // A refusal of the rename comes back as the server's error text.
    store.add(on('error-msg', (payload) => {
      if (!edit.awaitingRename) return;
      const text = typeof payload === 'string' ? payload : payload.message;
      edit.renameRefused(text || 'The server refused the new name.');
    }));
  }

  store.add(on('renamed', (payload) => {
    takeToken(payload);
    const current = user();
    if (!current) return;
    const displayName = payload.user.displayName ?? String(current.username ?? '');
    update({ displayName });
    if (isMain) deps.shareSession();
    if (edit?.renamed(displayName)) deps.windowAction('close');
  }));

  const isCardWindow = kind === 'profile';
  const shownId = isCardWindow ? Number(state.windowCode) : null;
  const nickname = (): string | null => {
    const name = displayNameOf(deps.local, shownId, '');
    return name || null;
  };
  /** The card shows the placeholder until the server's record comes. */
  let cardLoading = true;
  const renderCard = (loading = false): void => {
    if (!profileRecord) return;
    cardLoading = loading;
    renderProfileCard(doc, profileRecord, {
      loading,
      own: sameId(profileRecord.id, user()?.id),
      nickname: nickname(),
      serverUrl: state.serverUrl,
      crown: deps.crownBadge(state.query.crown || null),
      rank: deps.patronRank(profileRecord.id),
    });
    state.popoutRendered = true;
  };
  store.add(on('user-profile', (record) => {
    if (isCardWindow && sameId(record.id, shownId)) {
      profileRecord = record;
      renderCard();
    } else if (edit && sameId(record.id, user()?.id)) edit.fillBio(record.bio);
  }));

  store.add(on('user-profile-changed', (change) => {
    try {
      if (sameId(change.userId, user()?.id)) {
        const own: Partial<User> = {};
        if (change.displayName !== undefined) own.displayName = change.displayName;
        if (change.username !== undefined) own.username = change.username;
        if (change.avatar !== undefined) own.avatar = change.avatar ?? undefined;
        if (change.avatarShape !== undefined) {
          own.avatarShape = change.avatarShape;
          deps.local?.setItem(SHAPE_KEY, change.avatarShape);
        }
        if (change.bio !== undefined) own.bio = change.bio;
        if (change.badgeDisplay !== undefined) own.badgeDisplay = change.badgeDisplay.filter((b): b is string => typeof b === 'string');
        update(own);
      }
      events.emit('profileChanged', change);
      if (changesLook(change)) {
        refreshRenderedAuthor({ doc, serverUrl: state.serverUrl, displayNameOf: (id, fallback) => displayNameOf(deps.local, id, fallback) }, change);
        if (state.account.channels.some((c) => c.is_dm && sameId(c.dm_target?.id, change.userId))) events.emit('roomsChanged', state.account.channels);
      }
      if (profileRecord && sameId(profileRecord.id, change.userId)) {
        profileRecord = { ...profileRecord, ...change, id: profileRecord.id };
        renderCard();
      }
    } catch (err) {
      console.error('[profile-sync] apply failed:', err);
    }
  }));

  // The crown needs the catalogue and the rank the rankings, which may come after the record.
  if (isCardWindow) {
    for (const event of ['catalogChanged', 'rankingsChanged'] as const) store.add(events.on(event, () => renderCard(cardLoading)));
  }

  store.add(events.on('toolWindowShown', (shown) => {
    if (shown === 'editprofile' && edit) {
      deps.setWindowTitle('Edit Profile');
      edit.show();
      state.popoutRendered = true;
    } else if (shown === 'profile' && isCardWindow) {
      const name = state.query.name;
      deps.setWindowTitle(name ? `${name}’s Profile` : 'Profile');
      profileRecord = {
        id: shownId, username: name ?? '', displayName: name ?? '', avatar: null, avatarShape: 'circle', status: 'online', online: false,
        bio: '', roles: [], isPrivate: false, subTier: state.query.subTier || null, subColor: state.query.color,
      };
      renderCard(true);
    }
  }));

  const click = (id: string, run: () => void): void => {
    const el = doc.getElementById(id);
    if (el) store.add(listenDom(el, 'click', run));
  };
  click('home-edit-profile-btn', deps.openEditProfile);
  if (isCardWindow) {
    // The card is built on first use; its buttons are wired through the document.
    store.add(listenDom(doc, 'click', (event) => {
      const clicked = event.target as Element | null;
      if (clicked?.id === 'profile-view-modal') return deps.windowAction('close');
      const target = clicked?.closest?.('button');
      if (!target) return;
      if (target.id === 'profile-view-close') deps.windowAction('close');
      else if (target.id === 'profile-view-min') deps.windowAction('minimize');
      else if (target.id === 'profile-view-edit-btn') deps.openEditProfile();
      else if (target.id === 'profile-view-message-btn' && shownId !== null) events.emit('openDmWith', shownId);
      else if (target.id === 'profile-view-nick-btn' && shownId !== null && profileRecord) {
        void deps.setLocalNickname(shownId, shownName(profileRecord) || 'User').then(() => renderCard());
      }
    }));
  }
  return () => store.dispose();
}
