// What the current user may do in a room, put on its window: the staff-only controls, the room's
// switches together with the user's own restrictions, and the overlay of a disabled user.
import { applyControlState, applyStaffVisibility } from './room-controls';
import { setDisabledOverlay } from './room-dialogs';
import type { RoomWindowContext } from './room-window-context';
import { controlState, staffVisibility, type ControlState } from './staff-rules';

export class RoomRights {
  constructor(private readonly ctx: RoomWindowContext) {}

  /** `updateStaffControls`. */
  updateStaffControls(code: string): void {
    const { ctx } = this;
    if (!ctx.root(code)) return;
    applyStaffVisibility(ctx.deps.doc, code, staffVisibility(ctx.rolesOf(code), ctx.deps.state.account.currentUser));
  }

  private controlsOf(code: string): ControlState {
    const { ctx } = this;
    const { state, links } = ctx.deps;
    const user = state.account.currentUser;
    return controlState(ctx.data.of(code).settings, ctx.data.restrictionOf(code, user?.id), user, {
      userTierAllows: (feature) => links.userTierAllows(feature),
      roomTierAllowsGames: () => links.roomTierAllowsGames(code),
    }, links.holdsMic(code));
  }

  /** The one screen-share rule: the toolbar button, the menu item and the stream buttons ask it. */
  mayShareScreen(code: string): boolean {
    return this.controlsOf(code).screen;
  }

  /** `applyRoomSettings` and `applyOwnRestrictions`: both decide the same controls. */
  applyControls(code: string): void {
    const { ctx } = this;
    if (!ctx.root(code)) return;
    const { socket } = ctx.deps;
    const data = ctx.data.of(code);
    const controls = this.controlsOf(code);
    applyControlState(ctx.deps.doc, code, controls, data.settings !== null);
    if (controls.releaseMic) {
      socket.emit('lower-hand', { code });
      ctx.deps.events.emit('leaveVoice', { code, silent: true });
    }
    // The voice panel's buttons follow both the room's switches and the voice state.
    ctx.deps.events.emit('voicePanelChanged', code);
  }

  setDisabledOverlayFor(code: string): void {
    const { ctx } = this;
    setDisabledOverlay(ctx.deps.doc, code, ctx.data.isDisabled(code, ctx.deps.state.account.currentUser?.id));
  }

  /** Everything above, for a newly wired frame. */
  applyAll(code: string): void {
    this.applyControls(code);
    this.setDisabledOverlayFor(code);
    this.updateStaffControls(code);
  }
}
