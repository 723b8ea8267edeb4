// The banned users with unban, and the read-only log of deleted accounts: each opens showing
// "Loading..." and asks the server, whose answer draws the list.
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';
import { banRow, deletedRow } from './account-rules';
import { openToolModal, type ToolDeps, type ToolModal } from './tool-modal';

/** The list is asked again this long after an unban, once the server has applied it. */
export const UNBAN_RELOAD_MS = 400;

export class BansView {
  private bans: ToolModal | null = null;
  private deleted: ToolModal | null = null;

  constructor(private readonly deps: ToolDeps) {}

  private listIn(modal: ToolModal | null, id: string): HTMLElement | null {
    return modal?.root.isConnected ? modal.root.querySelector<HTMLElement>(`#${id}`) : null;
  }

  private openList(id: string, title: string, subtitle: string, listId: string): ToolModal {
    const modal = openToolModal(this.deps.doc, id, title, subtitle);
    modal.body.append(element(this.deps.doc, 'div', { className: 'aml-list', attrs: { id: listId }, text: 'Loading...' }));
    return modal;
  }

  openBans(): void {
    this.bans = this.openList('bans-modal', 'Banned Users', 'Users currently banned from this server', 'bans-list');
    this.deps.socket.emit('get-bans');
  }

  openDeleted(): void {
    this.deleted = this.openList('deleted-users-modal', 'Deleted Users', 'Read-only log of self-deleted and removed accounts', 'deleted-users-list');
    this.deps.socket.emit('get-deleted-users');
  }

  /** "ban-list". */
  drawBans(list: unknown[]): void {
    const holder = this.listIn(this.bans, 'bans-list');
    if (!holder) return;
    const { doc } = this.deps;
    const rows = list.map(banRow);
    if (!rows.length) {
      holder.replaceChildren(element(doc, 'div', { className: 'aml-empty', text: 'No banned users.' }));
      return;
    }
    holder.replaceChildren(...rows.map((ban) => {
      const unban = element(doc, 'button', { className: 'aml-action-btn aml-btn-unban', text: '✅', attrs: { type: 'button', title: 'Unban', 'aria-label': 'Unban' } });
      unban.disabled = ban.userId === null;
      listenDom(unban, 'click', () => {
        if (ban.userId === null) return;
        this.deps.socket.emit('unban-user', { userId: ban.userId });
        this.deps.clock.setTimeout(() => this.deps.socket.emit('get-bans'), UNBAN_RELOAD_MS);
      });
      return element(doc, 'div', { className: 'aml-member-row', attrs: { 'data-user-id': String(ban.userId ?? '') } }, [
        element(doc, 'div', { className: 'aml-member-info' }, [
          element(doc, 'span', { className: 'aml-member-name', text: ban.name }),
          element(doc, 'span', { className: 'aml-member-meta', text: ban.reason }),
          element(doc, 'span', { className: 'aml-member-meta aml-member-time', text: ban.time }),
        ]),
        unban,
      ]);
    }));
  }

  /** "deleted-users-list". */
  drawDeleted(list: unknown[]): void {
    const holder = this.listIn(this.deleted, 'deleted-users-list');
    if (!holder) return;
    const { doc } = this.deps;
    const rows = list.map(deletedRow);
    if (!rows.length) {
      holder.replaceChildren(element(doc, 'div', { className: 'aml-empty', text: 'No deleted users.' }));
      return;
    }
    holder.replaceChildren(...rows.map((entry) => element(doc, 'div', { className: 'aml-member-row' }, [
      element(doc, 'div', { className: 'aml-member-info' }, [
        element(doc, 'span', { className: 'aml-member-name', text: entry.name }),
        element(doc, 'span', { className: 'aml-member-meta', text: entry.reason }),
        element(doc, 'span', { className: 'aml-member-meta aml-member-time', text: entry.time }),
      ]),
    ])));
  }
}
