// The room window's "Invite" popup: the user's accepted friends online now, each with an
// "Invite" button that asks the server to invite them to the room.
import { isFriendOnline, toId } from '../../friends/friends-rules';
import { element, initialOf } from '../../ui/element';

export interface InviteCandidate {
  id: number;
  name: string;
  avatar: unknown;
  status: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** Accepted friends online now by the window's online list (as the friends panel tells it), with a numeric id. */
export function inviteCandidates(friends: readonly unknown[], onlineIds: ReadonlySet<number>): InviteCandidate[] {
  const out: InviteCandidate[] = [];
  for (const entry of friends) {
    const friend = (entry && typeof entry === 'object' ? entry : {}) as Record<string, unknown>;
    const id = toId(friend.friend_id);
    if (friend.status !== 'accepted' || id === null || !isFriendOnline({ ...friend, friend_id: id }, onlineIds)) continue;
    out.push({ id, name: text(friend.display_name) || text(friend.username) || '?', avatar: friend.avatar, status: text(friend.userStatus) || 'online' });
  }
  return out;
}

/**
 * Above the anchor, kept inside the window, when the anchor sits in the window's lower half;
 * otherwise under it: the menu bar's Invite sits just below the window's header, which a popup
 * opened above would cover.
 */
export function invitePopupPlace(anchor: { top: number; bottom: number; left: number }, rows: number, windowWidth: number, windowHeight: number): { top: number; left: number } {
  const height = Math.min(320, 44 * rows + 36);
  const top = anchor.top > windowHeight / 2 ? Math.max(8, anchor.top - height - 8) : anchor.bottom + 8;
  return { top, left: Math.min(anchor.left, windowWidth - 308) };
}

export interface InvitePopupDeps {
  doc: Document;
  friends(): readonly unknown[];
  onlineIds(): ReadonlySet<number>;
  imageUrl(url: unknown): string | null;
  invite(friendId: number, code: string): void;
}

export function openInvitePopup(deps: InvitePopupDeps, code: string, anchor: HTMLElement): void {
  const { doc } = deps;
  doc.getElementById('room-invite-popup')?.dispatchEvent(new Event('popup-close'));
  const candidates = inviteCandidates(deps.friends(), deps.onlineIds());
  const popup = element(doc, 'div', { className: 'room-invite-popup', attrs: { id: 'room-invite-popup', role: 'dialog' } }, [
    element(doc, 'div', { className: 'room-invite-header', text: candidates.length === 0 ? 'Invite Friends' : 'Invite Friends to Room' }),
  ]);
  if (candidates.length === 0) popup.append(element(doc, 'div', { className: 'room-invite-empty', text: 'No online friends to invite' }));
  for (const friend of candidates) {
    const avatar = element(doc, 'span', { className: 'room-invite-avatar' });
    const url = deps.imageUrl(friend.avatar);
    const letter = (): void => { avatar.textContent = initialOf(friend.name, '?'); };
    if (url) {
      const img = element(doc, 'img', { attrs: { alt: '' } });
      img.addEventListener('error', () => letter(), { once: true });
      img.src = url;
      avatar.append(img);
    } else {
      letter();
    }
    const btn = element(doc, 'button', { className: 'room-invite-btn', text: 'Invite', attrs: { type: 'button' } });
    btn.addEventListener('click', () => {
      deps.invite(friend.id, code);
      btn.textContent = 'Sent ✓';
      btn.disabled = true;
      btn.classList.add('sent');
    });
    popup.append(element(doc, 'div', { className: 'room-invite-row' }, [
      avatar,
      element(doc, 'span', { className: `room-invite-status status-${friend.status.replace(/[^a-z-]/gi, '')}` }),
      element(doc, 'span', { className: 'room-invite-name', text: friend.name }),
      btn,
    ]));
  }
  const rect = anchor.getBoundingClientRect();
  const place = invitePopupPlace(rect, candidates.length, doc.defaultView?.innerWidth ?? 1024, doc.defaultView?.innerHeight ?? 768);
  popup.style.top = `${place.top}px`;
  popup.style.left = `${place.left}px`;
  doc.body.append(popup);
  const outside = (event: MouseEvent): void => {
    const target = event.target as Node | null;
    if (target && (popup.contains(target) || anchor.contains(target))) return;
    close();
  };
  const close = (): void => {
    popup.remove();
    doc.removeEventListener('click', outside, true);
  };
  popup.addEventListener('popup-close', close);
  // After the opening click.
  doc.defaultView?.setTimeout(() => { if (popup.isConnected) doc.addEventListener('click', outside, true); }, 0);
}
