// The role assignment window (`role-assign-center-modal`): pick a user, then a scope (server-wide
// or a room), then a role with its level and permissions; Save sends every pending change at once.
import { element, initialOf } from '../ui/element';
import { PERMISSIONS, permissionLabel } from '../session/permissions';
import { DisposableStore, listenDom } from '../util/disposable';
import type { RoleViewDeps } from './role-requests';
import {
  assignableRoles, assignOf, chooseRole, failureText, levelCap, MISSING_ROLE_COLOR, permissionEnabled, readAssignData, rolesAt,
  savePlan, scopeKey, userMatches, type AssignData, type AssignUser, type Pending, type Scope,
} from './role-rules';
import { clampLevel } from '../session/permissions';

export interface RoleAssignDeps extends RoleViewDeps {
  nickname(userId: unknown): string | null;
  /** The "Manage Roles" button shows, and opens the manager, by this rule. */
  canManageRoles(): boolean;
  openRoleManager(): void;
  /** After a Save: the member list reloads. */
  saved(): void;
  setTimeout(fn: () => void, ms: number): unknown;
}

const MEMBERS_RELOAD_MS = 400;
const RANK_WARNING = 'You can only manage roles for users below your rank that you share a channel with.';

export class RoleAssignment {
  private readonly store = new DisposableStore();
  private data: AssignData | null = null;
  private user: AssignUser | null = null;
  private scope: Scope | null = null;
  private readonly pending = new Map<string, Pending>();
  private readonly overlay: HTMLElement;
  private readonly users: HTMLElement;
  private readonly channels: HTMLElement;
  private readonly config: HTMLElement;
  private readonly search: HTMLInputElement;
  private readonly saveBtn: HTMLButtonElement;
  private readonly manageBtn: HTMLButtonElement;

  constructor(private readonly deps: RoleAssignDeps) {
    const { doc } = deps;
    doc.getElementById('role-assign-center-modal')?.remove();
    const column = (title: string, ...children: HTMLElement[]): HTMLElement => element(doc, 'div', { className: 'rac-col' }, [element(doc, 'h4', { className: 'rac-col-title', text: title }), ...children]);
    this.search = element(doc, 'input', { className: 'admin-input', attrs: { id: 'rac-user-search', placeholder: 'Search users…' } });
    this.users = element(doc, 'div', { className: 'rac-list', attrs: { id: 'rac-user-list' } });
    this.channels = element(doc, 'div', { className: 'rac-list', attrs: { id: 'rac-channel-list' } });
    this.config = element(doc, 'div', { className: 'rac-config', attrs: { id: 'rac-config-body' } });
    this.saveBtn = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Save Changes', attrs: { id: 'rac-save-btn', type: 'button' } });
    this.manageBtn = element(doc, 'button', { className: 'admin-btn btn-secondary', text: '⚙️ Manage Roles', attrs: { id: 'rac-manage-roles-btn', type: 'button' } });
    const cancel = element(doc, 'button', { className: 'admin-btn btn-secondary', text: 'Cancel', attrs: { id: 'rac-cancel-btn', type: 'button' } });
    this.overlay = element(doc, 'div', { className: 'modal-overlay rac-modal', attrs: { id: 'role-assign-center-modal' } }, [
      element(doc, 'div', { className: 'rac-window' }, [
        element(doc, 'header', { className: 'rac-header' }, [
          element(doc, 'h3', { text: '👑 Role Assignment' }),
          element(doc, 'p', { className: 'admin-hint', text: 'Select a user, then a channel, then configure their role.' }),
          this.manageBtn,
        ]),
        element(doc, 'div', { className: 'rac-body' }, [column('Users', this.search, this.users), column('Channels', this.channels), column('Role Configuration', this.config)]),
        element(doc, 'footer', { className: 'rac-footer' }, [cancel, this.saveBtn]),
      ]),
    ]);
    doc.body.append(this.overlay);
    this.store.add(listenDom(cancel, 'click', () => this.close()));
    this.store.add(listenDom(this.overlay, 'click', (event) => { if (event.target === this.overlay) this.close(); }));
    this.store.add(listenDom(this.search, 'input', () => this.renderUsers()));
    this.store.add(listenDom(this.saveBtn, 'click', () => void this.save()));
    this.store.add(listenDom(this.manageBtn, 'click', () => {
      this.close();
      this.deps.openRoleManager();
    }));
  }

  async open(userId: unknown): Promise<void> {
    const { doc } = this.deps;
    this.pending.clear();
    this.user = null;
    this.scope = null;
    this.search.value = '';
    this.overlay.style.display = 'flex';
    this.manageBtn.style.display = this.deps.canManageRoles() ? '' : 'none';
    this.users.replaceChildren(element(doc, 'div', { className: 'rac-empty', text: 'Loading…' }));
    this.channels.replaceChildren(element(doc, 'div', { className: 'rac-empty', text: '← Select a user' }));
    this.config.replaceChildren(element(doc, 'div', { className: 'rac-empty', text: '← Select a channel' }));
    this.updateSave();
    if (!(await this.load())) return;
    const user = this.data!.users.find((u) => u.id === Number(userId));
    if (!user) {
      this.deps.notice(RANK_WARNING, 'warning');
      return;
    }
    this.pickUser(user);
  }

  close(): void {
    this.pending.clear();
    this.overlay.style.display = 'none';
  }

  private async load(): Promise<boolean> {
    const answer = await this.deps.socket.request('get-role-assignment-data', { channelId: null });
    const error = failureText(answer, 'loading users and roles', 'Failed to load.');
    if (error) {
      this.users.replaceChildren(element(this.deps.doc, 'div', { className: 'rac-empty rac-error', text: error }));
      return false;
    }
    this.data = readAssignData(answer);
    if (this.user) this.user = this.data.users.find((u) => u.id === this.user!.id) ?? null;
    this.renderUsers();
    return true;
  }

  private shownName(user: AssignUser): string {
    return this.deps.nickname(user.id) || user.displayName || user.username;
  }

  private renderUsers(): void {
    const { doc } = this.deps;
    const users = (this.data?.users ?? []).filter((u) => userMatches(u, this.search.value, this.deps.nickname(u.id)));
    if (!users.length) {
      this.users.replaceChildren(element(doc, 'div', { className: 'rac-empty', text: 'No users you can manage.' }));
      return;
    }
    this.users.replaceChildren(...users.map((user) => {
      const name = this.shownName(user);
      const serverRoles = rolesAt(user, 'server');
      const avatar = user.avatar
        ? element(doc, 'img', { className: 'rac-avatar', attrs: { src: user.avatar, alt: '' } })
        : element(doc, 'span', { className: 'rac-avatar rac-avatar-letter', text: initialOf(name, '?'), style: { background: serverRoles[0]?.color ?? MISSING_ROLE_COLOR } });
      if (user.avatarShape === 'square') avatar.style.borderRadius = '4px';
      const item = element(doc, 'div', { className: `rac-user-item${user.id === this.user?.id ? ' active' : ''}`, attrs: { 'data-user-id': String(user.id) } }, [
        avatar,
        element(doc, 'div', { className: 'rac-user-text' }, [
          element(doc, 'div', { className: 'rac-user-name', text: name }),
          element(doc, 'div', { className: 'rac-user-roles', text: `${serverRoles.map((r) => r.name).join(', ') || 'No role'} – Lv.${user.serverLevel}` }),
        ]),
      ]);
      item.addEventListener('click', () => this.pickUser(user));
      return item;
    }));
  }

  private pickUser(user: AssignUser): void {
    this.user = user;
    this.scope = null;
    this.renderUsers();
    this.renderChannels();
    this.config.replaceChildren(element(this.deps.doc, 'div', { className: 'rac-empty', text: '← Select a channel' }));
  }

  private scopeLabel(scope: Scope): string {
    const user = this.user!;
    const entry = this.pending.get(scopeKey(user.id, scope));
    if (entry?.action === 'revoke') return 'revoked';
    if (entry?.action === 'assign') return `${this.data!.roles.find((r) => r.id === entry.roleId)?.name ?? ''} ✎`;
    return rolesAt(user, scope).map((r) => r.name).join(', ');
  }

  private renderChannels(): void {
    const { doc } = this.deps;
    const data = this.data!;
    const user = this.user;
    if (!user) return;
    const inRooms = new Set(data.userChannelMap[String(user.id)] ?? []);
    const visible = (id: number): boolean => data.callerIsAdmin || inRooms.has(id);
    const entry = (scope: Scope, label: string, sub: boolean): HTMLElement => {
      const item = element(doc, 'div', { className: `rac-channel-item${sub ? ' rac-sub' : ''}${this.scope === scope ? ' active' : ''}`, attrs: { 'data-scope': String(scope) } }, [
        element(doc, 'span', { className: 'rac-channel-name', text: label }),
        element(doc, 'span', { className: 'rac-channel-role', text: this.scopeLabel(scope) }),
      ]);
      item.addEventListener('click', () => this.pickScope(scope));
      return item;
    };
    const items: HTMLElement[] = [];
    if (data.callerIsAdmin) items.push(entry('server', '🌐 Server-wide', false));
    for (const top of data.channels.filter((c) => c.parentId === null)) {
      if (visible(top.id)) items.push(entry(top.id, `#${top.name}`, false));
      for (const sub of data.channels.filter((c) => c.parentId === top.id && visible(c.id))) items.push(entry(sub.id, `└ ${sub.name}`, true));
    }
    this.channels.replaceChildren(...(items.length ? items : [element(doc, 'div', { className: 'rac-empty', text: 'No shared channels.' })]));
  }

  private pickScope(scope: Scope): void {
    this.scope = scope;
    this.renderChannels();
    this.renderConfig();
  }

  private renderConfig(): void {
    const { doc } = this.deps;
    const data = this.data!;
    const user = this.user!;
    const scope = this.scope!;
    const key = scopeKey(user.id, scope);
    const pending = this.pending.get(key);
    const current = rolesAt(user, scope)[0];
    const assign = assignOf(data, user, scope, pending);
    const cap = levelCap(data);
    const parts: HTMLElement[] = [
      element(doc, 'div', { className: 'rac-current' }, [
        element(doc, 'span', { className: 'admin-label', text: 'Current' }),
        current
          ? element(doc, 'span', { className: 'rac-current-role' }, [element(doc, 'span', { className: 'rac-dot', style: { background: current.color ?? MISSING_ROLE_COLOR } }), `${current.name} — Lv.${current.level}`])
          : element(doc, 'span', { className: 'rac-current-role', text: 'No role assigned' }),
        pending ? element(doc, 'span', { className: 'rac-modified', text: 'Modified' }) : null,
      ]),
    ];
    const select = element(doc, 'select', { className: 'admin-input', attrs: { id: 'rac-role-select' } }, [
      element(doc, 'option', { text: '-- No Role --', attrs: { value: '' } }),
      ...assignableRoles(data).map((role) => element(doc, 'option', { text: `● ${role.name} — Lv.${role.level}`, attrs: { value: String(role.id) } })),
    ]);
    select.value = assign ? String(assign.roleId) : '';
    select.addEventListener('change', () => this.change(chooseRole(data, user, scope, select.value === '' ? null : Number(select.value), pending)));
    parts.push(element(doc, 'label', { className: 'admin-row' }, [element(doc, 'span', { className: 'admin-label', text: 'Assign role' }), select]));
    const role = assign ? data.roles.find((r) => r.id === assign.roleId) : undefined;
    if (assign) {
      const level = element(doc, 'input', { className: 'admin-input', attrs: { id: 'rac-level-input', type: 'number', min: '1', max: String(cap) } });
      level.value = String(assign.level);
      level.addEventListener('change', () => {
        const value = clampLevel(level.value, cap, 1);
        level.value = String(value);
        this.change({ ...assign, level: value });
      });
      parts.push(element(doc, 'label', { className: 'admin-row' }, [
        element(doc, 'span', { className: 'admin-label', text: `Level (max ${cap})` }), level,
        element(doc, 'span', { className: 'admin-hint', text: `preset Lv.${role?.level ?? assign.level}` }),
      ]));
      if (scope !== 'server' && data.channels.some((c) => c.parentId === scope)) {
        const subs = element(doc, 'input', { attrs: { id: 'rac-apply-subs', type: 'checkbox', ...(assign.applyToSubs ? { checked: '' } : {}) } });
        subs.addEventListener('change', () => this.change({ ...assign, applyToSubs: subs.checked }));
        parts.push(element(doc, 'label', { className: 'admin-row admin-toggle-row' }, [subs, element(doc, 'span', { text: 'Apply to sub-channels' })]));
      }
    }
    const shown = assign?.customPerms ?? [];
    const grid = element(doc, 'div', { className: 'role-permissions-grid rac-perms' }, PERMISSIONS.map((name) => {
      const disabled = !assign || !permissionEnabled(data, name);
      const box = element(doc, 'input', { attrs: { type: 'checkbox', value: name, ...(shown.includes(name) ? { checked: '' } : {}), ...(disabled ? { disabled: '' } : {}) } });
      box.addEventListener('change', () => {
        if (!assign) return;
        const list = assign.customPerms.filter((p) => p !== name);
        this.change({ ...assign, customPerms: box.checked ? [...list, name] : list });
      });
      return element(doc, 'label', { className: 'role-perm' }, [box, element(doc, 'span', { text: permissionLabel(name) })]);
    }));
    parts.push(element(doc, 'div', { className: 'admin-label', text: 'Permissions (customize)' }), grid);
    this.config.replaceChildren(...parts);
  }

  private change(entry: Pending | undefined): void {
    const key = scopeKey(this.user!.id, this.scope!);
    if (entry) this.pending.set(key, entry);
    else this.pending.delete(key);
    this.updateSave();
    this.renderChannels();
    this.renderConfig();
  }

  private redrawChoice(): void {
    if (!this.user) return;
    this.renderChannels();
    if (this.scope !== null) this.renderConfig();
  }

  private updateSave(): void {
    this.saveBtn.disabled = this.pending.size === 0;
  }

  private async save(): Promise<void> {
    const plan = savePlan(this.pending, this.data?.channels ?? []);
    if (!plan.length) return;
    this.saveBtn.disabled = true;
    const answers = await Promise.all(plan.map((request) => (request.event === 'revoke-role'
      ? this.deps.socket.request('revoke-role', { userId: request.userId, roleId: request.roleId, channelId: request.channelId })
      : this.deps.socket.request('assign-role', {
        userId: request.userId, roleId: request.roleId, channelId: request.channelId, customLevel: request.customLevel!, customPerms: request.customPerms ?? null,
      }))));
    const errors = answers.map((answer, i) => failureText(answer, plan[i]!.event === 'revoke-role' ? 'revoking a role' : 'assigning a role', 'Failed to save.'));
    const first = errors.find((e) => e !== null);
    if (first) this.deps.notice(first, 'error');
    this.pending.clear();
    this.updateSave();
    if (!first) this.overlay.style.display = 'none';
    // The reload shows what holds, some of a failed save included.
    if (await this.load()) this.redrawChoice();
    this.deps.setTimeout(() => this.deps.saved(), MEMBERS_RELOAD_MS);
  }

  dispose(): void {
    this.store.dispose();
    this.overlay.remove();
  }
}
