// The admin panel's "Role Management" section: the buttons of the role manager and the preview of
// the server's roles and of the subscription roles the tiers give.
import { element } from '../ui/element';
import { safeColor } from '../util/colors';
import { DisposableStore, listenDom } from '../util/disposable';
import type { RoleViewDeps } from './role-requests';
import { failureText, MISSING_ROLE_COLOR, readRoles } from './role-rules';

/** A subscription tier of the service catalogue. */
export interface SubscriptionTier {
  name: string;
  /** Checked before it reaches a style. */
  color: unknown;
}

const PREVIEW_ROLES = 8;

export interface RolesSectionDeps extends RoleViewDeps {
  openRoleManager(): void;
  /** The active user tiers of the service catalogue. */
  subscriptionTiers(): Promise<SubscriptionTier[]>;
}

export interface RolesSection {
  element: HTMLElement;
  refresh(): Promise<void>;
  dispose(): void;
}

export function buildRolesSection(deps: RolesSectionDeps): RolesSection {
  const { doc } = deps;
  const store = new DisposableStore();
  const open = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Manage Roles', attrs: { id: 'open-role-editor-btn', type: 'button' } });
  const reset = element(doc, 'button', { className: 'admin-btn btn-danger', text: 'Reset to Default', attrs: { id: 'reset-roles-btn', type: 'button' } });
  const preview = element(doc, 'div', { className: 'roles-list-preview', attrs: { id: 'roles-list-preview' } });
  const tiers = element(doc, 'div', { className: 'subscription-roles-preview', attrs: { id: 'subscription-roles-preview' } });
  const section = element(doc, 'section', { className: 'settings-section admin-settings', attrs: { id: 'section-roles' } }, [
    element(doc, 'h3', { className: 'settings-section-title', text: 'Role Management' }),
    element(doc, 'p', { className: 'admin-hint', text: 'Create and manage roles. Assign roles to users from the Members list.' }),
    element(doc, 'div', { className: 'roles-actions' }, [open, reset]),
    preview,
    element(doc, 'h4', { className: 'admin-subtitle', text: '✨ Subscription Roles' }),
    element(doc, 'p', { className: 'admin-hint', text: 'Auto-assigned when a user claims a colored nickname tier via Services. Read-only — colors are defined per tier.' }),
    tiers,
  ]);

  async function refresh(): Promise<void> {
    const answer = await deps.socket.request('get-roles', {});
    const error = failureText(answer, 'loading the roles', 'Failed to load roles.');
    const roles = error ? [] : readRoles(answer.roles).slice(0, PREVIEW_ROLES);
    if (error) preview.replaceChildren(element(doc, 'span', { className: 'admin-hint', text: error }));
    else if (!roles.length) preview.replaceChildren(element(doc, 'span', { className: 'admin-hint', text: 'No roles yet.' }));
    else {
      preview.replaceChildren(...roles.map((role) => element(doc, 'span', {
        className: 'aml-role-badge', text: role.name, style: { color: role.color ?? MISSING_ROLE_COLOR, 'border-color': role.color ?? MISSING_ROLE_COLOR },
      })));
    }
    const list = await deps.subscriptionTiers().catch(() => null);
    if (!list) tiers.replaceChildren(element(doc, 'span', { className: 'admin-hint', text: 'Failed to load subscription tiers.' }));
    else if (!list.length) tiers.replaceChildren(element(doc, 'span', { className: 'admin-hint', text: 'No subscription tiers configured.' }));
    else {
      tiers.replaceChildren(...list.map((tier) => {
        const color = safeColor(tier.color) ?? '#aaa';
        return element(doc, 'div', { className: 'sub-role-row' }, [
          element(doc, 'span', { className: 'sub-role-dot', style: { background: color, 'box-shadow': `0 0 6px ${color}` } }),
          element(doc, 'span', { className: 'sub-role-name', text: tier.name, style: { color } }),
          element(doc, 'span', { className: 'sub-role-tag', text: 'Subscription' }),
        ]);
      }));
    }
  }

  store.add(listenDom(open, 'click', () => deps.openRoleManager()));
  store.add(listenDom(reset, 'click', async () => {
    const sure = await deps.dialog({ title: 'Reset Roles to Default', text: 'This replaces all custom roles with deployment defaults. Continue?', okLabel: 'Reset', danger: true });
    if (sure === null) return;
    const answer = await deps.socket.request('reset-roles-to-default', {});
    const error = failureText(answer, 'resetting the roles', 'Failed to reset roles.');
    if (error) return deps.notice(error, 'error');
    deps.notice('Roles reset to default.', 'success');
    await refresh();
  }));
  return { element: section, refresh, dispose: () => store.dispose() };
}
