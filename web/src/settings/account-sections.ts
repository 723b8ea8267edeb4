// The account sections: App (version and the manual update check), Profile, Privacy, Badges,
// Password and Delete Account.
import { element } from '../ui/element';
import { compareVersions } from '../util/compare-versions';
import { listenDom } from '../util/disposable';
import { initialBadge, ownedBadges, passwordProblem } from './settings-rules';
import type { UserDeps } from './user-deps';
import { showArea, type UserKit } from './user-kit';

/** `initAppUpdateSection`. */
export function appSection(kit: UserKit, deps: Pick<UserDeps, 'appVersion' | 'fetchLatest' | 'showUpdateAvailable' | 'clearCachesAndReload' | 'state'>): HTMLElement {
  const current = element(kit.doc, 'p', { className: 'app-update-current', attrs: { id: 'app-update-current' }, text: 'Current version: v…' });
  let installed = '';
  void deps.appVersion().then((version) => {
    installed = version;
    current.textContent = `Current version: v${version}`;
  });
  const status = kit.status('app-update-status');
  const button = kit.button('check-update-btn', 'Refresh & Update', () => void check(), 'btn btn-accent app-update-btn');
  const restore = (): void => {
    button.textContent = 'Refresh & Update';
    button.disabled = false;
  };
  async function check(): Promise<void> {
    button.textContent = 'Checking…';
    button.disabled = true;
    status.show('Checking for updates…');
    try {
      const info = await deps.fetchLatest();
      const latest = info?.latestVersion;
      if (latest && installed && compareVersions(latest, installed) > 0) {
        deps.state.offeredVersion = latest;
        status.show(`Version ${latest} is available.`, 'success');
        restore();
        deps.showUpdateAvailable(info!);
        return;
      }
      status.show('You’re on the latest version — clearing cache…');
      await deps.clearCachesAndReload();
    } catch {
      status.show('Could not reach the update server. Please try again.', 'error');
      restore();
    }
  }
  return kit.section('section-app', 'App', [current, button, status.el]);
}

export function profileSection(kit: UserKit, deps: Pick<UserDeps, 'openEditProfile' | 'state'>): HTMLElement {
  return kit.section('section-profile', 'Profile', [
    kit.button('settings-edit-profile-btn', '✏️ Edit Profile', () => deps.openEditProfile()),
  ]);
}

/** `initPrivacySettings`: the switches follow the user record, which the server's answer updates. */
export function privacySection(kit: UserKit, deps: Pick<UserDeps, 'state' | 'socket'>): { el: HTMLElement; refresh(): void } {
  const switches: ReadonlyArray<[id: string, label: string, key: string, field: 'dmFriendsOnly' | 'profilePrivate']> = [
    ['dm-friends-only-toggle', 'Friends only DMs', 'dm_friends_only', 'dmFriendsOnly'],
    ['profile-private-toggle', 'Private Profile', 'profile_private', 'profilePrivate'],
  ];
  const boxes = switches.map(([id, label, key]) => {
    const [box, row] = kit.toggle(id, label);
    listenDom(box, 'change', () => deps.socket.emit('update-user-privacy-setting', { key, value: box.checked }));
    return { box, row };
  });
  const refresh = (): void => {
    const user = deps.state.account.currentUser;
    switches.forEach(([, , , field], i) => {
      boxes[i]!.box.checked = user?.[field] === true;
    });
  };
  refresh();
  return { el: kit.section('section-privacy', 'Privacy', boxes.map((b) => b.row)), refresh };
}

const BADGE_CONFIRM_MS = 8000;

/** `renderBadgeDisplaySection`: filled again whenever the owned badges or the catalogue change. */
export function badgesSection(kit: UserKit, deps: Pick<UserDeps, 'state' | 'socket' | 'notice' | 'badges' | 'clock'>): {
  el: HTMLElement; render(): void; dispose(): void;
} {
  const { doc } = kit;
  const list = element(doc, 'div', { className: 'settings-badge-list', attrs: { id: 'badge-display-list' } });
  const status = kit.status('badge-display-status');
  let chosen: string | null = null;
  let waiting: { timer: unknown; off: () => void } | null = null;
  const endWait = (): void => {
    if (!waiting) return;
    deps.clock.clearTimeout(waiting.timer as never);
    waiting.off();
    waiting = null;
    save.disabled = false;
  };
  // Success only once the server says the badge is shown; no answer in time is a failure.
  const save = kit.button('save-badge-display-btn', 'Save Badge', () => {
    if (waiting) return;
    save.disabled = true;
    status.show('');
    const off = deps.socket.on('badge-display-updated', () => {
      endWait();
      deps.notice('Badge display updated', 'success');
    });
    waiting = {
      off,
      timer: deps.clock.setTimeout(() => {
        endWait();
        status.show('Could not update the badge — please try again.', 'error');
      }, BADGE_CONFIRM_MS),
    };
    deps.socket.emit('set-badge-display', { badges: chosen === null ? [] : [chosen] });
  });
  const el = kit.section('section-badges', 'Badges', [kit.hint('Choose the badge shown next to your name.'), list, save, status.el]);

  const render = (): void => {
    const user = deps.state.account.currentUser;
    const owned = ownedBadges(user?.badgeTiers);
    showArea(el, owned.length > 0);
    const entry = doc.querySelector<HTMLElement>('.settings-nav-item[data-target="section-badges"]');
    if (entry) showArea(entry, owned.length > 0);
    if (!owned.length) return;
    const first = initialBadge(user?.badgeDisplay);
    chosen = first !== null && owned.includes(first) ? first : null;
    const catalogue = deps.badges();
    const buttons = [...owned.map((id) => {
      const badge = catalogue?.get(id);
      return { id: id as string | null, children: [badge?.mark ?? null, badge?.name ?? id] };
    }), { id: null, children: ['None'] }].map(({ id, children }) => {
      const button = element(doc, 'button', { className: 'settings-badge-choice', attrs: { type: 'button', 'data-badge': id ?? '' } }, children);
      listenDom(button, 'click', () => {
        chosen = id;
        for (const other of list.children) other.classList.toggle('active', other === button);
      });
      button.classList.toggle('active', id === chosen);
      return button;
    });
    list.replaceChildren(...buttons);
  };
  return { el, render, dispose: endWait };
}

export const REWRAP_FAILED = 'Password changed, but your encryption key backup could not be updated: it still opens with your old password. Retry to update it.';
export const REWRAP_DONE = 'Your encryption key backup now opens with your new password.';

/** The Password section; a change also wraps the encryption key backup under the new password. */
export function passwordSection(kit: UserKit, deps: Pick<UserDeps, 'api' | 'takeToken' | 'rewrapKeyBackup'>): HTMLElement {
  const field = (id: string, placeholder: string): HTMLInputElement =>
    kit.input(id, { type: 'password', maxlength: '128', placeholder, autocomplete: id === 'current-password' ? 'current-password' : 'new-password' });
  const current = field('current-password', 'Current password');
  const next = field('new-password', 'New password (8+ chars)');
  const confirm = field('confirm-password', 'Confirm new password');
  const status = kit.status('password-status');
  const button = kit.button('change-password-btn', 'Change Password', () => void change());
  // The passwords stay only while a failed re-wrap of the key backup is offered again.
  let rewrapPending: { oldPassword: string; newPassword: string } | null = null;
  const retry = kit.button('retry-key-backup-btn', 'Retry Key Backup Update', () => void retryRewrap(), 'btn');
  showArea(retry, false);
  /** Wraps the encryption key backup under the new password; false when it still opens with the old one. */
  async function rewrap(): Promise<boolean> {
    const pending = rewrapPending;
    if (!pending) return true;
    try {
      // Without this a later sign-in elsewhere could not open the old encrypted messages.
      await deps.rewrapKeyBackup(pending.oldPassword, pending.newPassword);
      rewrapPending = null;
      showArea(retry, false);
      return true;
    } catch (err) {
      console.warn('[E2E] Re-wrap after password change failed:', err instanceof Error ? err.message : String(err));
      showArea(retry, true);
      return false;
    }
  }
  async function retryRewrap(): Promise<void> {
    retry.disabled = true;
    try {
      if (await rewrap()) status.show(REWRAP_DONE, 'success');
      else status.show(REWRAP_FAILED, 'error');
    } finally {
      retry.disabled = false;
    }
  }
  async function change(): Promise<void> {
    status.show('');
    const problem = passwordProblem(current.value, next.value, confirm.value);
    if (problem) return status.show(problem, 'error');
    button.disabled = true;
    const oldPassword = current.value;
    const newPassword = next.value;
    try {
      const result = await deps.api<{ token?: unknown }>('POST', '/api/auth/change-password', { body: { currentPassword: oldPassword, newPassword } });
      if (!result.ok) return status.failed(result, 'Failed to change password.');
      const token = result.data?.token;
      if (typeof token === 'string' && token) deps.takeToken(token);
      rewrapPending = { oldPassword, newPassword };
      const wrapped = await rewrap();
      current.value = '';
      next.value = '';
      confirm.value = '';
      if (wrapped) status.show('Password changed successfully.', 'success');
      else status.show(REWRAP_FAILED, 'error');
    } finally {
      button.disabled = false;
    }
  }
  return kit.section('section-password', 'Password', [current, next, confirm, button, status.el, retry]);
}

export function deleteAccountSection(kit: UserKit, deps: Pick<UserDeps, 'deleteAccount'>): HTMLElement {
  return kit.section('section-delete-account', 'Delete Account', [
    kit.hint('Permanently delete your account. This cannot be undone.'),
    kit.button('delete-account-btn', 'Delete My Account', () => deps.deleteAccount(), 'btn btn-danger'),
  ]);
}
