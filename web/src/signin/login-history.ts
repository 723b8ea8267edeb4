// The user names that signed in before, offered in a drop-down under the user-name field. Picking
// one fills its saved password from the keychain.
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { Keychain } from './keychain';
import {
  filterLogins, forgottenLogins, LOGIN_HISTORY_KEY, parseLoginHistory, rememberedLogin, rememberedLogins, sameLogin,
} from './rules';

type Store = Pick<Storage, 'getItem' | 'setItem'> | null;

export class LoginHistory {
  /** The name whose saved password the keychain filled in, and that password. */
  private filled: { name: string; password: string } | null = null;

  constructor(private readonly doc: Document, private readonly local: Store, private readonly keychain: Keychain) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.doc.getElementById(id) as T | null;
  }

  private get dropdown(): HTMLElement | null {
    return this.el('login-username-dropdown');
  }

  list(): string[] {
    try {
      return parseLoginHistory(this.local?.getItem(LOGIN_HISTORY_KEY) ?? null);
    } catch {
      // Storage blocked: no history.
      return [];
    }
  }

  private store(history: string[]): void {
    try {
      this.local?.setItem(LOGIN_HISTORY_KEY, JSON.stringify(history));
    } catch {
      // The history is kept for this page only.
    }
  }

  rememberLogin(name: string): void {
    if (!this.dropdown) return;
    this.store(rememberedLogins(this.list(), name));
    this.renderLoginHistory(this.currentFilter());
  }

  /** Out of the history, and its saved password out of the keychain and the form. */
  forgetLogin(name: string): void {
    if (!this.dropdown) return;
    this.store(forgottenLogins(this.list(), name));
    this.keychain.delete(name);
    this.dropFilledPassword(name);
    this.renderLoginHistory(this.currentFilter());
  }

  /** A forgotten account's filled-in password would still sign in, or show under the eye button. */
  private dropFilledPassword(name: string): void {
    const field = this.el<HTMLInputElement>('login-password');
    const filled = this.filled;
    if (!field || !filled || !sameLogin(filled.name, name) || field.value !== filled.password) return;
    field.value = '';
    const save = this.el<HTMLInputElement>('save-password');
    if (save) save.checked = false;
    this.filled = null;
  }

  private currentFilter(): string {
    return this.isOpen() ? this.el<HTMLInputElement>('login-username')?.value.trim() ?? '' : '';
  }

  renderLoginHistory(filter: string): void {
    const dropdown = this.dropdown;
    if (!dropdown) return;
    const history = this.list();
    const shown = filterLogins(history, filter);
    const doc = this.doc;
    dropdown.classList.toggle('is-empty', shown.length === 0);
    if (shown.length === 0) {
      const empty = doc.createElement('div');
      empty.className = 'username-dropdown-empty';
      empty.textContent = history.length ? 'No matching accounts' : 'No saved accounts yet';
      dropdown.replaceChildren(empty);
      return;
    }
    dropdown.replaceChildren(...shown.map((name) => {
      const item = doc.createElement('div');
      item.className = 'username-dropdown-item';
      item.dataset.username = name;
      item.setAttribute('role', 'option');
      const avatar = doc.createElement('span');
      avatar.className = 'username-dropdown-avatar';
      avatar.textContent = name.charAt(0).toUpperCase();
      const label = doc.createElement('span');
      label.className = 'username-dropdown-name';
      label.textContent = name;
      const remove = doc.createElement('button');
      remove.type = 'button';
      remove.className = 'username-dropdown-item-remove';
      remove.title = 'Forget this account';
      remove.setAttribute('aria-label', 'Forget this account');
      remove.textContent = '×';
      item.append(avatar, label, remove);
      return item;
    }));
  }

  isOpen(): boolean {
    return !!this.dropdown && !this.dropdown.classList.contains('hidden');
  }

  /** A plain open does nothing while the history is empty; a forced one always renders. */
  open(filter: string, force: boolean): void {
    const dropdown = this.dropdown;
    if (!dropdown || (!force && this.list().length === 0)) return;
    this.renderLoginHistory(filter);
    dropdown.classList.remove('hidden');
    this.doc.querySelector('.username-combo')?.classList.add('open');
  }

  close(): void {
    this.dropdown?.classList.add('hidden');
    this.doc.querySelector('.username-combo')?.classList.remove('open');
  }

  private async fillSavedPassword(name: string): Promise<void> {
    const password = await this.keychain.get(name);
    if (password === null) return;
    const field = this.el<HTMLInputElement>('login-password');
    const save = this.el<HTMLInputElement>('save-password');
    if (field) field.value = password;
    if (save) save.checked = true;
    this.filled = { name, password };
  }

  async pick(name: string): Promise<void> {
    const field = this.el<HTMLInputElement>('login-username');
    if (field) field.value = name;
    this.close();
    await this.fillSavedPassword(name);
    this.el('login-password')?.focus();
  }

  bind(): Disposer {
    const listeners = new DisposableStore();
    const field = this.el<HTMLInputElement>('login-username');
    const toggle = this.el('login-username-toggle');
    const dropdown = this.dropdown;
    if (!field || !dropdown) return () => {};
    listeners.add(listenDom(field, 'focus', () => this.open('', false)));
    listeners.add(listenDom(field, 'input', () => {
      const text = field.value.trim();
      this.open(text, true);
      const known = rememberedLogin(this.list(), text);
      if (known) void this.fillSavedPassword(known);
    }));
    listeners.add(listenDom(field, 'keydown', (event) => {
      if (event.key === 'Escape') this.close();
    }));
    // Focus leaving the combo (Tab, a click that reaches the password field) closes the list,
    // which would otherwise cover the next field.
    const combo = field.closest<HTMLElement>('.username-combo');
    if (combo) {
      listeners.add(listenDom(combo, 'focusout', (event) => {
        const next = event.relatedTarget as Node | null;
        if (!next || !combo.contains(next)) this.close();
      }));
    }
    if (toggle) {
      listeners.add(listenDom(toggle, 'click', () => {
        if (this.isOpen()) {
          this.close();
          return;
        }
        field.focus();
        this.open('', true);
      }));
    }
    // Mouse-down, with the default prevented, so that the field keeps the focus.
    listeners.add(listenDom(dropdown, 'mousedown', (event) => {
      const target = event.target as Element | null;
      const item = target?.closest<HTMLElement>('.username-dropdown-item');
      if (!item) return;
      event.preventDefault();
      const name = item.dataset.username ?? '';
      if (target?.closest('.username-dropdown-item-remove')) this.forgetLogin(name);
      else void this.pick(name);
    }));
    listeners.add(listenDom(this.doc, 'click', (event) => {
      const target = event.target as Element | null;
      if (!target?.closest?.('.username-combo')) this.close();
    }));
    return () => listeners.dispose();
  }
}
