// The home feature of every window: the channel list, the home card, the rooms directory with
// its menu and dialogs, and My Connections.
import type { UpdateUser } from '../session/current-user';
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { NOT_CONNECTED } from '../net/emit-ack';
import type { Channel } from '../net/records';
import type { ServerEvent, ServerEvents, ServerHandler } from '../net/socket-events';
import type { SocketCatchUp, SocketPort } from '../net/socket-port';
import type { CrownTier } from '../tiers/crowns';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { ChannelList } from './channel-list';
import { ConnectionsView } from './connections-view';
import { CreateRoomDialog } from './create-room';
import { RoomDirectory } from './directory-view';
import { friendNamed, noFriendNamedText } from './dm-by-name';
import { HomeCard } from './home-card';
import { RoomMenu } from './room-menu';

export interface HomeDeps {
  doc: Document;
  state: WindowState;
  clock: Clock;
  events: WindowEvents;
  storage: Storage | null;
  /** The window's socket, and when it is asked again. */
  socket: SocketPort & SocketCatchUp;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  openRoomWindow(channel: Channel): void;
  openDmWindow(channel: Channel): void;
  openTool(kind: 'rooms' | 'connections'): void;
  openExternal(url: string): void;
  /** Opens a chat server page that reads the session token (such as "/Reports"). */
  openServerPage(path: string): void;
  /** Keeps the changed user in the window's session storage. */
  /** The signed-in user's record, changed through its owner. */
  updateUser: UpdateUser;
  setWindowTitle(title: string): void;
  windowAction(action: 'close' | 'minimize'): void;
  /** The catalogue's crowns (empty until it is loaded). */
  crowns(): readonly CrownTier[];
}

export interface Home {
  directory: RoomDirectory;
  connections: ConnectionsView;
  channels: ChannelList;
  card: HomeCard;
  dispose: Disposer;
}

export function setUpHome(deps: HomeDeps): Home {
  const { doc, state, events } = deps;
  const listeners = new DisposableStore();
  const isMain = !state.isPopout;
  const { socket } = deps;
  const { connected, emit } = socket;
  // Answers still awaited end with the page.
  const awaited = new Set<() => void>();
  listeners.add(() => {
    for (const stop of [...awaited]) stop();
  });
  const once = <E extends ServerEvent>(event: E, handler: ServerHandler<E>): void => {
    const stop = socket.on(event, (payload) => {
      stop();
      awaited.delete(stop);
      handler(payload);
    });
    awaited.add(stop);
  };
  const nextFrame = (run: () => void): void => {
    const view = doc.defaultView;
    if (view?.requestAnimationFrame) view.requestAnimationFrame(() => run());
    else deps.clock.setTimeout(run, 16);
  };

  const menu = new RoomMenu({
    doc, connected, emit, dialog: deps.dialog, notice: deps.notice, nextFrame,
    scheduleRefresh: () => channels.scheduleRefresh(),
  });
  const directory = new RoomDirectory({
    doc,
    state,
    crowns: deps.crowns,
    openRoom: deps.openRoomWindow,
    openMenu: (channel, x, y) => menu.open(channel, x, y),
    closeMenu: () => menu.close(),
    inMenu: (node) => menu.contains(node),
  });
  const connections = new ConnectionsView({
    doc,
    state,
    storage: deps.storage,
    now: () => deps.clock.now(),
    isToolWindow: state.isToolWindow && state.windowKind === 'connections',
    connected,
    emit,
    once,
    openDm: deps.openDmWindow,
    openRoom: deps.openRoomWindow,
    deleteConversation: (code) => events.emit('deleteConversation', code),
    toggleFavorite: (channel) => events.emit('toggleFavoriteRoom', channel),
    openGuidelines: () => deps.openExternal(`${state.serverUrl}/guidelines`),
    setTitle: deps.setWindowTitle,
    windowAction: deps.windowAction,
  });
  const channels = new ChannelList({
    state,
    clock: deps.clock,
    socket,
    changed() {
      directory.render();
      events.emit('friendsChanged');
      connections.channelsChanged();
    },
    created(channel) {
      if (isMain) deps.openRoomWindow(channel);
    },
    favoriteChanged() {
      connections.channelsChanged();
    },
  });
  const card = new HomeCard({
    doc,
    serverUrl: () => state.serverUrl,
    currentUser: () => state.account.currentUser,
    hour: () => new Date(deps.clock.now()).getHours(),
    openRooms: () => deps.openTool('rooms'),
    openConnections: () => deps.openTool('connections'),
    openReports: () => deps.openServerPage('/Reports'),
  });
  const createRoom = new CreateRoomDialog({
    doc, connected, emit, notice: deps.notice,
    scheduleRefresh: () => channels.scheduleRefresh(),
    updateButtons: () => card.updateCreateButtons(),
  });

  async function messageByName(): Promise<void> {
    if (!connected()) {
      deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    const answer = await deps.dialog({
      title: 'Direct Message', text: "Enter a friend's username to start a conversation:", value: '', placeholder: 'Username', okLabel: 'Message',
    });
    if (typeof answer !== 'string' || answer === '') return;
    const friend = friendNamed(state.account.friends, answer);
    if (!friend) deps.notice(noFriendNamedText(answer), 'warning');
    else events.emit('openDmWith', friend.friend_id);
  }

  function reportsCount({ allowed, count }: ServerEvents['reports-count']): void {
    const user = allowed === undefined ? null : deps.updateUser((current) => ({ ...current, canViewReports: allowed }));
    if (user) card.renderUser(user);
    card.setReportsBadge(allowed === false ? 0 : count);
  }

  function showToolView(kind: string): void {
    if (kind === 'rooms') {
      deps.setWindowTitle('Available Rooms');
      const view = doc.getElementById('rooms-popout-view');
      if (view) view.style.display = 'flex';
      directory.shown = true;
      card.updateCreateButtons();
      directory.render();
    } else if (kind === 'connections') {
      connections.show();
    }
  }

  listeners.add(events.on('toolWindowShown', showToolView));
  listeners.add(events.on('currentUserChanged', (user) => card.render(user)));
  listeners.add(events.on('roomsChanged', () => directory.render()));
  listeners.add(events.on('roomsLoadFailed', () => directory.showLoadFailure()));

  const asksForRooms = !state.isToolWindow || state.windowKind === 'rooms' || state.windowKind === 'connections';
  const askForRooms = (): void => {
    emit('get-channels');
    if (state.windowKind !== 'connections') emit('get-welcome-room-counts');
  };
  listeners.add(deps.socket.onConnect(() => {
    if (!asksForRooms) return;
    askForRooms();
    if (state.isToolWindow && state.windowKind === 'connections') connections.reloadServerTabIfShown();
  }));
  listeners.add(deps.socket.onRegained(() => {
    emit('get-channels');
    emit('get-welcome-room-counts');
  }));

  listeners.add(channels.listen(socket.on));
  listeners.add(socket.on('reports-count', reportsCount));
  listeners.add(card.bind());
  listeners.add(directory.bind());
  listeners.add(menu.bind());
  listeners.add(createRoom.bind());
  listeners.add(connections.bind());
  const onClick = (id: string, run: () => void): void => {
    const el = doc.getElementById(id);
    if (el) listeners.add(listenDom(el, 'click', run));
  };
  onClick('home-dm-btn', () => void messageByName());
  onClick('rooms-popout-close', () => deps.windowAction('close'));
  onClick('rooms-popout-min', () => deps.windowAction('minimize'));
  return { directory, connections, channels, card, dispose: () => listeners.dispose() };
}
