// The notification centre of a window: the list behind the bell, its badge, the drop-down panel
// with its tabs, and the server's notification events. Server notifications play their sound in
// the one window that owns it.
import { element } from '../ui/element';
import type { SocketPort } from '../net/socket-port';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import {
  badgeText, EMPTY_TEXT, iconClassOf, NotificationList, notificationOf, relativeTime, shownBy,
  type NotificationFilter, type NotificationItem, type Outgoing,
} from './list';
import { panelSpot } from './panel-rules';
import { soundEventOf, soundPlan, volumeKeyOf, type SoundEngine } from './sounds';

export interface CentreDeps {
  doc: Document;
  now(): number;
  settings: Pick<Storage, 'getItem'> | null;
  sounds: SoundEngine;
  /** This window sounds the server's notifications (one window of the app does). */
  soundsHere(): boolean;
  /** Sends a change and asks for the list ("get-notifications"); nothing without a connection. */
  socket: Pick<SocketPort, 'on' | 'emit' | 'request'>;
  /** Acts on an entry's target (reports, the My Connections view, a room). */
  open(item: NotificationItem): void;
}

const FILTERS: ReadonlyArray<[NotificationFilter, string]> = [['all', 'All'], ['unread', 'Unread'], ['transactions', 'Wallet']];

export class NotificationCentre {
  readonly list: NotificationList;
  private filter: NotificationFilter = 'all';
  private panel: HTMLElement | null = null;

  constructor(private readonly deps: CentreDeps) {
    this.list = new NotificationList(deps.now);
  }

  /** `addNotification`: a server item; off switches and DMs change nothing. */
  addNotification(item: NotificationItem): void {
    if (this.deps.settings?.getItem('jorvo_notif_enabled') === 'false') return;
    const known = this.list.items.some((entry) => String(entry.id) === String(item.id));
    if (!this.list.add(item)) return;
    if (!known && this.deps.soundsHere()) this.playNotificationSound(soundEventOf(item.type));
    this.changed();
  }

  /** `postNotice`: the page's own notice, even with notifications off, without a sound. */
  postNotice(message: unknown, kind: unknown): void {
    this.list.post(message, kind);
    this.changed();
  }

  playNotificationSound(event: string, volumeKey?: string): void {
    const plan = soundPlan(event, volumeKey ?? volumeKeyOf(event as never), this.deps.settings);
    if (plan) this.deps.sounds.play(plan.tones, plan.volume);
  }

  /** The server's latest list replaces this window's (`given`: an answer already received). */
  async load(given?: unknown): Promise<void> {
    const answer = (given ?? (await this.deps.socket.request('get-notifications', { limit: 50, includeRead: true }))) as { notifications?: unknown } | null;
    if (!answer || !Array.isArray(answer.notifications)) return;
    this.list.replace(answer.notifications.map(notificationOf).filter((i): i is NotificationItem => i !== null));
    this.changed();
  }

  /** A logout empties the list, and the badge with it. */
  reset(): void {
    this.list.reset();
    this.changed();
  }

  private request(outgoing: Outgoing | null): void {
    if (outgoing?.event === 'mark-notification-read' || outgoing?.event === 'delete-notification') this.deps.socket.emit(outgoing.event, { id: outgoing.id });
    else if (outgoing) this.deps.socket.emit(outgoing.event);
    this.changed();
  }

  markRead(id: unknown): void {
    this.request(this.list.markRead(id));
  }

  markAllRead(fromServer = false): void {
    this.request(this.list.markAllRead(fromServer));
  }

  clearAll(): void {
    this.request(this.list.clearAll());
  }

  dismiss(id: unknown): void {
    this.request(this.list.dismiss(id));
  }

  listen(): Disposer {
    const store = new DisposableStore();
    const on = this.deps.socket.on;
    store.add(on('notification:new', ({ id, type, title, message, createdAt, readAt, data }) => {
      if (id !== undefined) this.addNotification({ id, type, title, message, createdAt: String(createdAt), readAt, data });
    }));
    store.add(on('notification:bulk', (items) => {
      for (const entry of items) {
        const item = notificationOf(entry);
        if (item) this.addNotification(item);
      }
    }));
    store.add(on('notification:read', (id) => this.markRead(id)));
    // The server's own "clear" is applied here and not sent back.
    store.add(on('notification:clear', () => this.markAllRead(true)));
    store.add(on('notification:count', () => this.changed()));
    const bell = this.deps.doc.getElementById('home-notif-btn');
    if (bell) store.add(listenDom(bell, 'click', () => this.toggle()));
    store.add(listenDom(this.deps.doc, 'keydown', (event) => {
      if (event.key === 'Escape') this.close();
    }));
    store.add(listenDom(this.deps.doc, 'mousedown', (event) => {
      const target = event.target as Node | null;
      if (this.panel && target && !this.panel.contains(target) && !bell?.contains(target)) this.close();
    }));
    const view = this.deps.doc.defaultView;
    if (view) store.add(listenDom(view, 'resize', () => {
      if (this.isOpen()) this.place(this.panel!);
    }));
    store.add(() => this.panel?.remove());
    return () => store.dispose();
  }

  private isOpen(): boolean {
    return !!this.panel?.classList.contains('is-open');
  }

  toggle(): void {
    if (this.isOpen()) this.close();
    else this.open();
  }

  open(): void {
    const panel = this.build();
    this.place(panel);
    panel.classList.add('is-open');
    this.render();
    void this.load();
  }

  close(): void {
    this.panel?.classList.remove('is-open');
  }

  /** Under the bell, inside the window, the caret at the bell's centre. */
  private place(panel: HTMLElement): void {
    const bell = this.deps.doc.getElementById('home-notif-btn');
    const view = this.deps.doc.defaultView;
    if (!bell || !view) return;
    const spot = panelSpot(bell.getBoundingClientRect(), panel.offsetWidth || 340, { width: view.innerWidth, height: view.innerHeight });
    panel.style.left = `${spot.left}px`;
    panel.style.top = `${spot.top}px`;
    panel.style.setProperty('--notif-caret-x', `${spot.caretX}px`);
    panel.style.setProperty('--notif-max-height', `${spot.maxHeight}px`);
  }

  private build(): HTMLElement {
    if (this.panel) return this.panel;
    const doc = this.deps.doc;
    const button = (id: string, className: string, text: string): HTMLButtonElement =>
      element(doc, 'button', { className, text, attrs: { id, type: 'button' } });
    const close = button('notification-center-close', 'nc-close', '\u2715');
    close.title = 'Close';
    close.addEventListener('click', () => this.close());
    const tabs = element(doc, 'div', { className: 'nc-tabs' }, FILTERS.map(([filter, label]) => {
      const tab = element(doc, 'button', { className: `nc-tab${filter === this.filter ? ' active' : ''}`, text: label, attrs: { type: 'button', 'data-filter': filter } });
      tab.addEventListener('click', () => {
        this.filter = filter;
        tabs.querySelectorAll('.nc-tab').forEach((t) => t.classList.toggle('active', t === tab));
        this.applyFilter();
      });
      return tab;
    }));
    const markAll = button('mark-all-read-btn', 'nc-footer-btn', 'Mark all read');
    markAll.addEventListener('click', () => this.markAllRead());
    const clear = button('clear-all-btn', 'nc-footer-btn', 'Clear all');
    clear.addEventListener('click', () => this.clearAll());
    this.panel = element(doc, 'div', { className: 'notif-dropdown', attrs: { id: 'notification-center-modal' } }, [
      element(doc, 'div', { className: 'nc-panel' }, [
        element(doc, 'div', { className: 'nc-header' }, [element(doc, 'span', { className: 'nc-title', text: 'Notifications' }), close]),
        tabs,
        element(doc, 'div', { className: 'nc-list', attrs: { id: 'notification-list' } }),
        element(doc, 'div', { className: 'nc-footer' }, [markAll, clear]),
      ]),
    ]);
    doc.body.append(this.panel);
    return this.panel;
  }

  private changed(): void {
    const badge = this.deps.doc.getElementById('home-notif-badge');
    if (badge) {
      badge.textContent = badgeText(this.list.unread);
      badge.style.display = this.list.unread > 0 ? 'flex' : 'none';
    }
    if (this.isOpen()) this.render();
  }

  private render(): void {
    const panel = this.panel;
    const host = panel?.querySelector<HTMLElement>('#notification-list');
    if (!panel || !host) return;
    const doc = this.deps.doc;
    const unreadTab = panel.querySelector<HTMLElement>('.nc-tab[data-filter="unread"]');
    if (unreadTab) {
      unreadTab.replaceChildren('Unread');
      if (this.list.unread) unreadTab.append(element(doc, 'span', { className: 'nc-tab-count', text: badgeText(this.list.unread) }));
    }
    const now = this.deps.now();
    host.replaceChildren(...this.list.items.map((item) => {
      const dismiss = element(doc, 'button', { className: 'nc-dismiss', text: '\u2715', attrs: { type: 'button', title: 'Dismiss' } });
      dismiss.addEventListener('click', (event) => {
        event.stopPropagation();
        this.dismiss(item.id);
      });
      const entry = element(doc, 'div', { className: `nc-item ${item.readAt ? 'read' : 'unread'}`, attrs: { 'data-id': String(item.id) } }, [
        element(doc, 'div', { className: `nc-item-icon ${iconClassOf(item.type)}` }),
        element(doc, 'div', { className: 'nc-item-body' }, [
          element(doc, 'div', { className: 'nc-item-title', text: item.title }),
          element(doc, 'div', { className: 'nc-item-msg', text: item.message }),
          element(doc, 'div', { className: 'nc-item-time', text: relativeTime(item.createdAt, now) }),
        ]),
        element(doc, 'div', { className: 'nc-item-aside' }, [item.readAt ? null : element(doc, 'span', { className: 'nc-unread-dot' }), dismiss]),
      ]);
      entry.addEventListener('click', () => {
        this.markRead(item.id);
        this.deps.open(item);
        this.close();
      });
      return entry;
    }));
    if (!this.list.items.length) host.append(element(doc, 'div', { className: 'nc-empty', text: 'No notifications yet' }));
    this.applyFilter();
  }

  /** Tabs only hide and show entries. */
  private applyFilter(): void {
    const host = this.panel?.querySelector<HTMLElement>('#notification-list');
    if (!host) return;
    host.querySelector('.nc-filter-empty')?.remove();
    let shown = 0;
    for (const el of host.querySelectorAll<HTMLElement>('.nc-item')) {
      const item = this.list.items.find((i) => String(i.id) === el.dataset.id);
      const visible = !!item && shownBy(this.filter, item);
      el.hidden = !visible;
      if (visible) shown++;
    }
    if (this.list.items.length && !shown) host.append(element(this.deps.doc, 'div', { className: 'nc-empty nc-filter-empty', text: EMPTY_TEXT[this.filter] }));
  }
}
