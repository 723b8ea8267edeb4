// The room windows of a page as a stack: showing one, raising it above the others, minimising a
// floating panel to its chip, which room is active, and the frame's slide-out when it goes. A
// room pop-out is the one window of its page; closing it destroys the window.
import { scrollToEnd } from '../messages/scroll-end';
import type { Channel } from '../net/records';
import { popoutLabel } from '../popout/kinds';
import { topRoomZ } from './room-mounts';
import { companionLabels } from './companions';
import type { FloatPanels } from './float/float-panel';
import type { RoomHeaderView } from './room-header-view';
import type { RoomWindowContext } from './room-window-context';
import { setRoomUnread } from './room-unread';
import { renderTopicBar } from './room-header';

const FOCUS_INPUT_AFTER_MS = 80;
/** The slide-out's length; the frame goes after it even when no animation ends. */
const SLIDE_OUT_MS = 400;

export class RoomStack {
  /** The room that type-ahead and raising refer to in the main window. */
  activeRoom: string | null = null;

  constructor(
    private readonly ctx: RoomWindowContext,
    private readonly header: RoomHeaderView,
    private readonly members: { render(code: string): void },
    /** The room's frame, cloned and wired once; null without the template. */
    private readonly frameOf: (code: string) => HTMLElement | null,
    /** The main window's floating panels: their places and the closed-panel cache. */
    private readonly panels: FloatPanels,
  ) {}

  /** `showRoomWindow` with the history that follows it. */
  show(channel: Channel): void {
    const { ctx } = this;
    const { doc, clock, chat } = ctx.deps;
    const { code } = channel;
    const root = this.frameOf(code);
    if (!root) return;
    this.raise(code);
    const room = ctx.roomStateOf(code);
    room.unreadCount = 0;
    room.minimized = false;
    setRoomUnread(ctx.deps.state, ctx.deps.events, code, 0);
    this.header.refresh(channel, code);
    chat.renderRoomHistory([], code, { historyFollows: true });
    root.style.display = 'flex';
    root.style.opacity = '1';
    root.classList.remove('room-float-minimized', 'room-float-slide-out');
    root.classList.add('room-float-slide-in');
    if (!ctx.isRoomPopout) this.panels.place(code);
    room.visible = true;
    const minimize = ctx.el(code, 'room-float-minimize-btn');
    if (minimize) minimize.title = 'Minimize';
    const dot = ctx.el(code, 'room-float-unread-dot');
    if (dot) dot.style.display = 'none';
    const list = ctx.el(code, 'room-float-messages');
    const view = doc.defaultView;
    if (list) view?.requestAnimationFrame(() => scrollToEnd(list));
    clock.setTimeout(() => ctx.el(code, 'room-float-input')?.focus(), FOCUS_INPUT_AFTER_MS);
    this.members.render(code);
    this.header.renderSenderName(code);
    this.activeRoom = code;
    ctx.deps.links.setAudibleRoom(code);
  }

  bringToFront(code: string): void {
    this.raise(code);
    const room = this.ctx.deps.state.account.rooms.get(code);
    if (room?.minimized) this.toggleMinimized(code);
    else this.activeRoom = code;
  }

  /** One above the highest room window, never below the floor; in-page panels only. */
  raise(code: string): void {
    const root = this.ctx.root(code);
    if (!root || this.ctx.isRoomPopout) return;
    root.style.zIndex = String(topRoomZ(this.ctx.deps.doc, root) + 1);
  }

  /** The minimise button: a pop-out's window, or the floating panel to its chip and back. */
  minimize(code: string): void {
    if (this.ctx.isRoomPopout) this.ctx.deps.bridge.windowAction('minimize');
    else this.toggleMinimized(code);
  }

  private toggleMinimized(code: string): void {
    const root = this.ctx.root(code);
    const room = this.ctx.deps.state.account.rooms.get(code);
    if (!root || !room) return;
    const { ctx } = this;
    room.minimized = !room.minimized;
    root.classList.toggle('room-float-minimized', room.minimized);
    const button = ctx.el(code, 'room-float-minimize-btn');
    if (button) button.title = room.minimized ? 'Restore' : 'Minimize';
    const topic = ctx.el(code, 'room-float-topic-bar');
    if (room.minimized) {
      if (topic) topic.style.display = 'none';
      this.panels.dock(code);
      if (this.activeRoom === code) {
        this.activeRoom = null;
        ctx.deps.links.setAudibleRoom(null);
      }
      return;
    }
    renderTopicBar(ctx.deps.doc, code, ctx.channelOf(code)?.topic);
    this.panels.place(code);
    const list = ctx.el(code, 'room-float-messages');
    const view = ctx.deps.doc.defaultView;
    if (list) view?.requestAnimationFrame(() => view.requestAnimationFrame(() => scrollToEnd(list)));
    const dot = ctx.el(code, 'room-float-unread-dot');
    if (dot) dot.style.display = 'none';
    room.unreadCount = 0;
    setRoomUnread(ctx.deps.state, ctx.deps.events, code, 0);
    const drawn = list?.querySelectorAll<HTMLElement>('[data-msg-id]');
    const lastId = drawn && drawn.length > 0 ? drawn[drawn.length - 1]!.dataset.msgId : undefined;
    if (lastId) ctx.deps.chat.markRoomRead(code, /^\d+$/.test(lastId) ? Number(lastId) : lastId);
    this.activeRoom = code;
    ctx.deps.links.setAudibleRoom(code);
  }

  /** The frame slides out and stays hidden in the page, cached; the room is no longer the active one. */
  slideOut(code: string): void {
    if (this.activeRoom === code) this.activeRoom = null;
    const root = this.ctx.root(code);
    if (!root) return;
    root.classList.remove('room-float-slide-in');
    root.classList.add('room-float-slide-out');
    const gone = (): void => {
      if (!root.classList.contains('room-float-slide-out')) return;
      root.style.display = 'none';
    };
    root.addEventListener('animationend', gone, { once: true });
    this.ctx.deps.clock.setTimeout(gone, SLIDE_OUT_MS);
    this.panels.closed(code);
  }

  /** The frame goes at once, without the slide-out (sign-out). */
  removeNow(code: string): void {
    if (this.activeRoom === code) this.activeRoom = null;
    this.panels.evict(code);
  }

  destroyWindow(): void {
    const { bridge, doc } = this.ctx.deps;
    if (bridge.hasCurrentWindow()) bridge.windowAction('destroy');
    else doc.defaultView?.close();
  }

  /** The room's other windows: viewers, karaoke, music, games. */
  async closeCompanions(code: string): Promise<void> {
    // Closing companions is best effort: a window that is gone or refuses stays as it is.
    const windows = await this.ctx.deps.bridge.allWindows().catch(() => []);
    const labels = companionLabels(code, windows.map((win) => win.label));
    for (const win of windows) {
      if (labels.includes(win.label)) await Promise.resolve().then(() => win.close()).catch(() => undefined);
    }
  }

  async closeRoomPopout(code: string): Promise<void> {
    // Gone already, or closing: nothing more to do.
    const win = await this.ctx.deps.bridge.windowByLabel(popoutLabel('room', code));
    if (win) await Promise.resolve().then(() => win.close()).catch(() => undefined);
  }

  async roomPopoutOpen(code: string): Promise<boolean> {
    return (await this.ctx.deps.bridge.windowByLabel(popoutLabel('room', code))) !== null;
  }
}
