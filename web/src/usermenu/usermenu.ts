// The user's action menu and the dialogs other windows reuse from it: the report dialog, the local
// nickname prompt, Edit Username and the balance editor.
import type { Disposer } from '../util/disposable';
import { openBalanceEditor } from './currency-dialogs';
import { UserMenu, type UserMenuDeps } from './user-menu';

export type { GiftKind } from './menu-rules';
export type { MenuMember, RemoteControlTarget, RoomPort, UserMenuDeps } from './user-menu';

export interface UserMenuFeature {
  open(event: Pick<MouseEvent, 'clientX' | 'clientY'>, userId: unknown, code: string): void;
  close(): void;
  openReportDialog(kind: unknown, options?: { targetUserId?: unknown; targetUsername?: string | null; channelCode?: string | null }): void;
  setLocalNickname(userId: unknown, name: string): Promise<void>;
  /** `changed` gets the accepted username and display name. */
  editUsername(userId: unknown, username: string, name?: string, changed?: (username: string, displayName: string) => void): void;
  /** The All Members balance editor; `applied` gets the server's new balance. */
  editCoinBalance(userId: unknown, name: string, balance: number, applied: (balance: number) => void): void;
  dispose: Disposer;
}

export function setUpUserMenu(deps: UserMenuDeps): UserMenuFeature {
  const menu = new UserMenu(deps);
  return {
    open: (event, userId, code) => menu.open(event, userId, code),
    close: () => menu.close(),
    openReportDialog: (kind, options) => menu.openReport(kind, options),
    setLocalNickname: (userId, name) => menu.setLocalNickname(userId, name),
    editUsername: (userId, username, name, changed) => menu.editUsername(userId, username, name ?? username, changed),
    editCoinBalance(userId, name, balance, applied) {
      openBalanceEditor(deps.doc, {
        name,
        balance,
        send: (amount, note) => deps.socket.request('admin-add-wallet-currency', { userId, currency: 'coins', amount, note }),
        applied,
      });
    },
    dispose: () => menu.close(),
  };
}
