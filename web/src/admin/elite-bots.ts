// Elite bots: automated accounts with a role that populate rooms. Create (1–20 at a time),
// assign the checked ones to a room, log them all in or out, delete one or all.
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';
import { createdBotsText, eliteCount, eliteCountText, ELITE_MAX, ELITE_MIN } from './account-rules';
import { openToolModal, roomChoices, roomOptions, type ToolDeps, type ToolModal } from './tool-modal';

interface EliteBot {
  id: number;
  name: string;
  online: boolean;
  roomCode: string;
}

function botsOf(list: unknown): EliteBot[] {
  return (Array.isArray(list) ? list : []).filter((b) => !!b && typeof b === 'object').map((b) => {
    const v = b as Record<string, unknown>;
    const name = typeof v.username === 'string' && v.username ? v.username : typeof v.displayName === 'string' ? v.displayName : '';
    return { id: Number(v.id), name, online: v.online === true, roomCode: typeof v.roomCode === 'string' ? v.roomCode : '' };
  }).filter((b) => Number.isInteger(b.id));
}

function rolesOf(data: unknown): Array<{ id: string; name: string }> {
  const list = Array.isArray(data) ? data : (data as { roles?: unknown } | null)?.roles;
  return (Array.isArray(list) ? list : []).filter((r) => !!r && typeof r === 'object')
    .map((r) => ({ id: String((r as { id?: unknown }).id ?? ''), name: String((r as { name?: unknown }).name ?? '') }))
    .filter((r) => r.id !== '');
}

export class EliteBots {
  private modal: ToolModal | null = null;

  constructor(private readonly deps: ToolDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.modal?.root.querySelector<T>(`#${id}`) ?? null;
  }

  open(): void {
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'elite-bots-modal', 'Elite Bot Management', 'Populate rooms with automated Elite-role accounts', () => { this.modal = null; });
    const button = (id: string, text: string, className: string, run: () => void): HTMLButtonElement => {
      const el = element(doc, 'button', { className: `admin-btn ${className}`, text, attrs: { id, type: 'button' } });
      listenDom(el, 'click', run);
      return el;
    };
    const role = element(doc, 'select', { className: 'admin-input', attrs: { id: 'elite-bot-role-select' } }, [element(doc, 'option', { text: 'Default role', attrs: { value: '' } })]);
    const room = element(doc, 'select', { className: 'admin-input', attrs: { id: 'elite-bot-room-select' } });
    roomOptions(doc, room, 'Assign to room…', []);
    const count = element(doc, 'input', { className: 'admin-input', attrs: { id: 'elite-bot-count-input', type: 'number', min: String(ELITE_MIN), max: String(ELITE_MAX), value: '1' } });
    this.modal.body.append(
      element(doc, 'div', { className: 'elite-bot-create-row' }, [count, role, button('elite-bot-create-btn', 'Create', 'btn-accent', () => void this.create())]),
      element(doc, 'div', { className: 'elite-bot-assign-row' }, [room, button('elite-bot-assign-btn', 'Assign Selected', 'btn-secondary', () => void this.assign())]),
      element(doc, 'div', { className: 'elite-bot-actions' }, [
        button('elite-bot-login-btn', 'Login All', 'btn-secondary', () => void this.all('login')),
        button('elite-bot-logout-btn', 'Logout All', 'btn-secondary', () => void this.all('logout')),
        button('elite-bot-delete-all-btn', 'Delete All', 'btn-danger', () => void this.deleteAll()),
      ]),
      element(doc, 'h4', { className: 'admin-subtitle' }, ['Bots ', element(doc, 'span', { attrs: { id: 'elite-bots-count' } })]),
      element(doc, 'div', { className: 'elite-bot-list', attrs: { id: 'elite-bots-list' } }),
    );
    void this.deps.api('GET', '/api/admin/roles').then((result) => {
      if (!result.ok) return;
      role.append(...rolesOf(result.data).map((r) => element(doc, 'option', { text: r.name, attrs: { value: r.id } })));
    });
    void roomChoices(this.deps).then((rooms) => roomOptions(doc, room, 'Assign to room…', rooms));
    void this.load();
  }

  async load(): Promise<void> {
    const list = this.el('elite-bots-list');
    if (!list) return;
    const { doc } = this.deps;
    list.replaceChildren(element(doc, 'div', { className: 'aml-empty', text: 'Loading...' }));
    const result = await this.deps.api('GET', '/api/admin/elite-bots');
    const data = result.data as { bots?: unknown; maxCount?: unknown } | null;
    if (!result.ok || !data) {
      list.replaceChildren(element(doc, 'div', { className: 'aml-empty', text: 'Failed to load bots.' }));
      return;
    }
    const bots = botsOf(data.bots);
    const count = this.el('elite-bots-count');
    if (count) count.textContent = eliteCountText(bots.length, data.maxCount);
    if (!bots.length) {
      list.replaceChildren(element(doc, 'div', { className: 'aml-empty', text: 'No elite bots yet.' }));
      return;
    }
    list.replaceChildren(...bots.map((bot) => {
      const remove = element(doc, 'button', { className: 'aml-action-btn aml-btn-ban', text: '🗑️', attrs: { type: 'button', title: 'Delete' } });
      listenDom(remove, 'click', async () => {
        const gone = await this.deps.api('DELETE', `/api/admin/elite-bots/${bot.id}`);
        if (!gone.ok) this.deps.notice('Failed to delete bot.', 'error');
        await this.load();
      });
      return element(doc, 'div', { className: 'aml-member-row elite-bot-row', attrs: { 'data-id': String(bot.id) } }, [
        element(doc, 'input', { className: 'elite-bot-check', attrs: { type: 'checkbox', value: String(bot.id), 'aria-label': 'Select' } }),
        element(doc, 'span', { className: 'aml-member-name', text: bot.name }),
        bot.online ? element(doc, 'span', { className: 'elite-bot-online', text: 'Online' }) : null,
        element(doc, 'span', { className: 'aml-member-meta', text: bot.roomCode || 'Unassigned' }),
        remove,
      ]);
    }));
  }

  private async create(): Promise<void> {
    const count = eliteCount(this.el<HTMLInputElement>('elite-bot-count-input')?.value ?? '');
    const roleValue = this.el<HTMLSelectElement>('elite-bot-role-select')?.value ?? '';
    const roleId = roleValue === '' ? null : Number(roleValue);
    const result = await this.deps.api('POST', '/api/admin/elite-bots/create', { body: { count, roleId: Number.isFinite(roleId) ? roleId : null } });
    if (result.status === 0) return this.deps.notice('Network error.', 'error');
    if (!result.ok) return this.deps.notice(result.error ?? 'Failed to create bots.', 'error');
    this.deps.notice(createdBotsText((result.data as { created?: unknown } | null)?.created, count), 'success');
    await this.load();
  }

  private async assign(): Promise<void> {
    const roomCode = this.el<HTMLSelectElement>('elite-bot-room-select')?.value ?? '';
    const botIds = [...(this.modal?.root.querySelectorAll<HTMLInputElement>('.elite-bot-check:checked') ?? [])].map((box) => Number(box.value)).filter(Number.isInteger);
    if (!roomCode || !botIds.length) return this.deps.notice('Select a room and at least one bot.', 'error');
    const result = await this.deps.api('POST', '/api/admin/elite-bots/assign-room', { body: { botIds, roomCode } });
    if (!result.ok) return this.deps.notice(result.error ?? 'Failed to assign.', 'error');
    this.deps.notice('Assigned bots to room.', 'success');
    await this.load();
  }

  private async all(action: 'login' | 'logout'): Promise<void> {
    await this.deps.api('POST', `/api/admin/elite-bots/${action}`, { body: { botIds: 'all' } });
    await this.load();
  }

  private async deleteAll(): Promise<void> {
    const answer = await this.deps.dialog({ title: 'Delete All Elite Bots', text: 'This permanently deletes every elite bot account. Continue?', okLabel: 'Delete All', danger: true });
    if (answer !== true) return;
    await this.deps.api('DELETE', '/api/admin/elite-bots/delete-all');
    await this.load();
  }
}
