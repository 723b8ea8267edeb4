// The "Add Friend" view: a search by user name whose results offer the next step of the
// relationship with each user. Only the answer to the newest search is drawn.
import { avatarBox } from '../messages/avatar-box';
import { element, initialOf } from '../ui/element';
import { isRepeatClick } from '../ui/repeat-click';
import type { Relationship } from './friends-data';
import { nameColorOf } from '../util/colors';
import { paintLetterBubble } from '../ui/letter-bubble';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { answersQuery, friendName, toId } from './friends-rules';

const HINT = 'Type at least 2 characters to search for a username.';
const SEARCH_DELAY_MS = 300;
const FOCUS_DELAY_MS = 30;
/** A search the server leaves unanswered this long is given up, as an acknowledged request is. */
export const SEARCH_WAIT_MS = 8_000;
const NO_ANSWER = 'No response from server';

interface AskedSearch {
  sequence: number;
  query: string;
  timer: TimerHandle;
}

export type AddFriendRequest =
  | ['send-friend-request', { targetUserId: number }]
  | ['cancel-friend-request', { targetUserId: number }]
  | ['friend-request-action', { requesterId: number; action: 'accept' }];

interface StateButton {
  text: string;
  className: string;
  request: ((id: number) => AddFriendRequest) | null;
  next: Relationship;
}

export const BUTTONS: Readonly<Record<Relationship, StateButton>> = {
  accepted: { text: 'Friends', className: 'state-friends', request: null, next: 'accepted' },
  pending_sent: { text: 'Cancel Request', className: 'state-pending', request: (id) => ['cancel-friend-request', { targetUserId: id }], next: 'none' },
  pending_received: { text: 'Accept Request', className: 'state-accept', request: (id) => ['friend-request-action', { requesterId: id, action: 'accept' }], next: 'accepted' },
  none: { text: 'Add', className: 'state-add', request: (id) => ['send-friend-request', { targetUserId: id }], next: 'pending_sent' },
};

/** Numbers each search so that an answer to an older one is recognised and dropped. */
export class SearchSequence {
  private current = 0;

  next(): number {
    this.current += 1;
    return this.current;
  }

  isCurrent(sequence: number): boolean {
    return sequence === this.current;
  }
}

export interface AddFriendDeps {
  doc: Document;
  clock: Clock;
  serverUrl(): string;
  relationshipOf(userId: unknown): Relationship;
  connected(): boolean;
  emit(...request: AddFriendRequest): void;
  /** Sends a search; its answer comes to `answered`, answers in the order of the searches. */
  search(query: string): void;
  close(): void;
  minimize(): void;
}

export class AddFriendView {
  private readonly sequence = new SearchSequence();
  /** The searches sent and not answered yet, oldest first. */
  private asked: AskedSearch[] = [];
  private timer: TimerHandle | null = null;
  private root: HTMLElement | null = null;
  /** Each shown result's button, redrawn by user id when the relationship changes. */
  private placers = new Map<number, (relationship: Relationship) => void>();

  constructor(private readonly deps: AddFriendDeps) {}

  private part<T extends HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  private build(): HTMLElement {
    const { doc } = this.deps;
    const control = (id: string, text: string, title: string, className: string): HTMLButtonElement =>
      element(doc, 'button', { className, text, attrs: { id, type: 'button', title, 'aria-label': title } });
    const input = element(doc, 'input', {
      className: 'add-friend-search-input',
      attrs: { id: 'add-friend-search-input', type: 'text', placeholder: 'Search by username...', maxlength: '50', spellcheck: 'false', autocomplete: 'off' },
    });
    const root = element(doc, 'div', { className: 'add-friend-overlay', attrs: { id: 'add-friend-modal' } }, [
      element(doc, 'div', { className: 'add-friend-modal', attrs: { role: 'dialog', 'aria-modal': 'true' } }, [
        element(doc, 'header', { className: 'add-friend-header', attrs: { 'data-drag-region': '' } }, [
          element(doc, 'div', { className: 'add-friend-titles', attrs: { 'data-drag-region': '' } }, [
            element(doc, 'h2', { className: 'add-friend-title', text: 'Add Friend' }),
            element(doc, 'p', { className: 'add-friend-subtitle', text: 'Find someone by their username' }),
          ]),
          control('add-friend-modal-min', '–', 'Minimize', 'window-control window-control-min'),
          control('add-friend-modal-close', '×', 'Close', 'window-control window-control-close'),
        ]),
        input,
        element(doc, 'div', { className: 'add-friend-results-list', attrs: { id: 'add-friend-results-list' } }),
        element(doc, 'div', { className: 'add-friend-empty', attrs: { id: 'add-friend-empty' } }, [
          element(doc, 'span', { className: 'add-friend-empty-icon', attrs: { 'aria-hidden': 'true' } }),
          element(doc, 'span', { className: 'add-friend-empty-text', attrs: { id: 'add-friend-empty-text' } }),
        ]),
      ]),
    ]);
    root.style.display = 'none';
    doc.body.append(root);
    return root;
  }

  bind(): Disposer {
    const store = new DisposableStore();
    const root = (this.root = this.part('add-friend-modal') ?? this.build());
    const input = this.part<HTMLInputElement>('add-friend-search-input')!;
    store.add(listenDom(input, 'input', () => {
      if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
      this.timer = this.deps.clock.setTimeout(() => {
        this.timer = null;
        this.searchUsers(input.value);
      }, SEARCH_DELAY_MS);
    }));
    store.add(listenDom(this.part('add-friend-modal-close')!, 'click', () => this.deps.close()));
    store.add(listenDom(this.part('add-friend-modal-min')!, 'click', () => this.deps.minimize()));
    store.add(listenDom(root, 'click', (event) => {
      if (event.target === root) this.deps.close();
    }));
    store.add(() => {
      if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
      this.dropAsked();
    });
    return () => store.dispose();
  }

  /** `showAddFriendView`. */
  show(): void {
    const root = this.root;
    if (!root) return;
    root.style.display = 'flex';
    const input = this.part<HTMLInputElement>('add-friend-search-input')!;
    input.value = '';
    this.deps.clock.setTimeout(() => input.focus(), FOCUS_DELAY_MS);
    this.showEmpty('🔍', HINT);
  }

  hide(): void {
    if (this.root) this.root.style.display = 'none';
  }

  private showEmpty(icon: string, text: string): void {
    this.placers.clear();
    this.part('add-friend-results-list')?.replaceChildren();
    const empty = this.part('add-friend-empty');
    if (empty) {
      empty.style.display = '';
      empty.querySelector('.add-friend-empty-icon')!.textContent = icon;
      this.part('add-friend-empty-text')!.textContent = text;
    }
  }

  /** `searchUsers`. */
  searchUsers(text: string): void {
    const sequence = this.sequence.next();
    const query = text.trim();
    if (query.length < 2) return this.showEmpty('🔍', HINT);
    if (!this.deps.connected()) return this.showEmpty('⚠️', 'Not connected to the server.');
    this.showEmpty('⏳', 'Searching…');
    const timer = this.deps.clock.setTimeout(() => this.unanswered(sequence), SEARCH_WAIT_MS);
    this.asked.push({ sequence, query, timer });
    this.deps.search(query);
  }

  /**
   * A "user-search-results", taken as the answer to the oldest open search it fits (the server
   * answers in order, but may skip one or answer late): drawn only when that is the newest search.
   */
  answered(list: unknown[]): void {
    const at = this.asked.findIndex((asked) => answersQuery(list, asked.query));
    if (at < 0) return;
    const [match] = this.asked.splice(at, 1);
    this.deps.clock.clearTimeout(match!.timer);
    if (this.sequence.isCurrent(match!.sequence)) this.renderResults(list);
  }

  private unanswered(sequence: number): void {
    this.asked = this.asked.filter((asked) => asked.sequence !== sequence);
    if (this.sequence.isCurrent(sequence)) this.showEmpty('⚠️', NO_ANSWER);
  }

  private dropAsked(): void {
    for (const asked of this.asked) this.deps.clock.clearTimeout(asked.timer);
    this.asked = [];
  }

  /** Answers to searches of a lost connection never come: the newest one, if open, is asked again. */
  forgetSearches(): void {
    const open = this.asked.some((asked) => this.sequence.isCurrent(asked.sequence));
    this.dropAsked();
    const input = this.part<HTMLInputElement>('add-friend-search-input');
    if (open && input) this.searchUsers(input.value);
  }

  /** The friends list changed (an answer, an acceptance, a removal): every shown button follows it. */
  refreshStates(): void {
    for (const [id, place] of this.placers) place(this.deps.relationshipOf(id));
  }

  renderResults(users: unknown[]): void {
    const { doc } = this.deps;
    this.placers.clear();
    const rows = users.flatMap((raw) => {
      const user = raw as { id?: unknown; username?: unknown; display_name?: unknown; avatar?: unknown } | null;
      const id = toId(user?.id);
      return user && id !== null ? [this.resultRow(doc, user, id)] : [];
    });
    if (rows.length === 0) return this.showEmpty('🙈', 'No users found.');
    const empty = this.part('add-friend-empty');
    if (empty) empty.style.display = 'none';
    this.part('add-friend-results-list')?.replaceChildren(...rows);
  }

  private resultRow(doc: Document, user: { username?: unknown; display_name?: unknown; avatar?: unknown }, id: number): HTMLElement {
    const name = friendName(user);
    const avatar = avatarBox(doc, 'add-friend-avatar', this.deps.serverUrl(), user.avatar, initialOf(name, '?'));
    paintLetterBubble(avatar, nameColorOf(user));
    const holder = element(doc, 'div', { className: 'add-friend-action' });
    let shown: Relationship | null = null;
    const place = (relationship: Relationship): void => {
      if (relationship === shown) return;
      shown = relationship;
      const view = BUTTONS[relationship];
      const btn = element(doc, 'button', { className: `add-friend-btn ${view.className}`, text: view.text, attrs: { type: 'button' } });
      if (!view.request) btn.disabled = true;
      else {
        btn.addEventListener('click', (event) => {
          if (isRepeatClick(event) || !this.deps.connected()) return;
          this.deps.emit(...view.request!(id));
          place(view.next);
        });
      }
      holder.replaceChildren(btn);
    };
    place(this.deps.relationshipOf(id));
    this.placers.set(id, place);
    return element(doc, 'div', { className: 'add-friend-result', attrs: { 'data-uid': String(id) } }, [
      avatar,
      element(doc, 'span', { className: 'add-friend-name', text: name, style: { color: nameColorOf(user) } }),
      holder,
    ]);
  }
}
