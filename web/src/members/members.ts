// The All Members window: the pop-out of kind "members", opened from the home screen's dock
// button for those who may view all members.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { SessionSocketPort, SocketPort } from '../net/socket-port';
import { canViewAllMembers } from '../session/permissions';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { MembersView, type MembersViewDeps } from './members-view';

export interface MembersDeps extends Omit<MembersViewDeps, 'closeWindow' | 'minimizeWindow' | 'currentUser' | 'serverUrl'> {
  state: WindowState;
  events: WindowEvents;
  windowAction(action: 'close' | 'minimize'): void;
  setWindowTitle(title: string): void;
  openMembersWindow(): void;
  socket: Pick<SessionSocketPort, keyof SocketPort | 'onConnect'>;
}

export function setUpMembers(deps: MembersDeps): Disposer {
  const { doc, state, events } = deps;
  const store = new DisposableStore();
  const inWindow = (): boolean => state.isToolWindow && state.windowKind === 'members';
  const view = new MembersView({
    ...deps,
    serverUrl: state.serverUrl,
    currentUser: () => state.account.currentUser,
    closeWindow: () => { if (inWindow()) deps.windowAction('close'); },
    minimizeWindow: () => deps.windowAction('minimize'),
  });
  store.add(view.dispose);
  // A new window shows its view before its connection is up: the list loads once it is.
  let waiting: Disposer | null = null;
  store.add(() => waiting?.());
  store.add(events.on('toolWindowShown', (kind) => {
    if (kind !== 'members') return;
    deps.setWindowTitle('All Members');
    waiting?.();
    waiting = null;
    if (deps.socket.connected()) return void view.open();
    waiting = deps.socket.onConnect(() => {
      waiting?.();
      waiting = null;
      void view.open();
    });
  }));
  // A role saved from this window changes what the list shows.
  store.add(events.on('membersStale', () => { if (inWindow()) void view.open(); }));
  const button = doc.getElementById('home-members-btn');
  if (button) {
    store.add(listenDom(button, 'click', () => {
      if (canViewAllMembers(state.account.currentUser)) deps.openMembersWindow();
    }));
  }
  return () => store.dispose();
}
