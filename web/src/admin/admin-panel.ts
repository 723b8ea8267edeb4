// The admin panel's form: loading it from the server's settings, Save through acknowledged
// requests, the switches that save at once, the tunnel, the server icon, the invite code and
// the cleanup.
import type { WindowState } from '../app/window-state';
import { element } from '../ui/element';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { AckAnswer } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import { settingText, switchOn } from '../session/server-settings';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';
import { mergeIntoForm } from '../util/form-merge-rules';
import { absoluteUrl } from '../util/urls';
import {
  buildAdminForm, changedSettings, confirmed, downloadUrlAccepted, IMMEDIATE_SWITCHES, readField, SAVE_ROWS, saveOutcome, tunnelView,
} from './admin-rules';

export interface PanelDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  socket: Pick<SocketPort, 'emit' | 'request'>;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  copyText(text: string): Promise<boolean>;
  closeSettings(): void;
}

const TUNNEL_REDRAW_MS = 300;

export class AdminPanel {
  /** `adminForm`: the settings as the form was last filled. */
  form: Record<string, string> = {};

  constructor(private readonly root: HTMLElement, private readonly deps: PanelDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.root.querySelector<T>(`#${id}`);
  }

  private settings(): Record<string, unknown> {
    return this.deps.state.connection.serverSettings;
  }

  /** What the Save fields show now, as the form holds values. */
  private shownForm(): Record<string, string> {
    const shown: Record<string, string> = {};
    for (const row of SAVE_ROWS) {
      const input = this.el<HTMLInputElement>(row.id);
      if (input) shown[row.key] = row.field.kind === 'switch' ? (input.checked ? 'true' : 'false') : input.value;
    }
    return shown;
  }

  /**
   * `loadAdminForm`. With `keepEdits` (the settings came again while the form is open, as after a
   * reconnect) a field the user has changed keeps the change, and one the server changed too is
   * named in a notice; the others take the server's values.
   */
  load(isAdmin: boolean, { keepEdits = false } = {}): void {
    const server = buildAdminForm(this.settings());
    const filled = keepEdits && Object.keys(this.form).length ? this.form : null;
    const merged = filled ? mergeIntoForm(filled, this.shownForm(), server) : { values: server, conflicts: [] };
    this.form = server;
    for (const row of SAVE_ROWS) {
      const input = this.el<HTMLInputElement>(row.id);
      if (!input) continue;
      if (row.field.kind === 'switch') input.checked = merged.values[row.key] === 'true';
      else input.value = merged.values[row.key] ?? '';
    }
    if (merged.conflicts.length) {
      const names = merged.conflicts.map((key) => {
        const row = SAVE_ROWS.find((entry) => entry.key === key);
        const label = row ? this.el(row.id)?.closest('.admin-row')?.querySelector('.admin-label')?.textContent : null;
        return label || key;
      });
      this.deps.notice(`Changed on the server while you were editing: ${names.join(', ')}. Your edits are kept; Save to apply them.`, 'warning');
    }
    for (const [id, key] of Object.entries(IMMEDIATE_SWITCHES)) {
      const box = this.el<HTMLInputElement>(id);
      if (box) box.checked = switchOn(this.settings(), key);
    }
    const provider = this.el<HTMLSelectElement>('tunnel-provider-select');
    if (provider) provider.value = settingText(this.settings(), 'tunnel_provider');
    this.drawNordOption();
    this.drawInviteCode();
    this.drawIcon(settingText(this.settings(), 'server_icon'));
    this.drawTunnel();
    if (isAdmin) {
      this.deps.socket.emit('get-whitelist');
      this.deps.socket.emit('get-gatekeeper');
    }
  }

  /** A setting changed on the server while the panel is open. */
  settingChanged(key: string | null): void {
    if (key === null || key === 'server_code') this.drawInviteCode();
    if (key === null || key === 'tunnel_enabled') this.drawTunnel();
    if (key === null || key === 'server_icon') this.drawIcon(settingText(this.settings(), 'server_icon'));
  }

  private drawNordOption(): void {
    const nord = this.el<HTMLSelectElement>('default-theme-select')?.querySelector<HTMLOptionElement>('option[value="nord"]');
    const dark = this.el<HTMLInputElement>('dark-theme-enabled-toggle');
    if (nord) nord.disabled = dark ? !dark.checked : !switchOn(this.settings(), 'dark_theme_enabled');
  }

  /** The code shown is always the server's current one, so a copy never copies a revoked code. */
  private drawInviteCode(): void {
    const value = this.el('server-code-value');
    if (value) value.textContent = settingText(this.settings(), 'server_code') || '—';
  }

  private drawIcon(url: string): void {
    const box = this.el('server-icon-preview');
    if (!box) return;
    const glyph = (): HTMLElement => element(this.deps.doc, 'span', { className: 'server-icon-text', text: '⬡' });
    const src = absoluteUrl(this.deps.state.serverUrl, url);
    if (!src) {
      box.replaceChildren(glyph());
      return;
    }
    const img = element(this.deps.doc, 'img', { className: 'server-icon-img', attrs: { alt: '', src } });
    listenDom(img, 'error', () => box.replaceChildren(glyph()));
    box.replaceChildren(img);
  }

  private drawTunnel(): void {
    const view = tunnelView(settingText(this.settings(), 'tunnel_enabled') === 'true');
    const status = this.el('tunnel-status');
    if (status) status.textContent = view.status;
    const button = this.el('tunnel-toggle-btn');
    if (button) {
      button.textContent = view.button;
      button.className = `admin-btn ${view.className}`;
    }
  }

  private send(key: string, value: string): Promise<AckAnswer> {
    return this.deps.socket.request('update-server-setting', { key, value });
  }

  /** Save: every changed field through an acknowledged request. */
  async save(): Promise<void> {
    const values: Array<[string, string]> = [];
    for (const row of SAVE_ROWS) {
      const input = this.el<HTMLInputElement>(row.id);
      if (!input) continue;
      values.push([row.key, readField(row.field, row.field.kind === 'switch' ? input.checked : input.value)]);
    }
    const download = values.find(([key]) => key === 'native_download_url')?.[1] ?? '';
    if (!downloadUrlAccepted(download)) {
      this.deps.notice('The download URL must be an https address.', 'error');
      return;
    }
    const changed = changedSettings(this.form, values);
    const answers = await Promise.all(changed.map(([key, value]) => this.send(key, value)));
    const outcome = saveOutcome(answers);
    changed.forEach(([key, value], i) => {
      if (confirmed(answers[i])) this.form[key] = value;
    });
    this.deps.notice(outcome.message, outcome.kind);
    if (outcome.ok) this.deps.closeSettings();
  }

  /** Wires the panel's controls; listeners go with the panel's elements. */
  wire(): void {
    const on = (id: string, type: string, run: () => void): void => {
      const target = this.el(id);
      if (target) listenDom(target, type as 'click', run);
    };
    on('admin-save-btn', 'click', () => void this.save());
    on('dark-theme-enabled-toggle', 'change', () => this.drawNordOption());
    for (const [id, key] of Object.entries(IMMEDIATE_SWITCHES)) on(id, 'change', () => void this.saveSwitch(id, key));
    on('tunnel-provider-select', 'change', () => {
      void this.send('tunnel_provider', this.el<HTMLSelectElement>('tunnel-provider-select')?.value ?? 'localtunnel');
    });
    on('tunnel-toggle-btn', 'click', () => {
      const start = (this.el('tunnel-toggle-btn')?.textContent ?? '').startsWith('Start');
      void this.send('tunnel_enabled', start ? 'true' : 'false');
      this.deps.clock.setTimeout(() => this.drawTunnel(), TUNNEL_REDRAW_MS);
    });
    on('server-icon-upload-btn', 'click', () => void this.uploadIcon());
    on('server-icon-remove-btn', 'click', () => {
      void this.send('server_icon', '');
      this.drawIcon('');
    });
    on('server-code-generate-btn', 'click', () => this.deps.socket.emit('generate-server-code'));
    on('server-code-clear-btn', 'click', () => void this.clearCode());
    on('server-code-copy-btn', 'click', () => {
      const code = settingText(this.settings(), 'server_code');
      if (code === '') return;
      void this.deps.copyText(code).then((ok) => this.deps.notice(ok ? 'Invite code copied' : 'Could not copy the invite code', ok ? 'success' : 'error'));
    });
    on('run-cleanup-now-btn', 'click', () => void this.runCleanup());
  }

  /** An immediate switch: one the server does not confirm within 8 s goes back, with a notice. */
  private async saveSwitch(id: string, key: string): Promise<void> {
    const box = this.el<HTMLInputElement>(id);
    if (!box) return;
    const wanted = box.checked;
    const answer = await this.send(key, wanted ? 'true' : 'false');
    if (confirmed(answer)) return;
    if (box.checked === wanted) box.checked = !wanted;
    this.deps.notice(typeof answer.error === 'string' && answer.error ? answer.error : 'Could not save that setting', 'error');
  }

  private async uploadIcon(): Promise<void> {
    const file = this.el<HTMLInputElement>('server-icon-file')?.files?.[0];
    if (!file) {
      this.deps.notice('Choose an image file first.', 'error');
      return;
    }
    const form = new FormData();
    form.append('image', file);
    const result = await this.deps.api('POST', '/api/upload-server-icon', { form });
    const url = (result.data as { url?: unknown } | null)?.url;
    if (!result.ok || typeof url !== 'string' || url === '') {
      this.deps.notice(result.status === 0 ? 'Network error — please try again.' : result.error ?? 'Upload failed.', 'error');
      return;
    }
    const answer = await this.send('server_icon', url);
    if (!confirmed(answer)) {
      this.deps.notice(typeof answer.error === 'string' && answer.error ? answer.error : 'Upload failed.', 'error');
      return;
    }
    this.drawIcon(url);
    this.deps.notice('Server icon updated.', 'success');
  }

  private async clearCode(): Promise<void> {
    const answer = await this.deps.dialog({ title: 'Clear Invite Code', text: 'Remove the current server invite code?', okLabel: 'Clear', danger: true });
    if (answer === true) this.deps.socket.emit('clear-server-code');
  }

  /** "Cleanup triggered." only once the server answered the request. */
  private async runCleanup(): Promise<void> {
    const answer = await this.deps.socket.request('run-cleanup-now', undefined);
    if (confirmed(answer)) this.deps.notice('Cleanup triggered.', 'success');
    else this.deps.notice(typeof answer.error === 'string' && answer.error ? answer.error : 'Cleanup did not run.', 'error');
  }
}
