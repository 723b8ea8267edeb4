// Webhook bots: the list in the manager and in the admin section, drawn from every
// "webhooks-list", with the toggle, the confirmed delete and the creation in a room.
import type { WebhookRecord } from '../net/admin-events';
import type { ServerEvents } from '../net/socket-events';
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';
import { WEBHOOK_NAME_MAX } from './content-rules';
import { openToolModal, roomChoices, roomOptions, type RoomChoice, type ToolDeps, type ToolModal } from './tool-modal';

interface Webhook {
  id: number;
  name: string;
  isActive: boolean;
  channelName: string;
}

function webhooksOf(list: WebhookRecord[]): Webhook[] {
  return list.map((v) => (
    { id: Number(v.id), name: typeof v.name === 'string' ? v.name : '', isActive: v.is_active === true || v.is_active === 1, channelName: typeof v.channel_name === 'string' ? v.channel_name : '' }
  )).filter((w) => Number.isInteger(w.id));
}

export class WebhookManager {
  private modal: ToolModal | null = null;
  private rooms: RoomChoice[] = [];

  constructor(private readonly deps: ToolDeps, private readonly sectionList: () => HTMLElement | null) {}

  open(): void {
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'webhook-modal', 'Webhooks / Bots', 'Post messages to rooms via webhook', () => { this.modal = null; });
    const name = element(doc, 'input', { className: 'admin-input', attrs: { id: 'webhook-name-input', type: 'text', maxlength: String(WEBHOOK_NAME_MAX), placeholder: 'Bot name' } });
    const room = element(doc, 'select', { className: 'admin-input', attrs: { id: 'webhook-channel-select' } });
    roomOptions(doc, room, 'Select room…', []);
    const create = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Create', attrs: { id: 'webhook-create-btn', type: 'button' } });
    listenDom(create, 'click', () => {
      const text = name.value.trim();
      if (!text || !room.value) return this.deps.notice('Name and room are required.', 'error');
      const found = this.rooms.find((r) => r.code === room.value);
      const id = Number(found?.id);
      if (!found || !Number.isInteger(id)) return this.deps.notice('Room not found.', 'error');
      this.deps.socket.emit('create-webhook', { name: text, channel_id: id });
      name.value = '';
    });
    this.modal.body.append(
      element(doc, 'div', { className: 'webhook-create-row' }, [name, room, create]),
      element(doc, 'div', { className: 'webhook-list', attrs: { id: 'webhook-list' }, text: 'Loading...' }),
    );
    void roomChoices(this.deps).then((rooms) => {
      this.rooms = rooms;
      roomOptions(doc, room, 'Select room…', rooms);
    });
    this.deps.socket.emit('get-webhooks');
  }

  /** "webhooks-list": both lists. */
  draw(payload: ServerEvents['webhooks-list']): void {
    const hooks = webhooksOf(payload.webhooks);
    const modalList = this.modal?.root.querySelector<HTMLElement>('#webhook-list') ?? null;
    this.fill(modalList, hooks, 'No bots configured.');
    this.fill(this.sectionList(), hooks, 'No bots configured');
  }

  private fill(list: HTMLElement | null, hooks: Webhook[], empty: string): void {
    const { doc } = this.deps;
    if (!list) return;
    if (!hooks.length) {
      list.replaceChildren(element(doc, 'div', { className: 'webhook-empty', text: empty }));
      return;
    }
    list.replaceChildren(...hooks.map((hook) => {
      const toggle = element(doc, 'button', { className: 'aml-action-btn webhook-toggle', text: hook.isActive ? '⏸️' : '▶️', attrs: { type: 'button', title: hook.isActive ? 'Disable' : 'Enable' } });
      listenDom(toggle, 'click', () => this.deps.socket.emit('toggle-webhook', { id: hook.id }));
      const remove = element(doc, 'button', { className: 'aml-action-btn aml-btn-ban webhook-delete', text: '🗑️', attrs: { type: 'button', title: 'Delete' } });
      listenDom(remove, 'click', async () => {
        const answer = await this.deps.dialog({ title: 'Delete Webhook', text: 'Delete this webhook bot?', okLabel: 'Delete', danger: true });
        if (answer === true) this.deps.socket.emit('delete-webhook', { id: hook.id });
      });
      return element(doc, 'div', { className: 'aml-member-row webhook-row', attrs: { 'data-id': String(hook.id) } }, [
        element(doc, 'span', { className: 'aml-member-name webhook-name', text: hook.name }),
        hook.isActive ? null : element(doc, 'span', { className: 'webhook-badge', text: 'Disabled' }),
        element(doc, 'span', { className: 'aml-member-meta webhook-room', text: `#${hook.channelName}` }),
        toggle,
        remove,
      ]);
    }));
  }
}
