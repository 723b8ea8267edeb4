// What the member list in a room window's sidebar answers to: a whisper button, Shift+click to
// restrict a camera, a live camera badge, a name's selection, a double click for a DM, the user
// menu, and type-ahead over the names of the active room.
import { sameId } from '../net/records';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { RoomWindowContext } from './room-window-context';
import { canRestrictCamera } from './staff-rules';
import { freshTypeAhead, isTypeAheadKey, typeAheadClick, typeAheadKey } from './type-ahead';

export class MemberListWiring {
  private typeAhead = freshTypeAhead();

  constructor(
    private readonly ctx: RoomWindowContext,
    /** The main window's active room; a pop-out's is its own. */
    private readonly activeRoom: () => string | null,
  ) {}

  /** The list of a new frame. */
  wire(code: string): Disposer {
    const { ctx } = this;
    const { chat, links, events } = ctx.deps;
    const list = ctx.el(code, 'room-float-sidebar-users');
    const sidebar = ctx.el(code, 'room-float-sidebar');
    const listeners = new DisposableStore();
    if (!list) return () => {};
    const me = (): unknown => ctx.deps.state.account.currentUser?.id;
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
      if (userId !== undefined && !sameId(userId, me())) events.emit('openDmWith', userId);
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

  /** `toggleCameraRestriction`: Shift+click on a member, for those who may. */
  private toggleCameraRestriction(code: string, userId: unknown): void {
    const { ctx } = this;
    const { state, socket } = ctx.deps;
    if (!canRestrictCamera(ctx.rolesOf(code), state.account.currentUser, userId)) return;
    const disabled = ctx.data.restrictionOf(code, userId)?.camera !== true;
    socket.emit('room-set-user-restriction', { userId: Number(userId), channelCode: code, type: 'camera', disabled });
  }

  private rowsOf(code: string): HTMLElement[] {
    const list = this.ctx.el(code, 'room-float-sidebar-users');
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
    this.typeAhead = typeAheadClick(index, row.querySelector('.user-item-name')?.textContent ?? '', this.ctx.deps.clock.now());
  }

  /** The type-ahead key handler of the page, installed once. */
  listenTypeAhead(): Disposer {
    const { ctx } = this;
    const { doc, clock, state } = ctx.deps;
    return listenDom(doc, 'keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey || !isTypeAheadKey(event.key)) return;
      const target = event.target as HTMLElement | null;
      if (target?.closest?.('input, textarea, select, [contenteditable="true"]') || target?.isContentEditable) return;
      const code = ctx.isRoomPopout ? state.windowCode : this.activeRoom();
      if (!code) return;
      const room = state.account.rooms.get(code);
      const root = ctx.root(code);
      const list = ctx.el(code, 'room-float-sidebar-users');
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
}
