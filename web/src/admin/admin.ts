// The administrators' part of the settings window: the panel `admin-mod-panel` with its
// sections and navigation entries, shown to each kind of staff as far as it may see them.
import type { WindowEvents } from '../app/window-events';
import { element } from '../ui/element';
import type { SocketPort } from '../net/socket-port';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { wireAccessLists } from './access-lists';
import { AdminPanel, type PanelDeps } from './admin-panel';
import { ForceUpdateManager } from './force-update';
import { TurnSection } from './turn-section';
import { canViewAllMembers, isAdmin } from '../session/permissions';
import { adminVisibility } from './admin-rules';
import { ADMIN_NAV, buildAdminSections } from './admin-sections';
import { buildContentSections, CONTENT_NAV } from './content-sections';
import { wireContentTools } from './content-tools';
import type { GiftPreview } from './gift-manager';
import { sectionKit } from './section-kit';
import type { StaffWindow } from './staff-windows';

export { mayReviewPayments, setUpStaffWindows, type StaffWindow, type StaffWindowsDeps } from './staff-windows';

/** What the panel needs of the settings window's frame. */
export interface AdminHostFrame {
  body: HTMLElement;
  addGroup(title: string, className?: string): HTMLElement;
  addEntry(group: HTMLElement, label: string, target: string, className?: string): HTMLElement;
}

/** The roles feature's section of the panel. */
export interface RolesSectionMount {
  element: HTMLElement;
  refresh(): Promise<void>;
}

export interface AdminDeps extends PanelDeps {
  events: WindowEvents;
  socket: Pick<SocketPort, 'emit' | 'on' | 'request'>;
  rolesSection(): RolesSectionMount;
  confirm(text: string): Promise<boolean>;
  /** Opens a chat server page (a path such as "/Reports") in the system browser. */
  openServerPage(path: string): void;
  openStaffWindow(kind: StaffWindow): void;
  /** Opens the All Members window. */
  openMembersWindow(): void;
  /** The gift manager's preview of a mic gift's effect. */
  previewMicGift: GiftPreview;
}

export interface AdminMount {
  /** `applyAdminVisibility`, run each time the settings window opens. */
  applyVisibility(): void;
  /** The sound manager, for the user's Sounds section in user mode. */
  openSoundManager(userMode: boolean): void;
  dispose: Disposer;
}

export function mountAdminPanel(frame: AdminHostFrame, deps: AdminDeps): AdminMount {
  const { doc } = deps;
  const store = new DisposableStore();
  const title = element(doc, 'h2', { className: 'admin-panel-title', text: 'Admin' });
  const saveBar = element(doc, 'div', { className: 'admin-save-bar' }, [
    element(doc, 'p', { className: 'admin-hint', text: 'Changes only apply when you click Save. Close (✕) to cancel.' }),
    element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Save Settings', attrs: { id: 'admin-save-btn', type: 'button' } }),
  ]);
  const roles = deps.rolesSection();
  const sections = buildAdminSections(doc);
  sections.splice(sections.findIndex((section) => section.id === 'section-audit-logs'), 0, ...buildContentSections(doc, sectionKit(doc)));
  sections.splice(sections.findIndex((section) => section.id === 'section-tunnel'), 0, roles.element);
  const panel = element(doc, 'div', { className: 'admin-mod-panel settings-nav-admin', attrs: { id: 'admin-mod-panel' } }, [title, ...sections, saveBar]);
  frame.body.append(panel);
  const group = frame.addGroup('Admin', 'settings-nav-admin settings-nav-admin-group');
  const entries = [...ADMIN_NAV, ...CONTENT_NAV].map(([label, target]) => frame.addEntry(group, label, target, 'settings-nav-admin'));

  const adminPanel = new AdminPanel(panel, deps);
  adminPanel.wire();
  const forceUpdate = new ForceUpdateManager(panel, deps);
  forceUpdate.wire();
  const turn = new TurnSection(panel, deps);
  store.add(() => forceUpdate.dispose());
  const forceEntry = entries.find((entry) => entry.dataset.target === 'section-force-update');
  if (forceEntry) store.add(listenDom(forceEntry, 'click', () => { if (isAdmin(deps.state.account.currentUser)) void forceUpdate.load(); }));
  store.add(() => turn.dispose());
  const content = wireContentTools(panel, deps, deps.previewMicGift);
  store.add(content.dispose);
  store.add(wireAccessLists(panel, { doc, clock: deps.clock, socket: deps.socket }));
  let staff = false;
  store.add(deps.events.on('serverSettingsChanged', (key) => {
    // The window opens before its connection brings the settings, and a reconnect brings them
    // again: the whole map fills the form, keeping what the user has changed and not saved.
    if (key === null && staff) adminPanel.load(isAdmin(deps.state.account.currentUser), { keepEdits: true });
    // The roles come over the connection, which the settings arrive on.
    if (key === null && isAdmin(deps.state.account.currentUser)) void roles.refresh();
    else adminPanel.settingChanged(key);
  }));
  const reports = panel.querySelector<HTMLElement>('#settings-open-reports-btn');
  if (reports) store.add(listenDom(reports, 'click', () => deps.openServerPage('/Reports')));
  const manage = panel.querySelector<HTMLElement>('#services-manage-items-btn');
  if (manage) store.add(listenDom(manage, 'click', () => deps.openServerPage('/ManageServices')));
  const allMembers = panel.querySelector<HTMLElement>('#view-all-members-btn');
  if (allMembers) {
    store.add(listenDom(allMembers, 'click', () => {
      if (canViewAllMembers(deps.state.account.currentUser)) deps.openMembersWindow();
    }));
  }
  const staffButtons: Array<[string, StaffWindow]> = [['#settings-open-subscriptions-btn', 'subscriptions'], ['#settings-open-audit-logs-btn', 'auditlogs']];
  for (const [selector, kind] of staffButtons) {
    const button = panel.querySelector<HTMLElement>(selector);
    if (button) store.add(listenDom(button, 'click', () => deps.openStaffWindow(kind)));
  }

  const shown = (el: HTMLElement, on: boolean): void => {
    el.style.display = on ? '' : 'none';
  };
  return {
    applyVisibility() {
      const user = deps.state.account.currentUser;
      const view = adminVisibility(user);
      shown(panel, view.panelShown);
      shown(group, view.panelShown);
      shown(saveBar, view.saveBarShown);
      title.textContent = view.title;
      for (const section of sections) shown(section, view.section(section.id));
      for (const entry of entries) shown(entry, view.section(entry.dataset.target ?? ''));
      if (allMembers) shown(allMembers, canViewAllMembers(user));
      staff = view.staff;
      if (view.staff) adminPanel.load(isAdmin(user));
      if (isAdmin(user)) {
        void roles.refresh();
        void forceUpdate.load();
        void turn.init();
      }
    },
    openSoundManager: (userMode) => content.openSounds(userMode),
    dispose: () => store.dispose(),
  };
}
