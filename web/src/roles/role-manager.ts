// The role manager (`role-modal`): the server's roles in a list, the form of the chosen or a new
// role with its permission grid, and Save, Delete and Reset to Default.
import { element } from '../ui/element';
import { PERMISSIONS, permissionLabel } from '../session/permissions';
import { DisposableStore, listenDom } from '../util/disposable';
import type { RoleViewDeps } from './role-requests';
import { failureText, MISSING_ROLE_COLOR, readRoles, roleForm, roleSave, type Role, type RoleForm } from './role-rules';
import { runWhileBusy } from '../util/busy-button';

export interface RoleManagerDeps extends RoleViewDeps {
  /** After every change: the roles preview reloads. */
  changed(): void;
}

export class RoleManager {
  private readonly store = new DisposableStore();
  private roles: Role[] = [];
  private selected: number | null = null;
  private readonly overlay: HTMLElement;
  private readonly list: HTMLElement;
  private readonly formCol: HTMLElement;
  private readonly status: HTMLElement;
  private readonly grid: HTMLElement;
  private readonly name: HTMLInputElement;
  private readonly level: HTMLInputElement;
  private readonly color: HTMLInputElement;
  private readonly autoAssign: HTMLInputElement;
  private readonly deleteBtn: HTMLButtonElement;

  constructor(private readonly deps: RoleManagerDeps) {
    const { doc } = deps;
    doc.getElementById('role-modal')?.remove();
    const button = (id: string, text: string, className: string): HTMLButtonElement => element(doc, 'button', { className, text, attrs: { id, type: 'button' } });
    this.list = element(doc, 'div', { className: 'role-list', attrs: { id: 'role-list' } });
    this.name = element(doc, 'input', { className: 'admin-input', attrs: { id: 'role-name-input', maxlength: '30' } });
    this.level = element(doc, 'input', { className: 'admin-input', attrs: { id: 'role-level-input', type: 'number', min: '1', max: '99' } });
    this.color = element(doc, 'input', { attrs: { id: 'role-color-input', type: 'color' } });
    this.autoAssign = element(doc, 'input', { attrs: { id: 'role-autoassign-input', type: 'checkbox' } });
    this.grid = element(doc, 'div', { className: 'role-permissions-grid', attrs: { id: 'role-permissions-grid' } });
    this.status = element(doc, 'p', { className: 'role-form-status', attrs: { id: 'role-form-status' } });
    this.deleteBtn = button('role-delete-btn', 'Delete Role', 'admin-btn btn-danger');
    const save = button('role-save-btn', 'Save Role', 'admin-btn btn-accent');
    const row = (label: string, control: HTMLElement): HTMLElement => element(doc, 'label', { className: 'admin-row' }, [element(doc, 'span', { className: 'admin-label', text: label }), control]);
    this.formCol = element(doc, 'div', { className: 'role-form-col', attrs: { id: 'role-form-col' }, style: { display: 'none' } }, [
      row('Name', this.name), row('Level (1-99)', this.level), row('Colour', this.color),
      element(doc, 'label', { className: 'admin-row admin-toggle-row' }, [this.autoAssign, element(doc, 'span', { text: 'Auto-assign to new members' })]),
      element(doc, 'div', { className: 'admin-label', text: 'Permissions' }), this.grid, this.status,
      element(doc, 'div', { className: 'role-form-actions' }, [save, this.deleteBtn]),
    ]);
    const newBtn = button('role-new-btn', '+ New Role', 'admin-btn btn-secondary');
    const close = button('role-close-btn', '✕', 'role-close-btn');
    this.overlay = element(doc, 'div', { className: 'modal-overlay role-modal', attrs: { id: 'role-modal' } }, [
      element(doc, 'div', { className: 'role-window' }, [
        element(doc, 'header', { className: 'role-header' }, [
          element(doc, 'div', {}, [element(doc, 'h3', { text: 'Role Manager' }), element(doc, 'p', { className: 'admin-hint', text: 'Create, edit, and remove server roles' })]),
          close,
        ]),
        element(doc, 'div', { className: 'role-body' }, [element(doc, 'div', { className: 'role-list-col' }, [newBtn, this.list]), this.formCol]),
      ]),
    ]);
    doc.body.append(this.overlay);
    this.store.add(listenDom(close, 'click', () => this.close()));
    this.store.add(listenDom(this.overlay, 'click', (event) => { if (event.target === this.overlay) this.close(); }));
    this.store.add(listenDom(newBtn, 'click', () => this.select(null)));
    this.store.add(listenDom(save, 'click', (event) => runWhileBusy(save, () => this.save(), event)));
    this.store.add(listenDom(this.deleteBtn, 'click', () => void this.remove()));
  }

  get isOpen(): boolean {
    return this.overlay.style.display === 'flex';
  }

  open(): void {
    this.overlay.style.display = 'flex';
    this.formCol.style.display = 'none';
    this.selected = null;
    void this.load();
  }

  close(): void {
    this.overlay.style.display = 'none';
  }

  async load(): Promise<void> {
    this.list.replaceChildren(element(this.deps.doc, 'div', { className: 'role-empty', text: 'Loading...' }));
    const answer = await this.deps.socket.request('get-roles', {});
    const error = failureText(answer, 'loading the roles', 'Failed to load roles.');
    if (error) {
      this.list.replaceChildren(element(this.deps.doc, 'div', { className: 'role-empty role-error', text: error }));
      return;
    }
    this.roles = readRoles(answer.roles);
    this.renderList();
  }

  private renderList(): void {
    const { doc } = this.deps;
    if (!this.roles.length) {
      this.list.replaceChildren(element(doc, 'div', { className: 'role-empty', text: 'No roles yet.' }));
      return;
    }
    this.list.replaceChildren(...this.roles.map((role) => {
      const item = element(doc, 'div', { className: `role-list-item${role.id === this.selected ? ' active' : ''}`, attrs: { 'data-role-id': String(role.id) } }, [
        element(doc, 'span', { className: 'role-swatch', style: { background: role.color ?? MISSING_ROLE_COLOR } }),
        element(doc, 'span', { className: 'role-list-name', text: role.name }),
        element(doc, 'span', { className: 'role-list-level', text: `lv.${role.level}` }),
      ]);
      item.addEventListener('click', () => this.select(role.id));
      return item;
    }));
  }

  /** Fills the form with a role, or with a new one. */
  private select(id: number | null): void {
    this.selected = id;
    const role = id === null ? null : this.roles.find((r) => r.id === id) ?? null;
    const form = roleForm(role);
    this.name.value = form.name;
    this.level.value = form.level;
    this.color.value = form.color;
    this.autoAssign.checked = form.autoAssign;
    this.deleteBtn.style.display = role ? '' : 'none';
    this.setStatus('', '');
    const { doc } = this.deps;
    this.grid.replaceChildren(...PERMISSIONS.map((name) => element(doc, 'label', { className: 'role-perm' }, [
      element(doc, 'input', { attrs: { type: 'checkbox', value: name, ...(form.permissions.includes(name) ? { checked: '' } : {}) } }),
      element(doc, 'span', { text: permissionLabel(name) }),
    ])));
    this.formCol.style.display = '';
    this.renderList();
  }

  private readForm(): RoleForm {
    const permissions = [...this.grid.querySelectorAll<HTMLInputElement>('input[type=checkbox]')].filter((box) => box.checked).map((box) => box.value);
    return { name: this.name.value, level: this.level.value, color: this.color.value, autoAssign: this.autoAssign.checked, permissions };
  }

  private setStatus(text: string, kind: '' | 'success' | 'error'): void {
    this.status.textContent = text;
    this.status.dataset.kind = kind;
  }

  private async save(): Promise<void> {
    const result = roleSave(this.readForm());
    if ('error' in result) return this.setStatus(result.error, 'error');
    this.level.value = String(result.fields.level);
    const answer = this.selected === null
      ? await this.deps.socket.request('create-role', result.fields)
      : await this.deps.socket.request('update-role', { roleId: this.selected, ...result.fields });
    const error = failureText(answer, 'saving the role', 'Failed to save role.');
    if (error) return this.setStatus(error, 'error');
    this.setStatus('Role saved.', 'success');
    this.deps.changed();
    await this.load();
  }

  private async remove(): Promise<void> {
    if (this.selected === null) return;
    const sure = await this.deps.dialog({ title: 'Delete Role', text: 'Delete this role? This cannot be undone.', okLabel: 'Delete', danger: true });
    if (sure === null) return;
    const answer = await this.deps.socket.request('delete-role', { roleId: this.selected });
    const error = failureText(answer, 'deleting the role', 'Failed to delete role.');
    if (error) return this.deps.notice(error, 'error');
    this.deps.notice('Role deleted.', 'success');
    this.selected = null;
    this.formCol.style.display = 'none';
    this.deps.changed();
    await this.load();
  }

  dispose(): void {
    this.store.dispose();
    this.overlay.remove();
  }
}
