// Whether the chat server answers, and switching to another one. A switch must be approved by an
// administrator of the current server; the sign-in it takes for that is logged out again at once.
import type { ApiResult, RequestOptions } from '../net/rest';
import { SERVER_URL_KEY } from '../boot/server-url';
import { isUserRecord, type User } from '../net/records';
import type { NoticeCentre } from '../ui/notices';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { Clock } from '../util/clock';
import { acceptableServerUrl, hostOf, typedServerUrl } from './rules';

interface ServerSwitchDeps {
  doc: Document;
  clock: Clock;
  state: { serverUrl: string; installedVersion: string };
  builtInServerUrl: string;
  local: Pick<Storage, 'setItem'> | null;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  notices: Pick<NoticeCentre, 'post'>;
}

const GATE_FOCUS_DELAY_MS = 50;

const MSG = {
  credentials: 'Enter your admin username and password.',
  code: 'Enter your authentication code.',
  signInFailed: 'Sign-in failed.',
  verifyFailed: 'Verification failed.',
  notAdmin: 'Administrator access required — that account is not an admin.',
  notAdminAfterCode: 'Administrator access required.',
} as const;

/** A server answer that could not be read counts as not reaching the server. */
function unreachable(result: ApiResult): boolean {
  return result.status === 0 || !result.data || typeof result.data !== 'object';
}

export class ServerSwitch {
  /** The server that the administrator check is for. */
  gateTarget: string | null = null;
  /** The administrator's second-factor challenge. */
  gateChallenge: string | null = null;
  private statusSeq = 0;

  constructor(private readonly deps: ServerSwitchDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  /** `checkServerStatus`: true when the server answers. Only the newest check changes the line. */
  async checkServerStatus(): Promise<boolean> {
    const seq = ++this.statusSeq;
    const dot = this.el('server-status-dot');
    const label = this.el('server-status-label');
    if (dot) dot.className = 'server-status-dot';
    if (label) label.textContent = 'Checking server…';
    const result = await this.deps.api('GET', '/api/version', { auth: false, cache: 'no-store' });
    if (seq !== this.statusSeq) return result.ok;
    if (result.ok) {
      if (dot) dot.className = 'server-status-dot online';
      if (label) label.textContent = hostOf(this.deps.state.serverUrl);
      const version = this.el('auth-version');
      if (version) version.textContent = `v${this.deps.state.installedVersion}`;
      return true;
    }
    if (dot) dot.className = 'server-status-dot offline';
    if (label) label.textContent = 'Server unreachable — click to configure';
    return false;
  }

  private toggleRow(): void {
    const row = this.el('server-settings');
    if (!row) return;
    const showing = row.style.display !== 'flex';
    row.style.display = showing ? 'flex' : 'none';
    if (!showing) return;
    const input = this.el<HTMLInputElement>('server-url-input');
    if (input) {
      input.value = this.deps.state.serverUrl;
      input.focus();
    }
  }

  /** "Save": the typed server, checked, then the administrator check for it. */
  save(): void {
    const { notices, builtInServerUrl, state } = this.deps;
    const target = typedServerUrl(this.el<HTMLInputElement>('server-url-input')?.value ?? '');
    if (!acceptableServerUrl(target)) {
      notices.post(`Enter a valid URL, e.g. ${builtInServerUrl}`, 'warning');
      return;
    }
    if (target === state.serverUrl) {
      notices.post('That is already the active server.', 'info');
      return;
    }
    this.openGate(target);
  }

  private setError(text: string | null): void {
    const error = this.el('admin-gate-error');
    if (error) {
      error.textContent = text ?? '';
      error.hidden = text === null;
    }
  }

  private setVerify(label: string, enabled: boolean): void {
    const button = this.el<HTMLButtonElement>('admin-gate-verify');
    if (!button) return;
    button.textContent = label;
    button.disabled = !enabled;
  }

  private fail(text: string): void {
    this.setError(text);
    this.setVerify('Verify & Save', true);
  }

  openGate(target: string): void {
    const overlay = this.el('admin-gate-overlay');
    if (!overlay) return;
    this.gateTarget = target;
    this.gateChallenge = null;
    const host = this.el('admin-gate-current-host');
    if (host) host.textContent = hostOf(this.deps.state.serverUrl);
    const shown = this.el('admin-gate-target-url');
    if (shown) shown.textContent = target;
    for (const id of ['admin-gate-username', 'admin-gate-password', 'admin-gate-totp']) {
      const input = this.el<HTMLInputElement>(id);
      if (input) input.value = '';
    }
    const code = this.el('admin-gate-totp');
    if (code) code.hidden = true;
    this.setError(null);
    this.setVerify('Verify & Save', true);
    overlay.style.display = 'flex';
    this.deps.clock.setTimeout(() => this.el('admin-gate-username')?.focus(), GATE_FOCUS_DELAY_MS);
  }

  closeGate(): void {
    const overlay = this.el('admin-gate-overlay');
    if (overlay) overlay.style.display = 'none';
    this.gateTarget = null;
    this.gateChallenge = null;
  }

  private gateOpen(): boolean {
    return this.el('admin-gate-overlay')?.style.display === 'flex';
  }

  /** The administrator's sign-in is only a check: its session ends on the server at once. */
  private logOutCheckSession(result: ApiResult): void {
    const token = (result.data as { token?: unknown } | null)?.token;
    if (typeof token === 'string' && token !== '') {
      // A check session left open expires on its own.
      void this.deps.api('POST', '/api/auth/logout', { bearer: token }).catch(() => undefined);
    }
  }

  /** "Verify & Save": the administrator's credentials, then their code when the server asks. */
  async verify(): Promise<void> {
    const target = this.gateTarget;
    if (!target) return;
    const value = (id: string): string => this.el<HTMLInputElement>(id)?.value ?? '';
    const challenge = this.gateChallenge;
    let result: ApiResult;
    if (challenge === null) {
      const username = value('admin-gate-username').trim();
      const password = value('admin-gate-password');
      if (!username || !password) return this.fail(MSG.credentials);
      this.setError(null);
      this.setVerify('Verifying…', false);
      result = await this.deps.api('POST', '/api/auth/login', { auth: false, body: { username, password } });
    } else {
      const code = value('admin-gate-totp').trim();
      if (!code) return this.fail(MSG.code);
      this.setError(null);
      this.setVerify('Verifying…', false);
      result = await this.deps.api('POST', '/api/auth/totp/validate', { auth: false, body: { challengeToken: challenge, code } });
    }
    this.logOutCheckSession(result);
    // Cancelled, or opened again for another server, while the answer was on its way.
    if (this.gateTarget !== target || !this.gateOpen()) return;
    if (unreachable(result)) return this.fail(`Unable to reach ${hostOf(this.deps.state.serverUrl)} to verify.`);
    const data = result.data as { requiresTOTP?: unknown; challengeToken?: unknown; user?: unknown };
    if (!result.ok) return this.fail(result.error ?? (challenge === null ? MSG.signInFailed : MSG.verifyFailed));
    if (challenge === null && data.requiresTOTP === true && typeof data.challengeToken === 'string') {
      this.gateChallenge = data.challengeToken;
      const code = this.el('admin-gate-totp');
      if (code) {
        code.hidden = false;
        code.focus();
      }
      this.setVerify('Verify Code', true);
      return;
    }
    const user: User | null = isUserRecord(data.user) ? data.user : null;
    if (user?.isAdmin !== true) return this.fail(challenge === null ? MSG.notAdmin : MSG.notAdminAfterCode);
    this.switchTo(target);
  }

  private switchTo(target: string): void {
    const { state, local, notices } = this.deps;
    state.serverUrl = target;
    try {
      local?.setItem(SERVER_URL_KEY, target);
    } catch {
      // The switch holds for this page only.
    }
    this.closeGate();
    const row = this.el('server-settings');
    if (row) row.style.display = 'none';
    notices.post('Server updated.', 'success');
    void this.checkServerStatus();
  }

  bind(): Disposer {
    const { doc } = this.deps;
    const listeners = new DisposableStore();
    const on = (id: string, handler: () => void): void => {
      const el = this.el(id);
      if (el) listeners.add(listenDom(el, 'click', handler));
    };
    on('server-settings-toggle', () => this.toggleRow());
    on('server-url-save', () => this.save());
    on('admin-gate-cancel', () => this.closeGate());
    on('admin-gate-verify', () => void this.verify());
    const input = this.el<HTMLInputElement>('server-url-input');
    if (input) input.placeholder = this.deps.builtInServerUrl;
    const overlay = this.el('admin-gate-overlay');
    if (overlay) listeners.add(listenDom(overlay, 'click', (event) => { if (event.target === overlay) this.closeGate(); }));
    listeners.add(listenDom(doc, 'keydown', (event) => {
      if (event.key === 'Escape' && this.gateOpen()) this.closeGate();
    }));
    return () => listeners.dispose();
  }
}
