// Friends, presence, blocks and ignores; the friend toasts of the main window; Add Friend.
import { FriendToasts } from '../../friends/friend-toasts';
import { setUpFriends } from '../../friends/friends';
import { shell } from '../../shell/bridge';
import { listenDom } from '../../util/disposable';
import type { FeatureContext } from './context';

export function wireFriends(ctx: FeatureContext): void {
  const { doc, state, clock, local } = ctx;
  const root = doc.documentElement;
  const toasts = state.isPopout ? null : new FriendToasts({
    bridge: shell,
    clock,
    serverUrl: () => state.serverUrl,
    look: () => {
      const style = doc.defaultView!.getComputedStyle(root);
      const prop = (name: string): string => style.getPropertyValue(name).trim();
      return { theme: root.getAttribute('data-theme'), accent: prop('--accent'), accentHover: prop('--accent-hover'), accentRgb: prop('--accent-rgb') };
    },
    enabled: (kind) => local?.getItem(`notification_friend_${kind}_enabled`) !== 'false',
  });
  if (toasts) ctx.teardown.add(() => toasts.dispose());
  const friends = setUpFriends({
    doc,
    clock,
    state,
    events: ctx.events,
    storage: local,
    socket: ctx.socket,
    bus: ctx.bus,
    notice: ctx.notice,
    dialog: ctx.dialog,
    toasts,
    fitMainWindow: () => void ctx.chrome.fitMainWindowToCard(),
    setWindowTitle: ctx.setWindowTitle,
    windowAction: ctx.windowAction,
  });
  ctx.teardown.add(friends.dispose);
  const addFriend = doc.getElementById('home-open-addfriend-btn');
  if (addFriend) ctx.teardown.add(listenDom(addFriend, 'click', () => void ctx.popouts.openAddFriend()));
}
