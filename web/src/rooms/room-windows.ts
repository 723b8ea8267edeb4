// The room windows of this page: the frame bound to its room, its header and menus, the member
// list, and the room events that change them. A room pop-out shows its own room; the main window
// shows a room as a floating panel.
import type { FeatureSeams } from '../app/seams';
import { shownRoom, type ShownRoom, type WindowState } from '../app/window-state';
import type { WindowFlags } from '../chrome/window-flags';
import type { ImageMenu } from '../messages/image-menu';
import type { Lightbox } from '../messages/lightbox';
import { routeMessageHistory } from '../messages/routing';
import type { BannerKind } from '../net/connection-ui';
import type { RealtimeClient } from '../net/realtime';
import { popoutLabel } from '../popout/kinds';
import { sameId, type Channel } from '../net/records';
import type { Bridge } from '../shell/bridge';
import { ROOM_Z_FLOOR } from '../ui/z-order';
import { safeColor } from '../util/colors';
import { TimerSlot, type Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { RoomChat } from './chat/room-chat';
import { ownerName } from './header-rules';
import { wireRoomInputs } from './input-wiring';
import { MemberListView } from './member-list';
import { RoomMembership } from './membership';
import { companionLabels } from './companions';
import { applyControlState, applyStaffVisibility } from './room-controls';
import { membersOf, RoomDataStore } from './room-data';
import { setDisabledOverlay, showAccessDeniedDialog, showRoomLimitDialog } from './room-dialogs';
import { buildRoomWindow, roomEl, rootId } from './room-frame';
import { renderFavorite, renderHeader, renderTopicBar, setChipValue } from './room-header';
import type { RoomLinks } from './room-links';
import { setChecked, wireMenuBar, type MenuAction } from './room-menus';
import { asSize, POPOUT_SIZES, rememberSize, showSize, storedSize, type RoomSize } from './room-size';
import { wirePopoutChrome } from './popout-chrome';
import { canRestrictCamera, controlState, roomRolesOf, staffVisibility } from './staff-rules';
import { freshTypeAhead, isTypeAheadKey, typeAheadClick, typeAheadKey } from './type-ahead';

export const TIMESTAMPS_KEY = 'jorvo_show_timestamps';
export const joinLeaveKey = (code: string): string => `jorvo_joinleave_${code}`;
export const TYPING_LINE_MS = 3000;
export const FOCUS_INPUT_AFTER_MS = 80;

export interface RoomWindowsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  realtime: Pick<RealtimeClient, 'addSocketHandler' | 'emitAck' | 'socket'>;
  bridge: Bridge;
  flags: WindowFlags;
  chat: RoomChat;
  seams: FeatureSeams;
  links: RoomLinks;
  local: Pick<Storage, 'getItem' | 'setItem'> | null;
  openRoomsWindow(): void;
  openServices(code: string): void;
  showMainWindow(): void;
  /** Shows the remembered connection banner in a new window. */
  showBanner(kind: BannerKind): void;
  imageViewer(): { lightbox: Lightbox; menu: ImageMenu };
}

export class RoomWindows {
  readonly data = new RoomDataStore();
  readonly membership: RoomMembership;
  private readonly members: MemberListView;
  /** `initializedRooms`: each frame is wired once; the disposer unwires it. */
  private readonly initialized = new Map<string, Disposer>();
  private readonly sizeCache = new Map<string, RoomSize>();
  private readonly typingLines = new Map<string, TimerSlot>();
  private typeAhead = freshTypeAhead();
  private activeRoom: string | null = null;
  private popoutStarted = false;

  constructor(private readonly deps: RoomWindowsDeps) {
    const { doc, clock, state, realtime, links } = deps;
    this.members = new MemberListView(doc, clock, {
      members: (code) => this.data.of(code).members,
      staff: (code) => this.staffOf(code),
      restriction: (code, userId) => this.data.restrictionOf(code, userId),
      voice: (code) => links.voiceOf(code),
      nickname: (userId) => links.nickname(userId),
      servicesEnabled: () => this.servicesEnabled(),
      crownSortKey: (tier) => links.crownSortKey(tier),
      crownName: (tier) => links.crownName(tier),
      badgeName: (tier) => links.badgeName(tier),
      membersChanged: (code) => this.renderOwnerChip(code),
    }, () => state.serverUrl);
    this.membership = new RoomMembership({
      state,
      clock,
      socket: {
        connected: () => realtime.socket?.connected === true,
        emit: (event, payload) => realtime.socket?.emit(event, payload),
        emitAck: (event, payload, ms) => realtime.emitAck(event, payload, ms),
        on: (event, handler) => realtime.addSocketHandler(event, handler),
      },
      frame: {
        show: (channel) => this.showRoomWindow(channel),
        bringToFront: (code) => this.bringRoomToFront(code),
        remove: (code) => this.removeRoomWindow(code),
        destroyWindow: () => this.destroyWindow(),
      },
      dialogs: {
        accessDenied: (content, closed) => void showAccessDeniedDialog(doc, clock, content, closed),
        roomLimit: (content, actions) => showRoomLimitDialog(doc, content, actions),
      },
      voice: {
        join: (code) => links.joinVoice(code),
        leave: (code) => deps.seams.leaveVoice(code, false),
        allowRejoin: () => undefined,
      },
      chat: deps.chat,
      closeCompanions: (code) => void this.closeCompanions(code),
      closeRoomPopout: (code) => void this.closeRoomPopout(code),
      membersArrived: (code, users) => {
        this.data.of(code).members = membersOf(users);
      },
      newRecord: (code) => shownRoom(code, this.read(TIMESTAMPS_KEY)),
    });
  }

  private get isRoomPopout(): boolean {
    return this.deps.state.isPopout && this.deps.state.windowKind === 'room';
  }

  private read(key: string): string | null {
    try {
      return this.deps.local?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  private write(key: string, value: string): void {
    try {
      this.deps.local?.setItem(key, value);
    } catch {
      // The setting holds for this page only.
    }
  }

  private servicesEnabled(): boolean {
    return String(this.deps.state.connection.serverSettings.services_enabled) === 'true';
  }

  private channelOf(code: string): Channel | null {
    return this.deps.state.account.channels.find((channel) => channel.code === code) ?? null;
  }

  private staffOf(code: string) {
    const data = this.data.of(code);
    return { createdBy: this.channelOf(code)?.created_by, enforcers: data.enforcers, seniorEnforcers: data.seniorEnforcers };
  }

  private root(code: string): HTMLElement | null {
    return this.deps.doc.getElementById(rootId(code));
  }

  roomStateOf(code: string): ShownRoom {
    return this.membership.roomStateOf(code);
  }

  openRoom(code: string): Promise<void> {
    return this.membership.openRoom(code);
  }

  leaveRoom(code: string): Promise<void> {
    return this.membership.leaveRoom(code);
  }

  showRoomAccessDenied(kind: 'ban' | 'kick' | 'invisible', code: string | null, reason?: string): void {
    this.membership.showRoomAccessDenied(kind, code, reason);
  }

  /** `initRoomWindow`: the clone, wired once; null without the template. */
  initRoomWindow(code: string): HTMLElement | null {
    const { doc, state } = this.deps;
    const root = buildRoomWindow(doc, code, { standalone: this.isRoomPopout, servicesEnabled: this.servicesEnabled(), isMac: state.clientPlatform === 'macos' });
    if (!root) return null;
    if (!this.initialized.has(code)) {
      this.initialized.set(code, this.wire(code, root));
      const banner = state.connection.bannerState;
      if (banner) this.deps.showBanner(banner);
    }
    return root;
  }

  private wire(code: string, root: HTMLElement): Disposer {
    const { doc, chat, clock, bridge, flags } = this.deps;
    const listeners = new DisposableStore();
    const el = (id: string): HTMLElement | null => roomEl(doc, id, code);
    const click = (target: HTMLElement | null, handler: (event: MouseEvent) => void): void => {
      if (target) listeners.add(listenDom(target, 'click', handler));
    };
    const header = el('room-float-header');
    if (this.isRoomPopout) {
      if (header) {
        header.setAttribute('data-drag-region', '');
        for (const part of header.querySelectorAll<HTMLElement>('*')) {
          if (!part.closest('button')) part.setAttribute('data-drag-region', '');
        }
      }
      click(el('room-float-minimize-btn'), () => bridge.windowAction('minimize'));
      listeners.add(wirePopoutChrome(doc, code, bridge, flags));
    } else {
      click(el('room-float-minimize-btn'), () => this.toggleMinimized(code));
      listeners.add(listenDom(root, 'pointerdown', () => this.raise(code)));
    }
    click(el('room-float-close-btn'), () => void this.leaveRoom(code));
    click(el('room-float-favorite-btn'), () => this.toggleFavoriteRoom(code));
    click(el('room-float-size-default-btn'), () => this.setRoomSize(code, 'default'));
    click(el('room-float-size-compact-btn'), () => this.setRoomSize(code, 'compact'));
    click(el('room-float-tb-join-rooms'), () => this.deps.openRoomsWindow());
    click(el('room-float-tb-invite'), () => this.deps.links.openInvite(code));
    click(el('room-float-tb-owner'), () => this.deps.links.openRoomOptions(code));
    click(el('room-float-messenger-btn'), () => this.deps.showMainWindow());
    listeners.add(wireMenuBar(doc, code, (action) => this.runRoomMenuAction(action, code), (label) => {
      if (label === 'Tools') this.deps.links.updateStreamButtons(code);
    }));
    this.applyJoinLeave(code);
    setChecked(el('room-float-menubar'), 'toggle-timestamps', this.roomStateOf(code).showTimestamps);
    listeners.add(wireRoomInputs(code, {
      doc,
      clock,
      chat,
      room: () => this.roomStateOf(code),
      emit: (event, payload) => this.deps.realtime.socket?.emit(event, payload),
      connected: () => this.deps.realtime.socket?.connected === true,
      imageViewer: () => this.deps.imageViewer(),
    }));
    listeners.add(this.wireMemberList(code));
    this.applyControls(code);
    this.setDisabledOverlayFor(code);
    this.updateStaffControls(code);
    return () => listeners.dispose();
  }

  private wireMemberList(code: string): Disposer {
    const { doc, chat, links, seams } = this.deps;
    const list = roomEl(doc, 'room-float-sidebar-users', code);
    const sidebar = roomEl(doc, 'room-float-sidebar', code);
    const listeners = new DisposableStore();
    if (!list) return () => {};
    const me = (): unknown => this.deps.state.account.currentUser?.id;
    const rowOf = (target: EventTarget | null): HTMLElement | null => (target as Element | null)?.closest<HTMLElement>('.user-item') ?? null;
    listeners.add(listenDom(list, 'pointerdown', () => list.focus({ preventScroll: true })));
    listeners.add(listenDom(list, 'click', (event) => {
      const target = event.target as Element | null;
      const whisper = target?.closest<HTMLElement>('.room-user-whisper-btn');
      if (whisper) {
        chat.startWhisper(code, { id: whisper.dataset.userId, username: whisper.dataset.username ?? '' });
        return;
      }
      const row = rowOf(target);
      const userId = row?.dataset.userId;
      if (!row || userId === undefined) return;
      if (event.shiftKey) {
        this.toggleCameraRestriction(code, userId);
        return;
      }
      if (target?.closest('.voice-badge.cam-active') && !sameId(userId, me())) {
        links.openCameraWindow(code, userId);
        return;
      }
      if (target?.closest('.user-item-name')) this.selectRow(code, row);
    }));
    listeners.add(listenDom(list, 'dblclick', (event) => {
      const userId = rowOf(event.target)?.dataset.userId;
      if (userId !== undefined && !sameId(userId, me())) seams.openDmWith(userId);
    }));
    if (sidebar) {
      listeners.add(listenDom(sidebar, 'contextmenu', (event) => {
        const userId = rowOf(event.target)?.dataset.userId;
        if (userId === undefined) return;
        event.preventDefault();
        links.openUserMenu(code, userId, event);
      }));
    }
    return () => listeners.dispose();
  }

  private rowsOf(code: string): HTMLElement[] {
    const list = roomEl(this.deps.doc, 'room-float-sidebar-users', code);
    return list ? [...list.querySelectorAll<HTMLElement>('.user-item')] : [];
  }

  private markSelected(rows: HTMLElement[], index: number): void {
    rows.forEach((row, at) => row.classList.toggle('kbd-nav-selected', at === index));
    rows[index]?.scrollIntoView({ block: 'nearest' });
  }

  private selectRow(code: string, row: HTMLElement): void {
    const rows = this.rowsOf(code);
    const index = rows.indexOf(row);
    if (index < 0) return;
    this.markSelected(rows, index);
    this.typeAhead = typeAheadClick(index, row.querySelector('.user-item-name')?.textContent ?? '', this.deps.clock.now());
  }

  /** The type-ahead key handler of the page, installed once. */
  private typeAheadListener(): Disposer {
    const { doc, clock } = this.deps;
    return listenDom(doc, 'keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey || !isTypeAheadKey(event.key)) return;
      const target = event.target as HTMLElement | null;
      if (target?.closest?.('input, textarea, select, [contenteditable="true"]') || target?.isContentEditable) return;
      const code = this.isRoomPopout ? this.deps.state.windowCode : this.activeRoom;
      if (!code) return;
      const room = this.deps.state.account.rooms.get(code);
      const root = this.root(code);
      const list = roomEl(doc, 'room-float-sidebar-users', code);
      if (!room?.visible || room.minimized || !root || !list || list.offsetParent === null) return;
      const focused = doc.activeElement;
      if (focused && focused !== doc.body && !root.contains(focused)) return;
      const rows = this.rowsOf(code);
      if (!rows.length) return;
      event.preventDefault();
      const names = rows.map((row) => row.querySelector('.user-item-name')?.textContent ?? '');
      const step = typeAheadKey(this.typeAhead, event.key, clock.now(), names);
      this.typeAhead = step.state;
      if (step.index >= 0) this.markSelected(rows, step.index);
    });
  }

  /** `showRoomWindow` with the history that follows it. */
  showRoomWindow(channel: Channel): void {
    const { doc, clock, chat } = this.deps;
    const { code } = channel;
    const root = this.initRoomWindow(code);
    if (!root) return;
    this.raise(code);
    const room = this.roomStateOf(code);
    room.unreadCount = 0;
    room.minimized = false;
    this.refreshRoomHeader(channel, code);
    chat.renderRoomHistory([], code);
    root.style.display = 'flex';
    root.style.opacity = '1';
    root.classList.remove('room-float-minimized', 'room-float-slide-out');
    root.classList.add('room-float-slide-in');
    room.visible = true;
    const minimize = roomEl(doc, 'room-float-minimize-btn', code);
    if (minimize) minimize.title = 'Minimize';
    const dot = roomEl(doc, 'room-float-unread-dot', code);
    if (dot) dot.style.display = 'none';
    const list = roomEl(doc, 'room-float-messages', code);
    const view = doc.defaultView;
    const toBottom = (): void => {
      if (list) list.scrollTop = list.scrollHeight;
    };
    view?.requestAnimationFrame(() => {
      toBottom();
      view.requestAnimationFrame(toBottom);
    });
    clock.setTimeout(() => roomEl(doc, 'room-float-input', code)?.focus(), FOCUS_INPUT_AFTER_MS);
    this.members.render(code);
    this.renderSenderName(code);
    this.activeRoom = code;
    this.deps.links.setAudibleRoom(code);
  }

  bringRoomToFront(code: string): void {
    this.raise(code);
    const room = this.deps.state.account.rooms.get(code);
    if (room?.minimized) this.toggleMinimized(code);
    else this.activeRoom = code;
  }

  /** One above the highest room window, never below the floor; in-page panels only. */
  private raise(code: string): void {
    const root = this.root(code);
    if (!root || this.isRoomPopout) return;
    let top = ROOM_Z_FLOOR;
    for (const other of this.deps.doc.querySelectorAll<HTMLElement>('.room-float-modal')) {
      if (other !== root) top = Math.max(top, Number.parseInt(other.style.zIndex, 10) || 0);
    }
    root.style.zIndex = String(top + 1);
  }

  /** The floating panel's minimise: its chip, or back. */
  private toggleMinimized(code: string): void {
    const root = this.root(code);
    const room = this.deps.state.account.rooms.get(code);
    if (!root || !room) return;
    room.minimized = !room.minimized;
    root.classList.toggle('room-float-minimized', room.minimized);
    const button = roomEl(this.deps.doc, 'room-float-minimize-btn', code);
    if (button) button.title = room.minimized ? 'Restore' : 'Minimize';
    if (!room.minimized) {
      room.unreadCount = 0;
      this.activeRoom = code;
    }
  }

  private renderSenderName(code: string): void {
    const el = roomEl(this.deps.doc, 'room-float-sender-name', code);
    const user = this.deps.state.account.currentUser;
    if (!el || !user) return;
    el.textContent = (typeof user.displayName === 'string' && user.displayName) || user.display_name || user.username || '';
    el.style.color = safeColor(user.subColor) ?? 'var(--text-muted, #888)';
  }

  /** `refreshRoomHeader`. */
  refreshRoomHeader(channel: Channel, code: string): void {
    if (!this.root(code)) return;
    renderHeader(this.deps.doc, code, channel, this.deps.state.serverUrl);
    this.renderOwnerChip(code);
    showSize(this.deps.doc, code, storedSize(this.sizeCache, this.deps.local, code));
  }

  /** `renderOwnerChip`. */
  renderOwnerChip(code: string): void {
    const channel = this.channelOf(code);
    if (!channel) return;
    const { links } = this.deps;
    setChipValue(this.deps.doc, 'room-float-owner', code, ownerName(channel, this.data.of(code).members, (id) => links.nickname(id)));
  }

  /** `toggleFavoriteRoom`. */
  toggleFavoriteRoom(code: string, given: Channel | null = null): void {
    const channel = this.channelOf(code) ?? given;
    if (!channel) return;
    channel.isFavorite = channel.isFavorite !== true;
    this.deps.realtime.socket?.emit(channel.isFavorite ? 'favorite-room' : 'unfavorite-room', { channelId: channel.id });
    this.showFavorite(code, channel.isFavorite === true, true);
  }

  private showFavorite(code: string, favorite: boolean, animate: boolean): void {
    const { doc, clock } = this.deps;
    renderFavorite(doc, code, favorite);
    const button = roomEl(doc, 'room-float-favorite-btn', code);
    if (!button || !favorite || !animate) return;
    button.classList.remove('connections-heart-pop');
    void button.offsetWidth;
    button.classList.add('connections-heart-pop');
    clock.setTimeout(() => button.classList.remove('connections-heart-pop'), 400);
  }

  /** `setRoomSize`. */
  setRoomSize(code: string, size: RoomSize): void {
    const { doc, local, bridge } = this.deps;
    const mode = asSize(size);
    rememberSize(this.sizeCache, local, code, mode);
    const root = this.root(code);
    if (root) {
      root.style.removeProperty('width');
      root.style.removeProperty('height');
    }
    showSize(doc, code, mode);
    if (this.isRoomPopout && this.deps.state.windowCode === code) {
      const { width, height, minWidth, minHeight } = POPOUT_SIZES[mode];
      void bridge.windowQuery((win) => win.setMinSize({ width: minWidth, height: minHeight }), undefined)
        .then(() => bridge.setWindowSize({ width, height }));
    }
  }

  private applyJoinLeave(code: string): void {
    const shown = this.read(joinLeaveKey(code)) !== '0';
    this.root(code)?.classList.toggle('hide-join-leave', !shown);
    setChecked(roomEl(this.deps.doc, 'room-float-menubar', code), 'toggle-join-leave', shown);
  }

  /** `runRoomMenuAction`. */
  runRoomMenuAction(action: MenuAction, code: string): void {
    const { doc, links, bridge } = this.deps;
    const el = (id: string): HTMLElement | null => roomEl(doc, id, code);
    const flip = (target: HTMLElement | null): void => {
      if (target) target.style.display = target.style.display === 'none' ? '' : 'none';
    };
    switch (action) {
      case 'minimize':
        if (this.isRoomPopout) bridge.windowAction('minimize');
        else this.toggleMinimized(code);
        break;
      case 'close':
        void this.leaveRoom(code);
        break;
      case 'toggle-sidebar':
        flip(el('room-float-sidebar'));
        break;
      case 'toggle-voice-panel':
        flip(el('room-float-voice-section'));
        break;
      case 'toggle-timestamps': {
        const room = this.roomStateOf(code);
        room.showTimestamps = !room.showTimestamps;
        this.write('jorvo_show_timestamps', room.showTimestamps ? '1' : '0');
        for (const time of this.root(code)?.querySelectorAll<HTMLElement>('.message-time') ?? []) time.style.display = room.showTimestamps ? '' : 'none';
        setChecked(el('room-float-menubar'), 'toggle-timestamps', room.showTimestamps);
        break;
      }
      case 'toggle-join-leave':
        this.write(joinLeaveKey(code), this.read(joinLeaveKey(code)) === '0' ? '1' : '0');
        this.applyJoinLeave(code);
        break;
      case 'scroll-bottom': {
        const list = el('room-float-messages');
        if (list) list.scrollTop = list.scrollHeight;
        break;
      }
      case 'set-topic':
        links.openTopicDialog(code);
        break;
      case 'set-default-settings':
        links.saveRoomFormatAsDefault(code);
        break;
      case 'shortcuts':
        links.openShortcuts();
        break;
      case 'report-room':
        links.openReport('room', code, this.channelOf(code)?.name || code);
        break;
      case 'report-issue':
        links.openReport('issue', code, code);
        break;
      case 'join-voice':
      case 'leave-voice':
        links.refreshVoice(code);
        break;
      case 'toggle-camera':
        links.toggleCamera(code);
        break;
      case 'toggle-screen':
        links.toggleScreenShare(code);
        break;
      case 'change-screen-source':
        links.changeSharedScreen(code);
        break;
      case 'open-services':
        this.deps.openServices(code);
        break;
      case 'open-greeter':
        links.openGreeter(code);
        break;
    }
  }

  /** `updateStaffControls`. */
  updateStaffControls(code: string): void {
    if (!this.root(code)) return;
    const user = this.deps.state.account.currentUser;
    const data = this.data.of(code);
    const roles = roomRolesOf(user, this.channelOf(code), data.enforcers, data.seniorEnforcers);
    applyStaffVisibility(this.deps.doc, code, staffVisibility(roles, user));
  }

  /** `applyRoomSettings` and `applyOwnRestrictions`: both decide the same controls. */
  applyControls(code: string): void {
    if (!this.root(code)) return;
    const { state, links, realtime } = this.deps;
    const user = state.account.currentUser;
    const data = this.data.of(code);
    const controls = controlState(data.settings, this.data.restrictionOf(code, user?.id), user, {
      userTierAllows: (feature) => links.userTierAllows(feature),
      roomTierAllowsGames: () => links.roomTierAllowsGames(code),
    }, links.holdsMic(code));
    applyControlState(this.deps.doc, code, controls, data.settings !== null);
    if (controls.releaseMic && realtime.socket) {
      realtime.socket.emit('lower-hand', { code });
      this.deps.seams.leaveVoice(code, true);
    }
  }

  private setDisabledOverlayFor(code: string): void {
    setDisabledOverlay(this.deps.doc, code, this.data.isDisabled(code, this.deps.state.account.currentUser?.id));
  }

  /** `toggleCameraRestriction`: Shift+click on a member. */
  toggleCameraRestriction(code: string, userId: unknown): void {
    const { state, realtime } = this.deps;
    const user = state.account.currentUser;
    const data = this.data.of(code);
    const roles = roomRolesOf(user, this.channelOf(code), data.enforcers, data.seniorEnforcers);
    if (!canRestrictCamera(roles, user, userId) || !realtime.socket) return;
    const disabled = this.data.restrictionOf(code, userId)?.camera !== true;
    realtime.socket.emit('room-set-user-restriction', { userId: Number(userId), channelCode: code, type: 'camera', disabled });
  }

  /** Hides and forgets an in-page window; its frame goes after the slide-out. */
  private removeRoomWindow(code: string): void {
    const root = this.root(code);
    this.members.drop(code);
    this.typingLines.get(code)?.stop();
    this.typingLines.delete(code);
    this.data.drop(code);
    this.deps.links.stopRoomActivities(code);
    if (this.activeRoom === code) this.activeRoom = null;
    this.initialized.get(code)?.();
    this.initialized.delete(code);
    if (!root) return;
    root.classList.remove('room-float-slide-in');
    root.classList.add('room-float-slide-out');
    const gone = (): void => {
      if (!root.classList.contains('room-float-slide-out')) return;
      root.style.display = 'none';
      root.remove();
    };
    root.addEventListener('animationend', gone, { once: true });
    this.deps.clock.setTimeout(gone, 400);
  }

  private destroyWindow(): void {
    const { bridge, doc } = this.deps;
    if (bridge.hasCurrentWindow()) bridge.windowAction('destroy');
    else doc.defaultView?.close();
  }

  private async closeCompanions(code: string): Promise<void> {
    const windows = await this.deps.bridge.allWindows().catch(() => []);
    const labels = companionLabels(code, windows.map((win) => win.label));
    for (const win of windows) {
      if (labels.includes(win.label)) await Promise.resolve().then(() => win.close()).catch(() => undefined);
    }
  }

  private async closeRoomPopout(code: string): Promise<void> {
    const win = await this.deps.bridge.lookupWindow(popoutLabel('room', code)).catch(() => null);
    if (win) await Promise.resolve().then(() => win.close()).catch(() => undefined);
  }

  private typingLine(code: string, username: unknown): void {
    const line = roomEl(this.deps.doc, 'room-float-typing', code);
    if (!line || typeof username !== 'string' || username === '') return;
    line.textContent = `${username} is typing…`;
    line.style.display = '';
    let slot = this.typingLines.get(code);
    if (!slot) this.typingLines.set(code, (slot = new TimerSlot(this.deps.clock)));
    slot.start(TYPING_LINE_MS, () => {
      line.style.display = 'none';
      line.textContent = '';
    });
  }

  /** Runs `fn` for a room event's code when this window knows the room. */
  private forRoom(payload: unknown, field: 'channelCode' | 'code', fn: (code: string, record: Record<string, unknown>) => void): void {
    if (!payload || typeof payload !== 'object') return;
    const record = payload as Record<string, unknown>;
    const code = record[field];
    if (typeof code === 'string' && code !== '') fn(code, record);
  }

  /** Every socket, bus and key listener of the room windows; the disposer removes them. */
  listen(): Disposer {
    const { realtime, clock, state, doc, bridge, seams } = this.deps;
    const listeners = new DisposableStore();
    const on = (event: string, handler: (payload: unknown) => void): void => {
      listeners.add(realtime.addSocketHandler(event, handler));
    };
    listeners.add(this.membership.listen());
    listeners.add(this.typeAheadListener());
    const shown = (code: string): boolean => state.account.rooms.has(code);
    for (const event of ['room-modal-online-users', 'online-users']) {
      on(event, (payload) => this.forRoom(payload, 'channelCode', (code, p) => {
        if (!shown(code)) return;
        this.data.of(code).members = membersOf(p.users);
        this.members.schedule(code);
      }));
    }
    on('room:settings_updated', (payload) => this.forRoom(payload, 'channelCode', (code, p) => {
      if (!p.settings || typeof p.settings !== 'object') return;
      const settings = p.settings as Record<string, unknown>;
      this.data.of(code).settings = { ...settings };
      this.applyControls(code);
      const channel = this.channelOf(code);
      if (channel && settings.room_category !== undefined) {
        channel.room_category = settings.room_category;
        this.refreshRoomHeader(channel, code);
      }
    }));
    on('room:sub_updated', (payload) => this.forRoom(payload, 'channelCode', (code, p) => {
      const channel = this.channelOf(code);
      if (!channel) return;
      for (const field of ['owner_sub_color', 'owner_sub_tier', 'owner_crown_color', 'owner_crown_tier']) {
        if (p[field] !== undefined) channel[field] = p[field];
      }
      this.refreshRoomHeader(channel, code);
      seams.renderRooms(state.account.channels);
    }));
    on('channel-topic-changed', (payload) => this.forRoom(payload, 'code', (code, p) => {
      const channel = this.channelOf(code);
      if (channel) channel.topic = typeof p.topic === 'string' ? p.topic : '';
      renderTopicBar(doc, code, p.topic);
    }));
    on('channel-renamed', (payload) => this.forRoom(payload, 'code', (code, p) => {
      if (typeof p.name !== 'string') return;
      const channel = this.channelOf(code);
      if (channel) channel.name = p.name;
      const name = roomEl(doc, 'room-float-name', code);
      if (name && state.account.rooms.get(code)?.visible) name.textContent = p.name || 'Room';
    }));
    on('channel-avatar-changed', (payload) => this.forRoom(payload, 'code', (code, p) => {
      const channel = this.channelOf(code);
      if (!channel) return;
      channel.avatar = typeof p.avatar === 'string' ? p.avatar : null;
      this.refreshRoomHeader(channel, code);
    }));
    on('channel-deleted', (payload) => {
      const code = typeof payload === 'string' ? payload : (payload as { code?: unknown } | null)?.code;
      if (typeof code !== 'string' || code === '') return;
      if (state.account.rooms.get(code)?.visible || (this.isRoomPopout && state.windowCode === code)) void this.leaveRoom(code);
      state.account.channels = state.account.channels.filter((channel) => channel.code !== code);
      seams.renderFriends();
    });
    for (const [event, on_] of [['room-favorited', true], ['room-unfavorited', false]] as const) {
      on(event, (payload) => {
        const id = (payload as { channelId?: unknown } | null)?.channelId;
        // After the channel list has taken the change.
        clock.setTimeout(() => {
          const channel = state.account.channels.find((entry) => sameId(entry.id, id));
          if (channel) this.showFavorite(channel.code, channel.isFavorite === true || (channel.isFavorite === undefined && on_), false);
        }, 0);
      });
    }
    on('room:enforcer-updated', (payload) => this.forRoom(payload, 'channelCode', (code, p) => {
      const data = this.data.of(code);
      if (Array.isArray(p.enforcers)) data.enforcers = p.enforcers;
      if (Array.isArray(p.seniorEnforcers)) data.seniorEnforcers = p.seniorEnforcers;
      this.members.schedule(code);
      this.updateStaffControls(code);
    }));
    for (const [event, disabled] of [['room:user_disabled', true], ['room:user_enabled', false]] as const) {
      on(event, (payload) => this.forRoom(payload, 'channelCode', (code, p) => {
        const set = this.data.of(code).disabledUsers;
        for (const id of [...set]) if (sameId(id, p.userId)) set.delete(id);
        if (disabled && p.userId !== undefined) set.add(String(p.userId));
        if (sameId(p.userId, state.account.currentUser?.id)) this.setDisabledOverlayFor(code);
      }));
    }
    on('room:user-restriction-updated', (payload) => this.forRoom(payload, 'channelCode', (code, p) => {
      if (p.userId === undefined || p.userId === null) return;
      this.data.setRestriction(code, p.userId, String(p.type), p.disabled === true);
      this.members.schedule(code);
      seams.refreshVoicePanel(code);
      if (sameId(p.userId, state.account.currentUser?.id)) this.applyControls(code);
    }));
    on('user-typing', (payload) => this.forRoom(payload, 'channelCode', (code, p) => this.typingLine(code, p.username)));
    on('message-history', (payload) => this.applyHistoryExtras(payload));
    if (this.isRoomPopout && state.windowCode) {
      const code = state.windowCode;
      on('channels-list', () => clock.setTimeout(() => this.startPopout(code), 0));
      listeners.add(bridge.onCloseRequested((event) => {
        event.preventDefault();
        void this.leaveRoom(code);
      }));
    }
    return () => listeners.dispose();
  }

  /** The room parts of a history answer: staff lists, switches and restrictions. */
  private applyHistoryExtras(payload: unknown): void {
    const { state } = this.deps;
    // A copy of each room, so that reading the answer here leaves the history's own flags alone.
    const steps = routeMessageHistory(payload, {
      channels: state.account.channels,
      knownDmCodes: state.account.knownDmCodes,
      currentUserId: state.account.currentUser?.id,
      room: (code) => {
        const room = state.account.rooms.get(code);
        return room ? { ...room } : undefined;
      },
      dm: () => undefined,
    });
    const touched = new Set<string>();
    for (const step of steps) {
      if (state.account.knownDmCodes.has(step.code)) continue;
      const data = this.data.of(step.code);
      if (step.kind === 'room-staff') {
        if (step.enforcers) data.enforcers = step.enforcers;
        if (step.seniorEnforcers) data.seniorEnforcers = step.seniorEnforcers;
      } else if (step.kind === 'room-settings') {
        data.settings = { ...(data.settings ?? {}), ...step.settings };
      } else if (step.kind === 'room-restrictions') {
        data.restrictions = new Map([...step.restrictions].map(([id, restriction]) => [String(id), restriction]));
      } else {
        continue;
      }
      touched.add(step.code);
    }
    for (const code of touched) {
      this.updateStaffControls(code);
      this.applyControls(code);
      this.members.schedule(code);
    }
  }

  /** A room pop-out opens its room once the room list holds it. */
  private startPopout(code: string): void {
    if (this.popoutStarted) return;
    const channel = this.channelOf(code);
    if (!channel) return;
    this.popoutStarted = true;
    const title = typeof channel.name === 'string' && channel.name !== '' ? channel.name : 'Room';
    this.deps.doc.title = title;
    void this.deps.bridge.windowQuery((win) => win.setTitle(title), undefined);
    this.deps.state.popoutRendered = true;
    void this.openRoom(code);
  }
}
