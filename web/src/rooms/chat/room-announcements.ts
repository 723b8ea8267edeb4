// Announcements in the room lists: posting one (with an optional banner image), showing it in
// each visible room, and rescinding it.
import { clockText } from '../../messages/clock-text';
import { hasPermission } from '../../session/permissions';
import { announcementElement, hasAnnouncementId, isShowableAnnouncement } from './announcement-element';
import { BANNER_TYPES } from './banner-upload';
import type { RoomChatDeps } from './room-chat-deps';
import type { Announcement } from './room-chat';
import type { RoomLists } from './room-lists';

export class RoomAnnouncements {
  constructor(private readonly deps: RoomChatDeps, private readonly lists: RoomLists) {}

  canAnnounce(): boolean {
    return hasPermission(this.deps.currentUser(), 'announcement');
  }

  private rescind(id: unknown): void {
    const buttons = (): HTMLButtonElement[] => this.lists.all().flatMap((list) =>
      list.announcementElements(id).flatMap((el) => [...el.querySelectorAll<HTMLButtonElement>('.announcement-rescind-btn')]));
    for (const btn of buttons()) btn.disabled = true;
    void this.deps.socket.request('rescind-announcement', { id }).then((answer) => {
      if (answer.success) return;
      for (const btn of buttons()) btn.disabled = false;
    });
  }

  /** Once per room list; the rescind button only for those who may announce. */
  show(code: string, announcement: Announcement): void {
    const list = this.lists.listOf(code);
    if (!list || !announcement || typeof announcement !== 'object') return;
    if (hasAnnouncementId(announcement) && list.announcementElements(announcement.id).length) return;
    const el = announcementElement(announcement, { doc: this.deps.doc, markup: this.lists.viewOptions(), canRescind: this.canAnnounce(), timeText: clockText });
    el.querySelector('.announcement-rescind-btn')?.addEventListener('click', () => this.rescind(announcement.id));
    list.appendAnnouncement(el, this.lists.frozen(code));
  }

  /** "global-announcement": every visible room shows it. */
  showGlobal(announcement: unknown): void {
    if (!isShowableAnnouncement(announcement)) return;
    for (const room of this.deps.rooms()) {
      if (room.visible) this.show(room.code, announcement);
    }
  }

  /** "global-announcement-rescinded": gone from every room. */
  remove(id: unknown): void {
    for (const list of this.lists.all()) {
      for (const el of list.announcementElements(id)) el.remove();
    }
  }

  /** Posts `text`, with `file` as its banner; `bannerTaken` runs once the banner is uploaded. */
  async post(code: string, text: string, file: File | null, bannerTaken: () => void): Promise<void> {
    const { deps } = this;
    let bannerUrl: string | null = null;
    if (file) {
      if (!BANNER_TYPES.has(file.type)) return;
      bannerUrl = await deps.uploadBanner(file);
      if (!bannerUrl) return;
      bannerTaken();
    }
    const answer = deps.socket.request('post-announcement', bannerUrl ? { message: text, bannerUrl } : { message: text });
    deps.input.clear(code);
    deps.input.focus(code);
    const result = await answer;
    if (result.success) deps.notice('Announcement posted', 'success');
    else deps.notice(`Failed to post announcement: ${result.error || 'unknown error'}`, 'error');
  }
}
