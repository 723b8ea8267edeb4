// The room windows of this page: the frame bound to its room, its header and menus, the member
// list, and the room events that change them. A room pop-out shows its own room; the main window
// shows a room as a floating panel. Each concern is its own part; this class puts them together.
import { shownRoom, type ShownRoom } from '../app/window-state';
import type { Channel } from '../net/records';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { wireRoomInputs } from './input-wiring';
import { MemberListView } from './member-list';
import { MemberListWiring } from './member-list-wiring';
import { RoomMembership } from './membership';
import { membersOf, RoomDataStore } from './room-data';
import { showAccessDeniedDialog, showRoomLimitDialog } from './room-dialogs';
import { RoomEvents } from './room-events';
import { buildRoomWindow } from './room-frame';
import { RoomHeaderView } from './room-header-view';
import { RoomMenuActions, TIMESTAMPS_KEY } from './room-menu-actions';
import { RoomRights } from './room-rights';
import { RoomSizes } from './room-size';
import { RoomStack } from './room-stack';
import { RoomWindowContext, type RoomWindowsDeps } from './room-window-context';
import { wirePopoutChrome } from './popout-chrome';
import { FloatPanels } from './float/float-panel';
import type { RoomRoles } from './staff-rules';
import { TypingLines } from './typing-line';

export class RoomWindows {
  readonly data = new RoomDataStore();
  readonly membership: RoomMembership;
  private readonly ctx: RoomWindowContext;
  private readonly members: MemberListView;
  private readonly sizes: RoomSizes;
  private readonly header: RoomHeaderView;
  private readonly stack: RoomStack;
  private readonly panels: FloatPanels;
  private readonly rights: RoomRights;
  private readonly menus: RoomMenuActions;
  private readonly memberList: MemberListWiring;
  private readonly typing: TypingLines;
  private readonly events: RoomEvents;
  /** `initializedRooms`: each frame is wired once; the disposer unwires it. */
  private readonly initialized = new Map<string, Disposer>();

  constructor(private readonly deps: RoomWindowsDeps) {
    const { doc, clock, state, socket, links } = deps;
    const ctx = (this.ctx = new RoomWindowContext(deps, this.data, (code) => this.membership.roomStateOf(code)));
    this.members = new MemberListView(doc, clock, {
      members: (code) => this.data.of(code).members,
      staff: (code) => ctx.staffOf(code),
      restriction: (code, userId) => this.data.restrictionOf(code, userId),
      voice: (code) => links.voiceOf(code),
      nickname: (userId) => links.nickname(userId),
      crownSortKey: (tier) => links.crownSortKey(tier),
      crownName: (tier) => links.crownName(tier),
      crownBadge: (tier) => links.crownBadge(tier),
      shownBadge: (member) => links.shownBadge(member),
      iconBadge: (id) => links.iconBadge(id),
      patronRank: (userId) => links.patronRank(userId),
      membersChanged: (code) => this.header.renderOwnerChip(code),
    }, () => state.serverUrl);
    this.sizes = new RoomSizes(ctx);
    this.header = new RoomHeaderView(ctx, this.sizes);
    this.panels = new FloatPanels({
      doc,
      clock,
      root: (code) => ctx.root(code),
      el: (code, id) => ctx.el(code, id),
      visible: (code) => state.account.rooms.get(code)?.visible === true,
      minimized: (code) => state.account.rooms.get(code)?.minimized === true,
      restore: (code) => this.stack.bringToFront(code),
      evict: (code) => this.evict(code),
    });
    this.stack = new RoomStack(ctx, this.header, this.members, (code) => this.initRoomWindow(code), this.panels);
    this.rights = new RoomRights(ctx);
    this.menus = new RoomMenuActions(ctx, this.stack, (code) => void this.leaveRoom(code));
    this.memberList = new MemberListWiring(ctx, () => this.stack.activeRoom);
    this.typing = new TypingLines(ctx);
    this.events = new RoomEvents(ctx, {
      header: this.header,
      rights: this.rights,
      typing: this.typing,
      scheduleMembers: (code) => this.members.schedule(code),
      openRoom: (code) => void this.openRoom(code),
      leaveRoom: (code) => void this.leaveRoom(code),
    });
    this.membership = new RoomMembership({
      state,
      clock,
      socket: {
        connected: socket.connected,
        emit: (event, payload) => (socket.emit as (event: string, payload: unknown) => void)(event, payload),
        emitAck: (event, payload, ms) => socket.request(event, payload, { timeoutMs: ms }),
        on: socket.on,
      },
      frame: {
        show: (channel) => this.stack.show(channel),
        bringToFront: (code) => this.stack.bringToFront(code),
        remove: (code) => this.removeRoomWindow(code),
        destroyWindow: () => this.stack.destroyWindow(),
      },
      dialogs: {
        accessDenied: (content, closed) => void showAccessDeniedDialog(doc, clock, content, closed),
        roomLimit: (content, actions) => showRoomLimitDialog(doc, content, actions),
      },
      voice: {
        join: (code) => links.joinVoice(code),
        leave: (code) => deps.events.emit('leaveVoice', { code, silent: false }),
        allowRejoin: () => undefined,
      },
      chat: deps.chat,
      closeCompanions: (code) => void this.stack.closeCompanions(code),
      closeRoomPopout: (code) => void this.stack.closeRoomPopout(code),
      roomPopoutOpen: (code) => this.stack.roomPopoutOpen(code),
      membersArrived: (code, users) => {
        this.data.of(code).members = membersOf(users);
      },
      newRecord: (code) => shownRoom(code, ctx.read(TIMESTAMPS_KEY)),
    });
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

  /** `toggleFavoriteRoom`. */
  toggleFavoriteRoom(code: string, given: Channel | null = null): void {
    this.header.toggleFavorite(code, given);
  }

  /** `initRoomWindow`: the clone, wired once; null without the template. */
  initRoomWindow(code: string): HTMLElement | null {
    const { doc, state } = this.deps;
    const root = buildRoomWindow(doc, code, { standalone: this.ctx.isRoomPopout, servicesEnabled: this.ctx.servicesEnabled(), isMac: state.clientPlatform === 'macos' });
    if (!root) return null;
    if (!this.initialized.has(code)) {
      this.initialized.set(code, this.wire(code, root));
      const banner = state.connection.bannerState;
      if (banner) this.deps.showBanner(banner);
    }
    return root;
  }

  private wire(code: string, root: HTMLElement): Disposer {
    const { ctx } = this;
    const { doc, chat, clock, bridge, flags, links } = this.deps;
    const listeners = new DisposableStore();
    const click = (id: string, handler: (event: MouseEvent) => void): void => {
      const target = ctx.el(code, id);
      if (target) listeners.add(listenDom(target, 'click', handler));
    };
    if (ctx.isRoomPopout) {
      const header = ctx.el(code, 'room-float-header');
      if (header) {
        header.setAttribute('data-drag-region', '');
        for (const part of header.querySelectorAll<HTMLElement>('*')) {
          if (!part.closest('button')) part.setAttribute('data-drag-region', '');
        }
      }
      listeners.add(wirePopoutChrome(doc, code, bridge, flags));
    } else {
      listeners.add(listenDom(root, 'pointerdown', () => {
        this.stack.raise(code);
        if (!this.roomStateOf(code).minimized) {
          this.stack.activeRoom = code;
          links.setAudibleRoom(code);
        }
      }));
      listeners.add(this.panels.wire(code, root));
    }
    click('room-float-minimize-btn', () => this.stack.minimize(code));
    click('room-float-close-btn', () => void this.leaveRoom(code));
    click('room-float-favorite-btn', () => this.header.toggleFavorite(code));
    click('room-float-size-default-btn', () => this.sizes.set(code, 'default'));
    click('room-float-size-compact-btn', () => this.sizes.set(code, 'compact'));
    click('room-float-tb-join-rooms', () => this.deps.openRoomsWindow());
    click('room-float-tb-invite', () => links.openInvite(code));
    click('room-float-tb-owner', () => links.openRoomOptions(code));
    click('room-float-tb-cam', () => links.toggleCamera(code));
    click('room-float-tb-screen', () => {
      if (links.toolbarSharesScreen()) links.toggleScreenShare(code);
    });
    click('room-float-messenger-btn', () => this.deps.showMainWindow());
    listeners.add(this.menus.wire(code));
    const toolbar = ctx.el(code, 'room-float-fmt-toolbar');
    const input = ctx.el(code, 'room-float-input');
    if (toolbar && input) listeners.add(links.attachComposer(code, toolbar, input));
    click('room-float-freeze-btn', (event) => {
      const room = this.roomStateOf(code);
      room.scrollFrozen = !room.scrollFrozen;
      const button = event.currentTarget as HTMLElement;
      button.classList.toggle('active', room.scrollFrozen);
      button.setAttribute('aria-pressed', String(room.scrollFrozen));
    });
    listeners.add(wireRoomInputs(code, {
      doc,
      clock,
      chat,
      room: () => this.roomStateOf(code),
      emit: (event, payload) => (this.deps.socket.emit as (event: string, payload: unknown) => void)(event, payload),
      connected: this.deps.socket.connected,
      serverUrl: () => this.deps.state.serverUrl,
      imageViewer: () => this.deps.imageViewer(),
    }));
    listeners.add(this.memberList.wire(code));
    listeners.add(links.wireVoiceControls(code));
    this.rights.applyAll(code);
    return () => listeners.dispose();
  }

  /** Whether the user may share a screen in the room now. */
  /** Raises the room's in-page window over the others. */
  raise(code: string): void {
    this.stack.raise(code);
  }

  mayShareScreen(code: string): boolean {
    return this.rights.mayShareScreen(code);
  }

  /** The user's own subscriptions changed: each room's feature controls and sender name follow. */
  applySubscriptions(): void {
    for (const code of this.initialized.keys()) {
      this.rights.applyControls(code);
      this.header.renderSenderName(code);
    }
  }

  /** The catalogue changed: every member row is drawn again with its crowns and badges. */
  redrawAllMembers(): void {
    for (const code of this.deps.state.account.rooms.keys()) {
      this.members.invalidate(code);
      this.members.schedule(code);
    }
  }

  /** Redraws a room's member list soon (a newer request replaces a pending one). */
  scheduleMembers(code: string): void {
    this.members.schedule(code);
  }

  /** Hides and forgets an in-page window; its frame goes after the slide-out. */
  private removeRoomWindow(code: string): void {
    this.forget(code);
    this.stack.slideOut(code);
  }

  /** The room's members, typing line, data, activities and wiring in this window. */
  private forget(code: string): void {
    this.members.drop(code);
    this.typing.drop(code);
    this.data.drop(code);
    this.deps.links.stopRoomActivities(code);
    this.deps.events.emit('roomWindowClosed', code);
    this.initialized.get(code)?.();
    this.initialized.delete(code);
  }

  /** `evictRoomWindow`'s part here: the frame and whatever of the room this window still holds. */
  private evict(code: string): void {
    if (this.initialized.has(code)) this.forget(code);
    this.ctx.root(code)?.remove();
  }

  /** An element of the room's frame, to place a popup by. */
  anchorOf(code: string, id: string): HTMLElement | null {
    return this.ctx.el(code, id);
  }

  /** The current user's roles in a room. */
  rolesOf(code: string): RoomRoles {
    return this.ctx.rolesOf(code);
  }

  /** New switches of a room, put on its window. */
  applyRoomSettings(code: string, settings: Record<string, unknown>): void {
    this.data.of(code).settings = { ...settings };
    this.rights.applyControls(code);
  }

  /** The room's disabled users, with the user's own overlay. */
  applyDisabledUsers(code: string, userIds: string[]): void {
    this.data.of(code).disabledUsers = new Set(userIds);
    this.rights.setDisabledOverlayFor(code);
  }

  /** `setRoomAvatar`: the room's record, its window's header and the room lists. */
  setRoomAvatar(code: string, url: string | null): void {
    this.header.setAvatar(code, url);
  }

  /** Sign-out: every room window goes at once, with its voice, its wiring and its chat. */
  dropAll(): void {
    const { state, events, chat } = this.deps;
    for (const code of new Set([...this.initialized.keys(), ...state.account.rooms.keys()])) {
      if (state.account.rooms.get(code)?.inVoice) events.emit('leaveVoice', { code, silent: true });
      this.forget(code);
      this.stack.removeNow(code);
    }
    this.data.clear();
    chat.dropAll();
    this.stack.activeRoom = null;
    this.membership.signedOut();
  }

  /** Every socket, bus and key listener of the room windows; the disposer removes them. */
  listen(): Disposer {
    const listeners = new DisposableStore();
    listeners.add(this.membership.listen());
    listeners.add(this.memberList.listenTypeAhead());
    listeners.add(this.events.listen());
    return () => listeners.dispose();
  }
}
