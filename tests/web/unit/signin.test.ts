// The sign-in screen on the page's own markup, with the server, the session and time faked.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { Keychain } from '../../../web/src/signin/keychain.ts';
import { LoginHistory } from '../../../web/src/signin/login-history.ts';
import { ServerSwitch } from '../../../web/src/signin/server-switch.ts';
import { SignInScreen } from '../../../web/src/signin/signin.ts';
import { TermsModal } from '../../../web/src/signin/terms.ts';
import { createBridge } from '../../../web/src/shell/bridge.ts';
import type { VelmorinBridge } from '../../../web/src/shell/bridge-types.ts';
import type { ApiResult, RequestOptions } from '../../../web/src/net/rest.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

const PAGE = readFileSync(new URL('../../../web/pages/index.html', import.meta.url), 'utf8');

type Reply = Partial<ApiResult> | ((body: unknown) => Partial<ApiResult> | Promise<Partial<ApiResult>>);

function result(reply: Partial<ApiResult>): ApiResult {
  return { ok: false, status: 200, data: null, error: null, field: null, code: null, ...reply };
}

const ok = (data: unknown): Partial<ApiResult> => ({ ok: true, status: 200, data });
const refused = (status: number, error: string | null, extra: Partial<ApiResult> = {}): Partial<ApiResult> =>
  ({ ok: false, status, data: { error }, error, ...extra });
const unreachable: Partial<ApiResult> = { ok: false, status: 0, data: null };

const USER = { id: 5, username: 'ada', displayName: 'Ada', isAdmin: false };

function screen({ lock = true as unknown, saved = {} as Record<string, string>, history = null as string[] | null, shell = true } = {}) {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.write(PAGE.replace(/<script[^>]*><\/script>/g, ''));
  const clock = new FakeClock();
  const log: string[] = [];
  const replies = new Map<string, Reply>();
  const api = async (method: string, path: string, options: RequestOptions = {}) => {
    log.push(`${method} ${path}${options.body ? ` ${JSON.stringify(options.body)}` : ''}${options.bearer ? ` bearer ${options.bearer}` : ''}`);
    const reply = replies.get(`${method} ${path.split('?')[0]}`) ?? unreachable;
    return result(typeof reply === 'function' ? await reply(options.body) : reply);
  };
  const notices: string[] = [];
  const commands = {
    invoke: async (command: string, args: Record<string, string>) => {
      log.push(`command ${command} ${JSON.stringify(args)}`);
      if (command === 'acquire_login_lock') {
        if (lock instanceof Error) throw lock;
        return lock;
      }
      if (command === 'get_saved_password') return saved[args.username!] ?? null;
      return null;
    },
  } as unknown as VelmorinBridge;
  const bridge = createBridge(shell ? commands : null);
  const local = memoryStorage(history ? { velmorin_login_history: JSON.stringify(history) } : {});
  const keychain = new Keychain(bridge);
  const loginHistory = new LoginHistory(doc, local, keychain);
  const terms = new TermsModal({ doc, openGuidelines: () => void log.push('guidelines') });
  const state = { serverUrl: 'https://chat.example.com', installedVersion: '4.3.4' };
  const serverSwitch = new ServerSwitch({
    doc, clock, state, builtInServerUrl: 'https://chat.velmorin.app', local, api,
    notices: { post: (message, kind) => void notices.push(`${kind}: ${message}`) },
  });
  const signIn = new SignInScreen({
    doc,
    clock,
    api,
    notices: { post: (message, kind) => void notices.push(`${kind}: ${message}`) },
    session: {
      acquireLoginLock: async (username) => {
        if (!bridge.hasShell()) return true;
        try {
          return (await bridge.invoke('acquire_login_lock', { username })) !== false;
        } catch {
          return true;
        }
      },
      storeSession: async (answer, password) => void log.push(`store ${answer.token} ${answer.user.username} ${password ? 'with password' : 'no password'}`),
      enterHome: (user) => void log.push(`home ${user.username}`),
    },
    history: loginHistory,
    keychain,
    terms,
    fitWindow: () => void log.push('fit'),
  });
  for (const part of [loginHistory, terms, serverSwitch, signIn]) part.bind();
  const $ = <T extends HTMLElement = HTMLInputElement>(id: string) => doc.getElementById(id) as T;
  const submit = async (form: string) => {
    $(form).dispatchEvent(new window.Event('submit', { cancelable: true }) as unknown as Event);
    await settle();
  };
  const type = (id: string, value: string) => {
    $(id).value = value;
    $(id).dispatchEvent(new window.Event('input') as unknown as Event);
  };
  const hint = (id: string) => $(id).parentElement!.querySelector('.input-hint, .field-error-msg')?.textContent ?? null;
  return { window, doc, clock, log, replies, notices, signIn, serverSwitch, terms, loginHistory, local, state, $, submit, type, hint };
}

function fillLogin(s: ReturnType<typeof screen>, username = 'ada', password = 'secret-pw', adult = true) {
  s.$('login-username').value = username;
  s.$('login-password').value = password;
  s.$('age-verify-login').checked = adult;
}

test('login: fields checked in order; without the 18+ box the row flashes for a second and nothing is sent', async () => {
  const s = screen();
  fillLogin(s, '  ', '');
  await s.submit('login-form');
  assert.equal(s.hint('login-username'), 'Username is required.');
  fillLogin(s, 'ada', '');
  await s.submit('login-form');
  assert.equal(s.hint('login-password'), 'Password is required.');
  fillLogin(s, 'ada', 'pw', false);
  await s.submit('login-form');
  const row = s.$('age-verify-login-label');
  assert.equal(row.classList.contains('error'), true);
  assert.deepEqual(s.notices, ['warning: You must confirm you are 18 or older to continue.']);
  await s.clock.advance(999);
  assert.equal(row.classList.contains('error'), true);
  await s.clock.advance(1);
  assert.equal(row.classList.contains('error'), false);
  assert.deepEqual(s.log, []);
});

test('login: the lock, history and keychain, the session, "Welcome back.", then home after 600 ms', async () => {
  const s = screen();
  s.replies.set('POST /api/auth/login', ok({ token: 't1', user: USER }));
  fillLogin(s, ' ada ', 'secret-pw');
  s.$('save-password').checked = true;
  await s.submit('login-form');
  assert.deepEqual(s.log, [
    'POST /api/auth/login {"username":"ada","password":"secret-pw"}',
    'command acquire_login_lock {"username":"ada"}',
    'command save_saved_password {"username":"ada","password":"secret-pw"}',
    'store t1 ada with password',
  ]);
  assert.deepEqual(s.notices, ['success: Welcome back.']);
  assert.deepEqual(JSON.parse(s.local.map.get('velmorin_login_history')!), ['ada']);
  assert.equal(s.signIn.loginBusy, false);
  await s.clock.advance(599);
  assert.equal(s.log.includes('home ada'), false);
  await s.clock.advance(1);
  assert.equal(s.log.at(-1), 'home ada');
});

test('login: without "Save password" the saved password is deleted', async () => {
  const s = screen();
  s.replies.set('POST /api/auth/login', ok({ token: 't1', user: USER }));
  fillLogin(s);
  await s.submit('login-form');
  assert.ok(s.log.includes('command delete_saved_password {"username":"ada"}'));
  assert.ok(!s.log.some((l) => l.includes('save_saved_password')));
});

test('login: another instance holds the account; nothing is stored and the form keeps its values', async () => {
  const s = screen({ lock: false });
  s.replies.set('POST /api/auth/login', ok({ token: 't1', user: USER }));
  fillLogin(s);
  await s.submit('login-form');
  await s.clock.advance(1000);
  assert.deepEqual(s.notices, ['error: This account is already signed in in another Velmorin Native window.']);
  assert.deepEqual(s.log.filter((l) => !l.startsWith('POST')), ['command acquire_login_lock {"username":"ada"}']);
  assert.equal(s.local.map.has('velmorin_login_history'), false);
  assert.deepEqual([s.$('login-username').value, s.$('login-password').value], ['ada', 'secret-pw']);
  assert.equal(s.signIn.loginBusy, false);
  const button = s.$('login-form').querySelector('button[type="submit"]') as HTMLButtonElement;
  assert.deepEqual([button.disabled, button.textContent], [false, 'Sign In']);
});

test('login: a lock that cannot be asked counts as taken', async () => {
  for (const options of [{ lock: new Error('Invalid username') }, { shell: false }]) {
    const s = screen(options);
    s.replies.set('POST /api/auth/login', ok({ token: 't1', user: USER }));
    fillLogin(s);
    await s.submit('login-form');
    assert.deepEqual(s.notices, ['success: Welcome back.'], JSON.stringify(options));
  }
});

test('login: failures go to the field they are about, or to a notice of the right kind', async () => {
  const cases: Array<[string, Partial<ApiResult>, string | null, string | null, string[]]> = [
    ['unknown user', refused(401, 'Username is invalid.'), 'Username is invalid.', null, []],
    ['wrong password', refused(401, 'Incorrect password.'), null, 'Incorrect password.', []],
    ['gatekeeper', refused(403, 'Server is closed.', { code: 'GATEKEEPER' }), null, null, ['warning: Server is closed.']],
    ['too many tries', refused(429, 'Slow down.'), null, null, ['warning: Slow down.']],
    ['other refusal', refused(500, 'Broken.'), null, null, ['error: Broken.']],
    ['refusal without text', refused(400, null), null, null, ['error: Login failed.']],
    ['success without a session', ok({ hello: 1 }), null, null, ['error: Login failed.']],
    ['not reached', unreachable, null, null, ['error: Unable to connect to server.']],
    ['not JSON', { ok: true, status: 200, data: null }, null, null, ['error: Unable to connect to server.']],
  ];
  for (const [name, reply, onUser, onPassword, notices] of cases) {
    const s = screen();
    s.replies.set('POST /api/auth/login', reply);
    fillLogin(s);
    await s.submit('login-form');
    const marked = (id: string) => (s.$(id).classList.contains('field-error') ? s.hint(id) : null);
    assert.deepEqual([marked('login-username'), marked('login-password'), s.notices], [onUser, onPassword, notices], name);
    assert.equal(s.signIn.loginBusy, false, name);
  }
});

test('login: a second submit while the first is in flight is ignored', async () => {
  const s = screen();
  let answer: (value: Partial<ApiResult>) => void = () => {};
  s.replies.set('POST /api/auth/login', () => new Promise((resolve) => { answer = resolve; }));
  fillLogin(s);
  await s.submit('login-form');
  const button = s.$('login-form').querySelector('button[type="submit"]') as HTMLButtonElement;
  assert.deepEqual([button.disabled, button.textContent], [true, 'Signing in…']);
  await s.submit('login-form');
  assert.equal(s.log.filter((l) => l.startsWith('POST')).length, 1);
  answer(refused(401, 'Incorrect password.'));
  await settle();
  assert.deepEqual([button.disabled, button.textContent], [false, 'Sign In']);
});

test('second factor: the code form, a wrong code kept for another try, backup codes, then the session with the typed password', async () => {
  const s = screen();
  s.replies.set('POST /api/auth/login', ok({ requiresTOTP: true, challengeToken: 'ch1' }));
  fillLogin(s, 'ada', 'typed-pw');
  await s.submit('login-form');
  assert.equal(s.$('totp-form').classList.contains('hidden'), false);
  assert.equal(s.$('login-form').classList.contains('hidden'), true);
  assert.equal((s.doc.querySelector('.auth-toggle') as HTMLElement).style.display, 'none');
  assert.equal(s.doc.activeElement, s.$('totp-code'));

  await s.submit('totp-form');
  assert.equal(s.hint('totp-code'), 'Please enter your authentication code.');
  s.replies.set('POST /api/auth/totp/validate', refused(401, null));
  s.$('totp-code').value = ' 000000 ';
  await s.submit('totp-form');
  assert.equal(s.hint('totp-code'), 'Verification failed.');
  assert.deepEqual(s.signIn.pendingTotp, { challengeToken: 'ch1', password: 'typed-pw' });

  s.$('totp-use-backup').click();
  assert.deepEqual([s.$('totp-code').classList.contains('field-error'), s.$('totp-form').querySelector('.field-error-msg.visible')], [false, null],
    'the wrong code\'s error outlives the switch to a backup code');
  const field = s.$('totp-code');
  assert.deepEqual([field.placeholder, field.maxLength, field.inputMode, field.getAttribute('pattern'), s.$('totp-use-backup').textContent],
    ['XXXX-XXXX', 9, 'text', null, 'Use authenticator code instead']);
  s.$('totp-use-backup').click();
  assert.deepEqual([field.placeholder, field.maxLength, field.inputMode, field.getAttribute('pattern'), s.$('totp-use-backup').textContent],
    ['000000', 6, 'numeric', '[0-9]*', 'Use a backup code instead']);
  s.$('totp-use-backup').click();

  s.replies.set('POST /api/auth/totp/validate', ok({ token: 't2', user: USER }));
  field.value = 'ABCD-1234';
  await s.submit('totp-form');
  assert.ok(s.log.includes('POST /api/auth/totp/validate {"challengeToken":"ch1","code":"ABCD-1234"}'));
  assert.ok(s.log.includes('store t2 ada with password'));
  assert.equal(s.signIn.pendingTotp, null);
  await s.clock.advance(600);
  assert.equal(s.$('login-form').classList.contains('hidden'), false, 'a finished sign-in leaves the code form');

  // Without a pending challenge, the form says so and sends nothing.
  s.log.length = 0;
  s.notices.length = 0;
  await s.submit('totp-form');
  assert.deepEqual([s.notices, s.log], [['warning: Session expired — sign in again.'], []]);
});

test('second factor: the back link drops the challenge; a refused lock drops it too', async () => {
  const s = screen({ lock: false });
  s.replies.set('POST /api/auth/login', ok({ requiresTOTP: true, challengeToken: 'ch1' }));
  fillLogin(s);
  await s.submit('login-form');
  s.$('totp-back-btn').click();
  assert.equal(s.signIn.pendingTotp, null);
  assert.equal(s.$('login-form').classList.contains('active'), true);
  await s.submit('login-form');
  s.replies.set('POST /api/auth/totp/validate', ok({ token: 't2', user: USER }));
  s.$('totp-code').value = '123456';
  await s.submit('totp-form');
  assert.equal(s.signIn.pendingTotp, null);
  assert.equal(s.notices.at(-1), 'error: This account is already signed in in another Velmorin Native window.');
});

test('forms: switching shows one form, the tab bar only for sign-in and registration, and refits the window', () => {
  const s = screen();
  const visible = () => ['login-form', 'register-form', 'forgot-form', 'totp-form'].filter((id) => !s.$(id).classList.contains('hidden'));
  (s.doc.querySelector('.toggle-btn[data-tab="register"]') as HTMLElement).click();
  assert.deepEqual(visible(), ['register-form']);
  assert.equal((s.doc.querySelector('.toggle-slider') as HTMLElement).style.transform, 'translateX(100%)');
  assert.deepEqual([...s.doc.querySelectorAll('.toggle-btn.active')].map((b) => (b as HTMLElement).dataset.tab), ['register']);
  (s.doc.querySelector('.toggle-btn[data-tab="login"]') as HTMLElement).click();
  s.$('forgot-password-show').click();
  assert.deepEqual(visible(), ['forgot-form']);
  assert.equal((s.doc.querySelector('.auth-toggle') as HTMLElement).style.display, 'none');
  s.$('forgot-back-btn').click();
  assert.deepEqual(visible(), ['login-form']);
  assert.equal((s.doc.querySelector('.auth-toggle') as HTMLElement).style.display, 'flex');
  assert.deepEqual(s.log, ['fit', 'fit', 'fit', 'fit']);
});

function fillRegistration(s: ReturnType<typeof screen>) {
  s.$('reg-username').value = 'new_user';
  s.$('reg-email').value = ' new@example.com ';
  s.$('reg-age').value = '30';
  s.$('reg-referrer').value = ' Ada ';
  s.$('reg-password').value = 'longenough';
  s.$('reg-confirm').value = 'longenough';
  s.$('age-verify-register').checked = true;
}

test('registration: only the Terms of Use tick the terms box, once read to the end', async () => {
  const s = screen();
  const body = s.$('tou-modal-body');
  Object.defineProperty(body, 'scrollHeight', { value: 1000 });
  Object.defineProperty(body, 'clientHeight', { value: 400 });
  fillRegistration(s);
  await s.submit('register-form');
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(s.$('tou-agree-row').classList.contains('error'), true);
  assert.equal(s.terms.isOpen(), true);
  assert.deepEqual(s.notices, ['warning: Please open and read the Terms of Use, then agree to continue.']);
  assert.deepEqual(s.log, []);

  const agree = s.$<HTMLButtonElement>('tou-agree');
  agree.click();
  assert.equal(s.terms.termsAgreed, false, 'not before reading to the end');
  assert.deepEqual([s.$('tou-modal-progress-bar').style.width, s.doc.activeElement], ['0.0%', body]);
  body.scrollTop = 300;
  body.dispatchEvent(new s.window.Event('scroll') as unknown as Event);
  assert.deepEqual([s.$('tou-modal-progress-bar').style.width, agree.disabled], ['50.0%', true]);
  body.scrollTop = 597;
  body.dispatchEvent(new s.window.Event('scroll') as unknown as Event);
  assert.deepEqual([agree.disabled, s.$('tou-foot-hint').textContent, s.$('tou-modal').classList.contains('is-complete')],
    [false, 'You have reached the end — you may now agree.', true]);
  // A click on the row before agreeing opens the terms rather than ticking anything.
  s.terms.close();
  s.$('tou-agree-row').querySelector('span')!.dispatchEvent(new s.window.MouseEvent('click', { bubbles: true, cancelable: true }) as unknown as Event);
  assert.equal(s.terms.isOpen(), true);
  agree.click();
  assert.deepEqual([s.terms.isOpen(), s.$<HTMLInputElement>('terms-agree-register').checked, s.$('tou-agree-row').classList.contains('is-agreed')],
    [false, true, true]);

  s.replies.set('POST /api/auth/register', ok({ token: 't3', user: { id: 9, username: 'new_user' } }));
  s.notices.length = 0;
  await s.submit('register-form');
  assert.deepEqual(s.log, [
    'POST /api/auth/register {"username":"new_user","email":"new@example.com","age":"30","password":"longenough","referrer":"ada"}',
    'command acquire_login_lock {"username":"new_user"}',
    'store t3 new_user with password',
  ]);
  assert.deepEqual(s.notices, ['success: Account created successfully.']);
  assert.equal(s.local.map.has('velmorin_login_history'), false, 'a new account is not remembered');
  await s.clock.advance(600);
  assert.equal(s.log.at(-1), 'home new_user');
});

test('registration: a refusal about a field shows under that field, any other as a notice', async () => {
  const cases: Array<[Partial<ApiResult>, string | null, string[]]> = [
    [refused(409, 'That email is already registered.', { field: 'email' }), 'reg-email', []],
    [refused(400, 'No user with that name.', { field: 'referrer' }), 'reg-referrer', []],
    [refused(400, 'Odd.', { field: 'nickname' }), null, ['error: Odd.']],
    [refused(500, null), null, ['error: Registration failed.']],
    [unreachable, null, ['error: Unable to connect to server.']],
  ];
  for (const [reply, field, notices] of cases) {
    const s = screen();
    fillRegistration(s);
    s.terms.termsReadToEnd = true;
    s.$<HTMLButtonElement>('tou-agree').disabled = false;
    s.terms.agree();
    s.replies.set('POST /api/auth/register', reply);
    await s.submit('register-form');
    const marked = [...s.doc.querySelectorAll('#register-form .field-error')].map((el) => el.id);
    assert.deepEqual([marked, s.notices], [field ? [field] : [], notices], JSON.stringify(reply));
    if (field) assert.equal(s.hint(field), reply.error);
  }
});

test('registration: live checks 450 ms after the last keystroke; only the newest availability answer counts', async () => {
  const s = screen();
  const answers: Array<(reply: Partial<ApiResult>) => void> = [];
  s.replies.set('GET /api/auth/check-username', () => new Promise((resolve) => answers.push(resolve)));
  s.type('reg-username', 'abcd_');
  await s.clock.advance(449);
  assert.equal(s.hint('reg-username'), '5–26 chars, lowercase letters / numbers / _ / -');
  await s.clock.advance(1);
  assert.equal(s.hint('reg-username'), 'Lowercase letters, numbers, underscores, and hyphens only (underscores/hyphens can\'t be first or last).');
  s.type('reg-username', 'takenname');
  await s.clock.advance(450);
  assert.deepEqual([s.hint('reg-username'), s.$('reg-username').className.includes('field-checking')], ['Checking availability…', true]);
  s.type('reg-username', 'freename');
  await s.clock.advance(450);
  answers[1]!(ok({ valid: true }));
  await settle();
  answers[0]!(ok({ valid: false, error: 'That username is taken.' }));
  await settle();
  assert.deepEqual([s.hint('reg-username'), s.$('reg-username').classList.contains('field-success')], ['Username is available', true]);
  assert.deepEqual(s.log, ['GET /api/auth/check-username?username=takenname', 'GET /api/auth/check-username?username=freename']);

  s.type('reg-age', '17');
  s.type('reg-password', 'longenough');
  s.type('reg-confirm', 'longenougH');
  s.type('reg-email', 'x@y');
  await s.clock.advance(450);
  assert.deepEqual([s.hint('reg-age'), s.hint('reg-confirm'), s.hint('reg-email')],
    ['You must be at least 18 years old to register.', 'Passwords do not match.', 'Please enter a valid email address (e.g. you@example.com).']);
  s.type('reg-password', 'longenougH');
  await s.clock.advance(450);
  assert.equal(s.hint('reg-confirm'), 'Must match password');
});

test('password reset: the field, the server\'s answer or its refusal', async () => {
  const cases: Array<[Partial<ApiResult>, string]> = [
    [ok({ success: true }), 'info: If that username has an email on file, we sent a reset link.'],
    [refused(429, 'Try later.'), 'error: Try later.'],
    [refused(500, null), 'error: Failed to send reset email.'],
    [unreachable, 'error: Unable to connect to server.'],
  ];
  for (const [reply, notice] of cases) {
    const s = screen();
    await s.submit('forgot-form');
    assert.equal(s.hint('forgot-username'), 'Username is required.');
    s.replies.set('POST /api/auth/forgot-password', reply);
    s.$('forgot-username').value = ' ada ';
    await s.submit('forgot-form');
    assert.deepEqual([s.log, s.notices], [['POST /api/auth/forgot-password {"username":"ada"}'], [notice]]);
  }
});

test('login history: the drop-down lists, filters, picks with the saved password and forgets', async () => {
  const s = screen({ history: ['Ada', '<b>bo</b>'], saved: { Ada: 'ada-pw' } });
  const dropdown = s.$('login-username-dropdown');
  const items = () => [...dropdown.children].map((el) => el.textContent);
  s.$('login-username').dispatchEvent(new s.window.Event('focus') as unknown as Event);
  assert.equal(dropdown.classList.contains('hidden'), false);
  assert.deepEqual(items(), ['AAda×', '<<b>bo</b>×']);
  assert.equal(dropdown.querySelector('b'), null, 'names are text, never markup');
  s.type('login-username', 'zz');
  assert.deepEqual(items(), ['No matching accounts']);
  s.type('login-username', 'aDA');
  await settle();
  assert.deepEqual([s.$('login-password').value, s.$<HTMLInputElement>('save-password').checked], ['ada-pw', true]);
  s.$('login-username').dispatchEvent(new s.window.KeyboardEvent('keydown', { key: 'Escape' }) as unknown as Event);
  assert.equal(dropdown.classList.contains('hidden'), true);

  s.$('login-password').value = '';
  s.$('login-username-toggle').click();
  const pick = dropdown.querySelector('[data-username="Ada"]')!;
  pick.dispatchEvent(new s.window.MouseEvent('mousedown', { bubbles: true, cancelable: true }) as unknown as Event);
  await settle();
  assert.deepEqual([s.$('login-username').value, s.$('login-password').value, dropdown.classList.contains('hidden')], ['Ada', 'ada-pw', true]);
  assert.equal(s.doc.activeElement, s.$('login-password'));

  s.$('login-username-toggle').click();
  const remove = dropdown.querySelector('[data-username="Ada"] .username-dropdown-item-remove')!;
  remove.dispatchEvent(new s.window.MouseEvent('mousedown', { bubbles: true, cancelable: true }) as unknown as Event);
  assert.deepEqual(JSON.parse(s.local.map.get('velmorin_login_history')!), ['<b>bo</b>']);
  assert.ok(s.log.includes('command delete_saved_password {"username":"Ada"}'));
  s.doc.body.click();
  assert.equal(dropdown.classList.contains('hidden'), true);

  const empty = screen();
  empty.$('login-username').dispatchEvent(new empty.window.Event('focus') as unknown as Event);
  assert.equal(empty.$('login-username-dropdown').classList.contains('hidden'), true, 'a plain open of an empty history does nothing');
  empty.$('login-username-toggle').click();
  assert.deepEqual([...empty.$('login-username-dropdown').children].map((el) => el.textContent), ['No saved accounts yet']);
});

test('server status: the host when the server answers, the unreachable line when not', async () => {
  const s = screen();
  s.replies.set('GET /api/version', ok({ version: '1' }));
  assert.equal(await s.serverSwitch.checkServerStatus(), true);
  assert.deepEqual([s.$('server-status-dot').className, s.$('server-status-label').textContent, s.$('auth-version').textContent],
    ['server-status-dot online', 'chat.example.com', 'v4.3.4']);
  s.replies.set('GET /api/version', refused(503, 'down'));
  assert.equal(await s.serverSwitch.checkServerStatus(), false);
  assert.deepEqual([s.$('server-status-dot').className, s.$('server-status-label').textContent],
    ['server-status-dot offline', 'Server unreachable — click to configure']);
});

async function openGate(s: ReturnType<typeof screen>, target: string) {
  s.$('server-settings-toggle').click();
  assert.equal(s.$('server-url-input').value, 'https://chat.example.com');
  s.$('server-url-input').value = target;
  s.$('server-url-save').click();
}

test('server switch: what "Save" accepts', async () => {
  const cases: Array<[string, string | null]> = [
    ['chat.other.com', 'warning: Enter a valid URL, e.g. https://chat.velmorin.app'],
    ['http://chat.other.com', 'warning: Enter a valid URL, e.g. https://chat.velmorin.app'],
    ['https://chat.example.com/', 'info: That is already the active server.'],
    ['https://chat.other.com/', null],
    ['http://127.0.0.1:4000', null],
  ];
  for (const [target, notice] of cases) {
    const s = screen();
    await openGate(s, target);
    assert.deepEqual(s.notices, notice ? [notice] : [], target);
    assert.equal(s.$('admin-gate-overlay').style.display === 'flex', notice === null, target);
    if (!notice) assert.equal(s.$('admin-gate-target-url').textContent, target.replace(/\/$/, ''));
  }
});

test('server switch: an administrator with a code approves it; the check\'s sign-in is logged out; the new server is kept', async () => {
  const s = screen();
  await openGate(s, 'https://chat.other.com');
  assert.equal(s.$('admin-gate-current-host').textContent, 'chat.example.com');
  await s.clock.advance(50);
  assert.equal(s.doc.activeElement, s.$('admin-gate-username'));
  const verify = s.$<HTMLButtonElement>('admin-gate-verify');
  verify.click();
  await settle();
  assert.deepEqual([s.$('admin-gate-error').textContent, s.$('admin-gate-error').hidden], ['Enter your admin username and password.', false]);

  s.replies.set('POST /api/auth/login', ok({ requiresTOTP: true, challengeToken: 'ch9' }));
  s.$('admin-gate-username').value = 'boss';
  s.$('admin-gate-password').value = 'boss-pw';
  verify.click();
  await settle();
  assert.deepEqual([s.$('admin-gate-totp').hidden, verify.textContent, verify.disabled], [false, 'Verify Code', false]);
  verify.click();
  await settle();
  assert.equal(s.$('admin-gate-error').textContent, 'Enter your authentication code.');
  s.replies.set('POST /api/auth/totp/validate', ok({ token: 'admin-token', user: { id: 1, username: 'boss', isAdmin: true } }));
  s.replies.set('POST /api/auth/logout', ok({ success: true }));
  s.replies.set('GET /api/version', ok({}));
  s.$('admin-gate-totp').value = '123456';
  verify.click();
  await settle();
  assert.deepEqual(s.log, [
    'POST /api/auth/login {"username":"boss","password":"boss-pw"}',
    'POST /api/auth/totp/validate {"challengeToken":"ch9","code":"123456"}',
    'POST /api/auth/logout bearer admin-token',
    'GET /api/version',
  ]);
  assert.equal(s.state.serverUrl, 'https://chat.other.com');
  assert.equal(s.local.map.get('velmorin_server_url'), 'https://chat.other.com');
  assert.deepEqual([s.$('admin-gate-overlay').style.display, s.$('server-settings').style.display], ['none', 'none']);
  assert.deepEqual(s.notices, ['success: Server updated.']);
  assert.equal(s.$('server-status-label').textContent, 'chat.other.com');
});

test('server switch: refusals keep the server, and any sign-in the check made is logged out', async () => {
  const cases: Array<[string, Partial<ApiResult>, string, boolean]> = [
    ['not an administrator', ok({ token: 'user-token', user: { id: 2, username: 'ada', isAdmin: false } }),
      'Administrator access required — that account is not an admin.', true],
    ['wrong password', refused(401, 'Incorrect password.'), 'Incorrect password.', false],
    ['refused without text', refused(401, null), 'Sign-in failed.', false],
    ['server away', unreachable, 'Unable to reach chat.example.com to verify.', false],
  ];
  for (const [name, reply, error, loggedOut] of cases) {
    const s = screen();
    await openGate(s, 'https://chat.other.com');
    s.replies.set('POST /api/auth/login', reply);
    s.$('admin-gate-username').value = 'ada';
    s.$('admin-gate-password').value = 'pw';
    s.$('admin-gate-verify').click();
    await settle();
    assert.deepEqual([s.$('admin-gate-error').textContent, s.$('admin-gate-verify').textContent, s.$<HTMLButtonElement>('admin-gate-verify').disabled],
      [error, 'Verify & Save', false], name);
    assert.equal(s.log.includes('POST /api/auth/logout bearer user-token'), loggedOut, name);
    assert.equal(s.state.serverUrl, 'https://chat.example.com', name);
    assert.equal(s.local.map.has('velmorin_server_url'), false, name);
  }
  // After a code: a non-administrator gets the shorter text.
  const s = screen();
  await openGate(s, 'https://chat.other.com');
  s.serverSwitch.gateChallenge = 'ch';
  s.replies.set('POST /api/auth/totp/validate', ok({ token: 'u2', user: { id: 2, isAdmin: false } }));
  s.$('admin-gate-totp').value = '1';
  s.$('admin-gate-verify').click();
  await settle();
  assert.equal(s.$('admin-gate-error').textContent, 'Administrator access required.');
  assert.ok(s.log.includes('POST /api/auth/logout bearer u2'));
  // Escape closes the check and forgets its target.
  s.doc.dispatchEvent(new s.window.KeyboardEvent('keydown', { key: 'Escape' }) as unknown as Event);
  assert.deepEqual([s.$('admin-gate-overlay').style.display, s.serverSwitch.gateTarget, s.serverSwitch.gateChallenge], ['none', null, null]);
});
