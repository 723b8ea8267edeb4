// The import of rooms and messages from another chat service: by its export file, or through a
// bot token of that service (connect, choose a server, choose channels, fetch). Either way ends
// with "Import Selected Channels". The token lives only in this dialog's memory, goes only in
// request bodies, and is forgotten when the dialog closes.
import { element } from '../ui/element';
import type { ApiResult } from '../net/rest';
import { listenDom } from '../util/disposable';
import { completeText, foundText, readyText, TOKEN_REFUSED_TEXT, tokenMaySend } from './account-rules';
import { openToolModal, setStatus, type ToolDeps, type ToolModal } from './tool-modal';

const NETWORK = 'Network error — please try again.';
type Stage = 'fetch' | 'execute';

interface ImportState {
  importId: string | null;
  discordToken: string;
  selectedGuild: { id: string; name: string } | null;
}

interface Picked {
  id: string;
  name: string;
  topic: string;
  category: string | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const listOf = (value: unknown): Array<Record<string, unknown>> => (Array.isArray(value) ? value.filter((v) => !!v && typeof v === 'object') : []);

export class ImportView {
  private modal: ToolModal | null = null;
  private importState: ImportState = { importId: null, discordToken: '', selectedGuild: null };
  private stage: Stage = 'execute';

  constructor(private readonly deps: ToolDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.modal?.root.querySelector<T>(`#${id}`) ?? null;
  }

  private status(message: string, tone: 'error' | 'success' | '' = ''): void {
    setStatus(this.el('import-status'), message, tone);
  }

  open(): void {
    const { doc } = this.deps;
    this.importState = { importId: null, discordToken: '', selectedGuild: null };
    this.modal = openToolModal(doc, 'discord-import-modal', 'Discord Import', 'Bring rooms and messages over from a Discord server', () => {
      // The token goes with the dialog.
      this.importState = { importId: null, discordToken: '', selectedGuild: null };
      this.modal = null;
    });
    const button = (id: string, label: string, className: string, run: () => void): HTMLButtonElement => {
      const el = element(doc, 'button', { className: `admin-btn ${className}`, text: label, attrs: { id, type: 'button' } });
      listenDom(el, 'click', run);
      return el;
    };
    const tab = (key: string, label: string): HTMLButtonElement => button(`import-tab-${key}`, label, 'import-tab', () => this.choose(key));
    const file = element(doc, 'input', { attrs: { id: 'import-file-input', type: 'file', accept: '.json,.zip,application/json,application/zip' } });
    const token = element(doc, 'input', { className: 'admin-input', attrs: { id: 'import-token-input', type: 'password', autocomplete: 'off', placeholder: 'Bot token' } });
    this.modal.body.append(
      element(doc, 'div', { className: 'import-tabs' }, [tab('upload', 'Upload Export File'), tab('token', 'Connect via Bot Token')]),
      element(doc, 'div', { className: 'import-pane', attrs: { id: 'import-pane-upload' } }, [
        element(doc, 'p', { className: 'admin-hint', text: 'Choose a Discord export: a .json or .zip file made by a chat-export tool.' }),
        file,
        button('import-upload-btn', 'Upload & Preview', 'btn-accent', () => void this.upload(file)),
      ]),
      element(doc, 'div', { className: 'import-pane', attrs: { id: 'import-pane-token' } }, [
        element(doc, 'p', { className: 'admin-hint', text: 'Paste a Discord bot token with access to the server you want to import.' }),
        token,
        button('import-connect-btn', 'Connect', 'btn-accent', () => void this.connect(token)),
        element(doc, 'div', { className: 'import-guilds', attrs: { id: 'import-guild-list' } }),
      ]),
      element(doc, 'div', { className: 'import-status', attrs: { id: 'import-status' } }),
      element(doc, 'div', { className: 'import-picker', attrs: { id: 'import-channel-picker' }, style: { display: 'none' } }),
      button('import-main-btn', 'Import Selected Channels', 'btn-accent', () => void this.main()),
    );
    this.setStage('execute');
    this.choose('upload');
  }

  private choose(key: string): void {
    for (const pane of ['upload', 'token']) {
      const el = this.el(`import-pane-${pane}`);
      if (el) el.style.display = pane === key ? '' : 'none';
      this.el(`import-tab-${pane}`)?.classList.toggle('active', pane === key);
    }
  }

  private setStage(stage: Stage): void {
    this.stage = stage;
    const main = this.el<HTMLButtonElement>('import-main-btn');
    if (main) main.textContent = stage === 'fetch' ? 'Fetch Selected Channels' : 'Import Selected Channels';
  }

  private async post(path: string, options: { body?: unknown; form?: FormData }): Promise<ApiResult | null> {
    const result = await this.deps.api('POST', path, options);
    if (result.status === 0) {
      this.status(NETWORK, 'error');
      return null;
    }
    return result;
  }

  /** The checked list of channels: `kind` "file" carries export ids, "service" the channel records. */
  private pick(channels: Array<{ id: string; label: string; data?: Picked }>, kind: 'file' | 'service'): void {
    const picker = this.el('import-channel-picker');
    if (!picker) return;
    const { doc } = this.deps;
    picker.replaceChildren(...channels.map((channel) => {
      const box = element(doc, 'input', { className: kind === 'file' ? 'import-ch-check' : 'import-discord-ch-check', attrs: { type: 'checkbox', value: channel.id } });
      box.checked = true;
      if (channel.data) {
        box.dataset.name = channel.data.name;
        box.dataset.topic = channel.data.topic;
        box.dataset.category = channel.data.category ?? '';
      }
      return element(doc, 'label', { className: 'import-ch-row' }, [box, element(doc, 'span', { text: channel.label })]);
    }));
    picker.style.display = '';
  }

  private fetchedChannels(data: unknown): number {
    const channels = listOf((data as { channels?: unknown } | null)?.channels);
    this.pick(channels.map((c) => ({ id: text(c.discordId), label: `#${text(c.name)} (${Number(c.messageCount) || 0} msgs)` })), 'file');
    return channels.length;
  }

  private async upload(file: HTMLInputElement): Promise<void> {
    const chosen = file.files?.[0];
    if (!chosen) return this.status('Choose a file first.', 'error');
    this.status('Uploading & parsing…');
    const form = new FormData();
    form.append('file', chosen, chosen.name);
    const result = await this.post('/api/import/discord/upload', { form });
    if (!result) return;
    if (!result.ok) return this.status(result.error ?? 'Upload failed.', 'error');
    const data = result.data as { importId?: unknown; totalMessages?: unknown } | null;
    this.importState.importId = text(data?.importId) || null;
    const n = this.fetchedChannels(data);
    this.status(foundText(data?.totalMessages, n), 'success');
    this.setStage('execute');
  }

  private tokenAllowed(): boolean {
    if (tokenMaySend(this.deps.state.serverUrl)) return true;
    this.status(TOKEN_REFUSED_TEXT, 'error');
    return false;
  }

  private async connect(input: HTMLInputElement): Promise<void> {
    const token = input.value.trim();
    if (!token) return this.status('Enter a Discord bot token.', 'error');
    if (!this.tokenAllowed()) return;
    this.importState.discordToken = token;
    this.status('Connecting…');
    const result = await this.post('/api/import/discord/connect', { body: { discordToken: token } });
    if (!result) return;
    if (!result.ok) return this.status(result.error ?? 'Connection failed.', 'error');
    const data = result.data as { user?: { username?: unknown }; guilds?: unknown } | null;
    this.status(`Connected as ${text(data?.user?.username) || 'bot'}. Choose a server:`, 'success');
    const { doc } = this.deps;
    this.el('import-guild-list')?.replaceChildren(...listOf(data?.guilds).map((guild) => {
      const row = element(doc, 'button', { className: 'import-guild-row', text: text(guild.name), attrs: { type: 'button', 'data-id': text(guild.id) } });
      listenDom(row, 'click', () => void this.guild({ id: text(guild.id), name: text(guild.name) }));
      return row;
    }));
  }

  private async guild(guild: { id: string; name: string }): Promise<void> {
    if (!this.tokenAllowed()) return;
    this.importState.selectedGuild = guild;
    this.status('Loading channels…');
    const result = await this.post('/api/import/discord/guild-channels', { body: { discordToken: this.importState.discordToken, guildId: guild.id } });
    if (!result) return;
    if (!result.ok) return this.status(result.error ?? 'Failed to load channels.', 'error');
    const data = result.data as { channels?: unknown; threads?: unknown } | null;
    const channels = [...listOf(data?.channels), ...listOf(data?.threads)].map((c) => ({
      id: text(c.id), name: text(c.name), topic: text(c.topic), category: text(c.category) || null,
    }));
    this.pick(channels.map((c) => ({ id: c.id, label: `#${c.name}`, data: c })), 'service');
    this.setStage('fetch');
    this.status(`${channels.length} channel(s) found. Select which to import, then click Fetch.`);
  }

  private checked(selector: string): HTMLInputElement[] {
    return [...(this.modal?.root.querySelectorAll<HTMLInputElement>(`${selector}:checked`) ?? [])];
  }

  private async main(): Promise<void> {
    const main = this.el<HTMLButtonElement>('import-main-btn');
    if (!main) return;
    if (this.stage === 'fetch') {
      const boxes = this.checked('.import-discord-ch-check');
      if (!boxes.length) return this.status('Select at least one channel.', 'error');
      if (!this.tokenAllowed()) return;
      this.status('Fetching messages from Discord — this can take a while…');
      main.disabled = true;
      const channels = boxes.map((box) => ({ id: box.value, name: box.dataset.name ?? '', topic: box.dataset.topic ?? '', category: box.dataset.category || null }));
      const result = await this.post('/api/import/discord/fetch', {
        body: { discordToken: this.importState.discordToken, guildName: this.importState.selectedGuild?.name ?? '', channels },
      });
      main.disabled = false;
      if (!result) return;
      if (!result.ok) return this.status(result.error ?? 'Fetch failed.', 'error');
      const data = result.data as { importId?: unknown; totalMessages?: unknown } | null;
      this.importState.importId = text(data?.importId) || null;
      const n = this.fetchedChannels(data);
      this.status(readyText(data?.totalMessages, n), 'success');
      this.setStage('execute');
      return;
    }
    const selected = this.checked('.import-ch-check').map((box) => box.value);
    if (!selected.length) return this.status('Select at least one channel.', 'error');
    if (!this.importState.importId) return this.status('Nothing to import — start over.', 'error');
    this.status('Importing…');
    main.disabled = true;
    const result = await this.post('/api/import/discord/execute', { body: { importId: this.importState.importId, selectedChannels: selected } });
    main.disabled = false;
    if (!result) return;
    if (!result.ok) return this.status(result.error ?? 'Import failed.', 'error');
    const data = result.data as { channelsCreated?: unknown; messagesImported?: unknown } | null;
    this.status(completeText(data?.channelsCreated, data?.messagesImported), 'success');
    this.deps.socket.emit('get-channels');
  }
}
