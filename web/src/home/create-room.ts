// The Create Room dialog: a name and one category; the new room arrives from the server.
import type { EmitPayload } from '../net/socket-events';
import { NOT_CONNECTED } from '../net/emit-ack';
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

type RoomCategory = 'general' | 'adult' | 'private';

interface CreateRoomDeps {
  doc: Document;
  connected(): boolean;
  emit: EmitPayload;
  notice(message: string, kind: NoticeKind): void;
  scheduleRefresh(): void;
  /** Shows or hides Create Room and Direct Message by the user's rights. */
  updateButtons(): void;
}

/** The "create-channel" payload of a name and a category. */
function createChannelPayload(name: string, category: string): { name: string; isPrivate: boolean; roomCategory: string } {
  return { name: name.trim(), isPrivate: category === 'private', roomCategory: category === 'adult' ? 'adult' : 'general' };
}

export class CreateRoomDialog {
  private category: RoomCategory = 'general';

  constructor(private readonly deps: CreateRoomDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  private select(category: RoomCategory): void {
    this.category = category;
    this.deps.doc.querySelectorAll<HTMLElement>('#new-room-category-toggle .create-room-category-option').forEach((option) => {
      option.classList.toggle('active', option.dataset.category === category);
      option.setAttribute('aria-pressed', String(option.dataset.category === category));
    });
  }

  private refreshSave(): void {
    const save = this.el<HTMLButtonElement>('create-room-save-btn');
    const name = this.el<HTMLInputElement>('new-room-name');
    if (save) save.disabled = !name || name.value.trim() === '';
  }

  open(): void {
    const { deps } = this;
    if (!deps.connected()) {
      deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    const name = this.el<HTMLInputElement>('new-room-name');
    if (name) name.value = '';
    this.refreshSave();
    this.select('general');
    deps.updateButtons();
    const modal = this.el('create-room-modal');
    if (modal) modal.style.display = 'flex';
    name?.focus();
  }

  hide(): void {
    const modal = this.el('create-room-modal');
    if (modal) modal.style.display = 'none';
  }

  private create(): void {
    const { deps } = this;
    const name = this.el<HTMLInputElement>('new-room-name')?.value.trim() ?? '';
    if (name === '') return;
    if (!deps.connected()) {
      deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    deps.emit('create-channel', createChannelPayload(name, this.category));
    this.hide();
    deps.scheduleRefresh();
  }

  bind(): Disposer {
    const listeners = new DisposableStore();
    const on = <K extends keyof HTMLElementEventMap>(id: string, type: K, handler: (event: HTMLElementEventMap[K]) => void): void => {
      const el = this.el(id);
      if (el) listeners.add(listenDom(el, type, handler));
    };
    on('home-create-room', 'click', () => this.open());
    on('new-room-category-toggle', 'click', (event) => {
      const option = (event.target as Element | null)?.closest?.<HTMLElement>('.create-room-category-option');
      const category = option?.dataset.category;
      if (category === 'general' || category === 'adult' || category === 'private') this.select(category);
    });
    on('new-room-name', 'input', () => this.refreshSave());
    on('new-room-name', 'keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      const save = this.el<HTMLButtonElement>('create-room-save-btn');
      if (save && !save.disabled) this.create();
    });
    on('create-room-save-btn', 'click', () => this.create());
    on('close-create-room-modal-btn', 'click', () => this.hide());
    on('create-room-modal', 'click', (event) => {
      if (event.target === this.el('create-room-modal')) this.hide();
    });
    return () => listeners.dispose();
  }
}
