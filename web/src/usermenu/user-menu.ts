// The user's action menu over a room's member: what it shows for the target, and what each entry
// does. Entries close the menu first; confirmations and prompts are awaited before anything is sent.
import type { Relationship } from '../friends/friends-data';
import { toId } from '../friends/friends-rules';
import { isPrivateRoom, sameId, shownName, type Channel, type User } from '../net/records';
import type { SocketPort } from '../net/socket-port';
import { effectiveLevel, hasPermission, isAdmin, isDeveloper } from '../session/permissions';
import type { NicknameStore } from '../app/nicknames';
import type { NativeDialogOptions } from '../ui/native-dialog';
import { topRoomZ } from '../rooms/setup';
import type { Clock } from '../util/clock';
import { safeColor } from '../util/colors';
import { openEditUsernameDialog, openTransferAdminDialog } from './admin-dialogs';
import { openAddCurrencyDialog } from './currency-dialogs';
import { DISPLAY_NAME_MIN } from './dialog-rules';
import { menuEntries, type GiftKind, type MenuAction, type MenuFacts, type RestrictionType } from './menu-rules';
import { ActionMenu } from './menu-view';
import { directSend, numericId, removal } from './payloads';
import { openReportDialog } from './report-dialog';

/** The menu sits this far above the highest room window. */
const MENU_ABOVE_ROOMS = 500;
const PROFILE_WAIT_MS = 1500;

/** A member as the room's list holds it. */
export interface MenuMember extends User {
  crownSubTier?: string | null;
  subTier?: string | null;
}

/** What the menu reads of a room window. */
export interface RoomPort {
  member(code: string, userId: unknown): MenuMember | null;
  staff(code: string): { createdBy: unknown; enforcers: unknown[]; seniorEnforcers: unknown[] };
  restricted(code: string, userId: unknown): Readonly<Record<RestrictionType, boolean>>;
  disabled(code: string, userId: unknown): boolean;
  handRaised(code: string, userId: unknown): boolean;
  cameraOn(code: string, userId: unknown): boolean;
  /** Raises the room's window to the top layer. */
  raise(code: string): void;
}

export interface RemoteControlTarget {
  userId: unknown;
  username: string;
  code: string;
}

export interface UserMenuDeps {
  doc: Document;
  clock: Clock;
  currentUser(): User | null;
  serverSettings(): Record<string, unknown>;
  channels(): readonly Channel[];
  relationshipOf(userId: unknown): Relationship;
  blocked(userId: unknown): boolean;
  ignored(userId: unknown): boolean;
  socket: Pick<SocketPort, 'emit' | 'request' | 'on'>;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  nicknames: NicknameStore;
  /** A nickname changed: every list that shows names redraws. */
  nicknamesChanged(): void;
  room: RoomPort;
  openProfile(userId: unknown, name: string, color: string | null, crown: string | null, subTier: string | null): void;
  openDm(userId: unknown): void;
  startWhisper(code: string, target: { id: unknown; username: string }): void;
  openCamera(code: string, userId: unknown): void;
  openGift?(kind: GiftKind, target: { userId: unknown; name: string; subTier: string | null }, code: string): void;
  prewarmGift?(): void;
  requestRemoteControl?(target: RemoteControlTarget): void;
}

interface Target {
  userId: unknown;
  member: MenuMember | null;
  /** display_name, else username, else "User". */
  name: string;
  /** The local nickname first. */
  shown: string;
  code: string;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

export class UserMenu {
  private readonly view: ActionMenu;

  constructor(private readonly deps: UserMenuDeps) {
    this.view = new ActionMenu(deps.doc, deps.clock);
  }

  close(): void {
    this.view.close();
  }

  /** `UserContextMenu`: the menu at the pointer for a user of a room. */
  open(event: Pick<MouseEvent, 'clientX' | 'clientY'>, rowId: unknown, code: string): void {
    const { deps } = this;
    this.close();
    if (!deps.currentUser()) return;
    const member = deps.room.member(code, rowId);
    // A row gives its id as text: the member record's id is the server's own, and without a
    // record the row's text is read as the number it names.
    const userId = member?.id ?? toId(rowId) ?? rowId;
    if (member) deps.room.raise(code);
    const name = shownName(member) || 'User';
    const target: Target = { userId, member, name, shown: shownName(member, deps.nicknames.get(userId)) || name, code };
    this.view.show({
      items: menuEntries(this.factsOf(target)),
      x: event.clientX,
      y: event.clientY,
      zIndex: this.menuZ(),
      run: (action) => void this.run(action, target),
      giftsShown: () => deps.prewarmGift?.(),
    });
  }

  private menuZ(): number {
    return topRoomZ(this.deps.doc) + MENU_ABOVE_ROOMS;
  }

  private factsOf(target: Target): MenuFacts {
    const { deps } = this;
    const me = deps.currentUser();
    const { userId, code } = target;
    const staff = deps.room.staff(code);
    const among = (ids: unknown[], id: unknown): boolean => ids.some((entry) => sameId(entry, id));
    const settings = deps.serverSettings();
    return {
      self: sameId(userId, me?.id),
      inRoom: code !== '',
      relationship: deps.relationshipOf(userId),
      blocked: deps.blocked(userId),
      ignored: deps.ignored(userId),
      gifts: String(settings.services_enabled) === 'true' && !!deps.openGift,
      remoteControl: String(settings.remote_control_enabled) === 'true' && !!deps.requestRemoteControl,
      cameraOn: deps.room.cameraOn(code, userId),
      privateRooms: deps.channels()
        // Every private room the user made, whether made as one or turned private later.
        .filter((c) => !c.is_dm && isPrivateRoom(c) && sameId(c.created_by, me?.id))
        .map((c) => ({ id: c.id, name: text(c.name) ?? c.code, topic: text(c.topic) ?? '' })),
      admin: isAdmin(me),
      dev: isDeveloper(me),
      level: effectiveLevel(me),
      changeLoginUsername: hasPermission(me, 'change_login_username'),
      creator: !!me && sameId(staff.createdBy, me.id),
      tanod: !!me && among(staff.enforcers, me.id),
      kagawad: !!me && among(staff.seniorEnforcers, me.id),
      target: {
        tanod: among(staff.enforcers, userId),
        kagawad: among(staff.seniorEnforcers, userId),
        handRaised: deps.room.handRaised(code, userId),
        disabled: deps.room.disabled(code, userId),
        restricted: deps.room.restricted(code, userId),
      },
    };
  }

  private async confirm(options: NativeDialogOptions): Promise<boolean> {
    return (await this.deps.dialog(options)) !== null;
  }

  private async prompt(options: NativeDialogOptions): Promise<string | null> {
    const answer = await this.deps.dialog(options);
    return typeof answer === 'string' ? answer : null;
  }

  private async run(action: MenuAction, target: Target): Promise<void> {
    const { deps } = this;
    const { userId, member, name, code } = target;
    switch (action.do) {
      case 'profile': {
        const color = safeColor(member?.subColor) ?? safeColor(member?.role && typeof member.role === 'object' ? member.role.color : null);
        return deps.openProfile(userId, name, color, text(member?.crownSubTier), text(member?.subTier));
      }
      case 'dm': return deps.openDm(userId);
      case 'whisper': return deps.startWhisper(code, { id: userId, username: target.shown });
      case 'removeFriend':
        if (!(await this.confirm({ title: 'Remove Friend', text: `Remove ${name} from your friends list?`, okLabel: 'Remove', danger: true }))) return;
        break;
      case 'block':
        if (!(await this.confirm({
          title: 'Block User',
          text: `Block ${name}? They won’t be able to DM, whisper, or friend-request you, and their messages will be hidden from you.`,
          okLabel: 'Block',
          danger: true,
        }))) return;
        break;
      case 'report': return this.openReport('user', { targetUserId: userId, targetUsername: target.shown, channelCode: code });
      case 'gift': return deps.openGift?.(action.kind, { userId, name, subTier: action.kind === 'color' ? text(member?.subTier) : null }, code);
      case 'viewCamera': return deps.openCamera(code, userId);
      case 'remoteControl': return deps.requestRemoteControl?.({ userId, username: name, code });
      case 'newPrivateRoom': {
        const room = await this.prompt({
          title: 'New Private Room',
          text: `Invite ${name} to a new private, invite-only room. It won’t be visible to anyone else in the room list.`,
          value: '', placeholder: 'Room name', okLabel: 'Create & Invite',
        });
        if (room) deps.socket.emit('create-private-room', { name: room, targetUserId: userId });
        return;
      }
      case 'setNickname': return this.setLocalNickname(userId, name);
      case 'changeDisplayName': {
        const shown = await this.prompt({
          title: 'Change Display Name', text: `New display name for ${name} (minimum ${DISPLAY_NAME_MIN} characters).`, value: name, okLabel: 'Rename',
        });
        if (shown !== null && [...shown].length >= DISPLAY_NAME_MIN) deps.socket.emit('admin-rename-user', { userId, displayName: shown });
        return;
      }
      case 'editUsername': return this.editUsername(userId, text(member?.username) ?? name, name);
      case 'addCurrency':
        return openAddCurrencyDialog(deps.doc, name, (amount, note) => deps.socket.request('admin-add-wallet-currency', { userId, amount, note }));
      case 'transferAdmin':
        return openTransferAdminDialog(deps.doc, name, (password) => deps.socket.request('transfer-admin', { userId, password }));
      case 'kick':
      case 'ban': return this.removeFromRoom(action.do, target);
      case 'disable': {
        const reason = await this.prompt({
          title: '⛔ Disable User in Room',
          text: `${name} will be unable to type, join games, use voice, camera, or interact with anything in this room.`,
          value: '', placeholder: 'Enter reason…', okLabel: 'Disable User', danger: true,
        });
        if (reason !== null) deps.socket.emit('room-disable-user', { userId: numericId(userId), channelCode: code, reason });
        return;
      }
      default: break;
    }
    const event = directSend(action, userId, code || null);
    if (event) deps.socket.emit(...event);
  }

  private async removeFromRoom(kind: 'kick' | 'ban', target: Target): Promise<void> {
    const ban = kind === 'ban';
    const reason = await this.prompt({
      title: ban ? '🔨 Ban from Room' : '🚪 Kick from Room',
      text: `User: ${target.name} — reason is optional.`,
      value: '', placeholder: 'Enter reason…', okLabel: ban ? 'Ban' : 'Kick', danger: true,
    });
    if (reason !== null) this.deps.socket.emit(...removal(kind, target.userId, target.code, reason));
  }

  /** The report dialog of a user, a room or an issue. */
  openReport(kind: unknown, options: { targetUserId?: unknown; targetUsername?: string | null; channelCode?: string | null } = {}): void {
    openReportDialog(this.deps.doc, this.deps.socket.emit, kind, options);
  }

  /** `setLocalNickname`: an empty answer removes the nickname; cancel changes nothing. */
  async setLocalNickname(userId: unknown, name: string): Promise<void> {
    const { nicknames } = this.deps;
    const answer = await this.prompt({
      title: 'Set Nickname', text: `Local nickname for ${name} — only visible to you, stored on this device.`,
      value: nicknames.get(userId) ?? '', placeholder: name, okLabel: 'Save',
    });
    if (answer === null) return;
    nicknames.set(userId, answer);
    this.deps.nicknamesChanged();
  }

  /**
   * `editUsername`: the dialog opens once, with the server's username or after 1.5 s with the known
   * one; `changed` (the All Members list) gets what the server accepted.
   */
  editUsername(userId: unknown, username: string, name: string, changed?: (username: string, displayName: string) => void): void {
    const { deps } = this;
    let opened = false;
    const open = (current: string): void => {
      if (opened) return;
      opened = true;
      stop();
      deps.clock.clearTimeout(timer);
      openEditUsernameDialog(deps.doc, {
        userId, name, username: current,
        send: (newUsername, password) => deps.socket.request('admin-rename-username', { userId, newUsername, password }),
        changed: (newName, displayName) => changed?.(newName, displayName),
      });
    };
    const stop = deps.socket.on('user-profile', (profile) => {
      if (!(sameId(profile.id, userId) || sameId(profile.userId, userId))) return;
      open(profile.username || username);
    });
    const timer = deps.clock.setTimeout(() => open(username), PROFILE_WAIT_MS);
    deps.socket.emit('get-user-profile', { userId, silent: true });
  }
}

