// An administrator's announcement as shown in a room: who posted it, when, an optional banner
// from the server's uploads, the content, and the rescind button for those who may use it.
import { renderContent, type MarkupOptions } from '../../markup/render-content';
import { element } from '../../ui/element';
import { absoluteUrl } from '../../util/urls';
import type { Announcement } from './room-chat';

const BANNER_PATH = /^\/uploads\/[A-Za-z0-9_-]+\.(jpg|png|gif|webp)$/;

function announcementTime(announcement: Announcement): number {
  const at = announcement.createdAt;
  if (typeof at === 'number') return at;
  return typeof at === 'string' ? Date.parse(at) : Number.NaN;
}

export const hasAnnouncementId = (announcement: Announcement): boolean =>
  announcement.id !== undefined && announcement.id !== null && announcement.id !== '';

/** The announcement's content is a text that is not blank. */
export function isShowableAnnouncement(value: unknown): value is Announcement {
  if (!value || typeof value !== 'object') return false;
  const content = (value as Announcement).content;
  return typeof content === 'string' && content.trim() !== '';
}

interface AnnouncementView {
  doc: Document;
  markup: MarkupOptions;
  canRescind: boolean;
  timeText(time: number): string;
}

export function announcementElement(announcement: Announcement, view: AnnouncementView): HTMLElement {
  const { doc } = view;
  const time = announcementTime(announcement);
  const sender = typeof announcement.senderName === 'string' && announcement.senderName !== '' ? announcement.senderName : 'Admin';
  const bannerPath = typeof announcement.bannerUrl === 'string' && BANNER_PATH.test(announcement.bannerUrl) ? announcement.bannerUrl : null;
  const content = element(doc, 'div', { className: 'announcement-content' });
  content.innerHTML = renderContent(announcement.content, view.markup);
  const el = element(doc, 'div', { className: 'room-admin-announcement' }, [
    element(doc, 'div', { className: 'announcement-head' }, [
      element(doc, 'span', { className: 'announcement-icon', text: '\u{1F514}', attrs: { 'aria-hidden': 'true' } }),
      element(doc, 'span', { className: 'announcement-tag', text: 'Announcement' }),
      element(doc, 'span', { className: 'announcement-from', text: `from ${sender}` }),
      element(doc, 'span', { className: 'announcement-time', text: view.timeText(time) }),
      view.canRescind && hasAnnouncementId(announcement)
        ? element(doc, 'button', { className: 'announcement-rescind-btn', text: '\u{2715}', attrs: { type: 'button', title: 'Rescind announcement' } })
        : null,
    ]),
    bannerPath
      ? element(doc, 'img', { className: 'announcement-banner chat-image', attrs: { src: absoluteUrl(view.markup.serverUrl, bannerPath)!, alt: '', loading: 'lazy' } })
      : null,
    content,
  ]);
  el.dataset.announcementId = String(announcement.id ?? '');
  el.dataset.timestamp = Number.isFinite(time) ? String(time) : '';
  return el;
}
