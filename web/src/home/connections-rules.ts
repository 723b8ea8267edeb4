// My Connections: its tabs and their stored choice, and what each tab lists.
import type { BlockEntry, ReportEntry } from '../net/people-events';
import type { Channel } from '../net/records';

export type { BlockEntry, ReportEntry } from '../net/people-events';

const CONNECTIONS_TAB_KEY = 'jorvo_connections_tab';
const CONNECTIONS_TABS = ['history', 'blocked', 'favorites', 'reports'] as const;
type ConnectionsTab = (typeof CONNECTIONS_TABS)[number];

export function isConnectionsTab(value: unknown): value is ConnectionsTab {
  return (CONNECTIONS_TABS as readonly unknown[]).includes(value);
}

/** The stored tab as it stands; an unknown value is kept so that no tab is shown or loaded. */
export function storedConnectionsTab(storage: Pick<Storage, 'getItem'> | null): string {
  try {
    return storage?.getItem(CONNECTIONS_TAB_KEY) ?? 'history';
  } catch {
    // Storage blocked: the default tab.
    return 'history';
  }
}

export function storeConnectionsTab(storage: Pick<Storage, 'setItem'> | null, tab: string): void {
  try {
    storage?.setItem(CONNECTIONS_TAB_KEY, tab);
  } catch {
    // The choice holds for this window only.
  }
}

const messageIdOf = (channel: Channel): number => {
  const id = Number(channel.latestMessageId);
  return Number.isFinite(id) ? id : 0;
};

/** DMs with a partner, newest conversation first. */
export function historyEntries(channels: readonly Channel[]): Channel[] {
  return channels
    .filter((channel) => channel.is_dm === true && !!channel.dm_target && typeof channel.dm_target === 'object')
    .map((channel, index) => ({ channel, index }))
    .sort((a, b) => messageIdOf(b.channel) - messageIdOf(a.channel) || a.index - b.index)
    .map((entry) => entry.channel);
}

/** Favourite rooms, in the list's order. */
export function favoriteRooms(channels: readonly Channel[]): Channel[] {
  return channels.filter((channel) => channel.is_dm !== true && channel.isFavorite === true);
}


export function openReportCount(reports: readonly ReportEntry[]): number {
  return reports.filter((report) => report.status === 'open').length;
}

const STATUS_LABELS: Record<string, string> = { open: 'Open', reviewed: 'Reviewed', resolved: 'Resolved' };
const CATEGORY_LABELS: Record<string, string> = {
  harassment: 'Harassment',
  spam: 'Spam',
  inappropriate: 'Inappropriate content',
  impersonation: 'Impersonation',
  other: 'Other',
};

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

export function reportStatusLabel(status: unknown): string {
  return Object.hasOwn(STATUS_LABELS, text(status)) ? STATUS_LABELS[text(status)]! : text(status);
}

export function reportCategoryLabel(category: unknown): string {
  return Object.hasOwn(CATEGORY_LABELS, text(category)) ? CATEGORY_LABELS[text(category)]! : text(category);
}

/** The status class; a status that is not a plain word gets no class of its own. */
export function reportStatusClass(status: unknown): string {
  const value = text(status);
  return /^[A-Za-z0-9_-]+$/.test(value) ? `my-report-status-${value}` : 'my-report-status-unknown';
}

/** The shown name of a block-list entry. */
export function blockEntryName(entry: BlockEntry): string {
  const display = text(entry.display_name);
  return display || text(entry.username);
}

/** The id of a block-list entry as the server wants it (an integer), or null. */
export function blockEntryId(entry: BlockEntry): number | null {
  const id = Number.parseInt(text(entry.user_id), 10);
  return Number.isFinite(id) ? id : null;
}
