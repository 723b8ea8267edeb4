// The All Members view: loads the list (waiting at most 8 s), counts, filters and searches it,
// keeps the members' rooms current while it is shown, and runs the actions on a member.
import { element } from '../ui/element';
import type { SocketPort } from '../net/socket-port';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { User } from '../net/records';
import type { NicknameStore } from '../app/nicknames';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { channelPicker, moderationDialog, passwordDialog } from './member-dialogs';
import {
  countText, filterMembers, memberActions, memberStats, nameParts, pickerRooms, readCallerPerms, readMember, roomNames,
  type CallerPerms, type Member, type MemberAction, type MemberFilter,
} from './member-rules';
import { memberRow, roomsSection, type RowContext } from './member-rows';
import { buildMembersFrame, type MembersFrame } from './members-frame';

export interface MembersViewDeps {
  doc: Document;
  clock: Clock;
  serverUrl: string;
  currentUser(): User | null;
  socket: SocketPort;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  nicknames: NicknameStore;
  openDm(userId: unknown): void;
  openRoleAssignment(userId: unknown): void;
  /** The user menu's dialogs; `changed` and `applied` get the server's answer. */
  editUsername(userId: unknown, username: string, name: string, changed: (username: string, displayName: string) => void): void;
  editCoinBalance(userId: unknown, name: string, balance: number, applied: (balance: number) => void): void;
  /** The local nickname prompt; settles once it is stored or cancelled. */
  setLocalNickname(userId: unknown, name: string): Promise<void>;
  closeWindow(): void;
  minimizeWindow(): void;
}

const SKELETON_ROWS = 7;
const UNBAN_RELOAD_MS = 500;
const CHANNEL_RELOAD_MS = 800;
const PICKER_Z = 2000 + 10_000_010;

export class MembersView {
  private readonly store = new DisposableStore();
  private frame: MembersFrame | null = null;
  private members: Member[] = [];
  private perms: CallerPerms = readCallerPerms(null);
  private channels: Array<{ id: number | string; name: string; parentId: unknown }> = [];
  private filter: MemberFilter = 'all';
  private watching = false;
  private loads = 0;
  private total = 0;

  constructor(private readonly deps: MembersViewDeps) {}

  /** `showAllMembersView`. */
  async open(): Promise<void> {
    const { deps } = this;
    if (!deps.socket.connected()) {
      deps.notice('Not connected to the server.', 'warning');
      return;
    }
    this.frame ??= buildMembersFrame(deps.doc, {
      search: () => this.render(),
      filter: (filter) => this.setFilter(filter),
      close: () => this.close(),
      minimize: () => deps.minimizeWindow(),
    });
    const frame = this.frame;
    frame.root.style.display = '';
    frame.search.value = '';
    this.setFilter('all', false);
    frame.count.textContent = '';
    frame.setStats({ online: 0, offline: 0, new: 0, banned: 0 });
    frame.list.replaceChildren(...Array.from({ length: SKELETON_ROWS }, () => element(deps.doc, 'div', { className: 'aml-member-row aml-skeleton' })));
    const load = ++this.loads;
    const answer = await deps.socket.request('get-all-members', {});
    if (load !== this.loads) return;
    if (!answer || answer.success === false || answer.error) {
      frame.list.replaceChildren(element(deps.doc, 'div', { className: 'aml-empty aml-error' }, [
        element(deps.doc, 'span', { className: 'aml-empty-icon', text: '⚠️' }),
        element(deps.doc, 'span', { className: 'aml-empty-text', text: typeof answer?.error === 'string' && answer.error ? answer.error : 'Failed to load members.' }),
      ]));
      return;
    }
    this.members = (Array.isArray(answer.members) ? answer.members : []).map(readMember);
    this.perms = readCallerPerms(answer.callerPerms);
    this.channels = (Array.isArray(answer.allChannels) ? answer.allChannels : [])
      .filter((c): c is Record<string, unknown> => !!c && typeof c === 'object')
      .map((c) => ({ id: c.id as number | string, name: typeof c.name === 'string' ? c.name : '', parentId: c.parentId }));
    const total = Number(answer.total);
    this.total = Number.isFinite(total) && answer.total !== undefined ? total : this.members.length;
    frame.setStats(memberStats(this.members, deps.clock.now()));
    this.render();
    this.watchRooms();
  }

  private setFilter(filter: MemberFilter, redraw = true): void {
    this.filter = filter;
    this.frame?.setFilter(filter);
    if (redraw) this.render();
  }

  private rowContext(): RowContext {
    return {
      doc: this.deps.doc, serverUrl: this.deps.serverUrl, now: this.deps.clock.now(), adminView: this.perms.isAdmin,
      nickname: (id) => this.deps.nicknames.get(id),
    };
  }

  /** `filterMembers` and `renderMembers`. */
  private render(): void {
    const frame = this.frame;
    if (!frame) return;
    const { doc } = this.deps;
    const shown = filterMembers(this.members, this.filter, frame.search.value, this.deps.clock.now(), (id) => this.deps.nicknames.get(id));
    frame.count.textContent = countText(shown.length, this.total);
    if (!shown.length) {
      frame.list.replaceChildren(element(doc, 'div', { className: 'aml-empty' }, [
        element(doc, 'div', { className: 'aml-empty-title', text: 'No members found' }),
        element(doc, 'div', { className: 'aml-empty-text', text: 'Try another search or filter.' }),
      ]));
      return;
    }
    const ctx = this.rowContext();
    const me = this.deps.currentUser();
    frame.list.replaceChildren(...shown.map((member, i) => memberRow(ctx, member, i, memberActions(member, this.perms, me), (action, m) => void this.act(action, m))));
  }

  /** `watchMemberRooms`. */
  private watchRooms(): void {
    if (!this.watching) {
      this.watching = true;
      this.store.add(this.deps.socket.on('member-rooms-changed', (payload) => this.roomsChanged(payload.userId, payload.rooms)));
    }
    this.deps.socket.emit('watch-member-rooms');
  }

  private roomsChanged(userId: string | number | undefined, rooms: Array<{ name?: unknown }>): void {
    const frame = this.frame;
    if (!frame || frame.root.style.display === 'none') {
      this.deps.socket.emit('unwatch-member-rooms');
      return;
    }
    const member = this.members.find((m) => m.id === userId || String(m.id) === String(userId));
    if (!member) return;
    member.currentRooms = roomNames(rooms);
    const row = [...frame.list.querySelectorAll<HTMLElement>('.aml-member-row')].find((r) => r.dataset.memberId === String(member.id));
    if (!row) return;
    const old = row.querySelector<HTMLElement>('.aml-rooms');
    const open = old?.querySelector('.aml-rooms-toggle')?.getAttribute('aria-expanded') === 'true';
    const next = roomsSection(this.deps.doc, member.currentRooms, open);
    if (old && next) old.replaceWith(next);
    else if (old) old.remove();
    else if (next) row.querySelector('.aml-meta2')?.after(next);
  }

  /** `closeAllMembersView`. */
  close(): void {
    if (this.watching) this.deps.socket.emit('unwatch-member-rooms');
    if (this.frame) this.frame.root.style.display = 'none';
    this.deps.closeWindow();
  }

  private reloadAfter(ms: number): void {
    this.deps.clock.setTimeout(() => void this.open(), ms);
  }

  private nameOf(member: Member): string {
    return nameParts(member, this.deps.nicknames.get(member.id)).name;
  }

  private async act(action: MemberAction, member: Member): Promise<void> {
    const { deps } = this;
    const name = this.nameOf(member);
    switch (action) {
      case 'dm': return deps.openDm(member.id);
      case 'assignRole': return deps.openRoleAssignment(member.id);
      case 'nickname':
        await deps.setLocalNickname(member.id, member.displayName || member.username);
        return this.render();
      case 'editUsername':
        return deps.editUsername(member.id, member.username, name, (username, displayName) => {
          member.username = username;
          member.displayName = displayName;
          this.render();
        });
      case 'editBalance':
        return deps.editCoinBalance(member.id, name, member.qnBalance ?? 0, (balance) => {
          member.qnBalance = balance;
          this.render();
        });
      case 'password': return this.resetPassword(member, name);
      case 'unban':
        deps.socket.emit('unban-user', { userId: member.id });
        return this.reloadAfter(UNBAN_RELOAD_MS);
      case 'ban':
      case 'delete': {
        const mode = action === 'ban' ? 'ban' : 'delete';
        const confirmDelete = async (): Promise<boolean> => (await deps.dialog({
          title: `Delete ${name}`, text: 'Permanently delete this account? This cannot be undone.', okLabel: 'Delete', danger: true,
        })) !== null;
        const answer = await moderationDialog(deps.doc, mode, name, confirmDelete);
        if (!answer) return;
        deps.socket.emit(mode === 'ban' ? 'ban-user' : 'delete-user', { userId: member.id, ...answer });
        return this.reloadAfter(UNBAN_RELOAD_MS);
      }
      case 'addChannel':
      case 'removeChannel': return this.pickChannels(action === 'addChannel' ? 'add' : 'remove', member, name);
      default: return undefined;
    }
  }

  private async resetPassword(member: Member, name: string): Promise<void> {
    const password = await passwordDialog(this.deps.doc, name);
    if (password === null) return;
    const result = await this.deps.api('POST', '/api/admin-change-password', { body: { userId: member.id, newPassword: password } });
    if (result.status === 0) return this.deps.notice('Network error — please try again.', 'error');
    if (!result.ok) return this.deps.notice(result.error ?? 'Failed to change password.', 'error');
    this.deps.notice(`Password changed for ${name}.`, 'success');
  }

  private async pickChannels(mode: 'add' | 'remove', member: Member, name: string): Promise<void> {
    const rooms = pickerRooms(mode, member, this.channels);
    if (!rooms.length) return this.deps.notice(mode === 'add' ? 'No channels to add.' : 'Not in any channel.', 'info');
    const chosen = await channelPicker(this.deps.doc, mode, name, rooms, PICKER_Z);
    if (!chosen) return;
    for (const channelId of chosen) {
      if (mode === 'add') this.deps.socket.emit('invite-to-channel', { targetUserId: member.id, channelId });
      else {
        void this.deps.socket.request('remove-from-channel', { userId: member.id, channelId }).then((answer) => {
          if (answer?.error) this.deps.notice(answer.error, 'error');
        });
      }
    }
    this.reloadAfter(CHANNEL_RELOAD_MS);
  }

  dispose: Disposer = () => {
    this.store.dispose();
    this.frame?.root.remove();
  };
}
