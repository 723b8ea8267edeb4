// The Force Update Manager: which client versions are connected, the minimum version, and update
// notices or forced reloads to everyone, one room or one user.
import { element } from '../ui/element';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, listenDom } from '../util/disposable';
import type { SectionKit } from './section-kit';
import { runWhileBusy } from '../util/busy-button';
import {
  broadcastBody, COUNTDOWN_DEFAULT, COUNTDOWN_MAX, COUNTDOWN_MIN, figure, FORCE_REFRESH_ALL, minVersionRefusal, recipientsText, versionRows,
  type BroadcastBody, type Target,
} from './updates-rules';

export interface ForceUpdateDeps {
  doc: Document;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
}

const NETWORK_ERROR = 'Network error — please try again.';

/** The manager's part of the "Force Updates" section, above the desktop app's version fields. */
export function buildForceUpdateManager(doc: Document, k: SectionKit): HTMLElement[] {
  const stat = (id: string, label: string): HTMLElement => element(doc, 'div', { className: 'fu-stat' }, [
    element(doc, 'span', { className: 'admin-label', text: label }), element(doc, 'span', { className: 'fu-stat-value', text: '—', attrs: { id } }),
  ]);
  const countdown = k.input('fu-countdown-secs', { type: 'number', min: String(COUNTDOWN_MIN), max: String(COUNTDOWN_MAX), placeholder: String(COUNTDOWN_DEFAULT) });
  const row = (id: string, child: HTMLElement, hidden: boolean): HTMLElement => element(doc, 'div', { className: 'fu-row', attrs: { id }, style: hidden ? { display: 'none' } : {} }, [child]);
  return [
    element(doc, 'div', { className: 'fu-stats' }, [stat('fu-server-version', 'Server version'), stat('fu-min-version', 'Minimum version'), stat('fu-total-connected', 'Connected')]),
    element(doc, 'div', { className: 'fu-version-breakdown', attrs: { id: 'fu-version-breakdown' } }),
    k.button('fu-refresh-btn', 'Refresh', 'btn-secondary'),
    k.row('Minimum web client version', element(doc, 'div', { className: 'fu-inline' }, [k.input('fu-min-version-input', { placeholder: '3.1.0' }), k.button('fu-set-min-version-btn', 'Set')]),
      'Clients below this version will be blocked from connecting.'),
    k.row('Message', element(doc, 'textarea', { className: 'admin-input', attrs: { id: 'fu-message', maxlength: '500', rows: '2', placeholder: 'A new version of Velmorin is available. Please refresh to continue.' } })),
    k.row('Type', k.select('fu-update-type', [['mandatory', 'Mandatory (blocks usage)'], ['optional', 'Optional (dismissible toast)']])),
    k.row('Target', k.select('fu-target-type', [['all', 'All Users'], ['room', 'Specific Room'], ['user', 'Specific User']])),
    row('fu-target-room-row', k.input('fu-target-room', { placeholder: '8-character room code' }), true),
    row('fu-target-user-row', k.input('fu-target-user', { placeholder: 'Username' }), true),
    k.checkbox('fu-auto-refresh', 'Auto-refresh after a countdown'),
    row('fu-countdown-row', k.row('Countdown (seconds)', countdown), true),
    element(doc, 'div', { className: 'fu-actions' }, [k.button('fu-send-btn', 'Send Force Update'), k.button('fu-refresh-all-btn', 'Force Refresh All', 'btn-danger')]),
    element(doc, 'p', { className: 'fu-status-msg', attrs: { id: 'fu-status-msg' } }),
  ];
}

export class ForceUpdateManager {
  private readonly store = new DisposableStore();
  private serverVersion: string | null = null;

  constructor(private readonly root: HTMLElement, private readonly deps: ForceUpdateDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T {
    return this.root.querySelector<T>(`#${id}`)!;
  }

  wire(): void {
    const on = (id: string, event: 'click' | 'change', fn: (e: Event) => void): void => void this.store.add(listenDom(this.el(id), event, fn));
    on('fu-refresh-btn', 'click', () => void this.load());
    on('fu-set-min-version-btn', 'click', () => void this.setMinVersion());
    on('fu-send-btn', 'click', (event) => runWhileBusy(this.el<HTMLButtonElement>('fu-send-btn'), () => this.send(), event));
    on('fu-refresh-all-btn', 'click', (event) => runWhileBusy(this.el<HTMLButtonElement>('fu-refresh-all-btn'), () => this.refreshAll(), event));
    on('fu-target-type', 'change', () => this.drawTarget());
    on('fu-auto-refresh', 'change', () => this.drawTarget());
  }

  private drawTarget(): void {
    const target = this.el<HTMLSelectElement>('fu-target-type').value;
    this.el('fu-target-room-row').style.display = target === 'room' ? '' : 'none';
    this.el('fu-target-user-row').style.display = target === 'user' ? '' : 'none';
    this.el('fu-countdown-row').style.display = this.el<HTMLInputElement>('fu-auto-refresh').checked ? '' : 'none';
  }

  async load(): Promise<void> {
    const result = await this.deps.api('GET', '/api/admin/version-info');
    if (!result.ok || !result.data || typeof result.data !== 'object') {
      this.deps.notice('Failed to load version info.', 'error');
      return;
    }
    const info = result.data as Record<string, unknown>;
    this.serverVersion = typeof info.serverVersion === 'string' ? info.serverVersion : null;
    this.el('fu-server-version').textContent = figure(info.serverVersion);
    this.el('fu-min-version').textContent = figure(info.minVersion);
    this.el('fu-total-connected').textContent = figure(info.totalConnected);
    const rows = versionRows(info.byVersion);
    const { doc } = this.deps;
    this.el('fu-version-breakdown').replaceChildren(...(rows.length
      ? rows.map((row) => element(doc, 'div', { className: 'fu-version-row' }, [element(doc, 'span', { className: 'fu-version', text: row.version }), element(doc, 'span', { className: 'fu-count', text: row.count })]))
      : [element(doc, 'div', { className: 'admin-hint', text: 'No connected clients.' })]));
  }

  private status(text: string, ok: boolean): void {
    const line = this.el('fu-status-msg');
    line.textContent = text;
    line.dataset.kind = ok ? 'success' : 'error';
  }

  private async setMinVersion(): Promise<void> {
    const value = this.el<HTMLInputElement>('fu-min-version-input').value.trim();
    const refusal = minVersionRefusal(value, this.serverVersion);
    if (refusal) return this.deps.notice(refusal, 'error');
    const sure = await this.deps.dialog({ title: 'Set Minimum Version', text: `Set the minimum version to ${value}? Clients below it will be blocked from connecting.`, okLabel: 'Set' });
    if (sure === null) return;
    const result = await this.deps.api('POST', '/api/admin/min-version', { body: { minVersion: value } });
    if (!result.ok) return this.deps.notice(result.status === 0 ? NETWORK_ERROR : result.error ?? 'Failed to set version.', 'error');
    this.deps.notice('Minimum version updated.', 'success');
    await this.load();
  }

  private async post(body: BroadcastBody, done: (recipients: unknown) => string): Promise<void> {
    const result = await this.deps.api('POST', '/api/admin/force-update', { body });
    if (!result.ok) return this.status(result.status === 0 ? NETWORK_ERROR : result.error ?? 'Failed to send.', false);
    this.status(done((result.data as { recipients?: unknown } | null)?.recipients), true);
  }

  private send(): Promise<void> {
    const body = broadcastBody({
      updateType: this.el<HTMLSelectElement>('fu-update-type').value,
      message: this.el<HTMLTextAreaElement>('fu-message').value,
      autoRefresh: this.el<HTMLInputElement>('fu-auto-refresh').checked,
      countdown: this.el<HTMLInputElement>('fu-countdown-secs').value,
      target: this.el<HTMLSelectElement>('fu-target-type').value as Target,
      room: this.el<HTMLInputElement>('fu-target-room').value,
      user: this.el<HTMLInputElement>('fu-target-user').value,
    });
    this.el<HTMLInputElement>('fu-countdown-secs').value = String(body.countdownSecs);
    return this.post(body, (n) => `Update broadcast sent to ${recipientsText(n, '0')}.`);
  }

  private async refreshAll(): Promise<void> {
    const sure = await this.deps.dialog({ title: 'Force Refresh All', text: 'Force-refresh ALL connected users? They will be reloaded immediately.', okLabel: 'Refresh', danger: true });
    if (sure === null) return;
    await this.post(FORCE_REFRESH_ALL, (n) => `Force refresh sent to ${recipientsText(n, 'all users')}.`);
  }

  dispose(): void {
    this.store.dispose();
  }
}
