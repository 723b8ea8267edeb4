// The invitation pop-out: who invites the user to which room, with "Decline" and "Join Room".
// Each button acts once and the window closes once, whichever path asks first.
import type { Channel } from '../../net/records';
import type { Clock } from '../../util/clock';
import { invitationText, type Invitation } from './invitation-rules';

const DECLINE_CLOSE_MS = 150;
const AFTER_LIST_MS = 80;

export interface InvitationDeps {
  doc: Document;
  clock: Clock;
  connected(): boolean;
  respond(invitationId: number, accept: boolean): void;
  join(code: string): void;
  /** The next room list, once. */
  nextRoomList(then: () => void): void;
  channels(): readonly Channel[];
  isMember(code: string): boolean;
  /** Opens the room's window; this window closes once that is asked of the shell. */
  openRoom(channel: Channel): Promise<void>;
  setTitle(title: string): void;
  closeWindow(): void;
}

/** `renderRoomInvitation`: fills the pop-out's view and wires its buttons. */
export function renderRoomInvitation(deps: InvitationDeps, invitation: Invitation): void {
  const { doc, clock } = deps;
  const el = (id: string): HTMLElement | null => doc.getElementById(id);
  const view = el('room-invite-popout-view');
  if (!view) return;
  view.style.display = 'flex';
  deps.setTitle('Room Invitation');
  const shown = invitationText(invitation);
  el('room-invite-popout-avatar')!.textContent = shown.initial;
  const line = el('room-invite-popout-text')!;
  const who = doc.createElement('b');
  who.textContent = shown.inviter;
  line.replaceChildren(who, shown.text);
  el('room-invite-popout-room-name')!.textContent = shown.room;

  let closed = false;
  const close = (): void => {
    if (closed) return;
    closed = true;
    deps.closeWindow();
  };
  const accept = el('room-invite-popout-accept') as HTMLButtonElement | null;
  const decline = el('room-invite-popout-decline') as HTMLButtonElement | null;
  const label = el('room-invite-popout-accept-label');
  const status = el('room-invite-popout-status');
  const once = (target: HTMLElement | null, run: () => void): void => target?.addEventListener('click', run, { once: true });

  once(el('room-invite-popout-close'), close);
  once(decline, () => {
    if (invitation.mode === 'invite' && invitation.invitationId !== null && deps.connected()) deps.respond(invitation.invitationId, false);
    clock.setTimeout(close, DECLINE_CLOSE_MS);
  });
  const openWhenListed = (find: (channel: Channel) => boolean): void => {
    deps.nextRoomList(() => clock.setTimeout(() => {
      const channel = deps.channels().find(find);
      if (channel) void deps.openRoom(channel).finally(close);
      else close();
    }, AFTER_LIST_MS));
  };
  const tryAccept = (): void => {
    if (!deps.connected()) {
      // Stays usable: the user may press again once the connection is back.
      if (status) status.textContent = 'Not connected — try again when the connection is back.';
      accept?.addEventListener('click', tryAccept, { once: true });
      return;
    }
    if (status) status.textContent = '';
    if (accept) accept.disabled = true;
    if (decline) decline.disabled = true;
    accept?.classList.add('is-loading');
    if (label) label.textContent = 'Opening…';
    if (invitation.mode === 'invite') {
      if (invitation.invitationId === null) {
        close();
        return;
      }
      openWhenListed((channel) => invitation.channelId !== null && Number(channel.id) === invitation.channelId);
      deps.respond(invitation.invitationId, true);
      return;
    }
    const member = deps.channels().find((channel) => channel.code === invitation.code);
    if (member && deps.isMember(invitation.code)) {
      void deps.openRoom(member).finally(close);
      return;
    }
    openWhenListed((channel) => channel.code === invitation.code);
    deps.join(invitation.code);
  };
  once(accept, tryAccept);
}
