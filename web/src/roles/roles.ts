// Roles: the role manager, the role assignment window and the admin panel's roles section, made
// once per window and shared by the features that open them.
import type { WindowEvents } from '../app/window-events';
import { canManageRoles } from '../session/permissions';
import type { User } from '../net/records';
import { DisposableStore, type Disposer } from '../util/disposable';
import { RoleAssignment } from './role-assign';
import { RoleManager } from './role-manager';
import type { RoleViewDeps } from './role-requests';
import { buildRolesSection, type RolesSection, type SubscriptionTier } from './roles-section';

export type { SubscriptionTier } from './roles-section';

export interface RolesDeps extends RoleViewDeps {
  events: WindowEvents;
  currentUser(): User | null;
  nickname(userId: unknown): string | null;
  subscriptionTiers(): Promise<SubscriptionTier[]>;
  setTimeout(fn: () => void, ms: number): unknown;
}

export interface Roles {
  /** `openRoleManager`: opens for those `canManageRoles` lets in. */
  openRoleManager(): void;
  /** `openRoleAssignment`. */
  openRoleAssignment(userId: unknown): void;
  /** The admin panel's section; its preview refreshes on every role change. */
  section(): RolesSection;
  dispose: Disposer;
}

export function setUpRoles(deps: RolesDeps): Roles {
  const store = new DisposableStore();
  let manager: RoleManager | null = null;
  let assignment: RoleAssignment | null = null;
  let section: RolesSection | null = null;
  const refreshPreview = (): void => void section?.refresh();
  const allowed = (): boolean => canManageRoles(deps.currentUser());

  const openRoleManager = (): void => {
    if (!allowed()) return;
    manager ??= new RoleManager({ ...deps, changed: refreshPreview });
    manager.open();
  };
  store.add(deps.events.on('rolesChanged', () => {
    refreshPreview();
    if (manager?.isOpen) void manager.load();
  }));
  store.add(() => {
    manager?.dispose();
    assignment?.dispose();
    section?.dispose();
  });
  return {
    openRoleManager,
    openRoleAssignment(userId) {
      assignment ??= new RoleAssignment({ ...deps, canManageRoles: allowed, openRoleManager, saved: () => deps.events.emit('membersStale') });
      void assignment.open(userId);
    },
    section() {
      section?.dispose();
      section = buildRolesSection({ ...deps, openRoleManager });
      return section;
    },
    dispose: () => store.dispose(),
  };
}
