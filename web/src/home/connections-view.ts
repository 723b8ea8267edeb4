// My Connections: conversation history, blocked and ignored users, favourite rooms and the
// reports filed against the user, one tab at a time.
import type { WindowState } from '../app/window-state';
import { element, initialOf } from '../ui/element';
import { counterText, unreadOf, type Channel } from '../net/records';
import type { Emit, ServerEvent, ServerHandler } from '../net/socket-events';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { avatarBox } from '../messages/avatar-box';
import {
  blockEntryId, blockEntryName, favoriteRooms, historyEntries, isConnectionsTab, openReportCount, reportCategoryLabel,
  reportStatusClass, reportStatusLabel, storeConnectionsTab, storedConnectionsTab, type BlockEntry, type ReportEntry,
} from './connections-rules';
import { isLockedRoom } from './directory-rules';
import { relativeTime } from './relative-time';

interface ConnectionsDeps {
  doc: Document;
  state: WindowState;
  storage: Storage | null;
  now(): number;
  /** This window is the "connections" tool window. */
  isToolWindow: boolean;
  connected(): boolean;
  emit: Emit;
  /** Listens once for an answer on the live socket. */
  once<E extends ServerEvent>(event: E, handler: ServerHandler<E>): void;
  openDm(channel: Channel): void;
  openRoom(channel: Channel): void;
  deleteConversation(code: string): void;
  toggleFavorite(channel: Channel): void;
  openGuidelines(): void;
  setTitle(title: string): void;
  windowAction(action: 'close' | 'minimize'): void;
}

interface EmptyText {
  title: string;
  hint?: string;
}

const EMPTY: Record<string, EmptyText> = {
  history: { title: 'No conversations yet', hint: 'Message someone to see your history here.' },
  blocked: { title: 'No blocked users' },
  ignored: { title: 'No ignored users' },
  favorites: { title: 'No favorite rooms yet', hint: 'Click the heart icon in a room to add it here.' },
  reports: { title: 'No reports filed against you', hint: 'Reports other members file about your account will show up here.' },
};

const str = (value: unknown): string => (typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value));

export class ConnectionsView {
  private shownTab: string | null = null;
  private visible = false;

  constructor(private readonly deps: ConnectionsDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  get isShown(): boolean {
    return this.visible;
  }

  get tab(): string | null {
    return this.shownTab;
  }

  /** `showConnectionsView`. */
  show(): void {
    if (this.deps.isToolWindow) {
      this.deps.setTitle('My Connections');
      this.deps.doc.documentElement.classList.add('popout-connections');
    }
    const modal = this.el('connections-modal');
    if (modal) modal.style.display = 'flex';
    this.visible = true;
    this.showTab(storedConnectionsTab(this.deps.storage));
  }

  hide(): void {
    const modal = this.el('connections-modal');
    if (modal) modal.style.display = 'none';
    this.visible = false;
  }

  private close(): void {
    if (this.deps.isToolWindow) this.deps.windowAction('close');
    else this.hide();
  }

  /** `showConnectionsTab`: an unknown tab shows no panel and loads nothing. */
  showTab(tab: string): void {
    const { doc } = this.deps;
    this.shownTab = tab;
    doc.querySelectorAll<HTMLElement>('#connections-modal .connections-tab').forEach((button) => {
      const active = button.dataset.tab === tab;
      button.classList.toggle('active', active);
      button.setAttribute('aria-selected', String(active));
    });
    doc.querySelectorAll<HTMLElement>('#connections-modal .connections-panel').forEach((panel) => {
      panel.style.display = panel.dataset.panel === tab ? '' : 'none';
    });
    storeConnectionsTab(this.deps.storage, tab);
    if (!isConnectionsTab(tab)) return;
    switch (tab) {
      case 'history': this.renderHistory(); break;
      case 'blocked': this.loadBlocked(); break;
      case 'favorites': this.renderFavorites(); break;
      case 'reports': this.loadReports(); break;
    }
  }

  /** The channel list changed: the tabs drawn from it follow. */
  channelsChanged(): void {
    if (!this.visible) return;
    if (this.shownTab === 'history') this.renderHistory();
    if (this.shownTab === 'favorites') this.renderFavorites();
  }

  /**
   * On a (re)connect the tab that asks the server loads again while it is shown. A window opened
   * on one of these tabs shows itself before its socket is up, so this is also its first load.
   */
  reloadServerTabIfShown(): void {
    if (!this.visible) return;
    if (this.shownTab === 'blocked') this.loadBlocked();
    if (this.shownTab === 'reports') this.loadReports();
  }

  private setTabCount(id: string, count: number): void {
    const chip = this.el(id);
    if (!chip) return;
    const text = counterText(count);
    chip.textContent = text ?? '';
    chip.style.display = text ? '' : 'none';
  }

  /** Fills a list and shows its empty block when it has no rows. */
  private fill(name: string, rows: HTMLElement[]): void {
    const list = this.el(`connections-${name}-list`);
    const empty = this.el(`connections-${name}-empty`);
    list?.replaceChildren(...rows);
    if (empty) {
      const texts = EMPTY[name]!;
      empty.replaceChildren(element(this.deps.doc, 'div', { className: 'connections-empty-title', text: texts.title }));
      if (texts.hint) empty.append(element(this.deps.doc, 'div', { className: 'connections-empty-hint', text: texts.hint }));
      empty.style.display = rows.length === 0 ? '' : 'none';
    }
  }

  private unreadBadge(channel: Channel): HTMLElement | null {
    const text = counterText(unreadOf(channel));
    return text ? element(this.deps.doc, 'span', { className: 'connections-unread', text }) : null;
  }

  renderHistory(): void {
    const { doc, state } = this.deps;
    const now = this.deps.now();
    const rows = historyEntries(state.account.channels).map((channel) => {
      const partner = channel.dm_target ?? {};
      const name = str(partner.username);
      const remove = element(doc, 'button', {
        className: 'connections-delete-btn', text: '🗑', attrs: { type: 'button', title: 'Delete conversation', 'aria-label': 'Delete conversation' },
      });
      remove.addEventListener('click', (event) => {
        event.stopPropagation();
        this.deps.deleteConversation(channel.code);
      });
      const row = element(doc, 'div', { className: 'connections-row connections-history-row', attrs: { 'data-code': channel.code } }, [
        avatarBox(doc, 'connections-avatar', state.serverUrl, partner.avatar, initialOf(name, '?')),
        element(doc, 'div', { className: 'connections-row-info' }, [
          element(doc, 'div', { className: 'connections-row-name', text: name }),
          element(doc, 'div', { className: 'connections-row-sub', text: relativeTime(channel.latestMessageAt, now) }),
        ]),
        this.unreadBadge(channel),
        remove,
      ]);
      row.addEventListener('click', () => this.deps.openDm(channel));
      return row;
    });
    this.fill('history', rows);
  }

  renderFavorites(): void {
    const { doc, state } = this.deps;
    const rooms = favoriteRooms(state.account.channels);
    this.setTabCount('connections-favorites-count', rooms.length);
    const rows = rooms.map((channel) => {
      const name = str(channel.name);
      const online = Number(channel.online_user_count);
      const heart = element(doc, 'button', {
        className: 'connections-heart active', text: '♥', attrs: { type: 'button', title: 'Remove from Favorites', 'aria-label': 'Remove from Favorites' },
      });
      heart.addEventListener('click', (event) => {
        event.stopPropagation();
        this.deps.toggleFavorite(channel);
        this.channelsChanged();
      });
      const row = element(doc, 'div', { className: 'connections-row connections-favorite-row', attrs: { 'data-code': channel.code } }, [
        avatarBox(doc, 'connections-avatar', state.serverUrl, channel.avatar, initialOf(name, '#')),
        element(doc, 'div', { className: 'connections-row-info' }, [
          element(doc, 'div', { className: 'connections-row-name', text: name }),
          online > 0 ? element(doc, 'div', { className: 'connections-row-sub', text: `${online} online` }) : null,
        ]),
        heart,
      ]);
      row.addEventListener('click', () => {
        if (!isLockedRoom(channel)) this.deps.openRoom(channel);
      });
      return row;
    });
    this.fill('favorites', rows);
  }

  private loadBlocked(): void {
    const { deps } = this;
    if (!deps.connected()) return;
    deps.emit('get-blocked-users');
    deps.emit('get-ignored-users');
    deps.once('blocked-users-list', (payload) => this.renderBlockList('blocked', payload.blocked));
    deps.once('ignored-users-list', (payload) => this.renderBlockList('ignored', payload.ignored));
  }

  private blockedRowCount(): number {
    const count = (name: string): number => this.el(`connections-${name}-list`)?.children.length ?? 0;
    return count('blocked') + count('ignored');
  }

  renderBlockList(kind: 'blocked' | 'ignored', entries: BlockEntry[]): void {
    const { doc, state } = this.deps;
    const label = kind === 'blocked' ? 'Unblock' : 'Unignore';
    const event = kind === 'blocked' ? 'unblock-user' : 'unignore-user';
    const rows = entries.map((entry) => {
      const name = blockEntryName(entry);
      const button = element(doc, 'button', { className: 'connections-unblock-btn', text: label, attrs: { type: 'button' } });
      const row = element(doc, 'div', { className: 'connections-row connections-block-row' }, [
        avatarBox(doc, 'connections-avatar', state.serverUrl, entry.avatar, initialOf(name, '?')),
        element(doc, 'div', { className: 'connections-row-info' }, [element(doc, 'div', { className: 'connections-row-name', text: name })]),
        button,
      ]);
      button.addEventListener('click', () => {
        const id = blockEntryId(entry);
        if (id === null) return;
        this.deps.emit(event, { targetUserId: id });
        row.remove();
        const list = this.el(`connections-${kind}-list`);
        const empty = this.el(`connections-${kind}-empty`);
        if (empty && list && list.children.length === 0) empty.style.display = '';
        this.setTabCount('connections-blocked-count', this.blockedRowCount());
      });
      return row;
    });
    this.fill(kind, rows);
    this.setTabCount('connections-blocked-count', this.blockedRowCount());
  }

  private loadReports(): void {
    const { deps } = this;
    if (!deps.connected()) return;
    deps.emit('get-my-reports');
    deps.once('my-reports-list', (payload) => this.renderReports(payload.reports));
  }

  renderReports(reports: ReportEntry[]): void {
    const { doc } = this.deps;
    const now = this.deps.now();
    this.setTabCount('connections-reports-count', openReportCount(reports));
    const rows = reports.map((report) => {
      const room = str(report.target_channel_name);
      const note = str(report.resolution_note);
      return element(doc, 'div', { className: 'my-report-row' }, [
        element(doc, 'div', { className: 'my-report-head' }, [
          element(doc, 'span', { className: `my-report-status ${reportStatusClass(report.status)}`, text: reportStatusLabel(report.status) }),
          element(doc, 'span', { className: 'my-report-category', text: reportCategoryLabel(report.category) }),
          room ? element(doc, 'span', { className: 'my-report-room', text: `in #${room}` }) : null,
          element(doc, 'span', { className: 'my-report-time', text: relativeTime(report.created_at, now) }),
        ]),
        element(doc, 'div', { className: 'my-report-reason', text: str(report.reason) }),
        report.status !== 'open' && note ? element(doc, 'div', { className: 'my-report-note', text: note }) : null,
      ]);
    });
    this.fill('reports', rows);
  }

  bind(): Disposer {
    const { doc } = this.deps;
    const listeners = new DisposableStore();
    const modal = this.el('connections-modal');
    if (!modal) return () => {};
    listeners.add(listenDom(modal, 'click', (event) => {
      const target = event.target as Element | null;
      if (target === modal) {
        this.close();
        return;
      }
      const tab = target?.closest?.<HTMLElement>('.connections-tab');
      if (tab?.dataset.tab) this.showTab(tab.dataset.tab);
    }));
    const on = (id: string, run: () => void): void => {
      const el = doc.getElementById(id);
      if (el) listeners.add(listenDom(el, 'click', run));
    };
    on('connections-modal-close', () => this.close());
    on('connections-modal-min', () => this.deps.windowAction('minimize'));
    on('connections-guidelines-btn', () => this.deps.openGuidelines());
    return () => listeners.dispose();
  }
}
