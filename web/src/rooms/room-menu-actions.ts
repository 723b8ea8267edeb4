// What the entries of a room window's menu bar do, and the two settings the menus show checked:
// timestamps (for every room) and join/leave lines (per room).
import { scrollToEnd } from '../messages/scroll-end';
import type { Disposer } from '../util/disposable';
import { setChecked, wireMenuBar, type MenuAction } from './room-menus';
import type { RoomStack } from './room-stack';
import type { RoomWindowContext } from './room-window-context';

export const TIMESTAMPS_KEY = 'jorvo_show_timestamps';
const joinLeaveKey = (code: string): string => `jorvo_joinleave_${code}`;

export class RoomMenuActions {
  constructor(
    private readonly ctx: RoomWindowContext,
    private readonly stack: RoomStack,
    private readonly leaveRoom: (code: string) => void,
  ) {}

  /** The menu bar of a new frame, with its check marks as stored. */
  wire(code: string): Disposer {
    const { ctx } = this;
    const disposer = wireMenuBar(ctx.deps.doc, code, (action) => this.run(action, code), (label) => {
      if (label === 'Tools') ctx.deps.links.updateStreamButtons(code);
    });
    this.applyJoinLeave(code);
    setChecked(ctx.el(code, 'room-float-menubar'), 'toggle-timestamps', ctx.roomStateOf(code).showTimestamps);
    return disposer;
  }

  private applyJoinLeave(code: string): void {
    const shown = this.ctx.read(joinLeaveKey(code)) !== '0';
    this.ctx.root(code)?.classList.toggle('hide-join-leave', !shown);
    setChecked(this.ctx.el(code, 'room-float-menubar'), 'toggle-join-leave', shown);
  }

  /** `runRoomMenuAction`. */
  run(action: MenuAction, code: string): void {
    const { ctx } = this;
    const { links } = ctx.deps;
    const el = (id: string): HTMLElement | null => ctx.el(code, id);
    const flip = (target: HTMLElement | null): void => {
      if (target) target.style.display = target.style.display === 'none' ? '' : 'none';
    };
    switch (action) {
      case 'minimize':
        this.stack.minimize(code);
        break;
      case 'close':
        this.leaveRoom(code);
        break;
      case 'toggle-sidebar':
        flip(el('room-float-sidebar'));
        break;
      case 'toggle-voice-panel':
        flip(el('room-float-voice-section'));
        break;
      case 'toggle-timestamps': {
        const room = ctx.roomStateOf(code);
        room.showTimestamps = !room.showTimestamps;
        ctx.write(TIMESTAMPS_KEY, room.showTimestamps ? '1' : '0');
        for (const time of ctx.root(code)?.querySelectorAll<HTMLElement>('.message-time') ?? []) time.style.display = room.showTimestamps ? '' : 'none';
        setChecked(el('room-float-menubar'), 'toggle-timestamps', room.showTimestamps);
        break;
      }
      case 'toggle-join-leave':
        ctx.write(joinLeaveKey(code), ctx.read(joinLeaveKey(code)) === '0' ? '1' : '0');
        this.applyJoinLeave(code);
        break;
      case 'scroll-bottom': {
        const list = el('room-float-messages');
        if (list) scrollToEnd(list);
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
        links.openReport('room', code, ctx.channelOf(code)?.name || code);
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
        ctx.deps.openServices(code);
        break;
      case 'open-greeter':
        links.openGreeter(code);
        break;
    }
  }
}
