// The settings window: the pop-out of kind "settings", opened from the home screen's settings
// button. It builds its frame, the user's sections and the administrators' panel below them.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { mountAdminPanel, type AdminDeps, type AdminMount } from '../admin/admin';
import type { User } from '../net/records';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { appSection, badgesSection, deleteAccountSection, passwordSection, privacySection, profileSection } from './account-sections';
import { desktopSection, shortcutsSection, soundsSection } from './prefs-sections';
import { buildSettingsFrame, type SettingsFrame } from './settings-frame';
import { recoverySection, twoFactorSection } from './two-factor';
import type { UserDeps } from './user-deps';
import { userKit } from './user-kit';

export type { SettingsFrame } from './settings-frame';
export type { BadgeEntry, UserDeps } from './user-deps';

/** The appearance sections the theme feature provides, built afresh each time the view opens. */
export interface AppearanceParts {
  /** Density, font size, reaction size and image display, in that order. */
  layout(): HTMLElement[];
  themes(): HTMLElement;
}

export interface SettingsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  windowAction(action: 'close' | 'minimize'): void;
  setWindowTitle(title: string): void;
  /** Opens or focuses the settings pop-out. */
  openSettingsWindow(): void;
  appearance: AppearanceParts;
  user: Omit<UserDeps, 'doc' | 'clock' | 'state' | 'openSoundManager'>;
  /** What the admin panel needs, apart from closing the settings. */
  admin: Omit<AdminDeps, 'closeSettings' | 'events' | 'doc' | 'clock' | 'state'>;
}

interface Shown {
  refreshPrivacy(): void;
  renderBadges(): void;
  dispose(): void;
}

export function setUpSettings(deps: SettingsDeps): Disposer {
  const { doc, state } = deps;
  const store = new DisposableStore();
  let admin: AdminMount | null = null;
  const user: UserDeps = { ...deps.user, doc, clock: deps.clock, state, openSoundManager: () => admin?.openSoundManager(true) };
  let shown: Shown | null = null;

  /** `closeSettings`: the pop-out closes; elsewhere the view hides. */
  const closeSettings = (): void => {
    if (state.isToolWindow && state.windowKind === 'settings') deps.windowAction('close');
    else {
      const view = doc.getElementById('native-settings-modal');
      if (view) view.style.display = 'none';
    }
  };

  /** The user's sections with their navigation entries, in the navigation's order. */
  function mountUserSections(frame: SettingsFrame): Shown {
    const kit = userKit(doc);
    const privacy = privacySection(kit, user);
    const badges = badgesSection(kit, user);
    const twoFactor = twoFactorSection(kit, user);
    const recovery = recoverySection(kit, user);
    const [density, ...layoutRest] = deps.appearance.layout();
    const sections: Array<[label: string | null, section: HTMLElement | undefined]> = [
      ['App', appSection(kit, user)],
      ['Profile', profileSection(kit, user)],
      ['Layout', density],
      ...layoutRest.map((section): [null, HTMLElement] => [null, section]),
      ['Sounds', soundsSection(kit, user)],
      ['Privacy', privacy.el],
      ['Badges', badges.el],
      ['Password', passwordSection(kit, user)],
      ['Two-Factor', twoFactor.el],
      ['Recovery', recovery.el],
      ['Delete Account', deleteAccountSection(kit, user)],
      ['Themes', deps.appearance.themes()],
      ['Desktop App', desktopSection(kit, user)],
      ['Shortcuts', shortcutsSection(kit)],
    ];
    const group = frame.addGroup('User');
    for (const [label, section] of sections) {
      if (!section) continue;
      frame.body.append(section);
      if (label) frame.addEntry(group, label, section.id);
    }
    group.querySelector('.settings-nav-item')?.classList.add('active');
    badges.render();
    if (!user.badges()) void user.loadCatalog().then(() => badges.render());
    void twoFactor.load();
    void recovery.load();
    return { refreshPrivacy: privacy.refresh, renderBadges: badges.render, dispose: badges.dispose };
  }

  /** `startSettingsWindow` and `showSettingsView`. */
  function start(): void {
    deps.setWindowTitle('Settings');
    admin?.dispose();
    shown?.dispose();
    const frame = buildSettingsFrame({
      doc, clock: deps.clock, serverUrl: state.serverUrl, close: closeSettings, minimize: () => deps.windowAction('minimize'),
    });
    shown = mountUserSections(frame);
    admin = mountAdminPanel(frame, { ...deps.admin, doc, clock: deps.clock, state, events: deps.events, closeSettings });
    admin.applyVisibility();
  }

  /** Every window keeps its user record true to the server's answers. */
  const updateUser = (change: (user: User) => User): void => {
    deps.user.updateUser(change);
  };
  store.add(deps.user.socket.on('badge-display-updated', (payload) => {
    updateUser((u) => ({ ...u, badgeDisplay: payload.badges }));
  }));
  store.add(deps.user.socket.on('user-privacy-setting-updated', ({ key, value }) => {
    const fields = { dm_friends_only: 'dmFriendsOnly', profile_private: 'profilePrivate', dm_calls_off: 'dmCallsOff' } as const;
    // Only the three switches: a key such as "constructor" names none.
    if (!Object.hasOwn(fields, key)) return;
    const field = fields[key as keyof typeof fields];
    updateUser((u) => ({ ...u, [field]: value }));
    shown?.refreshPrivacy();
  }));
  store.add(deps.user.socket.on('my-badge-subscriptions', () => shown?.renderBadges()));

  store.add(deps.events.on('toolWindowShown', (kind) => {
    if (kind === 'settings') start();
  }));
  store.add(() => admin?.dispose());
  store.add(() => shown?.dispose());
  const button = doc.getElementById('home-settings-btn');
  if (button) store.add(listenDom(button, 'click', () => deps.openSettingsWindow()));
  return () => store.dispose();
}
