// "roles-updated": the server changed the signed-in user's roles. Each field it sends replaces the
// user's own; the record is kept for the window's reloads and every feature redraws its controls.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { User } from '../net/records';
import type { ServerEvents } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import type { Disposer } from '../util/disposable';
import type { UpdateUser } from './current-user';

const FIELDS = ['roles', 'effectiveLevel', 'permissions'] as const;

/** The user with each present field of the update in place of its own. */
export function withRoles(user: User, update: ServerEvents['roles-updated']): User {
  const next: User = { ...user };
  for (const field of FIELDS) {
    const value = update[field];
    if (value !== undefined) (next as Record<string, unknown>)[field] = value;
  }
  return next;
}

export interface RolesUpdatedDeps {
  state: WindowState;
  events: WindowEvents;
  socket: Pick<SocketPort, 'on' | 'emit'>;
  updateUser: UpdateUser;
}

export function handleRolesUpdated(deps: RolesUpdatedDeps): Disposer {
  return deps.socket.on('roles-updated', (update) => {
    if (!deps.updateUser((current) => withRoles(current, update))) return;
    deps.socket.emit('get-reports-count');
    deps.events.emit('rolesChanged');
  });
}
