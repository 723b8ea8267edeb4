// Each window's notification list: the server's notifications and the page's own notices, newest
// first, at most 100, each listed once however often it arrives.

export interface NotificationItem {
  id: string | number;
  type: string;
  title: string;
  message: string;
  createdAt: string;
  readAt: string | null;
  data?: { reportId?: unknown; myReportId?: unknown; channelId?: unknown };
  local?: boolean;
}

export type NotificationFilter = 'all' | 'unread' | 'transactions';

export const LIST_MAX = 100;
const NOTICE_TITLES: Readonly<Record<string, string>> = { success: 'Success', error: 'Error', warning: 'Warning', info: 'Notice' };

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** A server item as the list keeps it, or null when it has no id. */
export function notificationOf(value: unknown): NotificationItem | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (typeof v.id !== 'number' && typeof v.id !== 'string') return null;
  return {
    id: v.id,
    type: text(v.type),
    title: text(v.title),
    message: text(v.message),
    createdAt: text(v.createdAt),
    readAt: typeof v.readAt === 'string' && v.readAt !== '' ? v.readAt : null,
    data: v.data && typeof v.data === 'object' ? (v.data as NotificationItem['data']) : undefined,
  };
}

export const sameId = (a: NotificationItem, id: unknown): boolean => String(a.id) === String(id);

/** What a change asks of the server, if anything. */
export type Outgoing =
  | { event: 'mark-notification-read' | 'delete-notification'; id: unknown }
  | { event: 'mark-all-notifications-read' | 'clear-all-notifications' };

export class NotificationList {
  private entries: NotificationItem[] = [];
  private counter = 0;

  constructor(private readonly now: () => number = Date.now) {}

  get items(): readonly NotificationItem[] {
    return this.entries;
  }

  /** `notificationUnread`: always the entries without `readAt`. */
  get unread(): number {
    return this.entries.filter((item) => item.readAt === null).length;
  }

  /** `addNotification`: false when it is not kept (a DM); one already listed moves to the front. */
  add(item: NotificationItem): boolean {
    if (item.type === 'dm') return false;
    this.entries = [item, ...this.entries.filter((entry) => !sameId(entry, item.id))].slice(0, LIST_MAX);
    return true;
  }

  /** A notice of the page itself (`postNotice`). */
  post(message: unknown, kind: unknown): NotificationItem {
    const item: NotificationItem = {
      id: `local-${++this.counter}`,
      type: 'system',
      title: NOTICE_TITLES[typeof kind === 'string' ? kind : ''] ?? 'Notice',
      message: text(message),
      createdAt: new Date(this.now()).toISOString(),
      readAt: null,
      local: true,
    };
    this.add(item);
    return item;
  }

  /**
   * The server's list replaces its own entries; the page's notices stay, by time among them, so
   * that what the badge counted is what the panel lists. Duplicates are kept once.
   */
  replace(items: readonly NotificationItem[]): void {
    const seen = new Set<string>();
    const server = items.filter((item) => item.type !== 'dm' && !item.local && !seen.has(String(item.id)) && seen.add(String(item.id)));
    const local = this.entries.filter((item) => item.local);
    const at = (item: NotificationItem): number => Date.parse(item.createdAt) || 0;
    // Both lists are newest first: merged without reordering either.
    const merged: NotificationItem[] = [];
    while (server.length || local.length) {
      const takeLocal = !server.length || (local.length > 0 && at(local[0]!) >= at(server[0]!));
      merged.push((takeLocal ? local : server).shift()!);
    }
    this.entries = merged.slice(0, LIST_MAX);
  }

  /** `markNotificationRead`: the request to send, when a server entry turned read. */
  markRead(id: unknown): Outgoing | null {
    const entry = this.entries.find((item) => sameId(item, id));
    if (!entry || entry.readAt !== null) return null;
    entry.readAt = new Date(this.now()).toISOString();
    return entry.local ? null : { event: 'mark-notification-read', id: entry.id };
  }

  /**
   * `markAllNotificationsRead`. `fromServer`: the server's "notification:clear", which is not
   * answered with the request again, so windows and server never ask each other in a loop.
   */
  markAllRead(fromServer: boolean): Outgoing | null {
    const at = new Date(this.now()).toISOString();
    for (const entry of this.entries) entry.readAt ??= at;
    return fromServer ? null : { event: 'mark-all-notifications-read' };
  }

  clearAll(): Outgoing {
    this.entries = [];
    return { event: 'clear-all-notifications' };
  }

  dismiss(id: unknown): Outgoing | null {
    const entry = this.entries.find((item) => sameId(item, id));
    if (!entry) return null;
    this.entries = this.entries.filter((item) => item !== entry);
    return entry.local ? null : { event: 'delete-notification', id: entry.id };
  }

  /** A logout empties the list. */
  reset(): void {
    this.entries = [];
  }
}

/** Whether a tab shows an entry. */
export function shownBy(filter: NotificationFilter, item: NotificationItem): boolean {
  if (filter === 'unread') return item.readAt === null;
  if (filter === 'transactions') return item.type === 'transaction';
  return true;
}

export const EMPTY_TEXT: Readonly<Record<NotificationFilter, string>> = {
  all: 'No notifications yet',
  unread: 'No unread notifications',
  transactions: 'No wallet notifications',
};

/** The badge's text: the count, "99+" above 99, empty at 0. */
export const badgeText = (count: number): string => (count > 99 ? '99+' : count > 0 ? String(count) : '');

/** Relative time of an entry. */
export function relativeTime(createdAt: string, now: number): string {
  const at = Date.parse(createdAt);
  if (!Number.isFinite(at)) return '';
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return 'Just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return new Date(at).toLocaleDateString();
}

const ICONS: Readonly<Record<string, string>> = {
  dm: 'nc-icon-dm', mention: 'nc-icon-mention', transaction: 'nc-icon-transaction', voice_join: 'nc-icon-voice',
  voice_leave: 'nc-icon-system', system: 'nc-icon-system', channel_invite: 'nc-icon-invite', friend_request: 'nc-icon-friend',
};

export const iconClassOf = (type: string): string => ICONS[type] ?? 'nc-icon-default';

/** Where a click on an entry leads: the first target its data names, in this order. */
export type NotificationTarget = { kind: 'reports' } | { kind: 'my-reports' } | { kind: 'room'; channelId: string };

const present = (value: unknown): boolean => value !== null && value !== undefined && value !== '';

export function notificationTarget(item: NotificationItem): NotificationTarget | null {
  const data = item.data;
  if (!data) return null;
  if (present(data.reportId)) return { kind: 'reports' };
  if (present(data.myReportId)) return { kind: 'my-reports' };
  if (present(data.channelId)) return { kind: 'room', channelId: String(data.channelId) };
  return null;
}
