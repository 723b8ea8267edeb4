// Entering and leaving rooms in this window, and the server's refusals. Every platform piece
// (socket, frame, dialogs, other windows, voice) is a port, so the rules run against plain fakes.
import type { ShownRoom, WindowState } from '../app/window-state';
import type { AddSocketHandler, EmitAck, EmitPayload, ServerEvents } from '../net/socket-events';
import { sameId, switchOn, type Channel } from '../net/records';
import type { Clock } from '../util/clock';
import type { Disposer } from '../util/disposable';
import type { RoomChat } from './chat/room-chat';
import { accessDeniedContent, roomLimitContent, type AccessDeniedContent, type AccessDeniedKind, type LimitContent } from './refusals';
import { askRoomMessages } from './room-catch-up';
import { openDecision, runEntry, type LimitRefusal } from './room-entry';

const LEAVE_ACK_MS = 1500;
const REOPEN_AFTER_MS = 80;

export interface MembershipSocket {
  connected(): boolean;
  emit: EmitPayload;
  emitAck: EmitAck;
  /** A handler on every socket of this window; the disposer removes it. */
  on: AddSocketHandler;
}

/** The room's window in this page. */
interface FramePort {
  /** `showRoomWindow` with an empty history. */
  show(channel: Channel): void;
  bringToFront(code: string): void;
  /** Hides and forgets an in-page window (its list, timers and members). */
  remove(code: string): void;
  /** Closes this pop-out window for good. */
  destroyWindow(): void;
}

interface DialogPort {
  accessDenied(content: AccessDeniedContent, closed: () => void): void;
  roomLimit(content: LimitContent, actions: { dismissed(): void; closeAndOpen(): void }): void;
}

interface VoicePort {
  join(code: string): void;
  leave(code: string): void;
  /** Clears the user's mark that keeps the room's voice from rejoining by itself. */
  allowRejoin(code: string): void;
}

interface MembershipDeps {
  state: WindowState;
  clock: Clock;
  socket: MembershipSocket;
  frame: FramePort;
  dialogs: DialogPort;
  voice: VoicePort;
  chat: RoomChat;
  /** Closes the room's other windows (viewers, karaoke, music, games, watch windows). */
  closeCompanions(code: string): void;
  /** Asks the room's own pop-out to close (it leaves its room as it does). */
  closeRoomPopout(code: string): void;
  /** Whether a pop-out window of the room is open. */
  roomPopoutOpen(code: string): Promise<boolean>;
  /** The member list arrived with the entry. */
  membersArrived(code: string, users: unknown[]): void;
  /** Creates the room's record, reading the stored timestamp setting. */
  newRecord(code: string): ShownRoom;
}

export class RoomMembership {
  /** Rooms whose entry is under way, so a second open waits for the first. */
  private readonly entering = new Set<string>();
  /** A refusal dialog about this pop-out's own room is on screen: the window waits for it. */
  private dialogHoldsWindow = false;
  /** This pop-out left its room and kept its window for a dialog. */
  private leftKeepingWindow = false;

  constructor(private readonly deps: MembershipDeps) {}

  private get ownCode(): string | null {
    const { state } = this.deps;
    return state.isPopout && state.windowKind === 'room' ? state.windowCode : null;
  }

  private channelOf(code: string): Channel | null {
    return this.deps.state.account.channels.find((channel) => channel.code === code) ?? null;
  }

  roomStateOf(code: string): ShownRoom {
    const rooms = this.deps.state.account.rooms;
    let room = rooms.get(code);
    if (!room) rooms.set(code, (room = this.deps.newRecord(code)));
    return room;
  }

  isVisible(code: string): boolean {
    return this.deps.state.account.rooms.get(code)?.visible === true;
  }

  /** This page's pop-out of the code closes; elsewhere nothing happens. */
  private closeOwn(code: string): void {
    if (this.ownCode === code && !this.dialogHoldsWindow) this.deps.frame.destroyWindow();
  }

  /** `openRoom`. */
  async openRoom(code: string): Promise<void> {
    const { state, socket, clock } = this.deps;
    const channel = this.channelOf(code);
    switch (openDecision(channel, state.account.currentUser, this.isVisible(code), socket.connected())) {
      case 'unknown':
      case 'private':
      case 'offline':
        this.closeOwn(code);
        return;
      case 'invisible':
        this.showRoomAccessDenied('invisible', code);
        return;
      case 'front':
        this.deps.frame.bringToFront(code);
        return;
      case 'join':
      case 'enter':
        break;
    }
    if (this.entering.has(code)) return;
    this.entering.add(code);
    try {
      const outcome = await runEntry({
        socket,
        clock,
        code,
        member: openDecision(channel, state.account.currentUser, false, true) === 'enter',
        joined: () => { channel!.is_member = true; },
      });
      if (outcome.kind === 'entered') this.enter(channel!, outcome.users);
      else if (outcome.kind === 'limit') this.showRoomLimit(code, outcome.refusal);
      else this.closeOwn(code);
    } finally {
      this.entering.delete(code);
    }
  }

  private enter(channel: Channel, users: unknown[]): void {
    const { socket, voice, chat, frame } = this.deps;
    const { code } = channel;
    voice.allowRejoin(code);
    this.deps.membersArrived(code, users);
    const room = this.roomStateOf(code);
    frame.show(channel);
    askRoomMessages(room, (payload) => socket.emit('get-messages', payload), { whole: true });
    void socket.emitAck('get-active-announcements', {}, 8000).then((answer) => {
      if (answer.success !== true || !Array.isArray(answer.announcements)) return;
      if (!this.isVisible(code)) return;
      for (const announcement of answer.announcements) {
        if (announcement && typeof announcement === 'object') chat.showAnnouncement(code, announcement as never);
      }
    });
    socket.emit('request-online-users', { code });
    socket.emit('request-voice-users', { code });
    if (switchOn(channel.voice_enabled)) voice.join(code);
  }

  /**
   * `leaveRoom`. In the room's own pop-out it leaves once, tells the server (waiting at most
   * 1.5 s) and closes the window, unless `keepWindow` leaves that to a dialog still on screen.
   * The room's other windows close with it in every setting.
   */
  async leaveRoom(code: string, { keepWindow = false } = {}): Promise<void> {
    const { state, socket, voice, frame } = this.deps;
    if (this.ownCode === code) {
      if (state.account.quitLeaving) {
        // Left already, the window kept for a dialog: closing it now closes it.
        if (!keepWindow && this.leftKeepingWindow) frame.destroyWindow();
        return;
      }
      state.account.quitLeaving = true;
      if (state.account.rooms.get(code)?.inVoice) voice.leave(code);
      this.deps.closeCompanions(code);
      await socket.emitAck('leave-room-modal', { code }, LEAVE_ACK_MS);
      if (keepWindow) this.leftKeepingWindow = true;
      else frame.destroyWindow();
      return;
    }
    const room = state.account.rooms.get(code);
    if (room) {
      room.visible = false;
      room.unreadCount = 0;
    }
    if (socket.connected()) socket.emit('leave-room-modal', { code });
    voice.leave(code);
    this.deps.closeCompanions(code);
    frame.remove(code);
    this.deps.chat.dropRoom(code);
    state.account.rooms.delete(code);
  }

  /** `showRoomAccessDenied`: the dialog; its closing closes the pop-out of the room it names. */
  showRoomAccessDenied(kind: AccessDeniedKind, code: string | null, reason?: unknown): void {
    const name = code === null ? null : (this.channelOf(code)?.name || code);
    const holds = code !== null && code === this.ownCode;
    if (holds) this.dialogHoldsWindow = true;
    this.deps.dialogs.accessDenied(accessDeniedContent(kind, name, reason), () => {
      if (!holds) return;
      this.dialogHoldsWindow = false;
      this.closeOwn(code);
    });
  }

  private showRoomLimit(code: string, refusal: LimitRefusal): void {
    const content = roomLimitContent(refusal);
    this.deps.dialogs.roomLimit(content, {
      dismissed: () => this.closeOwn(code),
      closeAndOpen: () => {
        const other = content.closeAndOpen;
        if (other) void this.leaveOther(other.code);
        this.deps.clock.setTimeout(() => void this.openRoom(code), REOPEN_AFTER_MS);
      },
    });
  }

  /**
   * Leaves a room this page may not show: the server hears it at once, and the room's own
   * pop-out, where there is one, closes rather than stay open on a room it is no longer in.
   */
  private async leaveOther(code: string): Promise<void> {
    if (this.deps.state.account.rooms.has(code)) return this.leaveRoom(code);
    if (this.deps.socket.connected()) this.deps.socket.emit('leave-room-modal', { code });
    this.deps.closeRoomPopout(code);
  }

  /**
   * "room:user_banned" / "room:user_kicked". In the room's own pop-out the dialog stays readable
   * for its time: the room is left at once, and the window closes when the dialog does. Every
   * window of the user hears it: the one that shows or enters the room says so, and the main
   * window when no window shows it; the others stay quiet.
   */
  async onRemoved(kind: 'ban' | 'kick', { channelCode, userId, reason }: ServerEvents['room:user_banned']): Promise<void> {
    if (userId !== undefined && !sameId(userId, this.deps.state.account.currentUser?.id)) return;
    const own = this.ownCode === channelCode;
    const shown = own || this.isVisible(channelCode) || this.entering.has(channelCode);
    if (this.isVisible(channelCode) || own) void this.leaveRoom(channelCode, { keepWindow: own });
    this.deps.voice.leave(channelCode);
    if (!shown && (this.deps.state.isPopout || (await this.deps.roomPopoutOpen(channelCode)))) return;
    this.showRoomAccessDenied(kind, channelCode, reason);
  }

  /** "room:invisible-blocked". */
  onInvisibleBlocked({ channelCode, self }: ServerEvents['room:invisible-blocked']): void {
    const own = this.ownCode === channelCode;
    if (this.isVisible(channelCode)) void this.leaveRoom(channelCode, { keepWindow: own && self !== true });
    this.deps.voice.leave(channelCode);
    if (self === true) {
      if (own) this.deps.frame.destroyWindow();
      else if (!this.deps.state.isPopout) this.showRoomAccessDenied('invisible', null);
      return;
    }
    this.showRoomAccessDenied('invisible', channelCode);
  }

  /** Sign-out: no entry is under way and no dialog holds the window any more. */
  signedOut(): void {
    this.entering.clear();
    this.dialogHoldsWindow = false;
    this.leftKeepingWindow = false;
  }

  /** Socket handlers of membership; the disposer removes them. */
  listen(): Disposer {
    const { socket } = this.deps;
    const stops = [
      socket.on('room:user_banned', (payload) => void this.onRemoved('ban', payload)),
      socket.on('room:user_kicked', (payload) => void this.onRemoved('kick', payload)),
      socket.on('room:invisible-blocked', (payload) => this.onInvisibleBlocked(payload)),
    ];
    return () => stops.forEach((stop) => stop());
  }
}
