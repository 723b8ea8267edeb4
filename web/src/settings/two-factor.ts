// Two-factor authentication (enable with the QR code, verify, backup codes, manage) and the
// account recovery codes. Codes and passwords are shown to the user only, never logged.
import { element } from '../ui/element';
import { authenticatorCode, backupCountText, codeList, qrImageUrl, recoveryStatusText } from './settings-rules';
import type { UserDeps } from './user-deps';
import { showArea, type UserKit } from './user-kit';
import { runWhileBusy } from '../util/busy-button';

type Deps = Pick<UserDeps, 'api' | 'notice' | 'copyText' | 'takeToken'>;

const PASSWORD_NEEDED = 'Enter your password to continue.';

/** A button busy from its press until the server has answered: a second request would replace the codes just shown. */
function busyButton(kit: UserKit, id: string, label: string, work: () => Promise<unknown>, className?: string): HTMLButtonElement {
  const button: HTMLButtonElement = kit.button(id, label, (event) => runWhileBusy(button, work, event), className);
  return button;
}

function codesBlock(kit: UserKit, id: string): { el: HTMLElement; codes: string[]; fill(codes: string[]): void } {
  const el = element(kit.doc, 'pre', { className: 'totp-codes', attrs: { id } });
  const block = {
    el,
    codes: [] as string[],
    fill(codes: string[]) {
      block.codes = codes;
      el.textContent = codes.join('\n');
    },
  };
  return block;
}

/** The Two-Factor section; `load` is `loadTwoFactorStatus`. */
export function twoFactorSection(kit: UserKit, deps: Deps): { el: HTMLElement; load(): Promise<void> } {
  const { doc } = kit;
  const status = kit.status('totp-status');
  // Enable area.
  const enable = kit.area('totp-enable-area', [
    kit.hint('Protect your account with a TOTP authenticator app (Google Authenticator, Authy, etc.).'),
    busyButton(kit, 'totp-enable-btn', 'Enable Two-Factor Auth', () => startSetup()),
  ]);
  // Setup area.
  const qr = element(doc, 'img', { className: 'totp-qr', attrs: { id: 'totp-qr-img', alt: 'QR code' } });
  const secret = element(doc, 'code', { className: 'totp-secret', attrs: { id: 'totp-secret-text' } });
  const code = kit.input('totp-verify-code', { type: 'text', inputmode: 'numeric', maxlength: '6', placeholder: 'Enter 6-digit code to confirm', autocomplete: 'one-time-code' });
  const setupStatus = kit.status('totp-setup-status');
  const setup = kit.area('totp-setup-area', [
    kit.hint('Scan this QR code with your authenticator app:'), qr,
    kit.hint('Or enter this secret manually:'),
    element(doc, 'div', { className: 'totp-secret-row' }, [secret, kit.button('totp-copy-secret-btn', 'Copy', () => void copy(secret.textContent ?? '', 'Secret copied'), 'btn')]),
    code,
    busyButton(kit, 'totp-verify-btn', 'Verify & Activate', () => verify()),
    kit.button('totp-cancel-btn', 'Cancel', () => showOnly(enable), 'btn'),
    setupStatus.el,
  ]);
  // Backup area.
  const backupCodes = codesBlock(kit, 'totp-backup-codes');
  const backup = kit.area('totp-backup-area', [
    element(doc, 'h4', { className: 'totp-backup-title', text: '🗝️ Backup Codes' }),
    kit.hint('Save these codes somewhere safe. Each can be used once if you lose access to your authenticator.'),
    backupCodes.el,
    kit.button('totp-copy-backup-btn', 'Copy Backup Codes', () => void copy(backupCodes.codes.join('\n'), 'Backup codes copied'), 'btn'),
    kit.button('totp-backup-done-btn', 'Done', () => void load()),
  ]);
  // Manage area.
  const remaining = element(doc, 'p', { className: 'totp-remaining', attrs: { id: 'totp-backup-remaining' } });
  const password = kit.input('totp-disable-password', { type: 'password', placeholder: 'Enter password to modify', autocomplete: 'current-password' });
  const manageStatus = kit.status('totp-manage-status');
  const manage = kit.area('totp-manage-area', [
    element(doc, 'p', { className: 'totp-enabled', text: '✅ Two-factor authentication is enabled' }),
    remaining, password,
    busyButton(kit, 'totp-disable-btn', 'Disable 2FA', () => disable(), 'btn btn-danger'),
    busyButton(kit, 'totp-regenerate-btn', 'Regenerate Backup Codes', () => regenerate(), 'btn'),
    manageStatus.el,
  ]);
  const areas = [enable, setup, backup, manage];
  const showOnly = (area: HTMLElement | null): void => {
    for (const each of areas) showArea(each, each === area);
  };
  showOnly(null);

  async function copy(text: string, done: string): Promise<void> {
    if (await deps.copyText(text)) deps.notice(done, 'success');
    else deps.notice('Could not copy.', 'error');
  }

  async function load(): Promise<void> {
    showOnly(null);
    status.show('');
    const result = await deps.api<{ enabled?: unknown; backupCodesRemaining?: unknown }>('GET', '/api/auth/totp/status');
    if (!result.ok) return status.show('Could not load 2FA status.', 'error');
    if (result.data?.enabled === true) {
      remaining.textContent = backupCountText(result.data.backupCodesRemaining);
      showOnly(manage);
    } else showOnly(enable);
  }

  async function startSetup(): Promise<void> {
    showOnly(setup);
    code.value = '';
    setupStatus.show('');
    qr.removeAttribute('src');
    secret.textContent = '';
    const result = await deps.api<{ qrDataUrl?: unknown; base32Secret?: unknown }>('POST', '/api/auth/totp/setup');
    if (!result.ok) return setupStatus.failed(result, 'Failed to start 2FA setup.');
    const image = qrImageUrl(result.data?.qrDataUrl);
    if (image) qr.src = image;
    secret.textContent = typeof result.data?.base32Secret === 'string' ? result.data.base32Secret : '';
  }

  async function verify(): Promise<void> {
    const value = authenticatorCode(code.value);
    if (!value) return setupStatus.show('Enter the 6-digit code from your app.', 'error');
    const result = await deps.api<{ token?: unknown; backupCodes?: unknown }>('POST', '/api/auth/totp/verify-setup', { body: { code: value } });
    if (!result.ok) return setupStatus.failed(result, 'Invalid code.');
    const token = result.data?.token;
    if (typeof token === 'string' && token) deps.takeToken(token);
    code.value = '';
    secret.textContent = '';
    qr.removeAttribute('src');
    const codes = codeList(result.data?.backupCodes);
    if (codes.length) {
      backupCodes.fill(codes);
      showOnly(backup);
    } else void load();
    deps.notice('Two-factor authentication enabled', 'success');
  }

  const withPassword = (): string | null => {
    manageStatus.show('');
    if (!password.value) {
      manageStatus.show(PASSWORD_NEEDED, 'error');
      return null;
    }
    return password.value;
  };

  async function disable(): Promise<void> {
    const value = withPassword();
    if (value === null) return;
    const result = await deps.api('POST', '/api/auth/totp/disable', { body: { password: value } });
    if (!result.ok) return manageStatus.failed(result, 'Failed to disable 2FA.');
    password.value = '';
    deps.notice('Two-factor authentication disabled', 'success');
    void load();
  }

  async function regenerate(): Promise<void> {
    const value = withPassword();
    if (value === null) return;
    const result = await deps.api<{ backupCodes?: unknown }>('POST', '/api/auth/totp/regenerate-backup', { body: { password: value } });
    if (!result.ok) return manageStatus.failed(result, 'Failed to regenerate backup codes.');
    password.value = '';
    backupCodes.fill(codeList(result.data?.backupCodes));
    showOnly(backup);
  }

  return { el: kit.section('section-2fa', 'Two-Factor Authentication', [status.el, ...areas]), load };
}

/** The Recovery section; `load` is `loadRecoveryStatus`. */
export function recoverySection(kit: UserKit, deps: Deps): { el: HTMLElement; load(): Promise<void> } {
  const { doc } = kit;
  const line = element(doc, 'p', { className: 'recovery-status', attrs: { id: 'recovery-status' } });
  const password = kit.input('recovery-gen-password', { type: 'password', placeholder: 'Confirm your password', autocomplete: 'current-password' });
  const status = kit.status('recovery-gen-status');
  const generate = kit.area('recovery-generate-area', [password, busyButton(kit, 'recovery-generate-btn', 'Generate Codes', () => run()), status.el]);
  const codes = codesBlock(kit, 'recovery-codes-list');
  const shown = kit.area('recovery-codes-area', [
    kit.hint('Save these codes now — they will not be shown again. Each code can only be used once.'),
    codes.el,
    kit.button('recovery-copy-btn', 'Copy Codes', () => void copy(), 'btn'),
    kit.button('recovery-done-btn', 'Done', () => {
      codes.fill([]);
      showArea(shown, false);
      showArea(generate, true);
      void load();
    }),
  ]);
  showArea(shown, false);

  async function copy(): Promise<void> {
    if (await deps.copyText(codes.codes.join('\n'))) deps.notice('Recovery codes copied', 'success');
    else deps.notice('Could not copy the recovery codes.', 'error');
  }

  async function load(): Promise<void> {
    const result = await deps.api<{ remaining?: unknown }>('GET', '/api/auth/recovery-codes/status');
    line.textContent = result.ok ? recoveryStatusText(result.data?.remaining) : '';
  }

  async function run(): Promise<void> {
    status.show('');
    if (!password.value) return status.show(PASSWORD_NEEDED, 'error');
    const result = await deps.api<{ codes?: unknown }>('POST', '/api/auth/recovery-codes/generate', { body: { password: password.value } });
    if (!result.ok) return status.failed(result, 'Failed to generate codes.');
    password.value = '';
    codes.fill(codeList(result.data?.codes));
    showArea(generate, false);
    showArea(shown, true);
  }

  return {
    el: kit.section('section-recovery', 'Account Recovery', [
      kit.hint('Generate one-time recovery codes to regain access if you forget your password. Store them somewhere safe.'),
      line, generate, shown,
    ]),
    load,
  };
}
