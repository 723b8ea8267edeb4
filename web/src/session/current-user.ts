// The signed-in user's record in a window has one owner: every change goes through `update`, which
// stores it, keeps the session's copy unless told not to, and announces it, so each view that
// shows the user follows whichever feature changed it.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { User } from '../net/records';

export interface CurrentUserDeps {
  state: Pick<WindowState, 'account'>;
  events: Pick<WindowEvents, 'emit'>;
  /** The session's stored copy, read again after a reload. */
  save(user: User): void;
}

export interface UserUpdateOptions {
  /** Keep the stored copy too (not for fields derived on each start). */
  save?: boolean;
  /** Say so to the window's views. */
  announce?: boolean;
}

/** Changes the signed-in user; answers the new record, or null when nobody is signed in. */
export type UpdateUser = (change: (user: User) => User, options?: UserUpdateOptions) => User | null;

export class CurrentUserRecord {
  constructor(private readonly deps: CurrentUserDeps) {}

  get value(): User | null {
    return this.deps.state.account.currentUser;
  }

  readonly update: UpdateUser = (change, { save = true, announce = true } = {}) => {
    const current = this.deps.state.account.currentUser;
    if (!current) return null;
    const next = change(current);
    this.deps.state.account.currentUser = next;
    if (save) this.deps.save(next);
    if (announce) this.deps.events.emit('currentUserChanged', next);
    return next;
  };

  /** Sign-in: the record the window starts with, announced. */
  enter(user: User): void {
    this.deps.state.account.currentUser = user;
    this.deps.events.emit('currentUserChanged', user);
  }
}
