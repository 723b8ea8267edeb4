// The owner's menu on a directory row: rename, make private or public, delete (asked twice).
import { NOT_CONNECTED } from '../net/emit-ack';
import type { Channel } from '../net/records';
import type { EmitPayload } from '../net/socket-events';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

const EDGE_MARGIN = 8;

export type RoomAction = 'rename' | 'visibility' | 'delete';

export interface RoomMenuDeps {
  doc: Document;
  connected(): boolean;
  emit: EmitPayload;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  notice(message: string, kind: NoticeKind): void;
  scheduleRefresh(): void;
  nextFrame(run: () => void): void;
}

const nameOf = (channel: Channel): string => (typeof channel.name === 'string' ? channel.name : '');

/** Rename, visibility and delete of one room, each ending with a refresh of the list. */
export async function runRoomAction(deps: Omit<RoomMenuDeps, 'doc' | 'nextFrame'>, channel: Channel, action: RoomAction): Promise<void> {
  if (!deps.connected()) {
    deps.notice(NOT_CONNECTED, 'warning');
    return;
  }
  const name = nameOf(channel);
  switch (action) {
    case 'rename': {
      const answer = await deps.dialog({ title: 'Rename Room', text: `Enter a new name for "${name}":`, value: name, okLabel: 'Rename' });
      if (typeof answer === 'string' && answer !== '' && answer !== name) deps.emit('rename-channel', { code: channel.code, name: answer });
      break;
    }
    case 'visibility':
      deps.emit('toggle-channel-private', { code: channel.code });
      break;
    case 'delete': {
      const first = await deps.dialog({ title: 'Delete Room', text: `Delete "${name}"? This cannot be undone.`, okLabel: 'Delete', danger: true });
      if (first !== true) break;
      const second = await deps.dialog({
        title: 'Delete Room', text: `Are you sure? All messages in "${name}" will be permanently deleted.`, okLabel: 'Delete Forever', danger: true,
      });
      if (second === true) deps.emit('delete-channel', { code: channel.code });
      break;
    }
  }
  deps.scheduleRefresh();
}

export class RoomMenu {
  /** The room the menu was opened on; null while it is hidden. */
  target: Channel | null = null;

  constructor(private readonly deps: RoomMenuDeps) {}

  private get menu(): HTMLElement | null {
    return this.deps.doc.getElementById('home-room-ctx');
  }

  contains(node: Node | null): boolean {
    const menu = this.menu;
    return !!menu && !!node && menu.contains(node);
  }

  open(channel: Channel, x: number, y: number): void {
    const menu = this.menu;
    if (!menu) return;
    this.target = channel;
    const visibility = this.deps.doc.getElementById('home-room-ctx-vis');
    if (visibility) {
      const makePublic = channel.is_private === true;
      visibility.replaceChildren();
      const icon = this.deps.doc.createElement('span');
      icon.className = 'home-room-ctx-icon';
      icon.textContent = makePublic ? '🌐' : '🔒';
      visibility.append(icon, makePublic ? 'Make Public' : 'Make Private');
    }
    menu.style.left = `${x}px`;
    menu.style.top = `${y}px`;
    menu.style.display = 'block';
    this.deps.nextFrame(() => {
      if (this.target !== channel) return;
      const view = this.deps.doc.defaultView;
      if (!view) return;
      const box = menu.getBoundingClientRect();
      if (box.right > view.innerWidth) menu.style.left = `${view.innerWidth - box.width - EDGE_MARGIN}px`;
      if (box.bottom > view.innerHeight) menu.style.top = `${y - box.height}px`;
    });
  }

  close(): void {
    this.target = null;
    const menu = this.menu;
    if (menu) menu.style.display = 'none';
  }

  bind(): Disposer {
    const listeners = new DisposableStore();
    const menu = this.menu;
    if (!menu) return () => {};
    listeners.add(listenDom(menu, 'click', (event) => {
      const button = (event.target as Element | null)?.closest?.<HTMLElement>('[data-action]');
      const action = button?.dataset.action as RoomAction | undefined;
      const channel = this.target;
      if (!action || !channel) return;
      this.close();
      void runRoomAction(this.deps, channel, action);
    }));
    listeners.add(listenDom(this.deps.doc, 'click', (event) => {
      if (this.target && !this.contains(event.target as Node | null)) this.close();
    }));
    return () => listeners.dispose();
  }
}
