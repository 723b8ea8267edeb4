// The room windows of a page, set up from the window's composition.
import type { FeatureSeams } from '../app/seams';
import type { WindowState } from '../app/window-state';
import type { WindowFlags } from '../chrome/window-flags';
import { createImageMenu } from '../messages/image-menu';
import { createLightbox } from '../messages/lightbox';
import { BANNER_TEXT, createConnectionView } from '../net/connection-ui';
import type { RealtimeClient } from '../net/realtime';
import type { PopoutManager } from '../popout/popouts';
import type { Bridge } from '../shell/bridge';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import type { Disposer } from '../util/disposable';
import type { RoomChat } from './chat/room-chat';
import { defaultRoomLinks, type RoomLinks } from './room-links';
import { RoomWindows } from './room-windows';
import { isAccessDeniedKind } from './refusals';

export interface RoomSetup {
  doc: Document;
  clock: Clock;
  state: WindowState;
  realtime: RealtimeClient;
  bridge: Bridge;
  flags: WindowFlags;
  chat: RoomChat;
  seams: FeatureSeams;
  local: Storage | null;
  popouts: Pick<PopoutManager, 'openRoomsWindow' | 'openServices'>;
  notice(message: string, kind: NoticeKind): void;
  showMainWindow(): void;
  links?: Partial<RoomLinks>;
}

export function setUpRooms(setup: RoomSetup): { windows: RoomWindows; dispose: Disposer } {
  const { doc, clock, seams, popouts, bridge } = setup;
  const banners = createConnectionView(doc, clock);
  const windows = new RoomWindows({
    doc,
    clock,
    state: setup.state,
    realtime: setup.realtime,
    bridge,
    flags: setup.flags,
    chat: setup.chat,
    seams,
    links: { ...defaultRoomLinks(), ...setup.links },
    local: setup.local,
    openRoomsWindow: () => void popouts.openRoomsWindow(),
    openServices: (code) => void popouts.openServices(code),
    showMainWindow: setup.showMainWindow,
    showBanner: (kind) => void banners.setBanners(kind, BANNER_TEXT[kind]),
    imageViewer: () => ({
      lightbox: createLightbox({ doc }),
      menu: createImageMenu({ doc, shell: bridge, notice: setup.notice }),
    }),
  });
  seams.showRoomAccessDenied = (kind, code, reason) => {
    if (isAccessDeniedKind(kind)) windows.showRoomAccessDenied(kind, code || null, reason);
  };
  seams.toggleFavoriteRoom = (channel) => windows.toggleFavoriteRoom(channel.code, channel);
  return { windows, dispose: windows.listen() };
}
