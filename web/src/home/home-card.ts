// The home card's own parts: the user's header, the greeting, the buttons that follow the
// user's rights, the reports badge and the quick actions.
import { initialOf } from '../ui/element';
import { canViewAllMembers, canViewReports, isAdmin, isStaff } from '../session/permissions';
import { shownName, type User } from '../net/records';
import { nameColorOf, roleTextEffectClass } from '../util/colors';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { fillAvatar } from '../messages/avatar-box';
import { canCreateRoom } from './directory-rules';
import { greetingFor, reportsBadge } from './home-rules';

interface HomeCardDeps {
  doc: Document;
  serverUrl(): string;
  currentUser(): User | null;
  /** The local hour, 0 to 23. */
  hour(): number;
  openRooms(): void;
  openConnections(): void;
  openReports(): void;
}

function display(el: HTMLElement | null, shown: boolean, as = ''): void {
  if (el) el.style.display = shown ? as : 'none';
}

export class HomeCard {
  constructor(private readonly deps: HomeCardDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  /** `renderHomeUser`. */
  renderUser(user: User): void {
    const name = shownName(user);
    const label = this.el('home-username');
    if (label) {
      label.textContent = name;
      label.title = name;
      label.className = `home-username${roleTextEffectClass(user)}`;
      label.style.color = nameColorOf(user);
    }
    display(this.el('home-admin-badge'), isAdmin(user));
    const avatar = this.el('home-avatar');
    if (avatar) fillAvatar(avatar, this.deps.serverUrl(), user.avatar, initialOf(name, '?'));
    display(this.el('home-members-btn'), canViewAllMembers(user));
    display(this.el('home-admin-links'), isStaff(user), 'flex');
    const reports = canViewReports(user);
    display(this.el('home-reports-wrap'), reports);
    if (!reports) this.setReportsBadge(0);
  }

  /** `renderGreeting`. */
  renderGreeting(): void {
    const greeting = this.el('home-greeting');
    if (greeting) greeting.textContent = greetingFor(this.deps.hour());
  }

  /** `updateCreateButtons`: Create Room and Direct Message for users who may create rooms. */
  updateCreateButtons(): void {
    const shown = canCreateRoom(this.deps.currentUser());
    display(this.el('home-create-room'), shown);
    display(this.el('home-dm-btn'), shown);
  }

  /** `setReportsBadge`. */
  setReportsBadge(count: unknown): void {
    const badge = reportsBadge(count);
    const el = this.el('home-reports-badge');
    if (el) {
      el.textContent = badge.text ?? '';
      el.style.display = badge.text ? '' : 'none';
    }
    const button = this.el('home-reports-btn');
    if (button) button.title = badge.title;
  }

  render(user: User): void {
    this.renderUser(user);
    this.renderGreeting();
    this.updateCreateButtons();
  }

  bind(): Disposer {
    const listeners = new DisposableStore();
    const on = (id: string, run: () => void): void => {
      const el = this.el(id);
      if (el) listeners.add(listenDom(el, 'click', run));
    };
    on('home-open-rooms-btn', () => this.deps.openRooms());
    on('home-open-connections-btn', () => this.deps.openConnections());
    on('home-reports-btn', () => this.deps.openReports());
    return () => listeners.dispose();
  }
}
