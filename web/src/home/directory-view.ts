// The rooms directory: tabs, search and one row per room; a double click opens a room and a right
// click offers the owner's menu.
import type { WindowState } from '../app/window-state';
import { element, initialOf } from '../ui/element';
import { counterText, unreadOf, type Channel } from '../net/records';
import { activeCrowns, crownBadge, crownName, findCrown, type CrownTier } from '../tiers/crowns';
import { safeColor } from '../util/colors';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { avatarBox } from '../messages/avatar-box';
import {
  canManageRoom, directoryListing, DIRECTORY_TABS, isLockedRoom, isMemberOf, roomColors, roomCountText, shownUserCount,
  type DirectoryTab,
} from './directory-rules';

interface DirectoryDeps {
  doc: Document;
  state: WindowState;
  /** The catalogue's crowns (empty until it is loaded). */
  crowns(): readonly CrownTier[];
  openRoom(channel: Channel): void;
  openMenu(channel: Channel, x: number, y: number): void;
  closeMenu(): void;
  /** The menu holds this node. */
  inMenu(node: Node | null): boolean;
}

const byCode = (channels: readonly Channel[], code: string | undefined): Channel | undefined =>
  code === undefined ? undefined : channels.find((channel) => channel.code === code);

export class RoomDirectory {
  tab: DirectoryTab = 'general';
  /** Rows are built only where the directory is on screen; elsewhere only the counts follow. */
  shown = false;
  /** The list that was current when a REST load failed; the failure stands until another list arrives. */
  private failedList: readonly Channel[] | null = null;

  constructor(private readonly deps: DirectoryDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  private searchText(): string {
    return this.el<HTMLInputElement>('home-room-search')?.value ?? '';
  }

  /** `renderRoomDirectory`. */
  render(): void {
    const { state } = this.deps;
    const listing = directoryListing(state.account.channels, this.tab, this.searchText(), state.account.currentUser,
      activeCrowns(this.deps.crowns()));
    const countText = roomCountText(listing.count);
    const count = this.el('home-room-count');
    if (count) count.textContent = countText;
    const stat = this.el('home-stat-rooms');
    if (stat) stat.textContent = String(listing.count);
    const list = this.el('home-room-items');
    if (!list || !this.shown) return;
    if (this.loadFailed()) {
      list.replaceChildren(this.emptyState('📡', 'Could not load rooms.'));
      return;
    }
    if (listing.rooms.length === 0) {
      list.replaceChildren(this.emptyState('🔍', 'No rooms found'));
      return;
    }
    list.replaceChildren(...listing.rooms.map((room) => this.renderRow(room)));
  }

  /** The list's message when there is nothing to show. */
  emptyState(icon: string, text: string): HTMLElement {
    const { doc } = this.deps;
    return element(doc, 'div', { className: 'room-list-empty' }, [
      element(doc, 'span', { className: 'room-list-empty-icon', text: icon, attrs: { 'aria-hidden': 'true' } }),
      element(doc, 'span', { className: 'room-list-empty-text', text }),
    ]);
  }

  /** A failed REST load with nothing to show yet. */
  showLoadFailure(): void {
    if (this.deps.state.account.channels.length > 0) return;
    this.failedList = this.deps.state.account.channels;
    this.el('home-room-items')?.replaceChildren(this.emptyState('📡', 'Could not load rooms.'));
  }

  private loadFailed(): boolean {
    const { channels } = this.deps.state.account;
    return this.failedList === channels && channels.length === 0;
  }

  /** `renderRoomRow`. */
  renderRow(channel: Channel): HTMLElement {
    const { doc, state } = this.deps;
    const name = typeof channel.name === 'string' ? channel.name : '';
    const topic = typeof channel.topic === 'string' ? channel.topic : '';
    const colors = roomColors(channel.owner_sub_color);
    const row = element(doc, 'div', { className: colors ? 'room-list-item room-sub-active' : 'room-list-item', attrs: { 'data-code': channel.code } });
    if (colors) {
      row.style.setProperty('--room-color', colors.color);
      row.style.setProperty('--room-color-rgb', colors.rgb);
      row.style.setProperty('--header-fg', colors.fg);
      row.style.setProperty('--header-fg-muted', colors.fgMuted);
    }
    const badges = element(doc, 'div', { className: 'room-list-badges' });
    const unread = counterText(unreadOf(channel));
    if (unread) badges.append(element(doc, 'span', { className: 'room-list-unread', text: unread }));
    if (isMemberOf(channel)) badges.append(element(doc, 'span', { className: 'room-list-joined', text: '✓ Joined' }));
    badges.append(element(doc, 'span', { className: 'room-list-users', attrs: { title: 'Online' } }, [
      element(doc, 'span', { className: 'room-list-users-icon', text: '👤', attrs: { 'aria-hidden': 'true' } }),
      element(doc, 'span', { className: 'room-list-users-count', text: String(shownUserCount(channel, state.account.channelUserCounts)) }),
    ]));
    const crown = this.crownBadge(channel);
    if (crown) badges.append(crown);
    row.append(
      avatarBox(doc, 'room-list-avatar', state.serverUrl, channel.avatar, initialOf(name, '#')),
      element(doc, 'div', { className: 'room-list-info' }, [
        element(doc, 'div', { className: colors ? 'room-list-name room-sub-name' : 'room-list-name', text: name }),
        topic ? element(doc, 'div', { className: 'room-list-topic', text: topic }) : null,
      ]),
      badges,
    );
    return row;
  }

  private crownBadge(channel: Channel): HTMLElement | null {
    const { doc } = this.deps;
    const color = safeColor(channel.owner_crown_color);
    const crowns = this.deps.crowns();
    const crown = color ? findCrown(crowns, channel.owner_crown_tier) : null;
    if (!color || !crown) return null;
    return element(doc, 'span', {
      className: 'room-sub-tier-badge',
      attrs: { title: `${crownName(crowns, channel.owner_crown_tier)} Crown` },
      style: { '--cglow': color },
    }, [crownBadge(doc, crown, this.deps.state.serverUrl, undefined, color)]);
  }

  selectTab(tab: DirectoryTab): void {
    this.tab = tab;
    this.deps.doc.querySelectorAll<HTMLElement>('#home-room-tabs .room-list-tab').forEach((button) => {
      button.classList.toggle('active', button.dataset.category === tab);
    });
    this.render();
  }

  private rowChannel(target: EventTarget | null): Channel | undefined {
    const row = (target as Element | null)?.closest?.<HTMLElement>('.room-list-item[data-code]');
    return byCode(this.deps.state.account.channels, row?.dataset.code);
  }

  bind(): Disposer {
    const { doc } = this.deps;
    const listeners = new DisposableStore();
    const tabs = this.el('home-room-tabs');
    if (tabs) {
      listeners.add(listenDom(tabs, 'click', (event) => {
        const button = (event.target as Element | null)?.closest?.<HTMLElement>('.room-list-tab');
        const tab = button?.dataset.category as DirectoryTab | undefined;
        if (tab && DIRECTORY_TABS.includes(tab)) this.selectTab(tab);
      }));
    }
    const search = this.el('home-room-search');
    if (search) listeners.add(listenDom(search, 'input', () => this.render()));
    const list = this.el('home-room-items');
    if (list) {
      listeners.add(listenDom(list, 'dblclick', (event) => {
        const channel = this.rowChannel(event.target);
        if (channel && !isLockedRoom(channel)) this.deps.openRoom(channel);
      }));
    }
    listeners.add(listenDom(doc, 'contextmenu', (event) => {
      const target = event.target as Node | null;
      if (this.deps.inMenu(target)) return;
      const inList = !!list && !!target && list.contains(target);
      if (!inList) {
        this.deps.closeMenu();
        return;
      }
      event.preventDefault();
      const channel = this.rowChannel(event.target);
      if (channel && canManageRoom(this.deps.state.account.currentUser, channel)) this.deps.openMenu(channel, event.clientX, event.clientY);
      else this.deps.closeMenu();
    }));
    return () => listeners.dispose();
  }
}
