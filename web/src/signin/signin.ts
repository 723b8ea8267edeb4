// The sign-in screen: signing in (with a second factor when the account has one), creating an
// account and asking for a password reset. A finished sign-in takes the account's login lock,
// keeps the session and enters the home screen.
import type { ApiResult, RequestOptions } from '../net/rest';
import { isUserRecord, type User } from '../net/records';
import { MSG_ACCOUNT_IN_USE } from '../session/session';
import { setButtonBusy } from '../ui/button-busy';
import { isRepeatClick } from '../ui/repeat-click';
import { clearField, clearFieldErrors, markField, showFieldError } from '../ui/field-errors';
import type { NoticeCentre } from '../ui/notices';
import { TimerSlot, type Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { Keychain } from './keychain';
import type { LoginHistory } from './login-history';
import { ageProblem, emailValid, MSG, registrationProblem, usernameProblem, type RegisterField } from './rules';
import type { TermsModal } from './terms';

type AuthForm = 'login' | 'register' | 'forgot' | 'totp';

const FORM_IDS: Record<AuthForm, string> = {
  login: 'login-form',
  register: 'register-form',
  forgot: 'forgot-form',
  totp: 'totp-form',
};

const ENTER_HOME_DELAY_MS = 600;
const LIVE_CHECK_DELAY_MS = 450;
const ROW_FLASH_MS = 1000;

const MSG_UNREACHABLE = 'Unable to connect to server.';

/** The server's field names, and the registration field that shows each one's error. */
const SERVER_FIELDS: Record<string, string> = {
  username: 'reg-username',
  email: 'reg-email',
  password: 'reg-password',
  age: 'reg-age',
  referrer: 'reg-referrer',
};

const REGISTER_INPUTS: Record<RegisterField, string> = {
  username: 'reg-username',
  email: 'reg-email',
  age: 'reg-age',
  password: 'reg-password',
  confirm: 'reg-confirm',
};

interface SignInAnswer {
  token: string;
  user: User;
}

interface SignInDeps {
  doc: Document;
  clock: Clock;
  /** Calls the current chat server, never with the session's token. */
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  notices: Pick<NoticeCentre, 'post'>;
  session: {
    acquireLoginLock(username: string): Promise<boolean>;
    storeSession(answer: SignInAnswer, password?: string): Promise<void>;
    enterHome(user: User): void;
  };
  history: LoginHistory;
  keychain: Keychain;
  terms: TermsModal;
  /** Fits the main window to the card again. */
  fitWindow(): void;
}

/** A sign-in answer carries a token and a user. */
function signInAnswer(data: unknown): SignInAnswer | null {
  const answer = data as { token?: unknown; user?: unknown } | null;
  if (!answer || typeof answer.token !== 'string' || answer.token === '' || !isUserRecord(answer.user)) return null;
  return { token: answer.token, user: answer.user };
}

/** The server was not reached, or did not answer in JSON. */
function unreachable(result: ApiResult): boolean {
  return result.status === 0 || !result.data || typeof result.data !== 'object';
}

type Path = 'login' | 'totp' | 'register';

export class SignInScreen {
  loginBusy = false;
  pendingTotp: { challengeToken: string; password: string } | null = null;
  backupCodeMode = false;
  private usernameCheckSeq = 0;
  private readonly liveChecks = new Map<string, TimerSlot>();

  constructor(private readonly deps: SignInDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  private value(id: string): string {
    return this.el<HTMLInputElement>(id)?.value ?? '';
  }

  private submitButton(form: AuthForm): HTMLButtonElement | null {
    return this.el(FORM_IDS[form])?.querySelector<HTMLButtonElement>('button[type="submit"]') ?? null;
  }

  /** `showAuthForm`. */
  showAuthForm(form: AuthForm, fit = true): void {
    for (const [name, id] of Object.entries(FORM_IDS)) {
      const el = this.el(id);
      if (!el) continue;
      const chosen = name === form;
      el.classList.toggle('hidden', !chosen);
      el.classList.toggle('active', chosen);
      el.classList.toggle('show', chosen);
    }
    const tabbed = form === 'login' || form === 'register';
    const toggle = this.deps.doc.querySelector<HTMLElement>('.auth-toggle');
    if (toggle) toggle.style.display = tabbed ? 'flex' : 'none';
    if (tabbed) this.markTab(form);
    if (fit) this.deps.fitWindow();
  }

  private markTab(tab: 'login' | 'register'): void {
    this.deps.doc.querySelectorAll<HTMLElement>('.auth-toggle .toggle-btn').forEach((button) => {
      button.classList.toggle('active', button.dataset.tab === tab);
    });
    const slider = this.deps.doc.querySelector<HTMLElement>('.toggle-slider');
    if (slider) slider.style.transform = tab === 'register' ? 'translateX(100%)' : 'translateX(0)';
  }

  /** Gives a row the class "error" for a second. */
  private flash(id: string): void {
    const row = this.el(id);
    if (!row) return;
    row.classList.add('error');
    this.deps.clock.setTimeout(() => row.classList.remove('error'), ROW_FLASH_MS);
  }

  private releaseBusy(form: AuthForm): void {
    setButtonBusy(this.submitButton(form), false);
  }

  /** Submit of the login form. */
  async login(): Promise<void> {
    if (this.loginBusy) return;
    const { notices, api } = this.deps;
    clearFieldErrors(this.el(FORM_IDS.login));
    const username = this.value('login-username').trim();
    const password = this.value('login-password');
    if (!username) return showFieldError(this.el('login-username'), 'Username is required.');
    if (!password) return showFieldError(this.el('login-password'), 'Password is required.');
    if (!this.el<HTMLInputElement>('age-verify-login')?.checked) {
      this.flash('age-verify-login-label');
      notices.post('You must confirm you are 18 or older to continue.', 'warning');
      return;
    }
    this.loginBusy = true;
    setButtonBusy(this.submitButton('login'), true, 'Signing in…');
    const result = await api('POST', '/api/auth/login', { auth: false, body: { username, password } });
    const stop = (): void => {
      this.loginBusy = false;
      this.releaseBusy('login');
    };
    if (unreachable(result)) {
      stop();
      notices.post(MSG_UNREACHABLE, 'error');
      return;
    }
    const data = result.data as { requiresTOTP?: unknown; challengeToken?: unknown };
    if (result.ok && data.requiresTOTP === true && typeof data.challengeToken === 'string') {
      stop();
      this.pendingTotp = { challengeToken: data.challengeToken, password };
      this.showAuthForm('totp');
      const code = this.el<HTMLInputElement>('totp-code');
      if (code) {
        code.value = '';
        code.focus();
      }
      return;
    }
    const answer = result.ok ? signInAnswer(result.data) : null;
    if (!answer) {
      stop();
      const text = result.error ?? 'Login failed.';
      if (text === 'Username is invalid.') showFieldError(this.el('login-username'), text);
      else if (text === 'Incorrect password.') showFieldError(this.el('login-password'), text);
      else notices.post(text, result.code === 'GATEKEEPER' || result.status === 429 ? 'warning' : 'error');
      return;
    }
    await this.complete(answer, password, 'login');
  }

  /** Submit of the second-factor form. */
  async verifyTotp(): Promise<void> {
    const { notices, api } = this.deps;
    clearFieldErrors(this.el(FORM_IDS.totp));
    const pending = this.pendingTotp;
    if (!pending) {
      notices.post('Session expired — sign in again.', 'warning');
      return;
    }
    const field = this.el<HTMLInputElement>('totp-code');
    const code = (field?.value ?? '').trim();
    if (!code) return showFieldError(field, 'Please enter your authentication code.');
    setButtonBusy(this.submitButton('totp'), true, 'Verifying…');
    const result = await api('POST', '/api/auth/totp/validate', { auth: false, body: { challengeToken: pending.challengeToken, code } });
    if (unreachable(result)) {
      this.releaseBusy('totp');
      notices.post(MSG_UNREACHABLE, 'error');
      return;
    }
    const answer = result.ok ? signInAnswer(result.data) : null;
    if (!answer) {
      this.releaseBusy('totp');
      showFieldError(field, result.error ?? 'Verification failed.');
      return;
    }
    await this.complete(answer, pending.password, 'totp');
  }

  /** The code field takes an authenticator code or, in backup mode, a backup code. */
  toggleBackupMode(): void {
    this.backupCodeMode = !this.backupCodeMode;
    const field = this.el<HTMLInputElement>('totp-code');
    const link = this.el('totp-use-backup');
    if (field) {
      field.value = '';
      // An error about the other kind of code no longer applies to the emptied field.
      clearField(field);
      if (this.backupCodeMode) {
        field.placeholder = 'XXXX-XXXX';
        field.maxLength = 9;
        field.inputMode = 'text';
        field.removeAttribute('pattern');
      } else {
        field.placeholder = '000000';
        field.maxLength = 6;
        field.inputMode = 'numeric';
        field.setAttribute('pattern', '[0-9]*');
      }
      field.focus();
    }
    if (link) link.textContent = this.backupCodeMode ? 'Use authenticator code instead' : 'Use a backup code instead';
  }

  /** Submit of the registration form. */
  async register(): Promise<void> {
    const { notices, api, terms } = this.deps;
    const form = this.el(FORM_IDS.register);
    clearFieldErrors(form);
    const problem = registrationProblem({
      username: this.value('reg-username'),
      email: this.value('reg-email'),
      age: this.value('reg-age'),
      password: this.value('reg-password'),
      confirm: this.value('reg-confirm'),
      adult: this.el<HTMLInputElement>('age-verify-register')?.checked === true,
      termsAgreed: this.el<HTMLInputElement>('terms-agree-register')?.checked === true,
    });
    if (problem?.kind === 'field') return showFieldError(this.el(REGISTER_INPUTS[problem.field]), problem.message);
    if (problem?.kind === 'adult') {
      this.flash('age-verify-register-label');
      notices.post('You must confirm you are 18 or older to create an account.', 'warning');
      return;
    }
    if (problem?.kind === 'terms') {
      this.flash('tou-agree-row');
      terms.open();
      notices.post('Please open and read the Terms of Use, then agree to continue.', 'warning');
      return;
    }
    const password = this.value('reg-password');
    setButtonBusy(this.submitButton('register'), true, 'Creating account…');
    const result = await api('POST', '/api/auth/register', {
      auth: false,
      body: {
        username: this.value('reg-username').trim(),
        email: this.value('reg-email').trim(),
        age: this.value('reg-age'),
        password,
        referrer: this.value('reg-referrer').trim().toLowerCase(),
      },
    });
    if (unreachable(result)) {
      this.releaseBusy('register');
      notices.post(MSG_UNREACHABLE, 'error');
      return;
    }
    const answer = result.ok ? signInAnswer(result.data) : null;
    if (!answer) {
      this.releaseBusy('register');
      const text = result.error ?? 'Registration failed.';
      const input = result.field ? SERVER_FIELDS[result.field] : undefined;
      if (input) showFieldError(this.el(input), text);
      else notices.post(text, 'error');
      return;
    }
    await this.complete(answer, password, 'register');
  }

  /** Submit of the password-reset form. */
  async forgotPassword(): Promise<void> {
    const { notices, api } = this.deps;
    clearFieldErrors(this.el(FORM_IDS.forgot));
    const username = this.value('forgot-username').trim();
    if (!username) return showFieldError(this.el('forgot-username'), 'Username is required.');
    setButtonBusy(this.submitButton('forgot'), true, 'Sending…');
    const result = await api('POST', '/api/auth/forgot-password', { auth: false, body: { username } });
    this.releaseBusy('forgot');
    if (unreachable(result)) notices.post(MSG_UNREACHABLE, 'error');
    else if (!result.ok) notices.post(result.error ?? 'Failed to send reset email.', 'error');
    else notices.post('If that username has an email on file, we sent a reset link.', 'info');
  }

  /** The end of every sign-in path: the lock, the history and keychain, the session, then home. */
  private async complete(answer: SignInAnswer, password: string, path: Path): Promise<void> {
    const { session, notices, history, keychain, clock } = this.deps;
    const form: AuthForm = path;
    const username = typeof answer.user.username === 'string' ? answer.user.username : '';
    if (!(await session.acquireLoginLock(username))) {
      this.releaseBusy(form);
      this.loginBusy = false;
      this.pendingTotp = null;
      notices.post(MSG_ACCOUNT_IN_USE, 'error');
      return;
    }
    if (path !== 'register' && username) {
      history.rememberLogin(username);
      if (this.el<HTMLInputElement>('save-password')?.checked) keychain.save(username, password);
      else keychain.delete(username);
    }
    await session.storeSession(answer, password);
    this.pendingTotp = null;
    this.releaseBusy(form);
    this.loginBusy = false;
    notices.post(path === 'register' ? 'Account created successfully.' : 'Welcome back.', 'success');
    clock.setTimeout(() => {
      session.enterHome(answer.user);
      this.showAuthForm('login', false);
    }, ENTER_HOME_DELAY_MS);
  }

  /** Runs a live check 450 ms after the last keystroke in the field. */
  private debounce(id: string, check: () => void): void {
    let slot = this.liveChecks.get(id);
    if (!slot) this.liveChecks.set(id, (slot = new TimerSlot(this.deps.clock)));
    slot.start(LIVE_CHECK_DELAY_MS, check);
  }

  /** The live availability check; only the newest answer counts. */
  async checkUsername(): Promise<void> {
    const field = this.el<HTMLInputElement>('reg-username');
    if (!field) return;
    clearField(field);
    const name = field.value.trim();
    const seq = ++this.usernameCheckSeq;
    const problem = usernameProblem(name);
    if (problem) return showFieldError(field, problem);
    markField(field, 'checking', 'Checking availability…');
    const result = await this.deps.api('GET', `/api/auth/check-username?username=${encodeURIComponent(name)}`, { auth: false });
    if (seq !== this.usernameCheckSeq) return;
    if (unreachable(result)) return clearField(field);
    const data = result.data as { valid?: unknown; error?: unknown };
    if (result.ok && data.valid === true) return markField(field, 'success', 'Username is available');
    showFieldError(field, typeof data.error === 'string' && data.error ? data.error : 'Username is not available.');
  }

  private checkAge(): void {
    const field = this.el<HTMLInputElement>('reg-age');
    clearField(field);
    const problem = ageProblem(field?.value ?? '');
    if (problem) showFieldError(field, problem);
  }

  private checkConfirm(): void {
    const field = this.el<HTMLInputElement>('reg-confirm');
    clearField(field);
    const confirm = field?.value ?? '';
    if (confirm && confirm !== this.value('reg-password')) showFieldError(field, MSG.passwordsDiffer);
  }

  private checkEmail(): void {
    const field = this.el<HTMLInputElement>('reg-email');
    clearField(field);
    const email = (field?.value ?? '').trim();
    if (email && !emailValid(email)) showFieldError(field, MSG.email);
  }

  bind(): Disposer {
    const { doc } = this.deps;
    const listeners = new DisposableStore();
    const click = (el: Element | null, handler: (event: MouseEvent) => void): void => {
      if (el) listeners.add(listenDom(el as HTMLElement, 'click', handler));
    };
    const submit = (form: AuthForm, handler: () => Promise<void>): void => {
      const el = this.el(FORM_IDS[form]);
      if (el) listeners.add(listenDom(el, 'submit', (event) => {
        event.preventDefault();
        void handler();
      }));
      // A fast answer frees the button before a double click's second click: that click would
      // ask again (a second reset mail, a second failed password).
      click(this.submitButton(form), (event) => {
        if (isRepeatClick(event)) event.preventDefault();
      });
    };
    const input = (id: string, handler: () => void): void => {
      const el = this.el(id);
      if (el) listeners.add(listenDom(el, 'input', handler));
    };
    doc.querySelectorAll<HTMLElement>('.auth-toggle .toggle-btn').forEach((button) => {
      click(button, () => this.showAuthForm(button.dataset.tab === 'register' ? 'register' : 'login'));
    });
    click(this.el('forgot-password-show'), () => this.showAuthForm('forgot'));
    click(this.el('forgot-back-btn'), () => this.showAuthForm('login'));
    click(this.el('totp-back-btn'), () => {
      this.pendingTotp = null;
      this.showAuthForm('login');
    });
    click(this.el('totp-use-backup'), () => this.toggleBackupMode());
    submit('login', () => this.login());
    submit('totp', () => this.verifyTotp());
    submit('register', () => this.register());
    submit('forgot', () => this.forgotPassword());
    input('reg-username', () => this.debounce('reg-username', () => void this.checkUsername()));
    input('reg-age', () => this.debounce('reg-age', () => this.checkAge()));
    input('reg-email', () => this.debounce('reg-email', () => this.checkEmail()));
    input('reg-password', () => this.debounce('reg-confirm', () => this.checkConfirm()));
    input('reg-confirm', () => this.debounce('reg-confirm', () => this.checkConfirm()));
    listeners.add(() => {
      for (const slot of this.liveChecks.values()) slot.stop();
    });
    return () => listeners.dispose();
  }
}
