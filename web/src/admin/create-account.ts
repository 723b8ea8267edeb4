// Create Account: an account made directly, with the length checks as the user types, the
// server's availability answer for the name typed now, and the server's refusals shown where
// they belong. The password goes only into the one request that creates the account.
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';
import {
  ageOf, checkPassword, checkUsername, CREATE_ANSWER_MS, createEnabled, errorField, PASSWORD_HINT, USERNAME_HINT,
  type CreateFormState, type FieldCheck,
} from './account-rules';
import { openToolModal, setStatus, type ToolDeps, type ToolModal } from './tool-modal';

export const AVAILABILITY_DELAY_MS = 450;

interface Fields {
  username: HTMLInputElement;
  password: HTMLInputElement;
  email: HTMLInputElement;
  age: HTMLInputElement;
  usernameHint: HTMLElement;
  passwordHint: HTMLElement;
  status: HTMLElement;
  create: HTMLButtonElement;
}

export class CreateAccountForm {
  private modal: ToolModal | null = null;
  private fields: Fields | null = null;
  private form: CreateFormState = { usernameValid: false, passwordValid: false, usernameAvailable: null, sending: false };
  private timer: unknown = null;
  private answerTimer: unknown = null;

  constructor(private readonly deps: ToolDeps) {}

  get isOpen(): boolean {
    return !!this.modal?.root.isConnected;
  }

  open(): void {
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'create-account-modal', 'Create Account', '', () => this.reset());
    const input = (id: string, type: string, attrs: Record<string, string>): HTMLInputElement =>
      element(doc, 'input', { className: 'admin-input create-account-input', attrs: { id, type, autocomplete: 'off', ...attrs } });
    const hint = (text: string): HTMLElement => element(doc, 'div', { className: 'create-account-hint', text });
    const create = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Create', attrs: { id: 'create-account-submit', type: 'button' } });
    const cancel = element(doc, 'button', { className: 'admin-btn btn-secondary', text: 'Cancel', attrs: { type: 'button' } });
    const fields: Fields = {
      username: input('create-account-username', 'text', { maxlength: '50' }),
      password: input('create-account-password', 'password', { maxlength: '128', autocomplete: 'new-password' }),
      email: input('create-account-email', 'email', { maxlength: '120' }),
      age: input('create-account-age', 'number', { min: '13', max: '120' }),
      usernameHint: hint(USERNAME_HINT),
      passwordHint: hint(PASSWORD_HINT),
      status: element(doc, 'div', { className: 'create-account-status', attrs: { id: 'create-account-status' } }),
      create,
    };
    this.fields = fields;
    const row = (label: string, control: HTMLElement, under?: HTMLElement): HTMLElement =>
      element(doc, 'label', { className: 'create-account-row' }, [element(doc, 'span', { className: 'admin-label', text: label }), control, under ?? null]);
    this.modal.body.append(
      element(doc, 'p', { className: 'admin-hint', text: 'Provision a new account directly' }),
      row('Username', fields.username, fields.usernameHint),
      row('Password', fields.password, fields.passwordHint),
      row('Email (optional)', fields.email),
      row('Age (optional)', fields.age),
      fields.status,
      element(doc, 'div', { className: 'create-account-actions' }, [cancel, create]),
    );
    listenDom(fields.username, 'input', () => this.usernameEdited());
    listenDom(fields.password, 'input', () => {
      this.form.passwordValid = this.show(fields.passwordHint, checkPassword(fields.password.value, false));
      this.refresh();
    });
    listenDom(create, 'click', () => this.submit());
    listenDom(cancel, 'click', () => this.modal?.close());
    this.refresh();
  }

  private show(hint: HTMLElement, check: FieldCheck): boolean {
    hint.textContent = check.message;
    hint.classList.toggle('is-error', check.tone === 'error');
    hint.classList.toggle('is-success', check.tone === 'success');
    return check.valid;
  }

  private refresh(): void {
    if (this.fields) this.fields.create.disabled = !createEnabled(this.form);
  }

  private usernameEdited(): void {
    const fields = this.fields!;
    setStatus(fields.status, '');
    this.deps.clock.clearTimeout(this.timer);
    this.form.usernameAvailable = null;
    fields.username.classList.remove('is-good', 'is-bad', 'is-checking');
    this.form.usernameValid = this.show(fields.usernameHint, checkUsername(fields.username.value, false));
    this.refresh();
    if (!this.form.usernameValid) return;
    this.timer = this.deps.clock.setTimeout(() => {
      fields.username.classList.add('is-checking');
      fields.usernameHint.textContent = 'Checking availability…';
      this.deps.socket.emit('admin-check-username', { username: fields.username.value.trim() });
    }, AVAILABILITY_DELAY_MS);
  }

  /** "admin-username-availability": counts only for the name typed now. */
  availability(payload: { username: string; available: unknown }): void {
    const fields = this.fields;
    if (!this.isOpen || !fields || payload.username !== fields.username.value.trim()) return;
    const available = payload.available === true;
    this.form.usernameAvailable = available;
    fields.username.classList.remove('is-checking');
    fields.username.classList.toggle('is-good', available);
    fields.username.classList.toggle('is-bad', !available);
    this.show(fields.usernameHint, available
      ? { valid: true, message: 'Username is available.', tone: 'success' }
      : { valid: false, message: 'This username is already taken.', tone: 'error' });
    this.refresh();
  }

  private submit(): void {
    const fields = this.fields!;
    this.form.usernameValid = this.show(fields.usernameHint, checkUsername(fields.username.value, true));
    this.form.passwordValid = this.show(fields.passwordHint, checkPassword(fields.password.value, true));
    if (this.form.usernameValid && this.form.usernameAvailable !== true) this.form.usernameValid = false;
    if (!createEnabled(this.form)) return this.refresh();
    this.deps.socket.emit('admin-create-account', {
      username: fields.username.value.trim(), password: fields.password.value, email: fields.email.value.trim(), age: ageOf(fields.age.value),
    });
    this.form.sending = true;
    this.refresh();
    // Without an answer the form may be sent again.
    this.answerTimer = this.deps.clock.setTimeout(() => this.answered(), CREATE_ANSWER_MS);
  }

  private answered(): void {
    this.deps.clock.clearTimeout(this.answerTimer);
    this.form.sending = false;
    this.refresh();
  }

  /** "account-created". */
  created(): void {
    if (!this.isOpen) return;
    this.deps.notice('Account created.', 'success');
    this.modal?.close();
  }

  /** "admin-error" while the form is open: the text goes under its field. */
  refused(text: string): boolean {
    const fields = this.fields;
    if (!this.isOpen || !fields) return false;
    this.answered();
    const where = errorField(text);
    if (where === 'username') {
      this.form.usernameValid = false;
      this.form.usernameAvailable = null;
      this.show(fields.usernameHint, { valid: false, message: text, tone: 'error' });
    } else if (where === 'password') {
      this.form.passwordValid = false;
      this.show(fields.passwordHint, { valid: false, message: text, tone: 'error' });
    } else setStatus(fields.status, text, 'error');
    this.refresh();
    return true;
  }

  private reset(): void {
    this.deps.clock.clearTimeout(this.timer);
    this.deps.clock.clearTimeout(this.answerTimer);
    // The typed password leaves the page with the form.
    if (this.fields) this.fields.password.value = '';
    this.fields = null;
    this.modal = null;
    this.form = { usernameValid: false, passwordValid: false, usernameAvailable: null, sending: false };
  }
}
