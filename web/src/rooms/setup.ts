// The room windows of a page, set up from the window's composition: the windows, what they take
// part in among the window's events, the catch-up of each shown room, and the parts of a room
// window that other features fill (room-mounts.ts).
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { WindowFlags } from '../chrome/window-flags';
import { closeImageViewers } from '../messages/chat-images';
import { createImageMenu } from '../messages/image-menu';
import { createLightbox } from '../messages/lightbox';
import { BANNER_TEXT } from '../net/connection-ui';
import { RoomBanners } from './connection-banners';
import type { RealtimeClient } from '../net/realtime';
import type { SocketCatchUp, SocketPort } from '../net/socket-port';
import type { PopoutManager } from '../popout/popouts';
import type { Bridge } from '../shell/bridge';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { RoomChat } from './chat/room-chat';
import { defaultRoomLinks, type RoomLinks } from './room-links';
import { catchUpShownRooms } from './room-catch-up';
import { RoomWindows } from './room-windows';
import { isAccessDeniedKind } from './refusals';
import { switchOn } from '../session/server-settings';
import { applyMemberChange, applyMemberHighlight } from './member-order';

export {
  chipValue, dropEmptyNote, partAround, partsOfEveryRoom, restoreEmptyNote, roomEmojiPickers, roomPartAt, roomWindow, topRoomZ,
  type RoomMounts, type RoomPart, type RoomPartElement,
} from './room-mounts';

export interface RoomSetup {
  doc: Document;
  clock: Clock;
  state: WindowState;
  /** The connection banner the room windows show. */
  realtime: Pick<RealtimeClient, 'onBanner'>;
  /** The window's socket, and when the shown rooms catch up. */
  socket: SocketPort & SocketCatchUp;
  bridge: Bridge;
  flags: WindowFlags;
  chat: RoomChat;
  events: WindowEvents;
  local: Storage | null;
  popouts: Pick<PopoutManager, 'openRoomsWindow' | 'openServices'>;
  notice(message: string, kind: NoticeKind): void;
  showMainWindow(): void;
  links?: Partial<RoomLinks>;
}

export function setUpRooms(setup: RoomSetup): { windows: RoomWindows; dispose: Disposer } {
  const { doc, clock, events, popouts, bridge, realtime, state } = setup;
  const banners = new RoomBanners(doc, clock);
  const windows = new RoomWindows({
    doc,
    clock,
    state: setup.state,
    socket: setup.socket,
    bridge,
    flags: setup.flags,
    chat: setup.chat,
    events,
    links: { ...defaultRoomLinks(), ...setup.links },
    local: setup.local,
    openRoomsWindow: () => void popouts.openRoomsWindow(),
    openServices: (code) => void popouts.openServices(code),
    showMainWindow: setup.showMainWindow,
    showBanner: (kind) => banners.show(kind, BANNER_TEXT[kind]),
    imageViewer: () => ({
      lightbox: createLightbox({ doc }),
      menu: createImageMenu({ doc, shell: bridge, notice: setup.notice }),
    }),
  });
  const store = new DisposableStore();
  store.add(realtime.onBanner((kind, text) => banners.show(kind, text)));
  store.add(events.on('roomAccessDenied', ({ kind, code, reason }) => {
    if (isAccessDeniedKind(kind)) windows.showRoomAccessDenied(kind, code || null, reason);
  }));
  store.add(events.on('voiceRosterChanged', (code) => windows.scheduleMembers(code)));
  store.add(events.on('closeAllRooms', () => {
    for (const code of [...state.account.rooms.keys()]) void windows.leaveRoom(code);
  }));
  store.add(events.on('subscriptionsChanged', () => windows.applySubscriptions()));
  store.add(events.on('catalogChanged', () => {
    windows.redrawAllMembers();
    windows.applySubscriptions();
  }));
  store.add(events.on('serverSettingsChanged', (key) => {
    if (key !== null && key !== 'services_enabled') return;
    windows.redrawAllMembers();
    // `updateServicesMenuItems`: the rooms' "Services" entries follow the setting.
    const on = switchOn(state.connection.serverSettings, 'services_enabled');
    doc.querySelectorAll<HTMLElement>('.room-menu-services-item').forEach((item) => { item.style.display = on ? '' : 'none'; });
  }));
  store.add(events.on('rankingsChanged', () => {
    for (const code of state.account.rooms.keys()) windows.scheduleMembers(code);
  }));
  store.add(events.on('profileChanged', (change) => {
    for (const code of state.account.rooms.keys()) {
      if (applyMemberChange(windows.data.of(code).members, change)) windows.scheduleMembers(code);
    }
  }));
  // The tiers restyle the messages already shown; the member records decide the next ones.
  store.add(setup.socket.on('user-highlight-updated', ({ userId, tier }) => {
    for (const code of state.account.rooms.keys()) applyMemberHighlight(windows.data.of(code).members, userId, tier);
  }));
  store.add(events.on('openRoomInPage', (code) => {
    if (!state.isPopout) void windows.openRoom(code);
  }));
  store.add(events.on('toggleFavoriteRoom', (channel) => windows.toggleFavoriteRoom(channel.code, channel)));
  store.add(events.on('signedOut', () => {
    closeImageViewers(doc);
    windows.dropAll();
  }));

  store.add(catchUpShownRooms(setup.socket, state));
  store.add(windows.listen());
  return { windows, dispose: () => store.dispose() };
}
