// The "TURN / Voice Relay" section: the relay settings with where each value comes from, Save,
// Reset to .env, and the live test from this machine. Secrets are password fields, emptied after
// every load and never logged.
import { element } from '../ui/element';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom } from '../util/disposable';
import { errorText } from '../util/error-text';
import type { SectionKit } from './section-kit';
import { probeIceServers } from './ice-probe';
import {
  probeVerdict, relayState, secretPlaceholder, turnSaveBody, turnSource, TURN_FIELDS, type ProbeResult, type TurnField,
} from './updates-rules';

export interface TurnDeps {
  doc: Document;
  clock: Clock;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  confirm(text: string): Promise<boolean>;
  probe?(iceServers: RTCIceServer[]): Promise<ProbeResult>;
}

const STATUS_HIDE_MS = 4000;

export function buildTurnSection(doc: Document, k: SectionKit): HTMLElement {
  const field = (name: TurnField, label: string, control: HTMLElement, extra: HTMLElement | null = null): HTMLElement => element(doc, 'label', { className: 'admin-row turn-row' }, [
    element(doc, 'span', { className: 'admin-label' }, [label, ' ', element(doc, 'span', { className: 'turn-src', text: 'not set', attrs: { id: `turn-${name}-src`, 'data-src': 'none' } })]),
    control, extra,
  ]);
  const secret = (name: 'password' | 'secret'): HTMLInputElement => k.input(`turn-${name}-input`, { type: 'password', autocomplete: 'new-password' });
  const clearBox = (name: 'password' | 'secret', label: string): HTMLElement => element(doc, 'label', { className: 'turn-clear-row', attrs: { id: `turn-${name}-clear-row` }, style: { display: 'none' } }, [
    element(doc, 'input', { attrs: { id: `turn-${name}-clear`, type: 'checkbox' } }), element(doc, 'span', { text: label }),
  ]);
  return k.section('section-turn', 'TURN / Voice Relay', [
    k.hint('Fallback relay for voice & video when a direct peer-to-peer connection fails (restrictive NAT / firewalls).'),
    element(doc, 'div', { className: 'turn-active-state', text: 'STUN only — no relay', attrs: { id: 'turn-active-state', 'data-state': 'stun' } }),
    k.hint('These values override the TURN_* environment variables. Leave a field blank to fall back to the environment value.'),
    field('urls', 'TURN URLs', element(doc, 'textarea', { className: 'admin-input', attrs: { id: 'turn-urls-input', rows: '3', placeholder: 'turn:turn.example.com:3478' } })),
    k.hint('One URL per line. The "turn:" prefix is optional: a bare host:port becomes turn:host:port. Write "turns:" or "?transport=tcp" out when you want them.'),
    field('username', 'Username', k.input('turn-username-input', { autocomplete: 'off' })),
    field('password', 'Password', secret('password'), clearBox('password', 'Clear the saved password')),
    field('secret', 'Shared secret', secret('secret'), clearBox('secret', 'Clear the saved secret')),
    k.hint('If a shared secret is set it takes priority (time-limited credentials); otherwise username + password are used.'),
    element(doc, 'div', { className: 'turn-actions' }, [
      k.button('turn-save-btn', 'Save configuration'), k.button('turn-test-btn', 'Test connection', 'btn-secondary'), k.button('turn-clear-btn', 'Reset to .env', 'btn-danger'),
    ]),
    element(doc, 'p', { className: 'turn-status-msg', attrs: { id: 'turn-status-msg' }, style: { display: 'none' } }),
    element(doc, 'pre', { className: 'turn-test-result', attrs: { id: 'turn-test-result' } }),
  ]);
}

export class TurnSection {
  private readonly store = new DisposableStore();
  private wired = false;
  private hideTimer: unknown = null;
  private loaded = { urls: '', username: '' };

  constructor(private readonly root: HTMLElement, private readonly deps: TurnDeps) {}

  private el<T extends HTMLElement = HTMLInputElement>(id: string): T {
    return this.root.querySelector<T>(`#${id}`)!;
  }

  /** `initTurnSection`: handlers bound once, the values loaded each time. */
  init(): Promise<void> {
    if (!this.wired) {
      this.wired = true;
      this.store.add(listenDom(this.el('turn-save-btn'), 'click', () => void this.save()));
      this.store.add(listenDom(this.el('turn-clear-btn'), 'click', () => void this.reset()));
      this.store.add(listenDom(this.el('turn-test-btn'), 'click', () => void this.test()));
    }
    return this.load();
  }

  async load(): Promise<void> {
    const result = await this.deps.api('GET', '/api/admin/turn');
    if (!result.ok || !result.data || typeof result.data !== 'object') return;
    const data = result.data as { fields?: Record<string, { value?: unknown; source?: unknown; configured?: unknown; preview?: unknown }>; relayActive?: unknown; mode?: unknown };
    const fields = data.fields ?? {};
    const text = (value: unknown): string => (typeof value === 'string' ? value : '');
    this.loaded = { urls: text(fields.urls?.value), username: text(fields.username?.value) };
    this.el<HTMLTextAreaElement>('turn-urls-input').value = this.loaded.urls.split(/[\n,]+/).map((u) => u.trim()).filter(Boolean).join('\n');
    this.loaded.urls = this.el<HTMLTextAreaElement>('turn-urls-input').value;
    this.el('turn-username-input').value = this.loaded.username;
    for (const name of ['password', 'secret'] as const) {
      const input = this.el(`turn-${name}-input`);
      input.value = '';
      input.placeholder = secretPlaceholder(name, fields[name]);
      this.el(`turn-${name}-clear`).checked = false;
      this.el(`turn-${name}-clear-row`).style.display = fields[name]?.source === 'db' ? '' : 'none';
    }
    for (const name of TURN_FIELDS) {
      const source = turnSource(fields[name]?.source);
      const label = this.el(`turn-${name}-src`);
      label.textContent = source.label;
      label.dataset.src = source.key;
    }
    const state = relayState(data.relayActive, data.mode);
    const line = this.el('turn-active-state');
    line.textContent = state.text;
    line.dataset.state = state.state;
  }

  private status(text: string, ok: boolean): void {
    const line = this.el('turn-status-msg');
    line.textContent = text;
    line.dataset.kind = ok ? 'success' : 'error';
    line.style.display = '';
    if (this.hideTimer !== null) this.deps.clock.clearTimeout(this.hideTimer as never);
    this.hideTimer = this.deps.clock.setTimeout(() => { line.style.display = 'none'; }, STATUS_HIDE_MS);
  }

  private formValues() {
    return {
      urls: this.el<HTMLTextAreaElement>('turn-urls-input').value,
      username: this.el('turn-username-input').value,
      password: this.el('turn-password-input').value,
      secret: this.el('turn-secret-input').value,
      clearPassword: this.el('turn-password-clear').checked,
      clearSecret: this.el('turn-secret-clear').checked,
    };
  }

  private async send(body: { fields: object; clear: string[] }): Promise<void> {
    const result = await this.deps.api('POST', '/api/admin/turn', { body });
    const data = result.data as { ok?: unknown } | null;
    if (result.ok && data?.ok === true) {
      this.status('Saved — new calls use the updated relay.', true);
      await this.load();
    } else {
      // The typed values stay, to be corrected and saved again.
      this.status(result.status === 0 ? 'Network error' : result.error ?? 'Save failed', false);
    }
  }

  private save(): Promise<void> {
    return this.send(turnSaveBody(this.loaded, this.formValues()));
  }

  private async reset(): Promise<void> {
    if (!(await this.deps.confirm('Clear all saved TURN settings and fall back to the server\'s environment variables?'))) return;
    await this.send({ fields: {}, clear: [...TURN_FIELDS] });
  }

  private async test(): Promise<void> {
    const button = this.el<HTMLButtonElement>('turn-test-btn');
    const out = this.el('turn-test-result');
    button.disabled = true;
    button.textContent = 'Testing…';
    out.dataset.kind = '';
    out.textContent = 'Requesting credentials…';
    try {
      const values = this.formValues();
      const result = await this.deps.api('POST', '/api/admin/turn/test', { body: { fields: { urls: values.urls, username: values.username, password: values.password, secret: values.secret } } });
      const data = result.data as { urls?: unknown; iceServers?: unknown; mode?: unknown; error?: unknown } | null;
      if (!result.ok || !data || !Array.isArray(data.iceServers)) {
        out.textContent = result.error ? `✗ ${result.error}` : 'Could not build test config';
        out.dataset.kind = 'error';
        return;
      }
      const urls = Array.isArray(data.urls) ? data.urls.map(String) : [];
      out.textContent = `Dialing ${urls.join(', ')} …`;
      const probe = this.deps.probe ?? ((servers: RTCIceServer[]) => probeIceServers(servers, this.deps.clock));
      const verdict = probeVerdict(await probe(data.iceServers as RTCIceServer[]), data.mode);
      out.textContent = verdict.text;
      out.dataset.kind = verdict.ok ? 'success' : 'error';
    } catch (err) {
      out.textContent = `✗ ${errorText(err) || 'Test failed'}`;
      out.dataset.kind = 'error';
    } finally {
      button.disabled = false;
      button.textContent = 'Test connection';
    }
  }

  dispose(): void {
    if (this.hideTimer !== null) this.deps.clock.clearTimeout(this.hideTimer as never);
    this.store.dispose();
  }
}
