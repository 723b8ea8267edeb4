// The hiding pass: every drawn message of another user is hidden while that user is blocked or
// ignored, and shown again once not. The user's own messages are never touched.
import { sameId } from '../net/records';

export function applyHiddenUsers(doc: Document, currentUserId: unknown, isHiddenUser: (userId: unknown) => boolean): void {
  doc.querySelectorAll<HTMLElement>('.message[data-user-id], .dm-float-msg-wrap[data-user-id]').forEach((el) => {
    const userId = el.dataset.userId;
    if (!userId || sameId(userId, currentUserId)) return;
    el.classList.toggle('user-blocked-hidden', isHiddenUser(userId));
  });
}
